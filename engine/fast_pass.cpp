// The byte and word passes, holding the target open for the whole pass and working through a
// window of its bytes. What they write, log, draw and report, also when the file fails them part
// way, is what one access at a time gives (the reference pass); only the number of system calls
// differs. A window whose write-back fails is walked again one access at a time (see
// TargetWindow), so the file and the log stop at the same replacement as the reference's would.

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "engine/available_memory.h"
#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/pass_end.h"
#include "engine/pass_failure.h"
#include "engine/pass_values.h"
#include "engine/passes.h"
#include "engine/target_window.h"

namespace Quarnel32 {
namespace {

constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
constexpr std::size_t kSparseWindowBytes = std::size_t{1} << 12;  // for powers that skip windows
constexpr double kSparsePower = 65536;
constexpr std::int64_t kMaxBlockIterations = std::int64_t{1} << 20;
constexpr std::int64_t kCheckMemoryEvery = 4096;
// With the log on, a block's visits go in chunks of this many: made as with the log off, then
// their lines handed to the log at once. Byte chunks are longer, for fewer calls into the log;
// word chunks (seven bytes a visit) did not gain from it.
template <bool Word>
constexpr std::int64_t kLoggedChunk = Word ? 1024 : 4096;

std::size_t LogLimit(const CorruptionLog& log, const PassOptions& options,
                     std::optional<std::size_t> available) {
  if (options.logMemoryLimit != 0) return options.logMemoryLimit;
  return available ? log.MemoryBytes() + *available / 4 * 3 : SIZE_MAX;
}

std::size_t WindowBytesFor(const PassPlan& plan, const PassOptions& options) {
  if (options.windowBytes != 0) return options.windowBytes;
  const bool sparse = !plan.randomPower && std::fabs(plan.presetPower) > kSparsePower;
  return sparse ? kSparseWindowBytes : kWindowBytes;
}

// What the search filter lets through.
struct FilterBounds {
  // The search value as the old value it matches (old values are 0 to 65535), -1 when it matches
  // none: an integer compare instead of a conversion and a double compare at every position.
  std::int32_t searchValue = -1;
  std::int32_t rangeLow = 0, rangeHigh = 0;
};

// What the visits read and change, held in locals for the pass (so that stores into the byte
// buffer, which may alias anything, do not force reloads) and written back to the process-wide
// state when it ends.
struct Values {
  std::int32_t specificValue = 0;
  FilterBounds filter;
  RandomSource random;
  SlopeState slope;
  bool slopeStarted = false;  // the pass's first slope step has been taken
  std::int32_t cursor = 0;    // the predefined cursor
  const std::int16_t* predefined = nullptr;
  std::int32_t predefinedCount = 0;
};

// Where the walk is.
struct Cursor {
  std::int64_t position = 0;
  std::int64_t left = 0;        // iterations still allowed by the cap
  std::int64_t last = 0;        // the last position visited
  bool first = true;            // the next visit is the pass's first
  bool lastTyped = false;       // the last visited position was the first, shown as typed
  std::int64_t sinceCheck = 0;  // visits since the log's memory was last looked at
};

// Everything a window's visits change, taken when the window is entered, so that it can be
// walked again.
struct Snapshot {
  Cursor cursor;
  Values values;
  std::size_t logLines = 0;
};

enum class VisitResult { Skipped, Written, ReadFailed, WriteFailed };

// Why a walk through the windows stopped.
enum class WalkEnd { Done, MemoryFull, Failed };

template <bool Word>
inline std::int32_t OldValue(const std::uint8_t* at) {
  if constexpr (Word) return at[0] | (at[1] << 8);
  return at[0];
}

template <SearchFilter Filter>
inline bool PassesFilter(const FilterBounds& f, std::int32_t old) {
  if constexpr (Filter == SearchFilter::SpecificValue) return old == f.searchValue;
  if constexpr (Filter == SearchFilter::Range) return (f.rangeLow < old) & (old < f.rangeHigh);
  return true;
}

template <SearchFilter Filter>
inline bool PassesFilter(const Values& v, std::int32_t old) {
  return PassesFilter<Filter>(v.filter, old);
}

std::int32_t SearchedOldValue(double value) {
  return value >= 0 && value <= 65535 && value == std::floor(value)
             ? static_cast<std::int32_t>(value)
             : -1;
}

template <bool Word>
inline std::int32_t Clamped(std::int32_t value) {
  if constexpr (Word) return ClampWord(value);
  return ClampToByte(value);
}

template <bool Word>
inline void Store(std::uint8_t* at, std::int32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  if constexpr (Word) at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

template <ReplacementMode Mode, SearchFilter Filter>
constexpr bool kReadsOldValues =
    Filter != SearchFilter::AllBytes || Mode == ReplacementMode::Increase ||
    Mode == ReplacementMode::Decrease;

// The visits of one chunk, as the log takes them: whether each replaced its position, the value
// it found there (also to take it back) and its replacement value.
template <bool Word>
struct LoggedChunk {
  using Old = std::conditional_t<Word, std::uint16_t, std::uint8_t>;
  using Value = std::conditional_t<Word, std::int32_t, std::uint8_t>;
  std::uint8_t replaced[kLoggedChunk<Word>];
  Old olds[kLoggedChunk<Word>];
  Value values[kLoggedChunk<Word>];
};

// Puts back what the visits from `from` on of a chunk found, the latest first, so that words
// that overlap come back as they were.
template <bool Word>
void TakeBack(std::uint8_t* first, std::int64_t step, std::int64_t from, std::int64_t count,
              const LoggedChunk<Word>& chunk) {
  for (std::int64_t k = count - 1; k >= from; --k) Store<Word>(first + k * step, chunk.olds[k]);
}

// Modes whose visits do not depend on one another: the value depends on the position's old value
// alone, or (predefined values) the chunk's values are all taken from the list beforehand.
template <ReplacementMode Mode>
constexpr bool kIndependentVisits =
    Mode == ReplacementMode::SpecificValue || Mode == ReplacementMode::Increase ||
    Mode == ReplacementMode::Decrease || Mode == ReplacementMode::Predefined;

// Word passes whose chunks of visits may log their lines as they meet them, when they are few.
template <bool Word, SearchFilter Filter, ReplacementMode Mode>
constexpr bool kLogsWordLinesAsMet =
    Filter != SearchFilter::AllBytes &&
    (Mode == ReplacementMode::Random || Mode == ReplacementMode::Slope) && Word;
// Lines that logged one by one cost less than all the chunk's visits kept for the log.
constexpr bool IsFewLines(std::size_t lines, std::int64_t visits) {
  return static_cast<std::int64_t>(lines) * 16 < visits;
}

// How the values of a filtered pass's lines follow from their old values, for the modes whose do:
// the log then keeps the old values alone.
template <bool Word, ReplacementMode Mode>
log_block::LineRule LineRuleOf(std::int32_t specificValue) {
  const std::uint8_t olds = Word ? log_block::kRuleWordOlds : 0;
  if constexpr (Mode == ReplacementMode::SpecificValue)
    return {static_cast<std::uint8_t>(log_block::kRuleOneValue | olds),
            Clamped<Word>(specificValue)};
  if constexpr (Mode == ReplacementMode::Increase)
    return {static_cast<std::uint8_t>(log_block::kRulePlusOne | olds), 0};
  if constexpr (Mode == ReplacementMode::Decrease)
    return {static_cast<std::uint8_t>(log_block::kRuleLessOne | olds), 0};
  return {};
}

// The predefined values that visits from v on take, as a rule of their lines (into the list
// cycle): the list, clamped as the pass writes it, from the entry at the cursor. None for a list
// longer than the log's rules hold.
template <bool Word>
log_block::LineRule CycleRuleOf(const Values& v, std::int32_t* cycle) {
  const std::int32_t size = v.predefinedCount;
  if (size < 1 || size > static_cast<std::int32_t>(log_block::kMaxCycle)) return {};
  for (std::int32_t k = 0; k < size; ++k) cycle[k] = Clamped<Word>(v.predefined[k]);
  const std::int32_t phase = v.cursor > size - 1 || v.cursor < 0 ? 0 : v.cursor;
  return {static_cast<std::uint8_t>(log_block::kRuleCycle | (Word ? log_block::kRuleWordOlds : 0)),
          0, cycle, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(phase)};
}

// The chunk of a pass over every position, as a filtered pass's: each one replaced, its old value
// not kept (nothing to read, for the log's rules that need no old values).
template <bool Word>
struct EveryPosition {
  std::uint8_t replaced[kLoggedChunk<Word>];
  typename LoggedChunk<Word>::Old olds[kLoggedChunk<Word>];
};
template <bool Word>
constexpr EveryPosition<Word> MakeEveryPosition() {
  EveryPosition<Word> every{};
  for (auto& flag : every.replaced) flag = 1;
  return every;
}
template <bool Word>
constexpr EveryPosition<Word> kEveryPosition = MakeEveryPosition<Word>();

// The filter as a byte pass meets it: the old bytes from low to low + span pass, or none does.
struct ByteFilter {
  std::uint8_t low = 0;
  std::uint8_t span = 0xFF;
  std::uint8_t passes = 1;  // 0: no byte passes

  // 1 or 0, without a branch.
  [[nodiscard]] std::uint8_t Passes(std::uint8_t old) const {
    return passes & static_cast<std::uint8_t>(static_cast<std::uint8_t>(old - low) <= span);
  }
};

// A byte pass's replacement for the modes whose value follows from the old byte (or is one value
// for all), clamped as the pass clamps it.
template <ReplacementMode Mode>
std::uint8_t ByteValue(std::uint8_t specific, std::uint8_t old) {
  if constexpr (Mode == ReplacementMode::Increase)
    return static_cast<std::uint8_t>(old == 0xFF ? old : old + 1);
  if constexpr (Mode == ReplacementMode::Decrease)
    return static_cast<std::uint8_t>(old == 0 ? old : old - 1);
  return specific;
}

template <SearchFilter Filter>
ByteFilter ByteFilterOf(const FilterBounds& f) {
  std::int64_t low = 0, high = 0xFF;
  if constexpr (Filter == SearchFilter::SpecificValue) low = high = f.searchValue;
  if constexpr (Filter == SearchFilter::Range) {
    low = std::int64_t{f.rangeLow} + 1;  // the range leaves out its ends
    high = std::int64_t{f.rangeHigh} - 1;
  }
  low = std::max<std::int64_t>(low, 0);
  high = std::min<std::int64_t>(high, 0xFF);
  if (low > high) return {0, 0xFF, 0};
  return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high - low), 1};
}

// The visits of a chunk at positions side by side (the step is the width) for such a mode, each
// position stored as it goes: one loop without branches over arrays that cannot overlap, which
// the compiler can widen. The same values, lines and bytes as one visit at a time. For predefined
// values, values holds the chunk's values already.
template <bool Word, SearchFilter Filter, ReplacementMode Mode>
void MakeVisitsSideBySide(const Values& v, std::uint8_t* __restrict bytes, std::int64_t count,
                          std::uint8_t* __restrict replaced,
                          typename LoggedChunk<Word>::Old* __restrict olds,
                          typename LoggedChunk<Word>::Value* __restrict values) {
  using Old = typename LoggedChunk<Word>::Old;
  using Value = typename LoggedChunk<Word>::Value;
  constexpr std::int64_t width = Word ? 2 : 1;
  const Values local = v;
  if constexpr (!Word) {
    // Bytes worked on as bytes, sixteen or more to an instruction (as ints, four).
    const ByteFilter filter = ByteFilterOf<Filter>(local.filter);
    const auto specific = static_cast<std::uint8_t>(ClampToByte(local.specificValue));
    for (std::int64_t k = 0; k < count; ++k) {
      const std::uint8_t old = bytes[k];
      const std::uint8_t value =
          Mode == ReplacementMode::Predefined ? values[k] : ByteValue<Mode>(specific, old);
      const std::uint8_t hit = filter.Passes(old);
      values[k] = value;
      if constexpr (Filter != SearchFilter::AllBytes) replaced[k] = hit;
      olds[k] = old;
      bytes[k] = hit ? value : old;
    }
    return;
  }
  for (std::int64_t k = 0; k < count; ++k) {
    std::uint8_t* at = bytes + k * width;
    // Whole words loaded and stored (little-endian), which the compiler widens where it does not
    // widen two byte accesses.
    Old bytesThere;
    std::memcpy(&bytesThere, at, sizeof bytesThere);
    if constexpr (Word && std::endian::native == std::endian::big)
      bytesThere = static_cast<Old>(__builtin_bswap16(bytesThere));
    const std::int32_t old = bytesThere;
    std::int32_t value = local.specificValue;
    if constexpr (Mode == ReplacementMode::Predefined) value = values[k];
    if constexpr (Mode == ReplacementMode::Increase) value = old + 1;
    if constexpr (Mode == ReplacementMode::Decrease) value = old - 1;
    value = Clamped<Word>(value);
    const bool hit = PassesFilter<Filter>(local, old);
    values[k] = static_cast<Value>(value);
    if constexpr (Filter != SearchFilter::AllBytes) replaced[k] = hit;
    olds[k] = static_cast<Old>(old);
    auto stored = static_cast<Old>(hit ? value : old);
    if constexpr (Word && std::endian::native == std::endian::big)
      stored = static_cast<Old>(__builtin_bswap16(stored));
    std::memcpy(at, &stored, sizeof stored);
  }
}

// The next `count` values of the predefined list from the cursor, clamped for the width, as one
// visit at a time takes them, and the cursor where those visits leave it. Once the cursor is in
// the list the values repeat with the list's length, so one turn is taken and then copied.
template <bool Word, typename Value>
void PredefinedValues(Values& v, Value* out, std::int64_t count) {
  const std::int64_t size = v.predefinedCount;
  if (count <= 0) return;
  if (size <= 0) {
    for (std::int64_t k = 0; k < count; ++k) {
      if (v.cursor > v.predefinedCount - 1 || v.cursor < 0) v.cursor = 0;
      out[k] = static_cast<Value>(Clamped<Word>(v.predefined[v.cursor++]));
    }
    return;
  }
  const std::int64_t start = v.cursor > size - 1 || v.cursor < 0 ? 0 : v.cursor;
  const std::int64_t turn = std::min(count, size);
  for (std::int64_t k = 0, c = start; k < turn; ++k) {
    out[k] = static_cast<Value>(Clamped<Word>(v.predefined[c]));
    c = c + 1 == size ? 0 : c + 1;
  }
  // Whole turns copied after the first, doubling.
  for (std::int64_t done = turn; done < count;) {
    const std::int64_t take = std::min(done, count - done);
    std::memcpy(out + done, out, static_cast<std::size_t>(take) * sizeof(Value));
    done += take;
  }
  v.cursor = static_cast<std::int32_t>((start + count - 1) % size + 1);
}

class Pass {
 public:
  Pass(const PassPlan& plan, const RunInputs& inputs, const std::string& target,
       const PassOptions& options)
      : plan_(plan),
        inputs_(inputs),
        target_(target),
        options_(options),
        state_(State()),
        window_(WindowBytesFor(plan, options)) {}

