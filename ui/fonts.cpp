/*
 * Builds fonts by family, size and style; setPointSizeF keeps fractions of a point such as 8.25.
 */
#include "ui/fonts.h"

namespace ui {

QFont Font(const QString& family, double points, bool bold, bool italic) {
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

QFont Arial(double points, bool bold) { return Font("Arial", points, bold); }

}  // namespace ui
