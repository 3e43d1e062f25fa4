#include "mainwin/frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "help/help_windows.h"
#include "mainwin/LogView.h"
#include "mainwin/ReportsToUiThread.h"
#include "mainwin/StatusLine.h"
#include "targetfile/file_work_windows.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "ui/FrameBox.h"
#include "ui/WorkProgress.h"
#include "ui/busy_work.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/option_groups.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/window_flags.h"

namespace {

const QString kTitle = QStringLiteral("Quarnel v.3");

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent, ui::kMainWindowFlags), slope_(this), predefined_(this) {
  setObjectName("frmMain");
  setWindowTitle(kTitle);
  setWindowIcon(ui::ProgramIcon());
  setFont(ui::Arial());
  ui::GreyFace(this);

  client_ = new QWidget(this);
  client_->setObjectName("client");
  setCentralWidget(client_);

  createMenu();
  createMainFrame();
  createLogFrame();
  createStatusLine();
  setTabOrderOfControls();
  connectHandlers();
  acceptTargetDrops();

  // Nothing can be set or run until a file is loaded; the menu works from the start.
  fraMain->setEnabled(false);
  fraLog->setEnabled(false);
  txtLog->setLog(&Quarnel32::State().log);

  status_ = std::make_unique<StatusLine>(lblStatus, [this] { ShowLatestLog(); });
  Quarnel32::SetStatusSink(status_.get());

  // The window's size follows its client area, which only the log panel switch changes.
  client_->installEventFilter(this);
  client_->setFixedHeight(ui::Twips(kClientHeight));
  SetClientWidth(kFullClientWidth);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmMain::~frmMain() {
  if (&Quarnel32::Status() == status_.get()) Quarnel32::SetStatusSink(nullptr);
}

void frmMain::connectHandlers() {
  connect(cmdErode, &QPushButton::clicked, this, &frmMain::cmdErodeClick);
  connect(cmdRestore, &QPushButton::clicked, this, &frmMain::cmdRestoreClick);
  connect(cmdReErode, &QPushButton::clicked, this, &frmMain::cmdReErodeClick);
  connect(cmdSaveLog, &QPushButton::clicked, this, &frmMain::cmdSaveLogClick);
  connect(chkLog, &QCheckBox::clicked, this, &frmMain::chkLogClick);
  connect(optLong, &QRadioButton::clicked, this, &frmMain::optLongClick);
  for (QRadioButton* option :
       {optSpecificByte, optRandom, optIncrease, optDecrease, optSlope, optPredefined}) {
    connect(option, &QRadioButton::clicked, this, [this, option] { SwitchValueDialogs(option); });
  }
  connect(mnuFile_Load, &QAction::triggered, this, &frmMain::mnuFile_LoadClick);
  connect(mnuFile_Exit, &QAction::triggered, this, &frmMain::mnuFile_ExitClick);
  connect(mnuHelp_Help, &QAction::triggered, this, &frmMain::mnuHelp_HelpClick);
  connect(mnuHelp_About, &QAction::triggered, this, &frmMain::mnuHelp_AboutClick);
}

Quarnel32::RunSettings frmMain::ReadRunSettings() const {
  Quarnel32::RunSettings s;
  s.txtStart = txtStart->text().toStdString();
  s.txtEnd = txtEnd->text().toStdString();
  s.optSetPower = optSetPower->isChecked();
  s.txtPower = txtPower->text().toStdString();
  s.optRanPower = optRanPower->isChecked();
  s.optAllBytes = optAllBytes->isChecked();
  s.optSrchSpcfc = optSrchSpcfc->isChecked();
  s.txtSpecific = txtSpecific->text().toStdString();
  s.optRange = optRange->isChecked();
  s.txtRangeFrom = txtRangeFrom->text().toStdString();
  s.txtRangeTo = txtRangeTo->text().toStdString();
  s.optSpecificByte = optSpecificByte->isChecked();
  s.txtRVal = txtRVal->text().toStdString();
  s.optRandom = optRandom->isChecked();
  s.optIncrease = optIncrease->isChecked();
  s.optDecrease = optDecrease->isChecked();
  s.Text2 = Text2->text().toStdString();
  s.optSlope = optSlope->isChecked();
  s.optPredefined = optPredefined->isChecked();
  s.optByte = optByte->isChecked();
  s.optLong = optLong->isChecked();
  s.chkBackup = chkBackup->isChecked();
  s.chkLog = chkLog->isChecked();
  return s;
}

// Runs an engine command over the settings the controls hold now, then shows the newest lines.

std::string frmMain::getPreValue() { return Quarnel32::getPreValue(predefined_); }

bool frmMain::LoadTargetFile(const std::string& path) {
  const targetfile::LoadReport report = targetfile::LoadTargetShowingProgress(path);
  if (!report.loaded) {
    Quarnel32::ShowError(report.error);
    return false;
  }
  const QString shownPath = QString::fromStdString(path);
  setWindowTitle(kTitle + " - " + shownPath);
  fraMain->setEnabled(true);
  fraLog->setEnabled(true);
  lblFileName->setText(shownPath);
  lblByteSize->setText(QString::number(report.length));
  lblHexSize->setText(QString::number(report.length, 16).toUpper());
  Quarnel32::SetStatus("Ready...");
  if (!report.workingCopyTaken) Quarnel32::ShowError(report.workingCopyError);
  UpdateEditMenu();
  emit targetLoaded();
  return true;
}

// Runs the Erode command over the settings the controls hold now, then shows the newest lines.
void frmMain::cmdErodeClick() {
  const Quarnel32::RunOutcome outcome = RunErode(ReadRunSettings());
  ShowLatestLog();
  UpdateEditMenu();
  if (outcome != Quarnel32::RunOutcome::Refused) emit targetEroded();
}

// The windows stay painted while the pass runs; the slope and predefined values windows are read
// through the UI thread.
Quarnel32::RunOutcome frmMain::RunErode(const Quarnel32::RunSettings& settings) {
  const std::string& target = Quarnel32::State().targetPath;
  ui::WorkProgress backup(QStringLiteral("Backup Copy"),
                          targetfile::DescribeCopy(target, QStringLiteral("the Backup folder")),
                          true);
  Quarnel32::PassOptions options;
  options.backupProgress = targetfile::CopyProgressTo(backup);
  const ReportsToUiThread reports;
  Quarnel32::RunOutcome outcome = Quarnel32::RunOutcome::Refused;
  ui::RunBusy([&] { outcome = Quarnel32::Erode({settings, slope_, predefined_}, options); });
  return outcome;
}

void frmMain::cmdRestoreClick() {
  const targetfile::RestoreReport report = targetfile::RestoreTargetShowingProgress();
  if (report.restored) {
    Quarnel32::SetStatus("File Restored");
    emit targetRestored();
  } else {
    Quarnel32::ShowError(report.error);
  }
  UpdateEditMenu();
}

// Erodes only a target that was put back whole: a refused restore leaves everything as it was.
void frmMain::cmdReErodeClick() {
  const targetfile::RestoreReport report = targetfile::RestoreTargetShowingProgress();
  if (!report.restored) {
    Quarnel32::ShowError(report.error);
    return;
  }
  emit targetRestored();
  cmdErodeClick();
}

// Shown window-modal with open(), not exec(): exec() deletes a dialog that deletes itself on
// close once its loop ends, even when Save or Cancel only hid it, and this one must come back
// as it was left.
void frmMain::cmdSaveLogClick() {
  if (!saveDialog_) saveDialog_ = new frmSaveText(this);
  saveDialog_->open();
}

void frmMain::mnuFile_LoadClick() {
  if (!loadDialog_) {
    loadDialog_ =
        new frmLoad([this](const std::string& path) { return LoadTargetFile(path); }, this);
  }
  loadDialog_->exec();
}

// The log panel is never moved: a narrow client area clips it, and its text stays.
void frmMain::chkLogClick() {
  const bool inView = chkLog->isChecked();
  txtLog->setEnabled(inView);
  cmdSaveLog->setEnabled(inView);
  SetClientWidth(inView ? kFullClientWidth : kNarrowClientWidth);
}

void frmMain::SetClientWidth(int twips) { client_->setFixedWidth(ui::Twips(twips)); }

void frmMain::FitStatusLine() { lblStatus->resize(client_->width(), lblStatus->height()); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) FitStatusLine();
  return QMainWindow::eventFilter(watched, event);
}

