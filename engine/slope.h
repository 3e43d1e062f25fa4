#pragma once
// The slope generator: a value that climbs by one per step between two limits, or climbs and falls.

#include <string_view>

#include "engine/quarnel32.h"
#include "engine/run_settings.h"

namespace Quarnel32 {

struct SlopeLimits {
  double start = 0;
  double stop = 255;
  bool upOnly = true;
};

[[nodiscard]] SlopeLimits SlopeLimitsOf(const SlopeSettings& settings);

// The slope dialog's load step: direction rising, value the start limit.
void SlopeLoadStep(std::string_view startText);
// The slope dialog's start field changed: the value becomes the start limit; a text whose number
// does not fit in 16 bits leaves it alone. The direction stays.
void SlopeStartChanged(std::string_view startText);

// One step: move by one in the current direction (Up Only always rises), read the limits (which
// may create the source and run its load step), then apply them.
void DoSlopeNumber(SlopeSettingsSource& source);

// The two halves of a step, for a pass that has read the limits once.
void SlopeMove(SlopeState& state, bool upOnly);
void SlopeApplyLimits(SlopeState& state, const SlopeLimits& limits);

}  // namespace Quarnel32
