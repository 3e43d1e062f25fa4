#include "opening/recent_files.h"

#include <QDir>
#include <QFileInfo>

#include "opening/ProgramSettings.h"

namespace opening {

namespace {

const QString kRecentKey = QStringLiteral("recentFiles");

// One file however it was named: a relative path, a doubled separator, "..".
QString SameFileKey(const QString& path) {
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
  return absolute.toLower();
#else
  return absolute;
#endif
}

}  // namespace

QStringList RecentFiles() {
  QStringList files = ProgramSettings().value(kRecentKey).toStringList();
  files.removeAll(QString());
  while (files.size() > kMaxRecentFiles) files.removeLast();
  return files;
}

void AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  const QString key = SameFileKey(path);
  files.removeIf([&key](const QString& file) { return SameFileKey(file) == key; });
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  ProgramSettings().setValue(kRecentKey, files);
}

}  // namespace opening
