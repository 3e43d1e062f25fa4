// The byte and word passes, holding the target open for the whole pass and working through a
// window of its bytes. What they write, log, draw and report, also when the file fails them part
// way, is what one access at a time gives (the reference pass); only the number of system calls
// differs. A window whose write-back fails is walked again one access at a time (see
// TargetWindow), so the file and the log stop at the same replacement as the reference's would.

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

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

std::size_t windowOverride = 0;
std::size_t logLimitOverride = 0;

std::size_t LogLimit(const CorruptionLog& log) {
  if (logLimitOverride != 0) return logLimitOverride;
  const auto available = AvailableMemoryBytes();
  return available ? log.MemoryBytes() + *available / 4 * 3 : SIZE_MAX;
}

std::size_t WindowBytesFor(const PassPlan& plan) {
  if (windowOverride != 0) return windowOverride;
  const bool sparse = !plan.randomPower && std::fabs(plan.presetPower) > kSparsePower;
  return sparse ? kSparseWindowBytes : kWindowBytes;
}

// The plan's values copied into locals, so that writes into the byte buffer (which may alias
// anything) do not force them to be reloaded at every position.
struct Values {
  std::int32_t specificValue;
  double searchValue;
  std::int32_t rangeLow, rangeHigh;
  RandomSource random;
};

// Where the walk is.
struct Cursor {
  std::int64_t position = 0;
  std::int64_t left = 0;  // iterations still allowed by the cap
  std::int64_t last = 0;  // the last position visited
  bool first = true;      // the next visit is the pass's first
  bool lastTyped = false;  // the last visited position was the first, shown as typed
  std::int64_t sinceCheck = 0;  // visits since the log's memory was last looked at
};

// Everything a window's visits change, taken when the window is entered, so that it can be
// walked again.
struct Snapshot {
  Cursor cursor;
  RandomSource random;
  SlopeState slope;
  bool slopeStarted = false;
  std::int32_t predefinedCursor = 0;
  std::size_t logLines = 0;
};

enum class VisitResult { Skipped, Written, ReadFailed, WriteFailed };

class Pass {
 public:
  Pass(const PassPlan& plan, const RunInputs& inputs)
      : plan_(plan), inputs_(inputs), state_(State()), window_(WindowBytesFor(plan)) {}

  RunOutcome Run();

 private:
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  RunOutcome Walk();

  // Picks the Walk made for the plan's width, filter, mode and logging.
  template <int Stage = 0, bool Word = false, SearchFilter Filter = SearchFilter::AllBytes,
            ReplacementMode Mode = ReplacementMode::SpecificValue>
  RunOutcome Dispatch();

  template <bool Word, ReplacementMode Mode>
  std::int32_t Replacement(Values& v, const std::uint8_t* at);

  // Visits one position at buffer index i; returns whether it was written.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  bool Visit(Values& v, std::uint8_t* buffer, std::size_t i, std::int64_t position, bool typed);

  // Visits one position in direct mode: the replacement is written to the file at once. A failed
  // write gives its status and how many of its bytes reached the file.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  VisitResult VisitDirect(Values& v, std::size_t i, std::int64_t position, bool typed,
                          IoStatus& writeStatus, std::size_t& landed);

  // Visits a run of positions at a whole step inside the window; gives how many were visited.
  template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
  std::int64_t VisitBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step);

  // Leaves the window (writing it back) and enters the one holding offset. Gives false when the
  // write-back failed and the window is to be walked again in direct mode from cursor_.
  bool EnterWindow(Values& v, std::uint64_t offset);
  [[nodiscard]] Snapshot Take(const Values& v) const;
  void Restore(const Snapshot& snapshot, Values& v);
  void BeginLogRun();

  void Report(std::int64_t position, bool typed, bool last) {
    PutOffset put{static_cast<std::uint64_t>(position), typed ? &plan_.startText : nullptr};
    Status().ShowPutOffset(put, last);
  }
  void ReportLastVisit() {
    if (!cursor_.first) Report(cursor_.last, cursor_.lastTyped, true);
  }

  RunOutcome Fail(PassFailure failure);
  RunOutcome FailAt(PassFault fault, std::int64_t position, const IoStatus& status,
                    std::size_t landed = 0);
  [[nodiscard]] bool LogFull() const { return state_.log.MemoryBytes() > logLimit_; }
  RunOutcome StopForMemory();

  const PassPlan& plan_;
  const RunInputs& inputs_;
  ProcessState& state_;
  TargetWindow window_;
  Cursor cursor_;
  Snapshot entered_;  // the window's snapshot
  bool readWindow_ = true;
  bool keepOriginal_ = false;
  bool backward_ = false;
  std::int64_t stopLeft_ = 0;  // the walk ends when this many iterations are left
  bool memoryFull_ = false;
  SlopeLimits slopeLimits_;
  bool slopeStarted_ = false;
  bool firstSlopeStepTaken_ = false;
  SlopeState firstSlopeStep_;  // the state after the pass's first step, which may create the source
  std::size_t logLimit_ = SIZE_MAX;
  std::size_t runFirstLine_ = 0;  // the log's first line of this pass
};

