// The Edit menu: Undo Erode and Redo Erode step back and forth through the runs since the load.
// Each puts back or writes again exactly the bytes of one run, from the journal the pass kept; a
// target changed by something else since is refused with a box and left as it is. The log keeps
// every line: it records what was done.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "engine/run_journal.h"
#include "mainwin/frmMain.h"
#include "ui/busy_work.h"

void frmMain::createEditMenu(QMenu* before) {
  auto* mnuEdit = new QMenu("&Edit", menuBar());
  mnuEdit->setObjectName("mnuEdit");
  menuBar()->insertMenu(before->menuAction(), mnuEdit);
  mnuEdit_Undo = mnuEdit->addAction("&Undo Erode");
  mnuEdit_Undo->setObjectName("mnuEdit_Undo");
  mnuEdit_Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  mnuEdit_Redo = mnuEdit->addAction("&Redo Erode");
  mnuEdit_Redo->setObjectName("mnuEdit_Redo");
  mnuEdit_Redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  connect(mnuEdit_Undo, &QAction::triggered, this, &frmMain::mnuEdit_UndoClick);
  connect(mnuEdit_Redo, &QAction::triggered, this, &frmMain::mnuEdit_RedoClick);
  // Whatever changed the history (a run, a load, Restore), the menu shows it when it opens.
  connect(mnuEdit, &QMenu::aboutToShow, this, &frmMain::UpdateEditMenu);
  UpdateEditMenu();
}

void frmMain::UpdateEditMenu() {
  const Quarnel32::RunHistory& history = Quarnel32::State().history;
  mnuEdit_Undo->setEnabled(history.CanUndo());
  mnuEdit_Redo->setEnabled(history.CanRedo());
}

void frmMain::mnuEdit_UndoClick() { StepThroughHistory(true); }

void frmMain::mnuEdit_RedoClick() { StepThroughHistory(false); }

// A step puts back or writes as many bytes as the run changed, so it runs as busy work.
void frmMain::StepThroughHistory(bool undo) {
  Quarnel32::HistoryResult result;
  const std::string target = Quarnel32::State().targetPath;
  Quarnel32::RunHistory& history = Quarnel32::State().history;
  ui::RunBusy([&] { result = undo ? history.Undo(target) : history.Redo(target); });
  if (result.outcome == Quarnel32::HistoryResult::Outcome::Done) {
    Quarnel32::SetStatus(result.text);
  } else {
    Quarnel32::ShowError(result.text);
  }
  UpdateEditMenu();
}
