#pragma once
// Text boxes and list boxes as every window shows them: white text on black.

class QLineEdit;
class QString;
class QWidget;

namespace ui {

// White text on black: every text box and list box.
void WhiteOnBlack(QWidget* box);

// A single-line text box named name, white on black, with no length limit of the program's own.
[[nodiscard]] QLineEdit* TextBox(QWidget* parent, const QString& name, const QString& text);

}  // namespace ui