  RunOutcome Run();

 private:
  // Picks the Walk made for the plan's width, filter, mode and logging.
  template <int Stage = 0, bool Word = false, SearchFilter Filter = SearchFilter::AllBytes,
            ReplacementMode Mode = ReplacementMode::SpecificValue>
  RunOutcome Dispatch();

  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  RunOutcome Walk();
  // Walks from cursor_ until the walk ends, the log fills the memory or a visit fails.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  WalkEnd WalkWindows(Values& v);
  // One visit outside a block: at the first position, in direct mode, or with a step that is not
  // whole; then the step to the next position. Gives false when the walk ends.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  bool StepOnce(Values& v, std::size_t i, WalkEnd& end);
  // How many positions from buffer index i can go as one block (0: none).
  template <bool Word, SearchFilter Filter>
  [[nodiscard]] std::int64_t BlockLength(std::size_t i) const;
  // A run of n positions at the whole step inside the window.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  void StepBlock(Values& v, std::size_t i, std::int64_t n);

  template <bool Word, ReplacementMode Mode>
  std::int32_t Replacement(Values& v, const std::uint8_t* at);

  // Visits one position at buffer index i; gives whether it was written.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  bool Visit(Values& v, std::uint8_t* buffer, std::size_t i, std::int64_t position, bool typed);
  // Visits one position in direct mode: the replacement is written to the file at once.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  VisitResult VisitDirect(Values& v, std::size_t i, std::int64_t position, bool typed);
  // Visits n positions from buffer index i at the whole step; gives how many were visited (fewer
  // when the memory ran out).
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  std::int64_t VisitBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step);
  // The same with the log on, a chunk at a time.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode>
  std::int64_t VisitLoggedBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step);
  // A byte search at step 1 whose values need no state: the chunk's matches found at memchr's
  // speed and, when they are few (as one by one would log them), logged and stored one by one.
  // Gives false, having changed nothing, when they are many; else how many visits stand, as
  // LogChunk does.
  template <ReplacementMode Mode>
  bool LogFewMatches(Values& v, std::uint8_t* first, std::int64_t count, std::int64_t position,
                     std::int64_t& kept, bool& full);
  // A word pass over a search filter with values from a state (Random, Slope): while a chunk's
  // lines are few, the next chunk's visits log their lines as they meet them, in the loop the
  // pass without the log runs, rather than keep every visit for the log to pick the lines from.
  // Gives how many visits stand, as LogChunk does.
  template <SearchFilter Filter, ReplacementMode Mode>
  std::int64_t LogWordLinesAsMet(Values& v, std::size_t i, std::int64_t done, std::int64_t step,
                                 std::int64_t count, bool& full);
  // Makes count visits from first at the step and keeps them in chunk; with Stores, every
  // position stored as it goes (a position the filter leaves alone with its own value).
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Stores>
  void MakeVisits(Values& v, std::uint8_t* first, std::int64_t step, std::int64_t count,
                  LoggedChunk<Word>& chunk);
  // Hands the chunk's lines to the log; gives how many of its visits stand: all of them, or when
  // the log found no room (full is set) those before the first whose line it did not take;
  // before: the values as they were before the chunk's visits.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode>
  std::int64_t LogChunk(const LoggedChunk<Word>& chunk, const Values& before, std::int64_t position,
                        std::int64_t step, std::int64_t count, bool& full);

  // Leaves the window (writing it back) and enters the one holding offset. Gives false when the
  // write-back failed and the window is to be walked again in direct mode from cursor_.
  bool EnterWindow(Values& v, std::uint64_t offset);
  // Writes the last window back; false when it is to be walked again.
  bool LeaveLastWindow(Values& v);
  [[nodiscard]] Snapshot Take(const Values& v) const;
  void Restore(const Snapshot& snapshot, Values& v);
  void Keep(const Values& v);
  void BeginLogRun();

  void Report(std::int64_t position, bool typed, bool last) {
    PutOffset put{static_cast<std::uint64_t>(position), typed ? &plan_.startText : nullptr};
    Status().ShowPutOffset(put, last);
  }
  void ReportLastVisit(bool last) {
    if (!cursor_.first) Report(cursor_.last, cursor_.lastTyped, last);
  }

  RunOutcome Fail(PassFailure failure);
  void FailAt(PassFault fault, std::int64_t position, const IoStatus& status,
              std::size_t landed = 0);
  [[nodiscard]] bool LogFull() const { return state_.log.MemoryBytes() > logLimit_; }
  // Keeps why a line found no room: no memory, or the log's spill file could not be written.
  void NoteLogFull(const std::bad_alloc& full);
  // Finishes the journal while the file is open and puts it in the history when it holds anything.
  void KeepJournal();
  RunOutcome FailToClose(const IoStatus& closed);
  RunOutcome StopForMemory();
  RunOutcome Finish();

  const PassPlan& plan_;
  const RunInputs& inputs_;
  const std::string& target_;
  const PassOptions& options_;
  ProcessState& state_;
  TargetWindow window_;
  Cursor cursor_;
  Snapshot entered_;  // the window's snapshot
  PassFailure failure_;
  // The shape of the walk, fixed for the pass.
  bool wholeStep_ = false;
  std::int64_t step_ = 0;
  bool backward_ = false;
  bool readWindow_ = true;
  bool bufferNeeded_ = true;   // the window's bytes as read, in the buffer the visits change
  std::int64_t stopLeft_ = 0;  // the walk ends when this many iterations are left
  SlopeBounds slopeBounds_;
  bool fewWordLines_ = false;  // the last chunk of visits had few lines (LogWordLinesAsMet)
  bool firstSlopeStepTaken_ = false;
  SlopeState firstSlopeStep_;  // the state after the pass's first step, which may create the source
  std::size_t logLimit_ = SIZE_MAX;
  std::size_t runFirstLine_ = 0;  // the log's first line of this pass
  std::string spillFailure_;      // why the spill file could not take the log's lines
  std::string spillFolder_;
  RunJournal journal_;  // what the pass changed, for Undo
  std::uint64_t lengthBefore_ = 0;
  bool journalKept_ = false;
};

