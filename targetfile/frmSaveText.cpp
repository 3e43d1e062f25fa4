#include "targetfile/frmSaveText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "targetfile/FolderBrowser.h"
#include "targetfile/file_work_windows.h"
#include "ui/boxes.h"
#include "ui/file_dialog_frame.h"
#include "ui/focus_marks.h"
#include "ui/fonts.h"
#include "ui/twips.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(ui::Arial(8.25, true));
  return button;
}

}  // namespace

frmSaveText::frmSaveText(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSaveText");
  ui::SetUpFileDialog(this, "Save Text", 4695, 5325);
  createControls();
  // Proposed once, at construction: a target game.bin gives game.bin_Text.txt, and a target loaded
  // later does not change it.
  txtFileName->setText(QString::fromStdString(
      Quarnel32::FileNameFromPath(Quarnel32::State().targetPath) + "_Text.txt"));
  connect(browser_, &FolderBrowser::fileClicked, this, &frmSaveText::FileClick);
  connect(cmdSave, &QPushButton::clicked, this, &frmSaveText::cmdSaveClick);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSaveText::hide);
}

void frmSaveText::createControls() {
  browser_ = new FolderBrowser(this, "Dri", "Dir", "File");
  ui::PlaceTwips(browser_->driveList(), 0, 0, 4695, 330);
  ui::PlaceTwips(browser_->folderList(), 0, 360, 4695, 1770);
  ui::PlaceTwips(browser_->fileList(), 0, 2160, 4695, 1980);

  txtFileName = ui::TextBox(this, "txtFileName", QString());
  ui::PlaceTwips(txtFileName, 0, 4200, 4695, 315);

  cmdSave = Button(this, "cmdSave", "Save");
  cmdSave->setDefault(true);
  ui::MarkFocusInside(cmdSave);
  ui::PlaceTwips(cmdSave, 2400, 4680, 2175, 495);
  cmdCancel = Button(this, "cmdCancel", "Cancel");
  ui::PlaceTwips(cmdCancel, 120, 4680, 2175, 495);

  setTabOrder(browser_->driveList(), browser_->folderList());
  setTabOrder(browser_->folderList(), txtFileName);
  setTabOrder(txtFileName, cmdSave);
  setTabOrder(cmdSave, cmdCancel);
  // The file list comes last, so Tab goes from the folders straight to the name and the buttons.
  setTabOrder(cmdCancel, browser_->fileList());
}

QString frmSaveText::pathToSave() const {
  QString name = txtFileName->text();
  // The case counts: "log" becomes "log.txt", but "log.TXT" becomes "log.TXT.txt".
  if (!name.endsWith(QLatin1String(".txt"), Qt::CaseSensitive)) name += QLatin1String(".txt");
  return browser_->pathOf(name);
}

// Bypasses QDialog::done, so neither finished nor rejected is emitted. QDialog's close event calls
// reject too, and accepts the close only if the dialog is no longer visible afterwards.
void frmSaveText::reject() { hide(); }

// Only the name is stored, so changing the folder afterwards changes where Save writes.
void frmSaveText::FileClick(const QString& name) { txtFileName->setText(name); }

// A cancelled save leaves the dialog open, so that another name or folder can be chosen.
void frmSaveText::cmdSaveClick() {
  const targetfile::WriteReport report =
      targetfile::WriteTextFileShowingProgress(Quarnel32::State().log, pathToSave().toStdString());
  if (report.cancelled) return;
  if (!report.written) {
    Quarnel32::ShowError(report.error);
    return;
  }
  hide();
}
