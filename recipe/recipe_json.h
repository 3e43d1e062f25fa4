#pragma once
// A recipe as a JSON document: small, readable and typed, so that a hand-edited file is checked
// value by value. Version 1:
//
//   {
//     "format": "Quarnel recipe",
//     "version": 1,
//     "frmMain": {"txtStart": "1", ..., "optAllBytes": true, ..., "chkLog": true},
//     "frmSlopeSet": {"txtSlopeStart": "0", "txtSlopeStop": "255", "optSlopeUp": true, ...},
//     "frmPredefined": {"Lst": ["10", "20"]},
//     "seed": 1234
//   }
//
// Every key is named after its control. Texts are strings, options and check boxes true or false,
// the list an array of strings; every key must be there except "seed", whose absence means the
// random source's fixed start.

#include <QByteArray>

#include <optional>
#include <string>

#include "recipe/recipe.h"

namespace recipe {

inline constexpr const char* kFormatName = "Quarnel recipe";
inline constexpr int kVersion = 1;

[[nodiscard]] QByteArray RecipeToJson(const Recipe& recipe);

// What is wrong with a document: the key it is about ("frmMain.optRandom"; empty for the
// document as a whole) and a phrase that says what, naming the key.
struct RecipeProblem {
  std::string key;
  std::string what;
};

struct RecipeParse {
  std::optional<Recipe> recipe;  // set when the whole document is a good recipe
  RecipeProblem problem;         // when not
};

// Checks the whole document before giving a recipe: the format and version, then every section
// for unknown and missing keys, value types and option groups with exactly one option selected.
[[nodiscard]] RecipeParse RecipeFromJson(const QByteArray& json);

}  // namespace recipe
