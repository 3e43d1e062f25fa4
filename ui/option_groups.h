#pragma once
// Option groups as the keyboard sees them: Tab and Backtab reach a group only at its selected
// option, where that option's own place in the tab order is; the arrow keys (Qt's own handling of
// exclusive options) move to the next option of the group and select it.

#include <functional>

class QWidget;

namespace ui {

// For a window's focusNextPrevChild: runs move, the base class's step to the next tab stop, with
// the options that are not selected, in groups that have a selected one, out of the tab order.
bool StepToNextTabStop(QWidget* window, const std::function<bool()>& move);

}  // namespace ui
