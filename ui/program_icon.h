#pragma once
// The program icon: a 32 x 32 grinning yellow face, shown by the main, help, about, open-file and
// save windows and as the main window's picture.

#include <QIcon>
#include <QPixmap>

namespace ui {

[[nodiscard]] QIcon ProgramIcon();
[[nodiscard]] QPixmap ProgramPixmap();

}  // namespace ui
