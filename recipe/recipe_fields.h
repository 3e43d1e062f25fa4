#pragma once
// The keys of a recipe, one per control and named after it, with the settings field each one
// fills. Writing, reading, comparing and applying recipes all walk these tables, so a setting
// cannot be written and then forgotten when read.

#include <string>
#include <vector>

#include "engine/run_settings.h"

namespace recipe {

template <typename Settings>
struct TextKey {
  const char* key;  // the text box's name
  std::string Settings::*field;
};

template <typename Settings>
struct FlagKey {
  const char* key;  // the option button's or check box's name
  bool Settings::*field;
};

// Option buttons of which exactly one is selected.
template <typename Settings>
struct OptionGroup {
  const char* frame;    // the frame's name
  const char* caption;  // the frame's caption, for messages
  std::vector<FlagKey<Settings>> options;
};

template <typename Settings>
struct WindowKeys {
  const char* window;  // the window's name: the recipe's section
  std::vector<TextKey<Settings>> texts;
  std::vector<OptionGroup<Settings>> groups;
  std::vector<FlagKey<Settings>> checks;
};

[[nodiscard]] const WindowKeys<Quarnel32::RunSettings>& MainWindowKeys();
[[nodiscard]] const WindowKeys<Quarnel32::SlopeSettings>& SlopeWindowKeys();

// The predefined values dialog's section, and its list's key.
inline constexpr const char* kPredefinedWindow = "frmPredefined";
inline constexpr const char* kPredefinedList = "Lst";

}  // namespace recipe
