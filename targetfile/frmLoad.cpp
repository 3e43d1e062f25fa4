#include "targetfile/frmLoad.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>

#include "engine/outlets.h"
#include "targetfile/FolderBrowser.h"
#include "ui/boxes.h"
#include "ui/file_dialog_frame.h"
#include "ui/focus_marks.h"
#include "ui/twips.h"

frmLoad::frmLoad(std::function<bool(const std::string& path)> load, QWidget* parent)
    : QDialog(parent), load_(std::move(load)) {
  setObjectName("frmLoad");
  ui::SetUpFileDialog(this, "Load File", 4575, 5415);
  // Must come before the connections, as browser_ and cmdLoad are null until then.
  createControls();
  connect(browser_, &FolderBrowser::fileClicked, this, &frmLoad::FileClick);
  // The click that starts a double click has already put the file in the name box.
  connect(browser_, &FolderBrowser::fileDoubleClicked, this, &frmLoad::cmdLoadClick);
  connect(cmdLoad, &QPushButton::clicked, this, &frmLoad::cmdLoadClick);
}

void frmLoad::createControls() {
  browser_ = new FolderBrowser(this, "Drive", "Dir", "File");
  ui::PlaceTwips(browser_->driveList(), 0, 0, 4575, 330);
  ui::PlaceTwips(browser_->folderList(), 0, 360, 4575, 2010);
  ui::PlaceTwips(browser_->fileList(), 0, 2400, 4575, 1980);

  txtFileName = ui::TextBox(this, "txtFileName", QString());
  // Only a click in the file list fills the box; nothing can be typed into it.
  txtFileName->setReadOnly(true);
  ui::PlaceTwips(txtFileName, 0, 4440, 4575, 315);

  cmdLoad = new QPushButton("Load", this);
  cmdLoad->setObjectName("cmdLoad");
  cmdLoad->setDefault(true);
  ui::MarkFocusInside(cmdLoad);
  ui::PlaceTwips(cmdLoad, 120, 4920, 4335, 375);

  setTabOrder(browser_->driveList(), browser_->folderList());
  setTabOrder(browser_->folderList(), browser_->fileList());
  setTabOrder(browser_->fileList(), txtFileName);
  setTabOrder(txtFileName, cmdLoad);
}

// The folder is joined in at the click, not when Load is pressed.
void frmLoad::FileClick(const QString& name) { txtFileName->setText(browser_->pathOf(name)); }

void frmLoad::cmdLoadClick() {
  const QString path = txtFileName->text();
  if (path.isEmpty()) {
    Quarnel32::ShowError("No file is chosen.\nClick a file in the file list, then press Load.");
    return;
  }
  // When the load fails the dialog stays open, so another file can be chosen.
  if (load_(path.toStdString())) accept();
}
