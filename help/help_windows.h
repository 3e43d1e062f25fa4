#pragma once
// The single help and about windows. Each is created when shown and absent, and destroyed when
// the user closes it, so the next showing starts afresh. Both are modeless top-level windows
// owned by the main window, so they go when it goes.

class QWidget;
class frmAbout;
class frmHelp;

// Shows the window, creating it first when it does not exist; an open one is raised unchanged.
void ShowHelpWindow(QWidget* owner);
void ShowAboutWindow(QWidget* owner);

// The open window, or null when there is none.
[[nodiscard]] frmHelp* OpenHelpWindow();
[[nodiscard]] frmAbout* OpenAboutWindow();
