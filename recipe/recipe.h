#pragma once
// A recipe: every setting a run reads, so that a corruption that worked can be made again on
// another file, from the window or from the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_settings.h"

namespace recipe {

struct Recipe {
  Quarnel32::RunSettings main;          // the main window's texts, options and check boxes
  Quarnel32::SlopeSettings slope;       // the slope dialog's limits and variant
  std::vector<std::string> predefined;  // the predefined values list, entries as typed
  std::optional<std::uint32_t> seed;    // empty: the random source's fixed start
};

// Every field equal, the texts compared exactly.
[[nodiscard]] bool SameRecipe(const Recipe& a, const Recipe& b);

}  // namespace recipe
