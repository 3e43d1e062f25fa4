#pragma once
// Geometry in twips, the unit every window is laid out in.

#include <QRect>

class QWidget;

namespace ui {

// 15 twips make one pixel at 96 dpi; Qt scales logical pixels for other densities.
[[nodiscard]] int Twips(int twips);
[[nodiscard]] QRect TwipsRect(int left, int top, int width, int height);
// Places widget in its container; all four values in twips.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);

}  // namespace ui
