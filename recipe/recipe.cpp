#include "recipe/recipe.h"

#include "recipe/recipe_fields.h"

namespace recipe {
namespace {

template <typename Settings>
bool SameSettings(const WindowKeys<Settings>& keys, const Settings& a, const Settings& b) {
  for (const auto& text : keys.texts) {
    if (a.*text.field != b.*text.field) return false;
  }
  for (const auto& group : keys.groups) {
    for (const auto& option : group.options) {
      if (a.*option.field != b.*option.field) return false;
    }
  }
  for (const auto& check : keys.checks) {
    if (a.*check.field != b.*check.field) return false;
  }
  return true;
}

}  // namespace

bool SameRecipe(const Recipe& a, const Recipe& b) {
  return SameSettings(MainWindowKeys(), a.main, b.main) &&
         SameSettings(SlopeWindowKeys(), a.slope, b.slope) && a.predefined == b.predefined &&
         a.seed == b.seed;
}

}  // namespace recipe
