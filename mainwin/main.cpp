// Quarnel: starts the main window with every setting at its initial value, and loads the file
// named on the command line, if any.

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

#include <string>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "mainwin/MessageBoxSink.h"
#include "mainwin/frmMain.h"
#include "opening/command_line.h"
#include "targetfile/target_file.h"
#include "ui/program_icon.h"
#include "ui/program_look.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName("Quarnel");
  QCommandLineParser parser;
  opening::DescribeCommandLine(parser);
  parser.process(app);
  ui::ApplyProgramLook();

  const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
  Quarnel32::State().programFolder = targetfile::ResolveProgramFolder(exeDir);
  // An installed copy belongs to its desktop entry, whose icon the desktop shows for its windows;
  // the windows take the same icon from the icon theme.
  if (targetfile::IsInstalledCopy(exeDir)) {
    QGuiApplication::setDesktopFileName(QStringLiteral(QUARNEL_APP_ID));
    ui::SetProgramIconFromTheme(true);
  }
  // A long log and the journals of runs keep what does not fit in memory in unnamed files in the
  // per-user cache folder, gone with the program.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (!cache.isEmpty()) {
    Quarnel32::State().cacheFolder = cache.toStdString();
    Quarnel32::State().log.SetSpillFolder(cache.toStdString());
  }

  MessageBoxSink messages;
  Quarnel32::SetMessageSink(&messages);

  int result = 0;
  {
    frmMain window;
    window.show();
    opening::LoadCommandLineTarget(
        parser, &window, [&window](const std::string& path) { window.LoadTargetFile(path); });
    result = QApplication::exec();
  }
  Quarnel32::SetMessageSink(nullptr);
  return result;
}
