// The byte and word passes, holding the target open for the whole pass and working through a
// window of its bytes. What they write, log, draw and report is exactly what one access at a time
// gives (the reference pass); only the number of system calls differs.

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/available_memory.h"
#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/pass_end.h"
#include "engine/pass_values.h"
#include "engine/passes.h"
#include "engine/target_window.h"

namespace Quarnel32 {
namespace {

constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
constexpr std::size_t kSparseWindowBytes = std::size_t{1} << 12;  // for powers that skip windows
constexpr double kSparsePower = 65536;
constexpr std::int64_t kMaxBlockIterations = std::int64_t{1} << 20;
constexpr std::int64_t kReportEvery = 4096;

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

class Pass {
 public:
  Pass(const PassPlan& plan, const RunInputs& inputs)
      : plan_(plan),
        inputs_(inputs),
        state_(State()),
        window_(WindowBytesFor(plan)) {}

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

  void Report(std::int64_t position, bool typed, bool last) {
    PutOffset put{static_cast<std::uint64_t>(position), typed ? &plan_.startText : nullptr};
    Status().ShowPutOffset(put, last);
  }

  RunOutcome Fail(const char* doing, std::int64_t position, const AccessResult& failure);
  [[nodiscard]] bool LogFull() const { return state_.log.MemoryBytes() > logLimit_; }
  RunOutcome StopForMemory(std::int64_t last, bool lastTyped);