template <bool Word, ReplacementMode Mode>
inline std::int32_t Pass::Replacement(Values& v, const std::uint8_t* at) {
  if constexpr (Mode == ReplacementMode::SpecificValue) return v.specificValue;
  if constexpr (Mode == ReplacementMode::Random) return RandomByteValue(v.random);
  if constexpr (Mode == ReplacementMode::Increase) return OldValue<Word>(at) + 1;
  if constexpr (Mode == ReplacementMode::Decrease) return OldValue<Word>(at) - 1;
  if constexpr (Mode == ReplacementMode::Slope) {
    if (v.slopeStarted) {
      SlopeStep(v.slope, slopeBounds_);
      return v.slope.value;
    }
    // The first step reads the slope source, which may create it and run its load step; a window
    // walked again takes the state that step gave rather than run it twice.
    if (!firstSlopeStepTaken_) {
      state_.slope = v.slope;
      DoSlopeNumber(inputs_.slope);
      firstSlopeStep_ = state_.slope;
      firstSlopeStepTaken_ = true;
      slopeBounds_ = SlopeBoundsOf(SlopeLimitsOf(inputs_.slope.PeekSlopeSettings()));
    }
    v.slope = firstSlopeStep_;
    v.slopeStarted = true;
    return v.slope.value;
  }
  if constexpr (Mode == ReplacementMode::Predefined) {
    if (v.cursor > v.predefinedCount - 1 || v.cursor < 0) v.cursor = 0;
    return v.predefined[v.cursor++];
  }
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
inline bool Pass::Visit(Values& v, std::uint8_t* buffer, std::size_t i, std::int64_t position,
                        bool typed) {
  std::uint8_t* at = buffer + i;
  const std::int32_t value = Clamped<Word>(Replacement<Word, Mode>(v, at));
  std::int32_t old = 0;
  if constexpr (Filter != SearchFilter::AllBytes) {
    old = OldValue<Word>(at);
    if constexpr (!Log) {
      // Without a line to write, a position left alone is rewritten with its own value: no branch
      // to mispredict.
      Store<Word>(at, PassesFilter<Filter>(v, old) ? value : old);
      return PassesFilter<Filter>(v, old);
    }
    if (!PassesFilter<Filter>(v, old)) return false;
  }
  // Logged first: when memory runs out the line is not there and neither is the replacement.
  if constexpr (Log)
    state_.log.Append(static_cast<std::uint64_t>(position), static_cast<std::uint16_t>(old), value,
                      typed);
  Store<Word>(at, value);
  return true;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
VisitResult Pass::VisitDirect(Values& v, std::size_t i, std::int64_t position, bool typed) {
  constexpr std::size_t width = Word ? 2 : 1;
  std::uint8_t* at = window_.Data() + i;
  // The value comes first, as one access at a time makes it, even when the read then fails.
  const std::int32_t value = Clamped<Word>(Replacement<Word, Mode>(v, at));
  if (kReadsOldValues<Mode, Filter> && i + width > window_.ValidBytes()) {
    FailAt(PassFault::Read, position, window_.ReadError());
    return VisitResult::ReadFailed;
  }
  std::int32_t old = 0;
  if constexpr (Filter != SearchFilter::AllBytes) {
    old = OldValue<Word>(at);
    if (!PassesFilter<Filter>(v, old)) return VisitResult::Skipped;
  }
  if constexpr (Log)
    state_.log.Append(static_cast<std::uint64_t>(position), static_cast<std::uint16_t>(old), value,
                      typed);
  std::uint8_t before[width];
  std::memcpy(before, at, width);
  Store<Word>(at, value);
  std::size_t landed = 0;
  if (const IoStatus status = window_.WriteNow(i, width, landed); !status) {
    // What did not reach the file is not in the buffer either, nor in the log.
    std::memcpy(at + landed, before + landed, width - landed);
    if constexpr (Log) state_.log.TruncateTo(state_.log.LineCount() - 1);
    FailAt(PassFault::Write, position, status, landed);
    return VisitResult::WriteFailed;
  }
  return VisitResult::Written;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
std::int64_t Pass::VisitBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step) {
  constexpr std::size_t width = Word ? 2 : 1;
  std::uint8_t* buffer = window_.Data();
  const std::int64_t position = cursor_.position;
  const auto at = [&](std::int64_t k) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(i) + k * step);
  };
  const auto markVisited = [&](std::int64_t count) {
    if (count > 0)
      window_.MarkWritten(std::min(i, at(count - 1)), std::max(i, at(count - 1)) + width - 1);
  };
  if constexpr (Filter == SearchFilter::AllBytes && Mode == ReplacementMode::SpecificValue) {
    // One value over evenly spaced positions: a plain store loop, logged as one progression.
    const std::int32_t value = Clamped<Word>(v.specificValue);
    if constexpr (Log) {
      try {
        state_.log.AppendProgression(static_cast<std::uint64_t>(position), step,
                                     static_cast<std::size_t>(n), 0, value);
      } catch (const std::bad_alloc& full) {
        // Not one line of the block found room: the walk stops before it.
        NoteLogFull(full);
        stopLeft_ = cursor_.left;
        return 0;
      }
    }
    if (!Word && (step == 1 || step == -1)) {
      std::memset(buffer + std::min(i, at(n - 1)), value & 0xFF, static_cast<std::size_t>(n));
    } else {
      for (std::int64_t k = 0; k < n; ++k) Store<Word>(buffer + at(k), value);
    }
    markVisited(n);
    return n;
  } else if constexpr (!Log && (Mode == ReplacementMode::Predefined ||
                                (!Word && (Mode == ReplacementMode::Random ||
                                           Mode == ReplacementMode::Slope)))) {
    // The values a chunk at a time (the list's, or for a byte pass those of a mode with a state
    // the byte stores would make be read again after each one), then stored as the filter lets
    // them.
    typename LoggedChunk<Word>::Value values[kLoggedChunk<Word>];
    Values local = v;
    const FilterBounds bounds = v.filter;
    const ByteFilter byteFilter = ByteFilterOf<Filter>(v.filter);
    for (std::int64_t done = 0; done < n;) {
      const std::int64_t count = std::min(kLoggedChunk<Word>, n - done);
      if constexpr (Mode == ReplacementMode::Predefined) {
        PredefinedValues<Word>(local, values, count);
      } else {
        for (std::int64_t k = 0; k < count; ++k)
          values[k] = static_cast<typename LoggedChunk<Word>::Value>(
              Clamped<Word>(Replacement<Word, Mode>(local, buffer + at(done + k))));
      }
      if (!Word && step == 1) {
        // Side by side: the bytes tested as bytes, sixteen to an instruction.
        std::uint8_t* __restrict bytes = buffer + at(done);
        for (std::int64_t k = 0; k < count; ++k)
          bytes[k] = byteFilter.Passes(bytes[k]) ? static_cast<std::uint8_t>(values[k]) : bytes[k];
        done += count;
        continue;
      }
      for (std::int64_t k = 0; k < count; ++k) {
        std::uint8_t* to = buffer + at(done + k);
        const std::int32_t value = values[k];
        if constexpr (Filter == SearchFilter::AllBytes) {
          Store<Word>(to, value);
        } else {
          const std::int32_t old = OldValue<Word>(to);
          Store<Word>(to, PassesFilter<Filter>(bounds, old) ? value : old);
        }
      }
      done += count;
    }
    v = local;
    markVisited(n);
    return n;
  } else if constexpr (!Log) {
    if constexpr (!Word && kIndependentVisits<Mode>) {
      if (step == 1) {
        // Bytes side by side, worked on as bytes.
        const ByteFilter filter = ByteFilterOf<Filter>(v.filter);
        const auto specific = static_cast<std::uint8_t>(ClampToByte(v.specificValue));
        std::uint8_t* __restrict bytes = buffer + i;
        for (std::int64_t k = 0; k < n; ++k) {
          const std::uint8_t old = bytes[k];
          bytes[k] = filter.Passes(old) ? ByteValue<Mode>(specific, old) : old;
        }
        markVisited(n);
        return n;
      }
    }
    // Every visited byte is stored (a position the filter leaves alone keeps its own value, and
    // the block stays inside the file, so rewriting it changes nothing).
    // The values in a local of this loop, which the byte stores cannot alias (the walk's own
    // are reached from elsewhere, so every store would make the cursor be read again).
    Values local = v;
    for (std::int64_t k = 0; k < n; ++k)
      Visit<Word, Filter, Mode, Log>(local, buffer, at(k), position + k * step, false);
    v = local;
    markVisited(n);
    return n;
  } else {
    const std::int64_t done = VisitLoggedBlock<Word, Filter, Mode>(v, i, n, step);
    markVisited(done);
    return done;
  }
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode>
std::int64_t Pass::VisitLoggedBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step) {
  // Visits that never read the file can store their values once the log has taken the lines;
  // the others store as they go, and take back what the log did not take.
  constexpr bool storeAfter = !kReadsOldValues<Mode, Filter>;
  LoggedChunk<Word> chunk;
  for (std::int64_t done = 0; done < n;) {
    const std::int64_t count = std::min(kLoggedChunk<Word>, n - done);
    std::uint8_t* first = window_.Data() + static_cast<std::int64_t>(i) + done * step;
    const Values before = v;
    bool full = false;
    std::int64_t kept = 0;
    bool few = false;
    if constexpr (!Word && Filter == SearchFilter::SpecificValue &&
                  Mode != ReplacementMode::Predefined && kIndependentVisits<Mode>) {
      few = step == 1 &&
            LogFewMatches<Mode>(v, first, count, cursor_.position + done * step, kept, full);
    }
    if constexpr (kLogsWordLinesAsMet<Word, Filter, Mode>) {
      if (fewWordLines_) {
        kept = LogWordLinesAsMet<Filter, Mode>(v, i, done, step, count, full);
        few = true;
      }
    }
    if (!few) {
      [[maybe_unused]] const std::size_t linesBefore =
          kLogsWordLinesAsMet<Word, Filter, Mode> ? state_.log.LineCount() : 0;
      MakeVisits<Word, Filter, Mode, !storeAfter>(v, first, step, count, chunk);
      kept = LogChunk<Word, Filter, Mode>(chunk, before, cursor_.position + done * step, step,
                                          count, full);
      if constexpr (kLogsWordLinesAsMet<Word, Filter, Mode>)
        fewWordLines_ = IsFewLines(state_.log.LineCount() - linesBefore, count);
      if constexpr (storeAfter) {
        for (std::int64_t k = 0; k < kept; ++k) Store<Word>(first + k * step, chunk.values[k]);
      } else if (full) {
        TakeBack<Word>(first, step, kept, count, chunk);
      }
    }
    if (full) {
      // The visits whose lines found no room are not made, but for the value that the first of
      // them produced, as a visit that logs before it stores leaves it; the walk stops there.
      if (kept < count) {
        v = before;
        for (std::int64_t k = 0; k <= kept; ++k) (void)Replacement<Word, Mode>(v, first + k * step);
      }
      stopLeft_ = cursor_.left - (done + kept);
      return done + kept;
    }
    done += count;
  }
  return n;
}

