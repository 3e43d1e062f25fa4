#pragma once
// The program icon: a 32 x 32 grinning yellow face, shown by the main, help, about, open-file and
// save windows and as the main window's picture.

#include <QIcon>
#include <QPixmap>

namespace ui {

// The windows' icon. An installed copy takes it from the icon theme, under the program's id, as
// the application menu does; the built-in picture stands in where the theme has none, and is the
// icon of a copy run from its build folder.
[[nodiscard]] QIcon ProgramIcon();
// The built-in picture.
[[nodiscard]] QPixmap ProgramPixmap();

// Set once at start: whether ProgramIcon looks in the icon theme first (an installed copy).
void SetProgramIconFromTheme(bool fromTheme);

}  // namespace ui
