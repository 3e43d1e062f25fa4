// The View and Target menus of the main window: the preview window, the recent targets, opening
// the target in another program (also after every run of Erode); and files dropped on the window.
// Each target they name goes through LoadTargetFile and its refusals.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "mainwin/frmMain.h"
#include "opening/FileDropFilter.h"
#include "opening/frmOpenWith.h"
#include "opening/open_with.h"
#include "opening/recent_files.h"
#include "preview/preview_window.h"

namespace {

QMenu* InsertedMenu(QMenuBar* bar, QMenu* before, const char* name, const char* title) {
  auto* menu = new QMenu(QString::fromLatin1(title), bar);
  menu->setObjectName(QString::fromLatin1(name));
  bar->insertMenu(before->menuAction(), menu);
  return menu;
}

QAction* Entry(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// "&1 C:\roms\game.bin", the tenth "1&0 ..."; a file that is not there any more says so.
QString RecentCaption(int number, const QString& path) {
  const QString key = number < 10 ? QStringLiteral("&%1").arg(number) : QStringLiteral("1&0");
  QString shown = path;
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (!QFileInfo::exists(path)) shown += QStringLiteral("  (not found)");
  return key + QLatin1Char(' ') + shown;
}

}  // namespace

void frmMain::createViewMenu(QMenu* before) {
  mnuView = InsertedMenu(menuBar(), before, "mnuView", "&View");
  mnuView_Preview = Entry(mnuView, "mnuView_Preview", "&Preview");
  connect(mnuView_Preview, &QAction::triggered, this, &frmMain::mnuView_PreviewClick);

  // The preview follows whatever changes the target.
  for (auto changed : {&frmMain::targetLoaded, &frmMain::targetEroded, &frmMain::targetRestored,
                       &frmMain::targetStepped, &frmMain::targetPatched})
    connect(this, changed, this, [] { RefreshPreviewWindow(); });
}

void frmMain::createTargetMenu(QMenu* before) {
  mnuTarget = InsertedMenu(menuBar(), before, "mnuTarget", "&Target");
  mnuTarget_Recent = mnuTarget->addMenu("&Recent Files");
  mnuTarget_Recent->setObjectName("mnuTarget_Recent");
  mnuTarget_OpenWith = Entry(mnuTarget, "mnuTarget_OpenWith", "Open Target &With...");
  mnuTarget_OpenWith->setEnabled(false);  // until a target is loaded
  mnuTarget_OpenAfterErode =
      Entry(mnuTarget, "mnuTarget_OpenAfterErode", "Open After Every &Erode");
  mnuTarget_OpenAfterErode->setCheckable(true);
  mnuTarget_OpenAfterErode->setChecked(opening::OpensAfterErode());
  FillRecentMenu();

  connect(mnuTarget_Recent, &QMenu::aboutToShow, this, &frmMain::FillRecentMenu);
  connect(mnuTarget_OpenWith, &QAction::triggered, this, &frmMain::mnuTarget_OpenWithClick);
  connect(mnuTarget_OpenAfterErode, &QAction::triggered, this,
          &frmMain::mnuTarget_OpenAfterErodeClick);

  // What the target's changes mean for the recent list and Open After Every Erode.
  connect(this, &frmMain::targetLoaded, this, [this] {
    opening::AddRecentFile(QString::fromStdString(Quarnel32::State().targetPath));
    FillRecentMenu();
    mnuTarget_OpenWith->setEnabled(true);
  });
  connect(this, &frmMain::targetEroded, this, [this] {
    if (mnuTarget_OpenAfterErode->isChecked()) OpenTargetOutside();
  });
}

void frmMain::acceptTargetDrops() {
  new opening::FileDropFilter(this,
                              [this](const QString& path) { LoadTargetFile(path.toStdString()); });
}

void frmMain::mnuView_PreviewClick() { ShowPreviewWindow(this); }

// The list as remembered now: another copy of the program may have changed it.
void frmMain::FillRecentMenu() {
  mnuTarget_Recent->clear();
  const QStringList files = opening::RecentFiles();
  if (files.isEmpty()) {
    QAction* none = Entry(mnuTarget_Recent, "mnuTarget_RecentNone", "(none)");
    none->setEnabled(false);
    return;
  }
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    QAction* entry = mnuTarget_Recent->addAction(RecentCaption(i + 1, path));
    entry->setObjectName(QStringLiteral("mnuTarget_Recent%1").arg(i + 1));
    entry->setData(path);
    connect(entry, &QAction::triggered, this, [this, path] { LoadTargetFile(path.toStdString()); });
  }
}

void frmMain::mnuTarget_OpenWithClick() {
  const QString target = QString::fromStdString(Quarnel32::State().targetPath);
  frmOpenWith dialog(target, opening::RememberedChoice(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  opening::RememberChoice(dialog.choice());
  OpenTargetOutside();
}

void frmMain::mnuTarget_OpenAfterErodeClick() {
  opening::SetOpensAfterErode(mnuTarget_OpenAfterErode->isChecked());
}

void frmMain::OpenTargetOutside() {
  const std::string error =
      opening::OpenWith(opening::RememberedChoice(), Quarnel32::State().targetPath);
  if (!error.empty()) Quarnel32::ShowError(error);
}
