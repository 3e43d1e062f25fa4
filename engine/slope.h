#pragma once
// The slope generator: a value that climbs by one per step between two limits, or climbs and falls.

#include <cstdint>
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

// The limits as a pass holds them for all its steps, with the values a wrap sets (the start
// limit, the stop limit less one, the start limit plus one) converted once.
struct SlopeBounds {
  double start = 0;
  double stop = 255;
  bool upOnly = true;
  std::int32_t startValue = 0;
  std::int32_t belowStop = 254;
  std::int32_t aboveStart = 1;
};

[[nodiscard]] SlopeBounds SlopeBoundsOf(const SlopeLimits& limits);

// Up Only always rises, so a value left falling by Up & Down turns at once and cannot sink out of
// its limits.
inline void SlopeMove(SlopeState& state, bool upOnly) {
  if (upOnly) state.direction = true;
  state.value += state.direction ? 1 : -1;
}

inline void SlopeApplyLimits(SlopeState& state, const SlopeBounds& bounds) {
  const auto value = static_cast<double>(state.value);
  if (bounds.upOnly) {
    state.direction = true;
    if (bounds.stop < value || bounds.start > value) state.value = bounds.startValue;
    return;
  }
  if (bounds.stop < value) {
    state.value = bounds.belowStop;
    state.direction = false;
  } else if (bounds.start > value) {
    state.value = bounds.aboveStart;
    state.direction = true;
  }
}

// One step with limits read before: the move, then the limits.
inline void SlopeStep(SlopeState& state, const SlopeBounds& bounds) {
  SlopeMove(state, bounds.upOnly);
  SlopeApplyLimits(state, bounds);
}

}  // namespace Quarnel32
