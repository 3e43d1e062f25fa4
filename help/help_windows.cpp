#include "help/help_windows.h"

#include <QPointer>
#include <QWidget>

#include "help/frmAbout.h"
#include "help/frmHelp.h"

namespace {

QPointer<frmHelp> helpWindow;
QPointer<frmAbout> aboutWindow;

// Closing hides the window at once but deletes it only when the event loop next runs; a hidden
// instance is therefore one already closed, and counts as gone.
template <typename Window>
Window* OpenSingle(const QPointer<Window>& window) {
  return window && !window->isHidden() ? window.data() : nullptr;
}

template <typename Window>
void ShowSingle(QPointer<Window>& window, QWidget* owner) {
  if (!OpenSingle(window)) {
    window = new Window(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void ShowHelpWindow(QWidget* owner) { ShowSingle(helpWindow, owner); }

void ShowAboutWindow(QWidget* owner) { ShowSingle(aboutWindow, owner); }

frmHelp* OpenHelpWindow() { return OpenSingle(helpWindow); }

frmAbout* OpenAboutWindow() { return OpenSingle(aboutWindow); }
