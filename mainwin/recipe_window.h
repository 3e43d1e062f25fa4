#pragma once
// Recipes and the main window: the recipe of what the window and its dialogs hold now, and a
// recipe put into them the way a user would set it.

#include <cstdint>
#include <optional>

#include "recipe/recipe.h"

class frmMain;

// The main window's settings, the slope dialog's (the initial ones while it does not exist), the
// predefined values list (empty while its dialog does not exist) and the seed. Creates nothing.
[[nodiscard]] recipe::Recipe RecipeFromWindow(frmMain& window, std::optional<std::uint32_t> seed);

// Sets every control that differs from the recipe through the control of that name. An option
// or check box that changes is set and then tells of its click, so its handler runs as for a
// user's click (Slope shows the slope dialog, Long turns a power of 1 into 2, Log Corruption
// narrows or widens the window), also while the frames are disabled before a load. Options come
// first and texts after, so the recipe's texts win over any a handler wrote. A dialog is created
// only when its settings differ; the list is rebuilt through Clear List and Add, and the value
// box of that dialog keeps the text it had. The seed is the caller's.
void ApplyRecipeToWindow(frmMain& window, const recipe::Recipe& recipe);
