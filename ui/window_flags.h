#pragma once
// The frames of the windows. Every window but the two tool windows has a fixed single border: the
// user cannot resize it, and its title bar has a close box and no maximise box.

#include <Qt>

namespace ui {

inline constexpr Qt::WindowFlags kFixedSingleBorder =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// The main window: a system menu and a minimise box as well.
inline constexpr Qt::WindowFlags kMainWindowFlags =
    kFixedSingleBorder | Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;

// The help and about windows: top-level windows with only the close box.
inline constexpr Qt::WindowFlags kFixedWindowFlags = kFixedSingleBorder | Qt::Window;

// The open-file and save dialogs.
inline constexpr Qt::WindowFlags kFileDialogFlags = kFixedSingleBorder | Qt::Dialog;

// The slope and predefined values windows: tool windows beside the main window.
inline constexpr Qt::WindowFlags kToolWindowFlags = Qt::Tool;

}  // namespace ui
