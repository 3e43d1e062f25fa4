// Saves a picture of every window of the program into the folder given as the argument: the main
// window before and after a run, the open-file and save dialogs, the slope and predefined values
// dialogs, the help and about windows. Runs on the offscreen platform unless told otherwise.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "help/frmAbout.h"
#include "help/frmHelp.h"
#include "help/help_windows.h"
#include "mainwin/frmMain.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "ui/program_look.h"

namespace {

// The pictures are of the windows, not of message boxes.
class NoMessages final : public Quarnel32::MessageSink {
 public:
  void ShowMessage(Quarnel32::MessageIcon, const std::string&, const std::string&) override {}
};

bool Shoot(QWidget& window, const QDir& into, const char* name) {
  window.show();
  QCoreApplication::processEvents();
  const QString path = into.filePath(QString::fromLatin1(name));
  if (window.grab().save(path)) return true;
  std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: shoot_windows <folder for the pictures>\n");
    return 2;
  }
  const QDir into(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(into.path())) return 1;
  ui::ApplyProgramLook();

  // A program folder and a target of its own, so that no real file is touched; the folder's name
  // is fixed so that the pictures come out the same at every run.
  QDir scratch(QDir::temp().filePath("quarnel-screenshots"));
  scratch.removeRecursively();
  QDir().mkpath(scratch.path());
  QDir(scratch.path()).mkpath("Backup");
  QDir(scratch.path()).mkpath("roms");
  Quarnel32::State().programFolder = QDir::toNativeSeparators(scratch.path()).toStdString();
  const QString target = QDir::toNativeSeparators(scratch.filePath("roms/game.bin"));
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, '\0')) != 4096) return 1;
  file.close();
  QDir::setCurrent(scratch.filePath("roms"));

  NoMessages messages;
  Quarnel32::SetMessageSink(&messages);

  frmMain window;
  bool ok = Shoot(window, into, "main.png");

  if (!window.LoadTargetFile(target.toStdString())) return 1;
  window.findChild<QLineEdit*>("txtEnd")->setText("40");
  window.findChild<QAbstractButton*>("cmdErode")->click();
  ok = Shoot(window, into, "main_loaded.png") && ok;

  frmLoad load([](const std::string&) { return false; }, &window);
  ok = Shoot(load, into, "load.png") && ok;
  load.hide();
  frmSaveText save(&window);
  ok = Shoot(save, into, "save.png") && ok;
  save.hide();

  ok = Shoot(window.slopeWindow().Instance(), into, "slope.png") && ok;
  frmPredefined& predefined = window.predefinedWindow().Instance();
  predefined.findChild<QListWidget*>("Lst")->addItems({"5", "6", "7"});
  ok = Shoot(predefined, into, "predefined.png") && ok;

  ShowHelpWindow(&window);
  ok = Shoot(*OpenHelpWindow(), into, "help.png") && ok;
  ShowAboutWindow(&window);
  ok = Shoot(*OpenAboutWindow(), into, "about.png") && ok;

  Quarnel32::SetMessageSink(nullptr);
  return ok ? 0 : 1;
}
