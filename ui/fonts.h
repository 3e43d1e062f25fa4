#pragma once
// The fonts of the windows; Arial 8.25 pt is the usual one.

#include <QFont>
#include <QString>

namespace ui {

[[nodiscard]] QFont Font(const QString& family, double points, bool bold = false,
                         bool italic = false);
[[nodiscard]] QFont Arial(double points = 8.25, bool bold = false);

}  // namespace ui