template <SearchFilter Filter, ReplacementMode Mode>
std::int64_t Pass::LogWordLinesAsMet(Values& v, std::size_t i, std::int64_t done, std::int64_t step,
                                     std::int64_t count, bool& full) {
  // The values in a local of this loop, which the word stores cannot alias.
  Values local = v;
  std::uint8_t* const buffer = window_.Data();
  const auto index = static_cast<std::int64_t>(i) + done * step;
  const std::int64_t position = cursor_.position + done * step;
  std::int64_t k = 0;
  std::size_t lines = 0;
  try {
    for (; k < count; ++k) {
      if (Visit<true, Filter, Mode, true>(local, buffer, static_cast<std::size_t>(index + k * step),
                                          position + k * step, false))
        ++lines;
    }
  } catch (const std::bad_alloc& failure) {
    NoteLogFull(failure);
    full = true;  // visit k made no line and no store; the caller sets the values as it left them
  }
  v = local;
  fewWordLines_ = IsFewLines(lines, count);
  return k;
}

template <ReplacementMode Mode>
bool Pass::LogFewMatches(Values& v, std::uint8_t* first, std::int64_t count, std::int64_t position,
                         std::int64_t& kept, bool& full) {
  // Fewer than one position in sixteen: what the log would take one by one.
  constexpr std::int64_t kMostMatches = kLoggedChunk<false> / 16;
  std::int64_t matches[static_cast<std::size_t>(kMostMatches)];
  std::int64_t found = 0;
  const std::int32_t searched = v.filter.searchValue;
  if (searched >= 0 && searched <= 0xFF) {
    const auto* const end = first + count;
    for (const auto* at = first;
         (at = static_cast<const std::uint8_t*>(
              std::memchr(at, searched, static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
      if (found == kMostMatches) return false;
      matches[found++] = at - first;
    }
  }
  kept = count;
  for (std::int64_t m = 0; m < found; ++m) {
    try {
      (void)Visit<false, SearchFilter::SpecificValue, Mode, true>(
          v, first, static_cast<std::size_t>(matches[m]), position + matches[m], false);
    } catch (const std::bad_alloc& failure) {
      NoteLogFull(failure);
      full = true;
      kept = matches[m];
      return true;
    }
  }
  return true;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Stores>
inline void Pass::MakeVisits(Values& v, std::uint8_t* first, std::int64_t step, std::int64_t count,
                             LoggedChunk<Word>& chunk) {
  using Old = typename LoggedChunk<Word>::Old;
  using Value = typename LoggedChunk<Word>::Value;
  // The values in a local of this loop, which the byte stores cannot alias.
  Values local = v;
  if constexpr (Mode == ReplacementMode::Predefined) {
    PredefinedValues<Word>(local, chunk.values, count);
    if constexpr (!Stores) {
      v = local;
      return;
    }
  }
  if constexpr (Stores && kIndependentVisits<Mode>) {
    if (step == (Word ? 2 : 1)) {
      MakeVisitsSideBySide<Word, Filter, Mode>(local, first, count, chunk.replaced, chunk.olds,
                                               chunk.values);
      v = local;
      return;
    }
  }
  if constexpr (Stores && !Word && Mode != ReplacementMode::Increase &&
                Mode != ReplacementMode::Decrease) {
    // A byte pass's values that do not follow from the file's bytes are made first and then
    // stored, in two loops: in one, the state of the mode would be read again after every byte
    // stored (a value, a flag, an old byte), which might have changed it for all the compiler
    // knows.
    if constexpr (Mode != ReplacementMode::Predefined) {
      for (std::int64_t k = 0; k < count; ++k)
        chunk.values[k] =
            static_cast<Value>(Clamped<Word>(Replacement<Word, Mode>(local, first + k * step)));
    }
    v = local;
    const FilterBounds bounds = local.filter;
    for (std::int64_t k = 0; k < count; ++k) {
      std::uint8_t* at = first + k * step;
      const std::int32_t old = OldValue<Word>(at);
      const bool replaced = PassesFilter<Filter>(bounds, old);
      if constexpr (Filter != SearchFilter::AllBytes) chunk.replaced[k] = replaced;
      chunk.olds[k] = static_cast<Old>(old);
      Store<Word>(at, replaced ? std::int32_t{chunk.values[k]} : old);
    }
    return;
  }
  for (std::int64_t k = 0; k < count; ++k) {
    std::uint8_t* at = first + k * step;
    const std::int32_t old = Stores ? OldValue<Word>(at) : 0;  // read before any store
    if constexpr (Mode != ReplacementMode::Predefined)
      chunk.values[k] = static_cast<Value>(Clamped<Word>(Replacement<Word, Mode>(local, at)));
    const std::int32_t value = chunk.values[k];
    if constexpr (Stores) {
      const bool replaced = PassesFilter<Filter>(local, old);
      if constexpr (Filter != SearchFilter::AllBytes) chunk.replaced[k] = replaced;
      chunk.olds[k] = static_cast<Old>(old);
      Store<Word>(at, replaced ? value : old);
    }
  }
  v = local;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode>
std::int64_t Pass::LogChunk(const LoggedChunk<Word>& chunk, const Values& before,
                            std::int64_t position, std::int64_t step, std::int64_t count,
                            bool& full) {
  const auto lines = static_cast<std::size_t>(count);
  log_block::LineRule rule = LineRuleOf<Word, Mode>(plan_.specificValue);
  // Predefined values follow from the visits' places in the list: the log need not keep them.
  std::int32_t cycle[log_block::kMaxCycle];
  if constexpr (Mode == ReplacementMode::Predefined) rule = CycleRuleOf<Word>(before, cycle);
  const std::uint8_t phase = rule.phase;
  std::size_t taken = 0;
  try {
    while (taken < lines) {
      const auto at =
          static_cast<std::uint64_t>(position + static_cast<std::int64_t>(taken) * step);
      if (rule.cycleLength != 0)
        rule.phase = static_cast<std::uint8_t>((phase + taken) % rule.cycleLength);
      if constexpr (Filter == SearchFilter::AllBytes) {
        if (rule.cycleLength != 0) {
          const EveryPosition<Word>& every = kEveryPosition<Word>;
          taken += state_.log.AppendReplaced(at, step, lines - taken, every.replaced + taken,
                                             every.olds + taken, chunk.values + taken, rule);
        } else {
          taken += state_.log.AppendValues(at, step, chunk.values + taken, lines - taken);
        }
      } else {
        taken += state_.log.AppendReplaced(at, step, lines - taken, chunk.replaced + taken,
                                           chunk.olds + taken, chunk.values + taken, rule);
      }
    }
  } catch (const std::bad_alloc& failure) {
    NoteLogFull(failure);
    full = true;
    // Visits that replaced nothing need no line: those up to the next replacement stand.
    if constexpr (Filter != SearchFilter::AllBytes)
      while (taken < lines && chunk.replaced[taken] == 0) ++taken;
  }
  return static_cast<std::int64_t>(taken);
}

template <bool Word, SearchFilter Filter>
std::int64_t Pass::BlockLength(std::size_t i) const {
  constexpr auto width = static_cast<std::int64_t>(Word ? 2 : 1);
  const Cursor& c = cursor_;
  const std::int64_t step = step_;
  const auto index = static_cast<std::int64_t>(i);
  std::int64_t n = std::min(c.left - stopLeft_, kMaxBlockIterations);
  if (step > 0) {
    n = std::min(n, (plan_.end - c.position) / step + 1);
    n = std::min(n, (static_cast<std::int64_t>(window_.Span()) - 1 - index) / step + 1);
  } else if (step < 0) {
    n = std::min(n, (c.position - 1) / -step + 1);
    n = std::min(n, index / -step + 1);
  }
  if constexpr (Filter != SearchFilter::AllBytes) {
    // Positions left alone are rewritten with their own bytes, which must not grow the file.
    const std::size_t fileEnd = window_.FileEnd();
    if (fileEnd != SIZE_MAX) {
      const std::int64_t room = static_cast<std::int64_t>(fileEnd) - width - index;
      if (room < 0) return 0;
      if (step > 0) n = std::min(n, room / step + 1);
    }
  }
  return std::max<std::int64_t>(n, 0);
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
void Pass::StepBlock(Values& v, std::size_t i, std::int64_t n) {
  Cursor& c = cursor_;
  const std::int64_t step = step_;
  // A block changes more than a few positions, one after another: the window's bytes are copied.
  window_.KeepWhole();
  const std::int64_t done = VisitBlock<Word, Filter, Mode, Log>(v, i, n, step);
  if (done == 0) return;
  c.last = c.position + (done - 1) * step;
  c.lastTyped = false;
  c.position = c.last + step;
  c.left -= done;
  if (Log && c.left > stopLeft_ && LogFull()) stopLeft_ = c.left;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
bool Pass::StepOnce(Values& v, std::size_t i, WalkEnd& end) {
  constexpr std::size_t width = Word ? 2 : 1;
  Cursor& c = cursor_;
  try {
    if (window_.Direct()) {
      const VisitResult result = VisitDirect<Word, Filter, Mode, Log>(v, i, c.position, c.first);
      if (result == VisitResult::ReadFailed || result == VisitResult::WriteFailed) {
        end = WalkEnd::Failed;
        return false;
      }
    } else {
      const std::uint8_t* at = window_.Data() + i;
      const std::uint8_t before[2] = {at[0], at[width - 1]};
      if (Visit<Word, Filter, Mode, Log>(v, window_.Data(), i, c.position, c.first)) {
        window_.NoteEarlier(i, before, width);
        window_.MarkWritten(i, i + width - 1);
      }
    }
  } catch (const std::bad_alloc& full) {
    NoteLogFull(full);
    stopLeft_ = c.left;
    end = WalkEnd::MemoryFull;
    return false;
  }
  c.lastTyped = c.first;
  c.first = false;
  c.last = c.position;
  --c.left;
  if (Log && ++c.sinceCheck == kCheckMemoryEvery) {
    c.sinceCheck = 0;
    if (c.left > stopLeft_ && LogFull()) stopLeft_ = c.left;
  }
  // The random step is drawn at every iteration, the last one included.
  if (plan_.randomPower) {
    c.position += RandomStep(v.random);
    return true;
  }
  if (c.left == 0) return true;
  const double next = RoundHalfEven(static_cast<double>(c.position) + plan_.presetPower);
  // Past the end, or below the first position of the file: the walk ends.
  if (!(next <= static_cast<double>(plan_.end)) || next < 1) return false;
  c.position = static_cast<std::int64_t>(next);
  return true;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
WalkEnd Pass::WalkWindows(Values& v) {
  Cursor& c = cursor_;
  WalkEnd end = WalkEnd::Done;
  while (c.left > stopLeft_ && c.position <= plan_.end && c.position >= 1) {
    const auto offset = static_cast<std::uint64_t>(c.position - 1);
    if (!window_.Holds(offset) && !EnterWindow(v, offset)) continue;
    const auto i = static_cast<std::size_t>(offset - window_.Base());
    const std::int64_t n =
        !c.first && wholeStep_ && !window_.Direct() ? BlockLength<Word, Filter>(i) : 0;
    if (n > 0) {
      StepBlock<Word, Filter, Mode, Log>(v, i, n);
    } else if (!StepOnce<Word, Filter, Mode, Log>(v, i, end)) {
      break;
    }
  }
  if (end == WalkEnd::Done && stopLeft_ > 0) end = WalkEnd::MemoryFull;
  return end;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
RunOutcome Pass::Walk() {
  Values v;
  v.specificValue = plan_.specificValue;
  v.filter.searchValue = SearchedOldValue(plan_.searchValue);
  v.filter.rangeLow = plan_.rangeLow;
  v.filter.rangeHigh = plan_.rangeHigh;
  v.random = state_.random;
  v.slope = state_.slope;
  v.cursor = state_.predefinedCursor;
  v.predefined = plan_.predefinedValues.data();
  v.predefinedCount = static_cast<std::int32_t>(plan_.predefinedValues.size());
  struct KeepValues {
    Pass& pass;
    const Values& values;
    ~KeepValues() { pass.Keep(values); }
  } keep{*this, v};

  const double power = plan_.presetPower;
  // A whole preset power lets runs of positions inside one window go without checks.
  wholeStep_ = !plan_.randomPower && std::fabs(power) <= 0x1p40 && power == std::floor(power);
  step_ = wholeStep_ ? static_cast<std::int64_t>(power) : 0;
  backward_ = !plan_.randomPower && power < 0;
  // A pass that never looks at the file's bytes and writes every byte from its first position on
  // need not read the file, unless the journal keeps the bytes a window held before. A backward
  // walk always reads: should writing a window back fail, the bytes first read put back what the
  // later (lower) replacements wrote ahead.
  const bool writesEveryByte = wholeStep_ && (step_ == 1 || (Word && step_ == 2));
  readWindow_ = options_.keepJournal || kReadsOldValues<Mode, Filter> || !writesEveryByte;
  // Read only for the journal: the bytes go straight to the copy kept of them.
  bufferNeeded_ = kReadsOldValues<Mode, Filter> || !writesEveryByte;

  cursor_ = Cursor{plan_.start, plan_.iterationCap};
  for (;;) {
    const WalkEnd end = WalkWindows<Word, Filter, Mode, Log>(v);
    if (end == WalkEnd::Failed) return Fail(failure_);
    if (!LeaveLastWindow(v)) continue;  // walked again in direct mode
    if (end == WalkEnd::MemoryFull) return StopForMemory();
    return Finish();
  }
}

Snapshot Pass::Take(const Values& v) const { return Snapshot{cursor_, v, state_.log.LineCount()}; }

void Pass::Restore(const Snapshot& snapshot, Values& v) {
  cursor_ = snapshot.cursor;
  v = snapshot.values;
  state_.log.TruncateTo(snapshot.logLines);
  // Dropping every line of this pass drops its run too; it starts again as it did.
  if (plan_.log && snapshot.logLines == runFirstLine_) BeginLogRun();
}

void Pass::Keep(const Values& v) {
  state_.random = v.random;
  if (firstSlopeStepTaken_) state_.slope = v.slope;
  if (plan_.mode == ReplacementMode::Predefined) state_.predefinedCursor = v.cursor;
}

void Pass::BeginLogRun() {
  state_.log.BeginRun(plan_.startText, plan_.filter != SearchFilter::AllBytes);
}

bool Pass::EnterWindow(Values& v, std::uint64_t offset) {
  if (window_.Direct()) {
    // A replay that got through the window wrote every replacement itself, so writing its bytes
    // again only repeats them; should it fail, the file already holds what the log says.
    (void)window_.EndDirect();
  } else if (!window_.Flush()) {
    Restore(entered_, v);
    window_.BeginReplay();
    return false;
  }
  // The status line follows the window: what it shows has reached the file.
  ReportLastVisit(false);
  entered_ = Take(v);
  window_.MoveTo(offset, backward_, readWindow_, readWindow_, bufferNeeded_);
  return true;
}

bool Pass::LeaveLastWindow(Values& v) {
  if (window_.Direct()) {
    (void)window_.EndDirect();
  } else if (!window_.Flush()) {
    Restore(entered_, v);
    window_.BeginReplay();
    return false;
  }
  return true;
}

void Pass::KeepJournal() {
  if (journalKept_) return;
  journalKept_ = true;
  if (!options_.keepJournal) {
    // A run that cannot be undone: neither can those before it, whose bytes it may have changed.
    state_.history.Clear();
    return;
  }
  try {
    if (!window_.FinishJournal(lengthBefore_)) journal_.MarkIncomplete();
    if (!journal_.Empty()) state_.history.Push(std::move(journal_));
  } catch (const std::bad_alloc&) {
    // No room even for the record of the run: nothing before it can be undone either.
    state_.history.Clear();
  }
}

RunOutcome Pass::Fail(PassFailure failure) {
  failure.path = target_;
  failure.logged = plan_.log;
  KeepJournal();
  window_.Abandon();
  ReportLastVisit(true);
  ShowError(PassFailureText(failure));
  return RunOutcome::Failed;
}

void Pass::FailAt(PassFault fault, std::int64_t position, const IoStatus& status,
                  std::size_t landed) {
  failure_ = PassFailure{};
  failure_.fault = fault;
  failure_.position = position;
  failure_.reason = status.Reason();
  failure_.landed = landed;
  if (const IoStatus putBack = window_.EndDirect(); !putBack)
    failure_.putBackFailure = putBack.Reason();
}

void Pass::NoteLogFull(const std::bad_alloc& full) {
  if (const auto* spill = dynamic_cast<const CorruptionLog::Full*>(&full)) {
    spillFailure_ = spill->what();
    spillFolder_ = spill->Folder();
  }
}

RunOutcome Pass::FailToClose(const IoStatus& closed) {
  PassFailure failure;
  failure.fault = PassFault::CloseAtEnd;
  failure.reason = closed.Reason();
  return Fail(failure);
}

RunOutcome Pass::StopForMemory() {
  KeepJournal();
  if (const IoStatus closed = window_.Close(); !closed) return FailToClose(closed);
  ReportLastVisit(true);
  const std::string stopped = "\r\nThe pass stopped after position &H" + HexRender(cursor_.last) +
                              ": the file keeps the replacements made up to there, and the log "
                              "keeps their lines.\r\n";
  const std::string lines = std::to_string(state_.log.LineCount()) + " lines";
  if (!spillFailure_.empty()) {
    ShowError("The log of this pass (" + lines + ") could not be written to its file in " +
              spillFolder_ + ": " + spillFailure_ + "." + stopped +
              "Free some space there, or untick Log Corruption for a pass this large.");
  } else {
    ShowError("The log of this pass has filled the memory the program may use (" + lines + ")." +
              stopped + "Untick Log Corruption for a pass this large.");
  }
  return RunOutcome::Failed;
}

RunOutcome Pass::Finish() {
  KeepJournal();
  if (const IoStatus closed = window_.Close(); !closed) return FailToClose(closed);
  ReportLastVisit(true);
  return CompletePass();
}

template <int Stage, bool Word, SearchFilter Filter, ReplacementMode Mode>
RunOutcome Pass::Dispatch() {
  using F = SearchFilter;
  using M = ReplacementMode;
  if constexpr (Stage == 0) {
    return plan_.word ? Dispatch<1, true>() : Dispatch<1, false>();
  } else if constexpr (Stage == 1) {
    switch (plan_.filter) {
      case F::SpecificValue: return Dispatch<2, Word, F::SpecificValue>();
      case F::Range: return Dispatch<2, Word, F::Range>();
      default: return Dispatch<2, Word, F::AllBytes>();
    }
  } else if constexpr (Stage == 2) {
    switch (plan_.mode) {
      case M::Random: return Dispatch<3, Word, Filter, M::Random>();
      case M::Increase: return Dispatch<3, Word, Filter, M::Increase>();
      case M::Decrease: return Dispatch<3, Word, Filter, M::Decrease>();
      case M::Slope: return Dispatch<3, Word, Filter, M::Slope>();
      case M::Predefined: return Dispatch<3, Word, Filter, M::Predefined>();
      default: return Dispatch<3, Word, Filter, M::SpecificValue>();
    }
  } else {
    return plan_.log ? Walk<Word, Filter, Mode, true>() : Walk<Word, Filter, Mode, false>();
  }
}

RunOutcome Pass::Run() {
  if (const IoStatus opened = window_.Open(target_); !opened) {
    ShowError("Could not open the target file " + target_ + " for reading and writing: " +
              opened.Reason() + ".\r\n" + std::string(kNothingChanged));
    return RunOutcome::Failed;
  }
  // Read once: the system's figures take a while to gather.
  const std::optional<std::size_t> available = AvailableMemoryBytes();
  logLimit_ = LogLimit(state_.log, options_, available);
  runFirstLine_ = state_.log.LineCount();
  if (options_.keepJournal) {
    journal_.SetFolder(state_.cacheFolder);
    // As the log does: an eighth of the memory available at most, then a file.
    if (available) journal_.SetBudget(std::min(ByteStore::kDefaultBudget, *available / 8));
    window_.SetJournal(&journal_);
    if (!window_.Size(lengthBefore_)) journal_.MarkIncomplete();
  }
  try {
    if (plan_.log) BeginLogRun();
    return Dispatch<>();
  } catch (const std::exception& failure) {
    // Only the log can throw: it could not take its run, or could not be cut back to the lines a
    // window walked again starts from (no memory, or its spill file could not be read).
    KeepJournal();
    window_.Abandon();
    ReportLastVisit(true);
    ShowError("The pass stopped after position &H" + HexRender(cursor_.last) +
              " because the log could not be kept in step with the file: " + failure.what() +
              ".\r\nThe file keeps the replacements made up to there; the last lines of the log "
              "may not match it.");
    return RunOutcome::Failed;
  }
}

}  // namespace

RunOutcome RunPass(const PassPlan& plan, const RunInputs& inputs, const std::string& target,
                   const PassOptions& options) {
  return Pass(plan, inputs, target, options).Run();
}

}  // namespace Quarnel32
