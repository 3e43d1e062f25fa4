#pragma once
// Recipe files: written whole or not at all, read and checked whole before anything uses them.
// The texts given back are those of the error box, which the command-line tool prints as well.

#include <optional>
#include <string>

#include "recipe/recipe.h"

namespace recipe {

// No recipe is nearly this large; a larger file is refused unread.
inline constexpr std::size_t kLargestRecipeBytes = std::size_t{16} << 20;

struct RecipeRead {
  std::optional<Recipe> recipe;  // set when the file is a good recipe
  bool unreadable = false;       // the file could not be read at all (not: read, and no good)
  std::string key;               // the key the error is about, when it is about one
  std::string error;             // when no recipe: the error box's text
};

[[nodiscard]] RecipeRead ReadRecipeFile(const std::string& path);

// Empty when written; else the error box's text.
[[nodiscard]] std::string WriteRecipeFile(const std::string& path, const Recipe& recipe);

}  // namespace recipe
