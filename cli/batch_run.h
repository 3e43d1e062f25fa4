#pragma once
// Runs a planned call of quarnel-cli: for each target its copies (the target read once for all
// of them), then the Erode command on each copy as a window started afresh would run it with the
// recipe opened, or on the target itself for --in-place.

#include <string>

#include "cli/batch_plan.h"
#include "cli/console_sinks.h"
#include "recipe/recipe.h"

namespace cli {

struct BatchSetup {
  const recipe::Recipe& recipe;
  std::string programFolder;
  // Where the log and the run journal keep what does not fit in memory; empty: the system's
  // temporary folder.
  std::string cacheFolder;
  ConsoleMessages& messages;
  ConsoleStatus& status;
};

// The exit code: the worst outcome of all targets (see exit_codes.h). Every target is tried.
[[nodiscard]] int RunBatch(const BatchPlan& plan, const BatchSetup& setup);

}  // namespace cli
