#include "target/frmSaveText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <climits>
#include <string>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "mainwin/look.h"
#include "target/FolderBrowser.h"
#include "target/dialog_look.h"
#include "target/target_file.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(look::Arial(8.25, true));
  return button;
}

}  // namespace

frmSaveText::frmSaveText(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSaveText");
  target::SetUpFileDialog(this, "Save Text", 4695, 5325);
  createControls();
  txtFileName->setText(QString::fromStdString(
      Quarnel32::FileNameFromPath(Quarnel32::State().targetPath) + "_Text.txt"));
  connect(browser_, &FolderBrowser::fileClicked, this, &frmSaveText::fileClicked);
  connect(cmdSave, &QPushButton::clicked, this, &frmSaveText::cmdSaveClicked);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSaveText::hide);
}

void frmSaveText::createControls() {
  browser_ = new FolderBrowser(this, "Dri", "Dir", "File");
  look::PlaceTwips(browser_->driveList(), 0, 0, 4695, 330);
  look::PlaceTwips(browser_->folderList(), 0, 360, 4695, 1770);
  look::PlaceTwips(browser_->fileList(), 0, 2160, 4695, 1980);

  txtFileName = new QLineEdit(this);
  txtFileName->setObjectName("txtFileName");
  // No limit of the program's own: Qt's default would cut a text at 32,767 characters.
  txtFileName->setMaxLength(INT_MAX);
  look::WhiteOnBlack(txtFileName);
  look::PlaceTwips(txtFileName, 0, 4200, 4695, 315);

  cmdSave = Button(this, "cmdSave", "Save");
  cmdSave->setDefault(true);
  look::PlaceTwips(cmdSave, 2400, 4680, 2175, 495);
  cmdCancel = Button(this, "cmdCancel", "Cancel");
  look::PlaceTwips(cmdCancel, 120, 4680, 2175, 495);

  setTabOrder(browser_->driveList(), browser_->folderList());
  setTabOrder(browser_->folderList(), txtFileName);
  setTabOrder(txtFileName, cmdSave);
  setTabOrder(cmdSave, cmdCancel);
  setTabOrder(cmdCancel, browser_->fileList());
}

QString frmSaveText::pathToSave() const {
  QString name = txtFileName->text();
  if (!name.endsWith(QLatin1String(".txt"), Qt::CaseSensitive)) name += QLatin1String(".txt");
  return browser_->pathOf(name);
}

void frmSaveText::reject() { hide(); }

void frmSaveText::fileClicked(const QString& name) { txtFileName->setText(name); }

void frmSaveText::cmdSaveClicked() {
  std::string error;
  if (!target::WriteTextFile(Quarnel32::State().log, pathToSave().toStdString(), error)) {
    Quarnel32::ShowError(error);
    return;
  }
  hide();
}
