#include "opening/open_with.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "opening/ProgramSettings.h"

namespace opening {

namespace {

const QString kDefaultKey = QStringLiteral("openWith/defaultApplication");
const QString kProgramKey = QStringLiteral("openWith/program");
const QString kAfterErodeKey = QStringLiteral("openWith/afterErode");

// The last line of every box here: opening the target elsewhere never writes to it.
const QString kUntouched = QStringLiteral("\r\nThe file itself was not touched.");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

std::string CannotStart(const QString& program, const QString& target, const QString& reason) {
  return (QStringLiteral("Could not start the program %1 to open %2:\r\n%3.")
              .arg(Native(program), Native(target), reason) +
          kUntouched)
      .toStdString();
}

// A bare name is looked for on the PATH, as a shell would look for it.
QString Located(const QString& program) {
  if (program.contains(QLatin1Char('/')) || program.contains(QDir::separator())) return program;
  const QString found = QStandardPaths::findExecutable(program);
  return found.isEmpty() ? program : found;
}

// Why the program cannot be started, or an empty text when it looks as if it can.
QString WhyNotStartable(const QFileInfo& program) {
  if (!program.exists()) return QStringLiteral("there is no such program");
  if (program.isDir()) return QStringLiteral("it is a folder, not a program");
  if (!program.isExecutable())
    return QStringLiteral("it is not marked as a program that can be run");
  return {};
}

std::string StartProgram(const QString& chosen, const QString& target) {
  if (chosen.trimmed().isEmpty())
    return (QStringLiteral("No program was chosen to open %1 with.").arg(Native(target)) +
            kUntouched)
        .toStdString();
  const QString program = Located(chosen);
  if (const QString why = WhyNotStartable(QFileInfo(program)); !why.isEmpty())
    return CannotStart(chosen, target, why);
  QProcess process;
  process.setProgram(program);
  process.setArguments({target});
  if (!process.startDetached()) return CannotStart(chosen, target, process.errorString());
  return {};
}

}  // namespace

OpenWithChoice RememberedChoice() {
  const ProgramSettings settings;
  OpenWithChoice choice;
  choice.defaultApplication = settings.value(kDefaultKey, true).toBool();
  choice.program = settings.value(kProgramKey).toString();
  return choice;
}

void RememberChoice(const OpenWithChoice& choice) {
  ProgramSettings settings;
  settings.setValue(kDefaultKey, choice.defaultApplication);
  settings.setValue(kProgramKey, choice.program);
}

bool OpensAfterErode() { return ProgramSettings().value(kAfterErodeKey, false).toBool(); }

void SetOpensAfterErode(bool opens) { ProgramSettings().setValue(kAfterErodeKey, opens); }

std::string OpenWith(const OpenWithChoice& choice, const std::string& path) {
  const QString target = Native(QString::fromStdString(path));
  if (!choice.defaultApplication) return StartProgram(choice.program, target);
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) return {};
  return (QStringLiteral("The desktop could not open %1 in a default application for its type.\r\n"
                         "Choose a program for it with Target > Open Target With...")
              .arg(target) +
          kUntouched)
      .toStdString();
}

}  // namespace opening
