/*
 * Changes two roles of the application's palette and its default font, leaving the palette's other
 * colours alone.
 */
#include "ui/program_look.h"

#include <QApplication>
#include <QPalette>

#include "ui/colours.h"
#include "ui/fonts.h"

namespace ui {

void ApplyProgramLook() {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, kFaceGrey);
  p.setColor(QPalette::Button, kFaceGrey);
  QApplication::setPalette(p);
  QApplication::setFont(Arial());
}

}  // namespace ui
