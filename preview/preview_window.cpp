#include "preview/preview_window.h"

#include <QPointer>

#include "preview/frmPreview.h"

namespace {

QPointer<frmPreview> previewWindow;

}  // namespace

// A closed window is hidden at once but deleted only when the event loop next runs, so a hidden
// one counts as gone.
frmPreview* OpenPreviewWindow() {
  return previewWindow && !previewWindow->isHidden() ? previewWindow.data() : nullptr;
}

void ShowPreviewWindow(QWidget* owner) {
  if (!OpenPreviewWindow()) {
    previewWindow = new frmPreview(owner);
    previewWindow->setAttribute(Qt::WA_DeleteOnClose);
  }
  previewWindow->show();
  previewWindow->raise();
  previewWindow->activateWindow();
  previewWindow->refresh();
}

void RefreshPreviewWindow() {
  if (frmPreview* window = OpenPreviewWindow()) window->refresh();
}
