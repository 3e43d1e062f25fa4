#include "cli/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace cli {

bool IsInstalledCopy(const std::string& exeFolder) {
  const QString entry =
      QStringLiteral(QUARNEL_DATADIR_FROM_BINDIR "/applications/" QUARNEL_APP_ID ".desktop");
  return QFileInfo(QDir(QString::fromStdString(exeFolder)).filePath(entry)).isFile();
}

std::string ProgramFolder(const std::string& exeFolder) {
  const QString folder = QString::fromStdString(exeFolder);
  // An installed copy never writes beside its executable, even where it could.
  if (!IsInstalledCopy(exeFolder) && QFileInfo(folder).isDir()) {
    // Writing a file is the only sure test: permissions do not tell about read-only media.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("quarnel-XXXXXX.tmp")));
    if (probe.open()) return exeFolder;
  }
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (perUser.isEmpty()) return exeFolder;
  QDir().mkpath(QDir(perUser).filePath(QStringLiteral("Backup")));
  return QDir::toNativeSeparators(perUser).toStdString();
}

}  // namespace cli
