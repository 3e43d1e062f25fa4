#pragma once
// Focus marks on the controls whose style draws none, so that focus can be seen on every control.

class QAbstractScrollArea;
class QPushButton;

namespace ui {

// A list box or log panel, which shows the focus only on a current line, if at all: its frame
// shows it as the style shows a focused text box's frame.
void MarkFocusOnFrame(QAbstractScrollArea* box);

// A default button, which the style draws alike focused or not: the style's focus rectangle
// inside it, shown when the style shows the focus on the other buttons.
void MarkFocusInside(QPushButton* button);

}  // namespace ui
