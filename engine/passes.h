#pragma once
// The Erode command and the byte and word passes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_copy.h"
#include "engine/run_settings.h"
#include "engine/slope.h"

namespace Quarnel32 {

// What a pass needs, read from the settings and checked before the target is touched.
struct PassPlan {
  bool word = false;
  std::string startText;  // "&H" and txtStart as typed: the first position text
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t iterationCap = 0;  // end - start + 1 (IterationCap); no iteration when 0 or less
  SearchFilter filter = SearchFilter::AllBytes;
  double searchValue = 0;  // Specific search
  std::int16_t rangeLow = 0, rangeHigh = 0;
  ReplacementMode mode = ReplacementMode::SpecificValue;
  std::int16_t specificValue = 63;
  bool randomPower = false;
  double presetPower = 1;
  bool log = true;
  std::vector<std::int16_t> predefinedValues;  // every entry, converted
  SlopeLimits slopeLimits;                     // as the source holds them now
};

// The most iterations a pass from start to end may make: end - start + 1, or the largest number
// when that does not fit (an end of 7FFFFFFFFFFFFFFF and a start that reads as 0).
[[nodiscard]] std::int64_t IterationCap(std::int64_t start, std::int64_t end);

// The refusal of a start or end text with more hexadecimal digits than an offset can have.
[[nodiscard]] std::optional<std::string> OffsetDigitsRefusal(const RunSettings& settings);

// Reads and checks the settings for a pass. Gives the refusal text (what is wrong with which
// setting, and that nothing was changed) when the pass cannot run.
[[nodiscard]] std::optional<std::string> PlanPass(const RunInputs& inputs, bool word,
                                                  PassPlan& plan);

enum class RunOutcome { Refused, Completed, Failed };

// How a pass goes about its work, beside what it does. The program sets only the backup's
// progress; tests and benchmarks set the rest.
struct PassOptions {
  // How many bytes of the target the pass holds at a time (0: its own choice). Tests set a small
  // window so that window boundaries fall inside small files.
  std::size_t windowBytes = 0;
  // The most memory the log may hold before the pass stops (0: three quarters of what the system
  // has available when the pass starts, on top of what the log holds then). A pass that would
  // fill the memory with log lines stops and says so rather than let the program be killed.
  std::size_t logMemoryLimit = 0;
  // Told after every block of the backup copy (bytes done, bytes in all); Cancel stops the copy,
  // and the run is refused with nothing changed. Empty: the copy runs to its end untold.
  std::function<CopyProgress(std::uint64_t done, std::uint64_t total)> backupProgress;
  // Keep a journal of the bytes the pass replaces, so that the run can be undone. A program that
  // never undoes (the command-line tool) turns it off: a pass that writes every byte of its range
  // without looking at them then need not read the file, and the run history is cleared instead.
  bool keepJournal = true;
};

// Runs a planned pass over the target file, holding it open for its duration, and reports
// completion (or the failure of a file access) itself.
RunOutcome RunPass(const PassPlan& plan, const RunInputs& inputs, const std::string& target,
                   const PassOptions& options = {});

// The byte pass and the word pass over the target path: plan, then run; a refusal shows its
// error box.
RunOutcome QuarnelByte(const RunInputs& inputs, const PassOptions& options = {});
RunOutcome QuarnelLong(const RunInputs& inputs, const PassOptions& options = {});

// The Erode command over the target path: the start and end checks, the pass's own checks, the
// backup copy, the pass.
RunOutcome Erode(const RunInputs& inputs, const PassOptions& options = {});

// The text of the start check's message box.
inline constexpr const char* kStartCheckMessage =
    "This program starts binary reading at 1.\r\nIf you're used to reading binary from 0,\r\n"
    "then simply add one to the offset you wish\r\nto start from.";
inline constexpr const char* kCompletionTitle = "Completion 100%";
inline constexpr const char* kCompletionText = "Corruption Process Completed!";
inline constexpr const char* kFinishedStatus = "Finished Corruption!";

}  // namespace Quarnel32