  const PassPlan& plan_;
  const RunInputs& inputs_;
  ProcessState& state_;
  TargetWindow window_;
  SlopeLimits slopeLimits_;
  bool slopeStarted_ = false;
  std::size_t safeLogLines_ = 0;  // lines whose writes have reached the file
  std::size_t logLimit_ = SIZE_MAX;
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
      // The first step reads the slope source, which may create it and run its load step.
      DoSlopeNumber(inputs_.slope);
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

template <bool Word, SearchFilter Filter, ReplacementMode Mode, bool Log>
inline bool Pass::Visit(Values& v, std::uint8_t* buffer, std::size_t i, std::int64_t position,
                        bool typed) {
  std::uint8_t* at = buffer + i;
  std::int32_t value = Replacement<Word, Mode>(v, at);
  std::int32_t old = 0;
  if constexpr (Filter != SearchFilter::AllBytes) {
    old = OldValue<Word>(at);
    if constexpr (Filter == SearchFilter::SpecificValue) {
      if (!(old == v.searchValue)) return false;
    } else {
      if (!(v.rangeLow < old && old < v.rangeHigh)) return false;
    }
  }
  if constexpr (Word) {
    value = ClampWord(value);
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  } else {
    value = ClampToByte(value);
    at[0] = static_cast<std::uint8_t>(value);
  }
  if constexpr (Log)
    state_.log.Append(static_cast<std::uint32_t>(position), static_cast<std::uint16_t>(old), value,
                      typed);
  return true;
}

RunOutcome Pass::Fail(const char* doing, std::int64_t position, const AccessResult& failure) {
  // No second try at a failed write: the log then keeps exactly the lines of the windows written.
  window_.Abandon();
  state_.log.TruncateTo(safeLogLines_);
  ShowError(std::string("Could not ") + doing + " the target file " + state_.targetPath +
            " at position &H" + HexRender(position) + ": " + failure.reason +
            ".\r\nThe pass stopped there; the log keeps the lines of the replacements made.");
  return RunOutcome::Failed;
}

RunOutcome Pass::StopForMemory(std::int64_t last, bool lastTyped) {
  if (auto closed = window_.Close(); !closed) return Fail("write", last, closed);
  Report(last, lastTyped, true);
  ShowError("The log of this pass has filled the memory the program may use (" +
            std::to_string(state_.log.LineCount()) + " lines).\r\nThe pass stopped after position &H" +
            HexRender(last) +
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

  const std::int64_t end = plan_.end;
  const double power = plan_.presetPower;
  // A whole, non-negative preset power lets runs of positions inside one window go without checks.
  const bool wholeStep = !plan_.randomPower && power >= 0 && power <= 0x1p40 &&
                         power == std::floor(power);
  const std::int64_t step = wholeStep ? static_cast<std::int64_t>(power) : 0;
  // A pass that never looks at the file's bytes and writes every byte from its first position on
  // need not read the file at all.
  constexpr bool readsOldValues = Filter != SearchFilter::AllBytes ||
                                  Mode == ReplacementMode::Increase ||
                                  Mode == ReplacementMode::Decrease;
  const bool writesEveryByte = wholeStep && (step == 1 || (Word && step == 2));
  const bool readWindow = readsOldValues || !writesEveryByte;

  std::int64_t left = plan_.iterationCap;
  std::int64_t position = plan_.start;
  std::int64_t last = 0;
  bool first = true;
  bool lastTyped = false;  // the last visited position was the first, shown as typed
  std::int64_t sinceReport = 0;

  while (left > 0 && position <= end) {
    const auto offset = static_cast<std::uint64_t>(position - 1);
    if (!window_.Holds(offset)) {
      if (auto flushed = window_.Flush(); !flushed) return Fail("write", position, flushed);
      safeLogLines_ = state_.log.LineCount();
      if (auto moved = window_.MoveTo(offset, readWindow); !moved)
        return Fail("read", position, moved);
    }
    std::uint8_t* buffer = window_.Data();
    const auto i = static_cast<std::size_t>(offset - window_.Base());

    if (!first && wholeStep) {
      std::int64_t n = std::min(left, kMaxBlockIterations);
      if (step > 0) {
        n = std::min(n, (end - position) / step + 1);
        n = std::min(n, static_cast<std::int64_t>(window_.Span() - 1 - i) / step + 1);
      }
      const std::size_t lastAt = i + static_cast<std::size_t>((n - 1) * step);
      if constexpr (Filter == SearchFilter::AllBytes && Mode == ReplacementMode::SpecificValue) {
        // One value over evenly spaced positions: a plain store loop, logged as one progression.
        const std::int32_t value = Word ? ClampWord(v.specificValue) : ClampToByte(v.specificValue);
        const auto low = static_cast<std::uint8_t>(value & 0xFF);
        const auto high = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        if (!Word && step == 1) {
          std::memset(buffer + i, low, static_cast<std::size_t>(n));
        } else {
          for (std::int64_t k = 0; k < n; ++k) {
            std::uint8_t* at = buffer + i + static_cast<std::size_t>(k * step);
            at[0] = low;
            if constexpr (Word) at[1] = high;
          }
        }
        if constexpr (Log)
          state_.log.AppendProgression(static_cast<std::uint32_t>(position), step,
                                       static_cast<std::size_t>(n), 0, value);
        window_.MarkWritten(i, lastAt + (Word ? 1 : 0));
      } else if constexpr (Filter == SearchFilter::AllBytes) {
        for (std::int64_t k = 0; k < n; ++k)
          Visit<Word, Filter, Mode, Log>(v, buffer, i + static_cast<std::size_t>(k * step),
                                         position + k * step, false);
        window_.MarkWritten(i, lastAt + (Word ? 1 : 0));
      } else {
        std::size_t firstWritten = SIZE_MAX, lastWritten = 0;
        for (std::int64_t k = 0; k < n; ++k) {
          const std::size_t at = i + static_cast<std::size_t>(k * step);
          if (Visit<Word, Filter, Mode, Log>(v, buffer, at, position + k * step, false)) {
            firstWritten = std::min(firstWritten, at);
            lastWritten = at;
          }
        }
        if (firstWritten != SIZE_MAX)
          window_.MarkWritten(firstWritten, lastWritten + (Word ? 1 : 0));
      }
      last = position + (n - 1) * step;
      lastTyped = false;
      position = last + step;
      left -= n;
      Report(last, false, false);
      if (Log && left > 0 && LogFull()) return StopForMemory(last, false);
      continue;
    }

    if (Visit<Word, Filter, Mode, Log>(v, buffer, i, position, first))
      window_.MarkWritten(i, i + (Word ? 1 : 0));
    lastTyped = first;
    first = false;
    last = position;
    --left;
    if (++sinceReport == kReportEvery) {
      Report(last, lastTyped, false);
      sinceReport = 0;
      if (Log && left > 0 && LogFull()) return StopForMemory(last, lastTyped);
    }
    // The random step is drawn at every iteration, the last one included.
    if (plan_.randomPower) {
      position += RandomStep(v.random);
    } else if (left > 0) {
      const double next = RoundHalfEven(static_cast<double>(position) + power);
      if (!(next <= static_cast<double>(end))) break;
      position = static_cast<std::int64_t>(next);
    }
  }

  if (auto closed = window_.Close(); !closed) return Fail("write", last, closed);
  if (!first) Report(last, lastTyped, true);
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
  if (auto opened = window_.Open(state_.targetPath); !opened) {
    ShowError("Could not open the target file " + state_.targetPath +
              " for reading and writing: " + opened.reason + ".\r\nNothing was changed.");
    return RunOutcome::Failed;
  }
  safeLogLines_ = state_.log.LineCount();
  logLimit_ = LogLimit(state_.log);
  if (plan_.log) state_.log.BeginRun(plan_.startText, plan_.filter != SearchFilter::AllBytes);
  return Dispatch<>();
}

}  // namespace

void SetPassWindowBytes(std::size_t bytes) { windowOverride = bytes; }
void SetLogMemoryLimit(std::size_t bytes) { logLimitOverride = bytes; }

RunOutcome RunPass(const PassPlan& plan, const RunInputs& inputs) {
  return Pass(plan, inputs).Run();
}
}  // namespace Quarnel32
