/*
 * Turns twips into whole pixels for widget geometry.
 */
#include "ui/twips.h"

#include <QWidget>

namespace ui {

// Adding 7 rounds to the nearest pixel: 22 gives 1, 23 gives 2.
int Twips(int twips) { return (twips + 7) / 15; }

QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsRect(left, top, width, height));
}

}  // namespace ui
