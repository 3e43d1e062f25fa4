#pragma once
// Faults of the engine that the fuzz targets have found and that wait to be mended. The targets
// steer clear of them, so that a run stops only for something new; with this set to false they
// run into them again, and each tests/fuzz/crash-<target>-* input shows one.

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"
#include "engine/passes.h"

namespace fuzz {

inline constexpr bool kSteerClearOfKnownFaults = true;

// Planning a pass from an end offset of 7FFFFFFFFFFFFFFF (or more) and a start text that reads as
// 0 works out the iteration cap as end - start + 1, which overflows (crash-erode-*,
// crash-faults-*). Erode's end check keeps such ends away from the pass; a planned pass does not.
inline bool IterationCapOverflows(std::int64_t start, std::int64_t end) {
  return kSteerClearOfKnownFaults && start <= 0 && end == INT64_MAX;
}

// A backward walk that starts past the end of the file, whose window cannot all be written back,
// puts back what it wrote ahead and then cuts the file at the window's start instead of at its old
// end: the file is left longer, with zeros that no line names and one access at a time would not
// write (crash-erode-*-grows). Erode's end check keeps walks inside the file; a planned pass does
// not.
inline bool PutBackGrowsTheFile(const Quarnel32::PassPlan& plan, std::size_t fileSize,
                                const Quarnel32::FileFaults& faults) {
  const bool backward = !plan.randomPower && plan.presetPower < 0;
  return kSteerClearOfKnownFaults && backward && plan.start > static_cast<std::int64_t>(fileSize) &&
         faults.writeLimit != UINT64_MAX;
}

// The log takes any 64-bit position, any 32-bit value and any step, but lines past INT64_MAX show
// another position than they name, values outside -32768 to 65535 make lines longer than
// MaxLineLength(), and a stretch whose step times its lines overflows makes the test for joining
// the next stretch to it overflow (crash-log-*). No pass logs any of them: its positions lie from
// 1 to INT64_MAX, its values from -32768 to 65535 and its steps from -2^40 to 2^40.
inline constexpr std::uint64_t kLogPositionsUpTo = kSteerClearOfKnownFaults ? INT64_MAX : UINT64_MAX;
inline constexpr std::int64_t kLogValuesFrom = kSteerClearOfKnownFaults ? -32768 : INT32_MIN;
inline constexpr std::int64_t kLogValuesUpTo = kSteerClearOfKnownFaults ? 65535 : INT32_MAX;
inline constexpr std::int64_t kLogStepsUpTo = kSteerClearOfKnownFaults ? std::int64_t{1} << 40 : INT64_MAX;

}  // namespace fuzz