template <bool Word>
inline std::int32_t OldValue(const std::uint8_t* at) {
  if constexpr (Word) return at[0] | (at[1] << 8);
  return at[0];
}

template <bool Word, ReplacementMode Mode>
inline std::int32_t Pass::Replacement(Values& v, const std::uint8_t* at) {
  if constexpr (Mode == ReplacementMode::SpecificValue) return v.specificValue;
  if constexpr (Mode == ReplacementMode::Random) return RandomByteValue(v.random);
  if constexpr (Mode == ReplacementMode::Increase) return OldValue<Word>(at) + 1;
  if constexpr (Mode == ReplacementMode::Decrease) return OldValue<Word>(at) - 1;
  if constexpr (Mode == ReplacementMode::Slope) {
    if (!slopeStarted_) {
      // The first step reads the slope source, which may create it and run its load step; a
      // window walked again takes the state that step gave rather than run it twice.
      if (!firstSlopeStepTaken_) {
        DoSlopeNumber(inputs_.slope);
        firstSlopeStep_ = state_.slope;
        firstSlopeStepTaken_ = true;
      } else {
        state_.slope = firstSlopeStep_;
      }
      slopeLimits_ = SlopeLimitsOf(inputs_.slope.PeekSlopeSettings());
      slopeStarted_ = true;
    } else {
      SlopeMove(state_.slope, slopeLimits_.upOnly);
      SlopeApplyLimits(state_.slope, slopeLimits_);
    }
    return state_.slope.value;
  }
  if constexpr (Mode == ReplacementMode::Predefined) {
    const auto count = static_cast<std::int32_t>(plan_.predefinedValues.size());
    if (state_.predefinedCursor > count - 1 || state_.predefinedCursor < 0)
      state_.predefinedCursor = 0;
    return plan_.predefinedValues[static_cast<std::size_t>(state_.predefinedCursor++)];
  }
}

