/*
 * Changes single roles of a widget's own palette and leaves its other colours alone.
 */
#include "ui/colours.h"

#include <QPalette>
#include <QWidget>

namespace ui {

void GreyFace(QWidget* widget) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, kFaceGrey);
  p.setColor(QPalette::Button, kFaceGrey);
  widget->setPalette(p);
  // By default Qt does not fill a child widget's background with its Window colour.
  widget->setAutoFillBackground(true);
}

void TextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  widget->setPalette(p);
}

}  // namespace ui
