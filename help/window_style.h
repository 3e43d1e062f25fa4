#pragma once
// The frame shared by the help and about windows: a top-level window with a fixed single border,
// a close box and no minimise or maximise box.

#include <Qt>

namespace help_style {

inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

}  // namespace help_style
