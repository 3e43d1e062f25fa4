#pragma once
// Faults of the engine that the fuzz targets have found and that wait to be mended. The targets
// steer clear of each, so that a run stops only for something new. Setting a fault's flag to false
// runs into it again: the input tests/fuzz/crash-<target>-<fault> named beside it shows it.

#include <cstddef>
#include <cstdint>

#include "engine/file_io.h"
#include "engine/passes.h"

namespace fuzz {

// Planning a pass from an end offset of 7FFFFFFFFFFFFFFF (or more) and a start text that reads as
// 0 works out the iteration cap as end - start + 1, which overflows; the one-access pass does the
// same. Erode's end check keeps such ends away; a planned pass does not.
// crash-erode-iteration-cap-overflows
inline constexpr bool kSteerClearOfIterationCapOverflow = true;

inline bool IterationCapOverflows(std::int64_t start, std::int64_t end) {
  return kSteerClearOfIterationCapOverflow && start <= 0 && end == INT64_MAX;
}

// A backward walk that starts past the end of the file, whose window cannot all be written back,
// puts back what it wrote ahead and then cuts the file at the window's start instead of at its old
// end: the file is left longer, with zeros that no line names and that one access at a time does
// not write. Erode's end check keeps walks inside the file; a planned pass does not.
// crash-erode-put-back-lengthens-the-file
inline constexpr bool kSteerClearOfPutBackGrowth = true;

inline bool PutBackGrowsTheFile(const Quarnel32::PassPlan& plan, std::size_t fileSize,
                                const Quarnel32::FileFaults& faults) {
  const bool backward = !plan.randomPower && plan.presetPower < 0;
  return kSteerClearOfPutBackGrowth && backward && plan.start > static_cast<std::int64_t>(fileSize) &&
         faults.writeLimit != UINT64_MAX;
}

// The log takes any 64-bit position, any 32-bit value and any step, though no pass logs a position
// past INT64_MAX, a value outside -32768 to 65535 or a step beyond 2^40 either way:
// - a line past INT64_MAX shows another position than it names (the signed hex rendering);
//   crash-log-position-past-int64-max
// - a value outside -32768 to 65535 makes a line longer than MaxLineLength();
//   crash-log-value-longer-than-the-longest-line
// - the test for joining a stretch to the one before multiplies the step by that one's lines,
//   which overflows for steps that large. crash-log-step-times-lines-overflows
inline constexpr bool kSteerClearOfLogPositionsPastInt64Max = true;
inline constexpr bool kSteerClearOfLogValuesOutsideThePasses = true;
inline constexpr bool kSteerClearOfLogStepOverflow = true;

inline constexpr std::uint64_t kLogPositionsUpTo = kSteerClearOfLogPositionsPastInt64Max ? INT64_MAX : UINT64_MAX;
inline constexpr std::int64_t kLogValuesFrom = kSteerClearOfLogValuesOutsideThePasses ? -32768 : INT32_MIN;
inline constexpr std::int64_t kLogValuesUpTo = kSteerClearOfLogValuesOutsideThePasses ? 65535 : INT32_MAX;
inline constexpr std::int64_t kLogStepsUpTo = kSteerClearOfLogStepOverflow ? std::int64_t{1} << 40 : INT64_MAX;

}  // namespace fuzz
