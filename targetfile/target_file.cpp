#include "targetfile/target_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>
#include <ostream>

#include "engine/file_copy.h"
#include "engine/file_io.h"
#include "engine/outlets.h"
#include "engine/quarnel32.h"

namespace targetfile {

namespace {

using Quarnel32::CopyResult;

QString Native(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path));
}

std::string Text(const QString& text) { return text.toStdString(); }

// A refusal's text, ending as every refusal does.
std::string AndNothingChanged(const QString& text) {
  return Text(text) + "\r\n" + Quarnel32::kNothingChanged;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string WorkingCopyFailure(const std::string& targetPath, const std::string& copyPath,
                               const QString& what, const QString& reason) {
  return Text(QStringLiteral("The working copy of %1 %2:\r\n%3.\r\n%4 was left as it was. "
                             "Restore and Re-Erode will not be available for this file.")
                  .arg(Native(targetPath), what, reason, Native(copyPath)));
}

std::string TakeWorkingCopy(const std::string& targetPath) {
  Quarnel32::TakenCopy& taken = Quarnel32::State().workingCopy;
  taken = {};
  const std::string copyPath = WorkingCopyPath();
  const QString writtenTo = QStringLiteral("could not be written to %1").arg(Native(copyPath));
  if (Quarnel32::State().programFolder.empty())
    return WorkingCopyFailure(targetPath, copyPath, writtenTo,
                              QStringLiteral("the program folder is not known"));
  Quarnel32::Fingerprint print;
  Quarnel32::CopyOptions options;
  options.print = &print;
  const CopyResult copied = Quarnel32::CopyWholeFile(targetPath, copyPath, options);
  if (copied) {
    taken = Quarnel32::TakenCopy{true, targetPath, copyPath, print};
    return {};
  }
  if (copied.file == copyPath)
    return WorkingCopyFailure(targetPath, copyPath, writtenTo, Q(copied.Reason()));
  return WorkingCopyFailure(targetPath, copyPath, QStringLiteral("could not be taken"),
                            Q(copied.Describe()));
}

std::string CannotRestore(const std::string& targetPath, const std::string& copyPath,
                          const std::string& reason) {
  return AndNothingChanged(QStringLiteral("Could not restore %1 from the working copy %2:\r\n%3.")
                               .arg(Native(targetPath), Native(copyPath), Q(reason)));
}

// Why the target cannot be restored from the working copy, or an empty text when it can: the
// copy must be this target's, and its bytes still those taken.
std::string CheckWorkingCopy(const std::string& targetPath, const std::string& copyPath) {
  const Quarnel32::TakenCopy& taken = Quarnel32::State().workingCopy;
  if (!taken.taken || taken.targetPath != targetPath || taken.copyPath != copyPath)
    return AndNothingChanged(QStringLiteral("There is no working copy of %1 (none was taken when "
                                            "it was loaded), so it cannot be restored.")
                                 .arg(Native(targetPath)));
  Quarnel32::FileInfo info;
  const bool looked = static_cast<bool>(Quarnel32::Inspect(copyPath, info));
  if (looked && info.kind == Quarnel32::FileKind::Missing)
    return AndNothingChanged(QStringLiteral("The working copy %1 no longer exists, so %2 cannot be "
                                            "restored.")
                                 .arg(Native(copyPath), Native(targetPath)));
  const std::string changed = AndNothingChanged(
      QStringLiteral("The working copy %1 has changed since %2 was loaded (another copy of the "
                     "program may have loaded another file, or it was edited), so it cannot be "
                     "restored from it.")
          .arg(Native(copyPath), Native(targetPath)));
  if (looked &&
      (info.kind != Quarnel32::FileKind::Regular || info.size != taken.print.Length()))
    return changed;
  Quarnel32::Fingerprint print;
  if (const CopyResult hashed = Quarnel32::HashFile(copyPath, print); !hashed)
    return CannotRestore(targetPath, copyPath, hashed.Describe());
  return print == taken.print ? std::string() : changed;
}

}  // namespace

