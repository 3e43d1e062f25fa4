#include "target/target_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>
#include <ostream>
#include <streambuf>

#include "engine/quarnel32.h"
#include "target/file_fingerprint.h"

namespace target {

namespace {

// The working copy as it was taken, for the target it was taken from.
struct TakenCopy {
  std::string targetPath;
  std::string copyPath;
  Fingerprint print;
};
// Remembered for the life of the process; another copy of the program cannot see it, so a
// working copy it replaced is recognised by its bytes.
std::optional<TakenCopy> takenCopy;

QString Native(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path));
}

std::string Text(const QString& text) { return text.toStdString(); }

enum class CopyOutcome { Copied, Failed, Mismatch };

// Copies source over destination through a file beside it that replaces it only when complete.
// print receives every byte copied; when expected is given, the bytes must match it or nothing is
// replaced (Mismatch).
CopyOutcome CopyWhole(const QString& source, const QString& destination, Fingerprint& print,
                      QString& error, const Fingerprint* expected = nullptr) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    error = in.errorString();
    return CopyOutcome::Failed;
  }
  QSaveFile out(destination);
  if (!out.open(QIODevice::WriteOnly)) {
    error = out.errorString();
    return CopyOutcome::Failed;
  }
  if (!CopyAll(in, out, print, error)) {
    out.cancelWriting();
    return CopyOutcome::Failed;
  }
  if (expected && !(print == *expected)) {
    out.cancelWriting();
    return CopyOutcome::Mismatch;
  }
  if (!out.commit()) {
    error = out.errorString();
    return CopyOutcome::Failed;
  }
  return CopyOutcome::Copied;
}

std::string TakeWorkingCopy(const std::string& targetPath) {
  takenCopy.reset();
  const std::string copyPath = WorkingCopyPath();
  QString reason;
  Fingerprint print;
  if (Quarnel32::State().programFolder.empty()) {
    reason = QStringLiteral("the program folder is not known");
  } else if (CopyWhole(QString::fromStdString(targetPath), QString::fromStdString(copyPath), print,
                       reason) == CopyOutcome::Copied) {
    takenCopy = TakenCopy{targetPath, copyPath, print};
    return {};
  }
  return Text(QStringLiteral("The working copy of %1 could not be written to %2:\n%3.\n"
                             "Restore and Re-Erode will not be available for this file.")
                  .arg(Native(targetPath), Native(copyPath), reason));
}

// Hands the log's blocks straight to the file: the log renders itself block by block, so no
// second buffer is needed.
class DeviceBuffer final : public std::streambuf {
 public:
  explicit DeviceBuffer(QIODevice& device) : device_(device) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return device_.write(data, size) == size ? size : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return device_.write(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  QIODevice& device_;
};

}  // namespace

std::string WorkingCopyPath() {
  return Quarnel32::State().programFolder + Quarnel32::kPathSeparator + "quarnel.dat";
}

LoadReport LoadTarget(const std::string& path) {
  LoadReport report;
  if (path.empty()) {
    report.error = "No file was chosen.\nNothing was changed.";
    return report;
  }
  QFile file(QString::fromStdString(path));
  // ExistingOnly: checking a name must never create the file.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    report.error = Text(QStringLiteral("Cannot open the file %1 for reading and writing:\n%2.\n"
                                       "Nothing was changed.")
                            .arg(Native(path), file.errorString()));
    return report;
  }
  report.length = static_cast<std::uint64_t>(file.size());
  file.close();

  Quarnel32::ProcessState& state = Quarnel32::State();
  state.targetPath = path;
  state.predefinedCursor = 1;
  report.loaded = true;
  report.workingCopyError = TakeWorkingCopy(path);
  report.workingCopyTaken = report.workingCopyError.empty();
  return report;
}

RestoreReport RestoreTarget() {
  RestoreReport report;
  const std::string& targetPath = Quarnel32::State().targetPath;
  const std::string copyPath = WorkingCopyPath();
  if (!takenCopy || takenCopy->targetPath != targetPath || takenCopy->copyPath != copyPath) {
    report.error =
        Text(QStringLiteral("There is no working copy of %1 (none was taken when it "
                            "was loaded), so it cannot be restored.\nNothing was changed.")
                 .arg(Native(targetPath)));
    return report;
  }
  const QFileInfo copyInfo(QString::fromStdString(copyPath));
  if (!copyInfo.exists()) {
    report.error = Text(QStringLiteral("The working copy %1 no longer exists, so %2 cannot be "
                                       "restored.\nNothing was changed.")
                            .arg(Native(copyPath), Native(targetPath)));
    return report;
  }
  const QString changed = QStringLiteral(
      "The working copy %1 has changed since %2 was loaded (another copy of the program may have "
      "loaded another file, or it was edited), so it cannot be restored from it.\n"
      "Nothing was changed.");
  if (static_cast<std::uint64_t>(copyInfo.size()) != takenCopy->print.Length()) {
    report.error = Text(changed.arg(Native(copyPath), Native(targetPath)));
    return report;
  }
  Fingerprint print;
  QString reason;
  switch (CopyWhole(copyInfo.filePath(), QString::fromStdString(targetPath), print, reason,
                    &takenCopy->print)) {
    case CopyOutcome::Copied:
      break;
    case CopyOutcome::Mismatch:
      report.error = Text(changed.arg(Native(copyPath), Native(targetPath)));
      return report;
    case CopyOutcome::Failed:
      report.error = Text(QStringLiteral("Cannot restore %1 from the working copy %2:\n%3.\n"
                                         "Nothing was changed.")
                              .arg(Native(targetPath), Native(copyPath), reason));
      return report;
  }
  report.restored = true;
  return report;
}

bool WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                   std::string& error) {
  QSaveFile file(QString::fromStdString(path));
  const auto failed = [&](const QString& reason) {
    error = Text(QStringLiteral("Cannot write the log to the file %1:\n%2.\nNothing was written.")
                     .arg(Native(path), reason));
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  DeviceBuffer buffer(file);
  std::ostream out(&buffer);
  log.WriteText(out);
  out.write("\r\n", 2);
  if (!out) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return failed(reason);
  }
  if (!file.commit()) return failed(file.errorString());
  return true;
}

std::string ResolveProgramFolder(const std::string& exeDir) {
  const QString folder = QString::fromStdString(exeDir);
  if (QFileInfo(folder).isDir()) {
    // Writing a file is the only sure test: permissions do not tell about read-only media.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("quarnel-XXXXXX.tmp")));
    if (probe.open()) return exeDir;
  }
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (perUser.isEmpty()) return exeDir;
  QDir().mkpath(QDir(perUser).filePath(QStringLiteral("Backup")));
  return Text(QDir::toNativeSeparators(perUser));
}

}  // namespace target
