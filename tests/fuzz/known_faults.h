#pragma once
// Faults of the engine that the fuzz targets have found and that wait to be mended. The targets
// steer clear of each, so that a run stops only for something new. Setting a fault's flag to false
// runs into it again: the input tests/fuzz/crash-<target>-<fault> named beside it shows it. A
// mended fault's input moves to the corpus, as a regression.

#include <cstdint>

namespace fuzz {

// The log takes any 64-bit position, but a line past INT64_MAX (which no pass logs) shows another
// position than it names: the signed hex rendering gives the 16- or 32-bit two's complement.
// crash-log-position-past-int64-max
inline constexpr bool kSteerClearOfLogPositionsPastInt64Max = true;

inline constexpr std::uint64_t kLogPositionsUpTo =
    kSteerClearOfLogPositionsPastInt64Max ? INT64_MAX : UINT64_MAX;

}  // namespace fuzz
