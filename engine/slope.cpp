#include "engine/slope.h"

#include "engine/conversions.h"

namespace Quarnel32 {

SlopeLimits SlopeLimitsOf(const SlopeSettings& settings) {
  return SlopeLimits{ReadNumber(settings.txtSlopeStart), ReadNumber(settings.txtSlopeStop),
                     !settings.optSlopeDown};
}

void SlopeLoadStep(std::string_view startText) {
  State().slope.direction = true;
  if (auto value = ToInteger16(ReadNumber(startText))) State().slope.value = *value;
}

void SlopeStartChanged(std::string_view startText) {
  if (auto value = ToInteger16(ReadNumber(startText))) State().slope.value = *value;
}

// A limit that becomes the value goes through the 16-bit conversion; the pass has checked that the
// limits lie where it cannot fail.
static std::int32_t LimitValue(double limit) { return ToInteger16(limit).value_or(0); }

SlopeBounds SlopeBoundsOf(const SlopeLimits& limits) {
  return SlopeBounds{limits.start,
                     limits.stop,
                     limits.upOnly,
                     LimitValue(limits.start),
                     LimitValue(limits.stop - 1),
                     LimitValue(limits.start + 1)};
}

void DoSlopeNumber(SlopeSettingsSource& source) {
  // The variant as the source holds it now; reading the source may create it, after the move.
  SlopeMove(State().slope, SlopeLimitsOf(source.PeekSlopeSettings()).upOnly);
  SlopeApplyLimits(State().slope, SlopeBoundsOf(SlopeLimitsOf(source.ReadSlopeSettings())));
}

}  // namespace Quarnel32
