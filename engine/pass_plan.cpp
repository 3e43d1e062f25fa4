#include <cmath>
#include <string>

#include "engine/conversions.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {
namespace {

const char* const kNothingChanged = "\r\nNothing was changed.";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string NotAWholeNumber(const std::string& field, const std::string& text) {
  return "The " + field + " " + Quoted(text) +
         " is not a whole number from -32768 to 32767." + kNothingChanged;
}

// The position after `position` with the preset power: the sum, rounded half to even.
double NextPresetPosition(double position, double power) {
  return RoundHalfEven(position + power);
}

// Whether a walk with a preset power would visit a position below 1. Positions never fall when
// the power is 0 or more; when it is negative the exit test never ends the walk, so every one of
// the cap's iterations is made. After the first step the step is constant (a half power rounds
// to the even neighbour, and the position is even from then on), so the lowest position has a
// closed form.
bool PresetWalkGoesBelowOne(const PassPlan& plan) {
  if (plan.start < 1) return true;
  if (!(plan.presetPower < 0) || plan.iterationCap < 2) return false;
  if (std::isinf(plan.presetPower)) return true;
  const double second = NextPresetPosition(static_cast<double>(plan.start), plan.presetPower);
  if (second < 1) return true;
  const double third = NextPresetPosition(second, plan.presetPower);
  const double step = third - second;
  const double last = second + step * static_cast<double>(plan.iterationCap - 2);
  return last < 1;
}

}  // namespace

std::optional<std::string> PlanPass(const RunInputs& inputs, bool word, PassPlan& plan) {
  const RunSettings& s = inputs.settings;
  plan = PassPlan{};
  plan.word = word;
  plan.startText = "&H" + s.txtStart;
  plan.start = HexTextToNumber(plan.startText);
  plan.end = HexTextToNumber("&H" + s.txtEnd);
  plan.iterationCap = plan.end - plan.start + 1;
  plan.log = s.chkLog;

  plan.filter = SearchFilterOf(s);
  if (plan.filter == SearchFilter::SpecificValue) plan.searchValue = ReadNumber(s.txtSpecific);
  if (plan.filter == SearchFilter::Range) {
    auto low = ToInteger16(ReadNumber(s.txtRangeFrom));
    if (!low) return NotAWholeNumber("Range lower bound", s.txtRangeFrom);
    auto high = ToInteger16(ReadNumber(s.txtRangeTo));
    if (!high) return NotAWholeNumber("Range upper bound", s.txtRangeTo);
    plan.rangeLow = *low;
    plan.rangeHigh = *high;
  }

  plan.mode = ReplacementModeOf(s);
  switch (plan.mode) {
    case ReplacementMode::SpecificValue: {
      auto value = ToInteger16(s.txtRVal);
      if (!value) return NotAWholeNumber("Replace Value", s.txtRVal);
      plan.specificValue = *value;
      break;
    }
    case ReplacementMode::Predefined: {
      const int count = inputs.predefined.EntryCount();
      if (count <= 0)
        return std::string("The list of Predefined Values is empty: add at least one value.") +
               kNothingChanged;
      plan.predefinedValues.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        const std::string entry = inputs.predefined.Entry(i);
        auto value = ToInteger16(entry);
        if (!value) return NotAWholeNumber("Predefined Value " + std::to_string(i + 1), entry);
        plan.predefinedValues.push_back(*value);
      }
      break;
    }
    case ReplacementMode::Slope: {
      const SlopeSettings slope = inputs.slope.PeekSlopeSettings();
      plan.slopeLimits = SlopeLimitsOf(slope);
      const auto outside = [](double limit) { return !(limit >= -32767 && limit <= 32766); };
      if (outside(plan.slopeLimits.start) || outside(plan.slopeLimits.stop))
        return "The Slope limits " + Quoted(slope.txtSlopeStart) + " and " +
               Quoted(slope.txtSlopeStop) + " must both lie from -32767 to 32766." +
               kNothingChanged;
      break;
    }
    default:
      break;
  }

  plan.randomPower = !s.optSetPower && s.optRanPower;
  if (!plan.randomPower) plan.presetPower = ReadNumber(s.txtPower);

  if (plan.iterationCap > 0) {
    const bool below = plan.randomPower ? plan.start < 1 : PresetWalkGoesBelowOne(plan);
    if (below)
      return "The Starting Offset " + Quoted(s.txtStart) + " with the Power " +
             Quoted(plan.randomPower ? std::string("Random") : s.txtPower) +
             " would reach a position below 1, the first byte of the file." + kNothingChanged;
  }
  return std::nullopt;
}

}  // namespace Quarnel32
