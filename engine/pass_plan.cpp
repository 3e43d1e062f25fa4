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

}  // namespace

std::optional<std::string> OffsetDigitsRefusal(const RunSettings& settings) {
  const auto tooLong = [](const std::string& field, const std::string& text) {
    return "The " + field + " " + Quoted(text) + " has more than " +
           std::to_string(kMaxOffsetDigits) +
           " hexadecimal digits, more than any offset can have." + kNothingChanged;
  };
  if (HasTooManyOffsetDigits(settings.txtStart)) return tooLong("Starting Offset", settings.txtStart);
  if (HasTooManyOffsetDigits(settings.txtEnd)) return tooLong("Ending Offset", settings.txtEnd);
  return std::nullopt;
}

std::optional<std::string> PlanPass(const RunInputs& inputs, bool word, PassPlan& plan) {
  const RunSettings& s = inputs.settings;
  if (auto refusal = OffsetDigitsRefusal(s)) return refusal;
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

  // A walk that steps below the first byte ends there; one that starts below it cannot begin.
  if (plan.iterationCap > 0 && plan.start < 1)
    return "The Starting Offset " + Quoted(s.txtStart) +
           " reads as position 0, before the first byte of the file, which is position 1." +
           kNothingChanged;
  return std::nullopt;
}

}  // namespace Quarnel32