bool frmMain::focusNextPrevChild(bool next) {
  return ui::StepToNextTabStop(this,
                               [this, next] { return QMainWindow::focusNextPrevChild(next); });
}

void frmMain::optLongClick() {
  if (txtPower->text() == QLatin1String("1")) txtPower->setText("2");
}

void frmMain::SwitchValueDialogs(const QRadioButton* clicked) {
  if (clicked == optSlope) {
    if (optSlope->isChecked()) {
      slope_.Show();
    } else {
      slope_.Hide();
    }
    predefined_.Hide();
  } else if (clicked == optPredefined) {
    predefined_.Show();
    slope_.Hide();
  } else {
    slope_.Hide();
    predefined_.Hide();
  }
}

void frmMain::ShowLatestLog() { txtLog->refresh(); }

void frmMain::mnuHelp_HelpClick() { ShowHelpWindow(this); }

void frmMain::mnuHelp_AboutClick() { ShowAboutWindow(this); }

void frmMain::mnuFile_ExitClick() { EndProgram(); }

void frmMain::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram();
}

// Leaves the event loop at once. Newer Qt versions make quit() first ask every window to close,
// and the value dialogs refuse a close (they only hide), which would keep the program running.
void frmMain::EndProgram() { QCoreApplication::exit(0); }