template <bool Word, SearchFilter Filter>
inline bool PassesFilter(const Values& v, std::int32_t old) {
  if constexpr (Filter == SearchFilter::SpecificValue) return old == v.searchValue;
  if constexpr (Filter == SearchFilter::Range) return v.rangeLow < old && old < v.rangeHigh;
  return true;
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

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
inline bool Pass::Visit(Values& v, std::uint8_t* buffer, std::size_t i, std::int64_t position,
                        bool typed) {
  std::uint8_t* at = buffer + i;
  const std::int32_t value = Clamped<Word>(Replacement<Word, Mode>(v, at));
  std::int32_t old = 0;
  if constexpr (Filter != SearchFilter::AllBytes) {
    old = OldValue<Word>(at);
    if (!PassesFilter<Word, Filter>(v, old)) return false;
  }
  // Logged first: when memory runs out the line is not there and neither is the replacement.
  if constexpr (Log)
    state_.log.Append(static_cast<std::uint64_t>(position), static_cast<std::uint16_t>(old), value,
                      typed);
  Store<Word>(at, value);
  return true;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
VisitResult Pass::VisitDirect(Values& v, std::size_t i, std::int64_t position, bool typed,
                              IoStatus& writeStatus, std::size_t& landed) {
  constexpr std::size_t width = Word ? 2 : 1;
  constexpr bool readsOld = Filter != SearchFilter::AllBytes ||
                            Mode == ReplacementMode::Increase || Mode == ReplacementMode::Decrease;
  std::uint8_t* at = window_.Data() + i;
  // The value comes first, as one access at a time makes it, even when the read then fails.
  const std::int32_t value = Clamped<Word>(Replacement<Word, Mode>(v, at));
  if (readsOld && i + width > window_.ValidBytes()) return VisitResult::ReadFailed;
  std::int32_t old = 0;
  if constexpr (Filter != SearchFilter::AllBytes) {
    old = OldValue<Word>(at);
    if (!PassesFilter<Word, Filter>(v, old)) return VisitResult::Skipped;
  }
  if constexpr (Log)
    state_.log.Append(static_cast<std::uint64_t>(position), static_cast<std::uint16_t>(old), value,
                      typed);
  std::uint8_t before[width];
  std::memcpy(before, at, width);
  Store<Word>(at, value);
  writeStatus = window_.WriteNow(i, width, landed);
  if (!writeStatus) {
    // What did not reach the file is not in the buffer either, nor in the log.
    std::memcpy(at + landed, before + landed, width - landed);
    if constexpr (Log) state_.log.TruncateTo(state_.log.LineCount() - 1);
    return VisitResult::WriteFailed;
  }
  return VisitResult::Written;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
std::int64_t Pass::VisitBlock(Values& v, std::size_t i, std::int64_t n, std::int64_t step) {
  constexpr std::size_t width = Word ? 2 : 1;
  std::uint8_t* buffer = window_.Data();
  const std::int64_t position = cursor_.position;
  const auto at = [&](std::int64_t k) { return static_cast<std::size_t>(static_cast<std::int64_t>(i) + k * step); };
  const std::size_t low = std::min(i, at(n - 1));
  const std::size_t high = std::max(i, at(n - 1));
  if constexpr (Filter == SearchFilter::AllBytes && Mode == ReplacementMode::SpecificValue) {
    // One value over evenly spaced positions: a plain store loop, logged as one progression.
    const std::int32_t value = Clamped<Word>(v.specificValue);
    if constexpr (Log)
      state_.log.AppendProgression(static_cast<std::uint64_t>(position), step,
                                   static_cast<std::size_t>(n), 0, value);
    if (!Word && (step == 1 || step == -1)) {
      std::memset(buffer + low, value & 0xFF, static_cast<std::size_t>(n));
    } else {
      for (std::int64_t k = 0; k < n; ++k) Store<Word>(buffer + at(k), value);
    }
    window_.MarkWritten(low, high + width - 1);
    return n;
  } else {
    std::int64_t k = 0;
    std::size_t firstWritten = SIZE_MAX, lastWritten = 0;
    try {
      for (; k < n; ++k) {
        const std::size_t index = at(k);
        if (Visit<Word, Filter, Mode, Log>(v, buffer, index, position + k * step, false)) {
          if constexpr (Filter == SearchFilter::AllBytes) continue;
          firstWritten = std::min(firstWritten, index);
          lastWritten = std::max(lastWritten, index);
        }
      }
    } catch (const std::bad_alloc&) {
      // The visits before the one that found no memory stand; the walk stops after them.
      memoryFull_ = true;
    }
    if constexpr (Filter == SearchFilter::AllBytes) {
      if (k > 0) window_.MarkWritten(std::min(i, at(k - 1)), std::max(i, at(k - 1)) + width - 1);
    } else {
      if (firstWritten != SIZE_MAX) window_.MarkWritten(firstWritten, lastWritten + width - 1);
    }
    return k;
  }
}

Snapshot Pass::Take(const Values& v) const {
  return Snapshot{cursor_, v.random, state_.slope, slopeStarted_, state_.predefinedCursor,
                  state_.log.LineCount()};
}

void Pass::Restore(const Snapshot& snapshot, Values& v) {
  cursor_ = snapshot.cursor;
  v.random = snapshot.random;
  state_.slope = snapshot.slope;
  slopeStarted_ = snapshot.slopeStarted;
  state_.predefinedCursor = snapshot.predefinedCursor;
  state_.log.TruncateTo(snapshot.logLines);
  // Dropping every line of this pass drops its run too; it starts again as it did.
  if (plan_.log && snapshot.logLines == runFirstLine_) BeginLogRun();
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
  if (!cursor_.first) Report(cursor_.last, cursor_.lastTyped, false);
  entered_ = Take(v);
  window_.MoveTo(offset, backward_, readWindow_, keepOriginal_);
  return true;
}

RunOutcome Pass::Fail(PassFailure failure) {
  failure.path = state_.targetPath;
  failure.logged = plan_.log;
  window_.Abandon();
  ReportLastVisit();
  ShowError(PassFailureText(failure));
  return RunOutcome::Failed;
}

RunOutcome Pass::FailAt(PassFault fault, std::int64_t position, const IoStatus& status,
                        std::size_t landed) {
  PassFailure failure;
  failure.fault = fault;
  failure.position = position;
  failure.reason = status.Reason();
  failure.landed = landed;
  if (window_.Direct()) {
    if (IoStatus putBack = window_.EndDirect(); !putBack) failure.putBackFailure = putBack.Reason();
  }
  return Fail(failure);
}

RunOutcome Pass::StopForMemory() {
  if (IoStatus closed = window_.Close(); !closed) {
    PassFailure failure;
    failure.fault = PassFault::CloseAtEnd;
    failure.reason = closed.Reason();
    return Fail(failure);
  }
  ReportLastVisit();
  ShowError("The log of this pass has filled the memory the program may use (" +
            std::to_string(state_.log.LineCount()) + " lines).\r\nThe pass stopped after position &H" +
            HexRender(cursor_.last) +
            ": the file keeps the replacements made up to there, and the log keeps their lines.\r\n"
            "Untick Log Corruption for a pass this large.");
  return RunOutcome::Failed;
}

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
RunOutcome Pass::Walk() {
  Values v{plan_.specificValue, plan_.searchValue, plan_.rangeLow, plan_.rangeHigh,
           state_.random};
  struct SaveRandom {
    RandomSource& to;
    const RandomSource& from;
    ~SaveRandom() { to = from; }
  } saveRandom{state_.random, v.random};

  constexpr std::size_t width = Word ? 2 : 1;
  const std::int64_t end = plan_.end;
  const double power = plan_.presetPower;
  // A whole preset power lets runs of positions inside one window go without checks.
  const bool wholeStep =
      !plan_.randomPower && std::fabs(power) <= 0x1p40 && power == std::floor(power);
  const std::int64_t step = wholeStep ? static_cast<std::int64_t>(power) : 0;
  backward_ = !plan_.randomPower && power < 0;
  // A pass that never looks at the file's bytes and writes every byte from its first position on
  // need not read the file at all. A backward walk always reads: should writing a window back
  // fail, the bytes first read put back what the later (lower) replacements wrote ahead.
  constexpr bool readsOldValues = Filter != SearchFilter::AllBytes ||
                                  Mode == ReplacementMode::Increase ||
                                  Mode == ReplacementMode::Decrease;
  const bool writesEveryByte = wholeStep && (step == 1 || (Word && step == 2));
  readWindow_ = readsOldValues || !writesEveryByte;
  keepOriginal_ = readWindow_;

  cursor_ = Cursor{plan_.start, plan_.iterationCap};
  Cursor& c = cursor_;
  for (;;) {
    while (c.left > stopLeft_ && c.position <= end && c.position >= 1) {
      const auto offset = static_cast<std::uint64_t>(c.position - 1);
      if (!window_.Holds(offset) && !EnterWindow(v, offset)) continue;
      const auto i = static_cast<std::size_t>(offset - window_.Base());

      if (!c.first && wholeStep && !window_.Direct()) {
        std::int64_t n = std::min(c.left - stopLeft_, kMaxBlockIterations);
        if (step > 0) {
          n = std::min(n, (end - c.position) / step + 1);
          n = std::min(n, static_cast<std::int64_t>(window_.Span() - 1 - i) / step + 1);
        } else if (step < 0) {
          n = std::min(n, (c.position - 1) / -step + 1);
          n = std::min(n, static_cast<std::int64_t>(i) / -step + 1);
        }
        const std::int64_t done = VisitBlock<Word, Filter, Mode, Log>(v, i, n, step);
        if (done > 0) {
          c.last = c.position + (done - 1) * step;
          c.lastTyped = false;
          c.position = c.last + step;
          c.left -= done;
        }
        if (memoryFull_) break;
        if (Log && c.left > stopLeft_ && LogFull()) {
          memoryFull_ = true;
          break;
        }
        continue;
      }

      if (window_.Direct()) {
        IoStatus writeStatus;
        std::size_t landed = 0;
        VisitResult result = VisitResult::Skipped;
        try {
          result = VisitDirect<Word, Filter, Mode, Log>(v, i, c.position, c.first, writeStatus,
                                                        landed);
        } catch (const std::bad_alloc&) {
          memoryFull_ = true;
          break;
        }
        if (result == VisitResult::ReadFailed)
          return FailAt(PassFault::Read, c.position, window_.ReadError());
        if (result == VisitResult::WriteFailed)
          return FailAt(PassFault::Write, c.position, writeStatus, landed);
      } else {
        bool written = false;
        try {
          written = Visit<Word, Filter, Mode, Log>(v, window_.Data(), i, c.position, c.first);
        } catch (const std::bad_alloc&) {
          memoryFull_ = true;
          break;
        }
        if (written) window_.MarkWritten(i, i + width - 1);
      }
      c.lastTyped = c.first;
      c.first = false;
      c.last = c.position;
      --c.left;
      if (++c.sinceCheck == kCheckMemoryEvery) {
        c.sinceCheck = 0;
        if (Log && c.left > stopLeft_ && LogFull()) {
          memoryFull_ = true;
          break;
        }
      }
      // The random step is drawn at every iteration, the last one included.
      if (plan_.randomPower) {
        c.position += RandomStep(v.random);
      } else if (c.left > 0) {
        const double next = RoundHalfEven(static_cast<double>(c.position) + power);
        // Past the end, or below the first position of the file: the walk ends.
        if (!(next <= static_cast<double>(end)) || next < 1) break;
        c.position = static_cast<std::int64_t>(next);
      }
    }
    if (memoryFull_) stopLeft_ = c.left;
    // The last window goes back to the file; should that fail, it is walked again.
    if (window_.Direct()) {
      (void)window_.EndDirect();
    } else if (!window_.Flush()) {
      Restore(entered_, v);
      window_.BeginReplay();
      continue;
    }
    break;
  }

  if (memoryFull_) return StopForMemory();
  if (IoStatus closed = window_.Close(); !closed) {
    PassFailure failure;
    failure.fault = PassFault::CloseAtEnd;
    failure.reason = closed.Reason();
    return Fail(failure);
  }
  if (!c.first) Report(c.last, c.lastTyped, true);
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
  if (IoStatus opened = window_.Open(state_.targetPath); !opened) {
    ShowError("Could not open the target file " + state_.targetPath +
              " for reading and writing: " + opened.Reason() + ".\r\nNothing was changed.");
    return RunOutcome::Failed;
  }
  logLimit_ = LogLimit(state_.log);
  runFirstLine_ = state_.log.LineCount();
  if (plan_.log) BeginLogRun();
  return Dispatch<>();
}

}  // namespace

void SetPassWindowBytes(std::size_t bytes) { windowOverride = bytes; }
void SetLogMemoryLimit(std::size_t bytes) { logLimitOverride = bytes; }

RunOutcome RunPass(const PassPlan& plan, const RunInputs& inputs) {
  return Pass(plan, inputs).Run();
}

}  // namespace Quarnel32
