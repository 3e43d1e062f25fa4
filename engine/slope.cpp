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

// Up Only always rises, so a value left falling by Up & Down turns at once and cannot sink out of
// its limits.
void SlopeMove(SlopeState& state, bool upOnly) {
  if (upOnly) state.direction = true;
  state.value += state.direction ? 1 : -1;
}

// A limit that becomes the value goes through the 16-bit conversion; the pass has checked that the
// limits lie where it cannot fail.
static std::int32_t LimitValue(double limit) { return ToInteger16(limit).value_or(0); }

void SlopeApplyLimits(SlopeState& state, const SlopeLimits& limits) {
  const double value = state.value;
  if (limits.upOnly) {
    state.direction = true;
    if (limits.stop < value || limits.start > value) state.value = LimitValue(limits.start);
    return;
  }
  if (limits.stop < value) {
    state.value = LimitValue(limits.stop - 1);
    state.direction = false;
  } else if (limits.start > value) {
    state.value = LimitValue(limits.start + 1);
    state.direction = true;
  }
}

void DoSlopeNumber(SlopeSettingsSource& source) {
  // The variant as the source holds it now; reading the source may create it, after the move.
  SlopeMove(State().slope, SlopeLimitsOf(source.PeekSlopeSettings()).upOnly);
  const SlopeLimits limits = SlopeLimitsOf(source.ReadSlopeSettings());
  SlopeApplyLimits(State().slope, limits);
}

}  // namespace Quarnel32
