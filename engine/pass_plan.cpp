#include <string>

#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {
namespace {

// The end of every refusal.
const std::string kNothingChangedLine = std::string("\r\n") + kNothingChanged;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string NotAWholeNumber(const std::string& field, const std::string& text) {
  return "The " + field + " " + Quoted(text) + " is not a whole number from -32768 to 32767." +
         kNothingChangedLine;
}

}  // namespace

std::int64_t IterationCap(std::int64_t start, std::int64_t end) {
  std::int64_t cap = 0;
  // Either step can leave the signed range, so both report overflow instead of running into
  // undefined behaviour. Start 16 and end 31 give 15 + 1 = 16. Start 0 and end INT64_MAX pass the
  // subtraction but not the added 1, and the larger end then selects INT64_MAX.
  if (__builtin_sub_overflow(end, start, &cap) || __builtin_add_overflow(cap, 1, &cap))
    return end > start ? INT64_MAX : INT64_MIN;
  return cap;
}

std::optional<std::string> OffsetDigitsRefusal(const RunSettings& settings) {
  const auto tooLong = [](const std::string& field, const std::string& text) {
    return "The " + field + " " + Quoted(text) + " has more than " +
           std::to_string(kMaxOffsetDigits) +
           " hexadecimal digits, more than any offset can have." + kNothingChangedLine;
  };
  if (HasTooManyOffsetDigits(settings.txtStart))
    return tooLong("Starting Offset", settings.txtStart);
  if (HasTooManyOffsetDigits(settings.txtEnd)) return tooLong("Ending Offset", settings.txtEnd);
  return std::nullopt;
}

namespace {

using Refusal = std::optional<std::string>;

// The walk: start, end, cap and power.
Refusal PlanWalk(const RunSettings& s, PassPlan& plan) {
  plan.startText = "&H" + s.txtStart;
  // A text such as "1G" is padded to "0000001G", fails the digit test and reads as 0, which the
  // start check below then refuses.
  plan.start = HexTextToNumber(plan.startText);
  plan.end = HexTextToNumber("&H" + s.txtEnd);
  plan.iterationCap = IterationCap(plan.start, plan.end);
  // The set power wins when both options are on, and also applies when neither is.
  plan.randomPower = !s.optSetPower && s.optRanPower;
  if (!plan.randomPower) plan.presetPower = ReadNumber(s.txtPower);
  // A walk that steps below the first byte ends there; one that starts below it cannot begin.
  if (plan.iterationCap > 0 && plan.start < 1)
    return "The Starting Offset " + Quoted(s.txtStart) +
           " reads as position 0, before the first byte of the file, which is position 1." +
           kNothingChangedLine;
  return std::nullopt;
}

// The search filter and its value or bounds.
Refusal PlanSearch(const RunSettings& s, PassPlan& plan) {
  plan.filter = SearchFilterOf(s);
  if (plan.filter == SearchFilter::SpecificValue) plan.searchValue = ReadNumber(s.txtSpecific);
  if (plan.filter != SearchFilter::Range) return std::nullopt;
  const auto low = ToInteger16(ReadNumber(s.txtRangeFrom));
  if (!low) return NotAWholeNumber("Range lower bound", s.txtRangeFrom);
  const auto high = ToInteger16(ReadNumber(s.txtRangeTo));
  if (!high) return NotAWholeNumber("Range upper bound", s.txtRangeTo);
  plan.rangeLow = *low;
  plan.rangeHigh = *high;
  return std::nullopt;
}

// Every entry of the predefined values list, converted.
Refusal PlanPredefined(PredefinedSource& list, PassPlan& plan) {
  const int count = list.EntryCount();
  if (count <= 0)
    return std::string("The list of Predefined Values is empty: add at least one value.") +
           kNothingChangedLine;
  // The count is positive here, so the cast cannot turn a negative number into a huge size.
  plan.predefinedValues.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string entry = list.Entry(i);
    const auto value = ToInteger16(entry);
    // One bad entry refuses the whole run. The user's numbering starts at 1, so i = 2 is reported
    // as Predefined Value 3.
    if (!value) return NotAWholeNumber("Predefined Value " + std::to_string(i + 1), entry);
    plan.predefinedValues.push_back(*value);
  }
  return std::nullopt;
}

// The slope's limits, which must leave the value room to pass one beyond either.
Refusal PlanSlope(SlopeSettingsSource& source, PassPlan& plan) {
  const SlopeSettings slope = source.PeekSlopeSettings();
  plan.slopeLimits = SlopeLimitsOf(slope);
  const auto outside = [](double limit) { return !(limit >= -32767 && limit <= 32766); };
  if (outside(plan.slopeLimits.start) || outside(plan.slopeLimits.stop))
    return "The Slope limits " + Quoted(slope.txtSlopeStart) + " and " +
           Quoted(slope.txtSlopeStop) + " must both lie from -32767 to 32766." +
           kNothingChangedLine;
  return std::nullopt;
}

// The replacement mode and what it needs.
Refusal PlanReplacement(const RunInputs& inputs, PassPlan& plan) {
  const RunSettings& s = inputs.settings;
  plan.mode = ReplacementModeOf(s);
  switch (plan.mode) {
    case ReplacementMode::SpecificValue: {
      const auto value = ToInteger16(s.txtRVal);
      if (!value) return NotAWholeNumber("Replace Value", s.txtRVal);
      plan.specificValue = *value;
      return std::nullopt;
    }
    case ReplacementMode::Predefined: return PlanPredefined(inputs.predefined, plan);
    case ReplacementMode::Slope: return PlanSlope(inputs.slope, plan);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> PlanPass(const RunInputs& inputs, bool word, PassPlan& plan) {
  const RunSettings& s = inputs.settings;
  if (auto refusal = OffsetDigitsRefusal(s)) return refusal;
  // Clears what an earlier plan left, which matters for predefinedValues because PlanPredefined
  // appends to it. A digit refusal returns before this and leaves the caller's plan untouched; a
  // later refusal leaves it partly filled, so it must not be run.
  plan = PassPlan{};
  plan.word = word;
  plan.log = s.chkLog;
  // The same order of refusals as ever: the search, the replacement, then the walk.
  if (auto refusal = PlanSearch(s, plan)) return refusal;
  if (auto refusal = PlanReplacement(inputs, plan)) return refusal;
  return PlanWalk(s, plan);
}

}  // namespace Quarnel32
