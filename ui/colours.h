#pragma once
// The colours every window shares: the grey face of windows, frames and buttons, and text colours.

#include <QColor>

class QWidget;

namespace ui {

inline const QColor kFaceGrey(212, 208, 199);

// Grey background (window, frame, check box, option button, label) and grey button face.
void GreyFace(QWidget* widget);

// The text of a label, check box or option button in colour.
void TextColour(QWidget* widget, const QColor& colour);

}  // namespace ui
