#pragma once
// Random recipes for round trips: texts with quotes, backslashes, control characters and letters
// beyond ASCII, one option of every group, lists of any length, with and without a seed.

#include <cstdint>
#include <random>
#include <string>

#include "recipe/recipe.h"
#include "recipe/recipe_fields.h"

namespace testing_support {

inline std::string RandomText(std::mt19937& random) {
  static const char* const kPieces[] = {"0",
                                        "1",
                                        "FF",
                                        "&H",
                                        "-",
                                        ".",
                                        " ",
                                        "\"",
                                        "\\",
                                        "\n",
                                        "\t",
                                        "{",
                                        "}",
                                        "\xC3\xA9",
                                        "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80",
                                        "a",
                                        "Z",
                                        "1e3",
                                        "\x01"};
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string text;
  for (int n = length(random); n > 0; --n) text += kPieces[piece(random)];
  return text;
}

template <typename Settings>
void Randomise(const recipe::WindowKeys<Settings>& keys, Settings& settings, std::mt19937& random) {
  for (const auto& text : keys.texts) settings.*text.field = RandomText(random);
  for (const auto& group : keys.groups) {
    std::uniform_int_distribution<std::size_t> pick(0, group.options.size() - 1);
    const std::size_t chosen = pick(random);
    for (std::size_t i = 0; i < group.options.size(); ++i)
      settings.*group.options[i].field = i == chosen;
  }
  for (const auto& check : keys.checks) settings.*check.field = random() % 2 == 0;
}

inline recipe::Recipe RandomRecipe(std::mt19937& random) {
  recipe::Recipe made;
  Randomise(recipe::MainWindowKeys(), made.main, random);
  Randomise(recipe::SlopeWindowKeys(), made.slope, random);
  for (int n = static_cast<int>(random() % 8); n > 0; --n)
    made.predefined.push_back(RandomText(random));
  switch (random() % 4) {
    case 0: break;
    case 1: made.seed = 0; break;
    case 2: made.seed = 0xFFFFFFFFu; break;
    default: made.seed = static_cast<std::uint32_t>(random()); break;
  }
  return made;
}

}  // namespace testing_support