std::string WorkingCopyPath() {
  return Quarnel32::State().programFolder + Quarnel32::kPathSeparator + "quarnel.dat";
}

LoadReport LoadTarget(const std::string& path) {
  LoadReport report;
  if (path.empty()) {
    report.error = std::string("No file was chosen.\r\n") + Quarnel32::kNothingChanged;
    return report;
  }
  const QString cannotOpen =
      QStringLiteral("Could not open the file %1 for reading and writing:\r\n%2.");
  // Looked at before it is opened: opening a pipe waits for a writer, and a device never ends.
  Quarnel32::FileInfo info;
  if (Quarnel32::IoStatus status = Quarnel32::Inspect(path, info); !status) {
    report.error = AndNothingChanged(cannotOpen.arg(Native(path), Q(status.Reason())));
    return report;
  }
  if (info.kind == Quarnel32::FileKind::Directory || info.kind == Quarnel32::FileKind::Other) {
    report.error =
        AndNothingChanged(QStringLiteral("Could not load %1:\r\nIt is %2, not a file.")
                              .arg(Native(path), QString::fromLatin1(Quarnel32::KindName(info.kind))));
    return report;
  }
  // Opening for writing checks that the passes will be able to; it never creates the file.
  Quarnel32::File file;
  Quarnel32::IoStatus status = file.Open(path, Quarnel32::File::Mode::ReadWrite);
  if (status) status = file.Size(report.length);
  if (!status) {
    report.error = AndNothingChanged(cannotOpen.arg(Native(path), Q(status.Reason())));
    return report;
  }
  file.Close();

  Quarnel32::MakeTarget(path);
  report.loaded = true;
  report.workingCopyError = TakeWorkingCopy(path);
  report.workingCopyTaken = report.workingCopyError.empty();
  return report;
}

RestoreReport RestoreTarget() {
  RestoreReport report;
  const std::string& targetPath = Quarnel32::State().targetPath;
  const std::string copyPath = WorkingCopyPath();
  // The working copy is read and checked whole before the target is touched.
  report.error = CheckWorkingCopy(targetPath, copyPath);
  if (!report.error.empty()) return report;
  Quarnel32::Fingerprint print;
  Quarnel32::CopyOptions options;
  options.print = &print;
  const CopyResult copied = Quarnel32::CopyInPlace(copyPath, targetPath, options);
  if (!copied && !copied.destinationTouched) {
    report.error = CannotRestore(targetPath, copyPath, copied.Describe());
    return report;
  }
  if (!copied) {
    report.error = Text(QStringLiteral("Restoring %1 from the working copy %2 stopped part way:\r\n"
                                       "%3.\r\n%1 is only partly restored. The working copy is "
                                       "intact: press Restore again to complete it.")
                            .arg(Native(targetPath), Native(copyPath), Q(copied.Describe())));
    return report;
  }
  // The bytes written are checked too, against a change between the check and the copy.
  if (!(print == Quarnel32::State().workingCopy.print)) {
    report.error = Text(QStringLiteral("The working copy %1 changed while %2 was being restored "
                                       "from it (another copy of the program may have loaded "
                                       "another file), so %2 may not hold what it held when it "
                                       "was loaded.")
                            .arg(Native(copyPath), Native(targetPath)));
    return report;
  }
  report.restored = true;
  return report;
}

bool WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                   std::string& error) {
  const CopyResult written = Quarnel32::WriteWholeFile(path, [&log](std::ostream& out) {
    log.WriteText(out);
    out.write("\r\n", 2);
  });
  if (written) return true;
  error = Text(QStringLiteral("Could not write the log to the file %1:\r\n%2.\r\nNothing was written; "
                              "an earlier file of that name was left as it was.")
                   .arg(Native(path), Q(written.Reason())));
  return false;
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

}  // namespace targetfile
