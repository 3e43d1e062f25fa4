#pragma once
// The single preview window, as the help window is single: created when shown and absent,
// destroyed when the user closes it, owned by the main window so that it goes when that goes.

class QWidget;
class frmPreview;

// Shows the window, creating it first when it does not exist; an open one is raised and refreshed.
void ShowPreviewWindow(QWidget* owner);

// The open window, or null when there is none.
[[nodiscard]] frmPreview* OpenPreviewWindow();

// Refreshes the open window, if there is one: for whatever has just changed the target.
void RefreshPreviewWindow();
