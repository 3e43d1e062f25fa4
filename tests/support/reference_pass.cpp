// The passes as plain steps over one access at a time: every read and write opens and closes the
// target, the position travels as "&H" text between iterations, and the status line is set at
// every position. The fast passes must do exactly what this does.

#include "tests/support/reference_pass.h"

#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/pass_end.h"
#include "engine/pass_failure.h"
#include "engine/pass_values.h"
#include "engine/passes.h"

namespace Quarnel32 {
namespace {

struct ReferencePass {
  const PassPlan& plan;
  const RunInputs& inputs;
  ProcessState& state = State();

  AccessResult Read(std::int64_t position, std::int32_t& value) const {
    return plan.word ? ReadWordAt(position, value) : ReadByteAt(position, value);
  }

  // The replacement value of this iteration, or a failed read.
  AccessResult Replacement(std::int64_t position, std::int32_t& value) const {
    const RunSettings& s = inputs.settings;
    switch (ReplacementModeOf(s)) {
      case ReplacementMode::Random: value = RandomByteValue(state.random); return {};
      case ReplacementMode::Increase:
      case ReplacementMode::Decrease: {
        std::int32_t old = 0;
        AccessResult read = Read(position, old);
        value = ReplacementModeOf(s) == ReplacementMode::Increase ? old + 1 : old - 1;
        return read;
      }
      case ReplacementMode::Predefined:
        value = ToInteger16(getPreValue(inputs.predefined)).value();
        return {};
      case ReplacementMode::Slope:
        DoSlopeNumber(inputs.slope);
        value = state.slope.value;
        return {};
      default: value = ToInteger16(s.txtRVal).value(); return {};
    }
  }

  RunOutcome Fail(std::int64_t position, const AccessResult& failure, bool writing) const {
    PassFailure f;
    f.path = state.targetPath;
    f.position = position;
    f.reason = failure.reason;
    f.logged = inputs.settings.chkLog;
    f.landed = failure.landed;
    if (failure.stage == AccessResult::Stage::Open) {
      f.fault = PassFault::Open;
    } else if (!writing) {
      f.fault = PassFault::Read;
    } else {
      f.fault = failure.stage == AccessResult::Stage::Close ? PassFault::CloseAfterWrite
                                                            : PassFault::Write;
    }
    ShowError(PassFailureText(f));
    return RunOutcome::Failed;
  }

  RunOutcome Run() const {
    const RunSettings& s = inputs.settings;
    const std::string endText = "&H" + s.txtEnd;
    const std::string startText = "&H" + s.txtStart;
    std::string positionText = startText;
    const std::int64_t end = HexTextToNumber(endText);
    const std::int64_t cap = IterationCap(HexTextToNumber(startText), end);
    const bool longForm = SearchFilterOf(s) != SearchFilter::AllBytes;
    if (s.chkLog) state.log.BeginRun(startText, longForm);

    for (std::int64_t iteration = 1; iteration <= cap; ++iteration) {
      const std::int64_t position = HexTextToNumber(positionText);
      if (position > end) break;

      std::int32_t value = 0;
      if (auto r = Replacement(position, value); !r) return Fail(position, r, false);

      bool write = true;
      std::int32_t old = 0;
      if (SearchFilterOf(s) != SearchFilter::AllBytes) {
        if (auto r = Read(position, old); !r) return Fail(position, r, false);
        if (SearchFilterOf(s) == SearchFilter::SpecificValue) {
          write = old == ReadNumber(s.txtSpecific);
        } else {
          write = IsStrictlyBetween(old, ToInteger16(ReadNumber(s.txtRangeFrom)).value(),
                                    ToInteger16(ReadNumber(s.txtRangeTo)).value());
        }
      }
      if (write) {
        AccessResult w = plan.word ? WriteWordAt(position, value) : WriteByteAt(position, value);
        // A write that reached the file before its close failed is done, and logged.
        const bool done = w || w.stage == AccessResult::Stage::Close;
        if (done && s.chkLog)
          state.log.Append(static_cast<std::uint64_t>(position), static_cast<std::uint16_t>(old),
                           value, iteration == 1);
        if (!w) {
          if (done) SetStatus("Put Offset: " + positionText);
          return Fail(position, w, true);
        }
      }
      SetStatus("Put Offset: " + positionText);

      const double step = s.optRanPower && !s.optSetPower
                              ? static_cast<double>(RandomStep(state.random))
                              : ReadNumber(s.txtPower);
      if (iteration == cap) break;
      const double next = RoundHalfEven(static_cast<double>(position) + step);
      // Past the end, or below the first position of the file: the walk ends.
      if (!(next <= static_cast<double>(end)) || next < 1) break;
      positionText = "&H" + HexRender(static_cast<std::int64_t>(next));
    }
    return CompletePass();
  }
};

}  // namespace

RunOutcome RunReferencePass(const PassPlan& plan, const RunInputs& inputs) {
  try {
    return ReferencePass{plan, inputs}.Run();
  } catch (const std::exception& failure) {
    // The log found no room for a line.
    ShowError(std::string("The pass stopped because the log could not take a line: ") +
              failure.what() + ".");
    return RunOutcome::Failed;
  }
}

}  // namespace Quarnel32
