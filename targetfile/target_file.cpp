#include "targetfile/target_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>
#include <ostream>
#include <utility>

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
  // arg() with several texts fills all markers in one pass, so a path that itself contains "%2"
  // stays as it is. With what "was not taken" the first line ends in "was not taken:" and the
  // reason follows on the next.
  return Text(QStringLiteral("The working copy of %1 %2:\r\n%3.\r\n%4 was left as it was. "
                             "Restore and Re-Erode will not be available for this file.")
                  .arg(Native(targetPath), what, reason, Native(copyPath)));
}

// Gives an empty text on success and the message otherwise. A failure here does not undo the load.
std::string TakeWorkingCopy(const std::string& targetPath, const CopyProgress& progress) {
  Quarnel32::TakenCopy& taken = Quarnel32::State().workingCopy;
  // The former record goes first. Otherwise, when the same path is loaded twice and the second
  // copy fails, CheckWorkingCopy would still match the first one.
  taken = {};
  const std::string copyPath = WorkingCopyPath();
  const QString writtenTo = QStringLiteral("could not be written to %1").arg(Native(copyPath));
  // Without a folder, WorkingCopyPath is just a separator and the file name, which would put the
  // copy at the root.
  if (Quarnel32::State().programFolder.empty())
    return WorkingCopyFailure(targetPath, copyPath, writtenTo,
                              QStringLiteral("the program folder is not known"));
  Quarnel32::Fingerprint print;
  Quarnel32::CopyOptions options;
  // The copy fills print as it goes. It is kept in the record as the measure for every later
  // check.
  options.print = &print;
  options.progress = progress;
  const CopyResult copied = Quarnel32::CopyWholeFile(targetPath, copyPath, options);
  if (copied) {
    taken = Quarnel32::TakenCopy{true, targetPath, copyPath, print};
    return {};
  }
  if (copied.step == Quarnel32::CopyStep::Cancelled)
    return WorkingCopyFailure(targetPath, copyPath, QStringLiteral("was not taken"),
                              QStringLiteral("the copy was cancelled"));
  // writtenTo already names the copy's path, so the bare reason is enough here. Failures elsewhere
  // use the fuller description.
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
  if (looked && (info.kind != Quarnel32::FileKind::Regular || info.size != taken.print.Length()))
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

LoadReport LoadTarget(const std::string& path, const CopyProgress& progress) {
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
    report.error = AndNothingChanged(
        QStringLiteral("Could not load %1:\r\nIt is %2, not a file.")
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
  report.workingCopyError = TakeWorkingCopy(path, progress);
  report.workingCopyTaken = report.workingCopyError.empty();
  return report;
}

RestoreReport RestoreTarget(const CopyProgress& progress) {
  RestoreReport report;
  const std::string& targetPath = Quarnel32::State().targetPath;
  const std::string copyPath = WorkingCopyPath();
  // The working copy is read and checked whole before the target is touched.
  report.error = CheckWorkingCopy(targetPath, copyPath);
  if (!report.error.empty()) return report;
  // A second fingerprint, of the bytes as they are copied, separate from the one CheckWorkingCopy
  // takes beforehand.
  Quarnel32::Fingerprint print;
  Quarnel32::CopyOptions options;
  options.print = &print;
  // Told, never asked: a target stopped part way would be left partly restored.
  if (progress) {
    // Set only when progress holds something, since calling an empty std::function throws
    // std::bad_function_call.
    options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
      (void)progress(done, total);
      return Quarnel32::CopyProgress::Continue;
    };
  }
  const CopyResult copied = Quarnel32::CopyInPlace(copyPath, targetPath, options);
  // A copy that failed before writing anything left the target whole, so this message may still
  // say that nothing changed. The next case may not.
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
  // The working copy's record is kept, so the same target can be restored again after further
  // runs.
  report.restored = true;
  // The file is as loaded again: there is no run left to undo.
  Quarnel32::State().history.Clear();
  return report;
}

WriteReport WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                          const Quarnel32::CorruptionLog::Progress& progress) {
  using End = Quarnel32::CorruptionLog::WriteEnd;
  // Thrown out of the writing when the log stops short, so that no part of it is put in place.
  struct StoppedShort {
    Quarnel32::CorruptionLog::WriteResult result;
  };
  WriteReport report;
  QString reason;
  try {
    const CopyResult written = Quarnel32::WriteWholeFile(path, [&](std::ostream& out) {
      const Quarnel32::CorruptionLog::WriteResult result = log.WriteText(out, progress);
      // Only these two ends are thrown. After any other the closing CR LF is written, and
      // WriteWholeFile's result decides.
      if (result.end == End::Cancelled || result.end == End::ReadFailed) throw StoppedShort{result};
      out.write("\r\n", 2);
    });
    report.written = static_cast<bool>(written);
    reason = Q(written.Reason());
  } catch (const StoppedShort& stopped) {
    report.cancelled = stopped.result.end == End::Cancelled;
    reason = QStringLiteral("the log's own file could not be read back: %1")
                 .arg(Q(stopped.result.reason));
  }
  // A cancelled save returns with an empty error, so callers must look at cancelled before they
  // show a message.
  if (report.written || report.cancelled) return report;
  report.error = Text(QStringLiteral("Could not write the log to the file %1:\r\n%2.\r\n"
                                     "Nothing was written; an earlier file of that name was left "
                                     "as it was.")
                          .arg(Native(path), reason));
  return report;
}

bool WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                   std::string& error) {
  // An empty progress cannot cancel, so false comes with a text. On success error is overwritten
  // with an empty one.
  WriteReport report = WriteTextFile(log, path, {});
  error = std::move(report.error);
  return report.written;
}

bool IsInstalledCopy(const std::string& exeDir) {
  const QString entry =
      QStringLiteral(QUARNEL_DATADIR_FROM_BINDIR "/applications/" QUARNEL_APP_ID ".desktop");
  // With exeDir /usr/bin and a data folder of "../share" this looks in
  // /usr/bin/../share/applications.
  return QFileInfo(QDir(Q(exeDir)).filePath(entry)).isFile();
}

std::string ResolveProgramFolder(const std::string& exeDir) {
  const QString folder = QString::fromStdString(exeDir);
  // An installed copy never writes beside its executable, even where it could (installed into
  // the user's own folders, or run by root).
  if (!IsInstalledCopy(exeDir) && QFileInfo(folder).isDir()) {
    // Writing a file is the only sure test: permissions do not tell about read-only media.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("quarnel-XXXXXX.tmp")));
    // QTemporaryFile removes the probe when it goes out of scope, so the test leaves no file
    // behind.
    if (probe.open()) return exeDir;
  }
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // With no per-user location to offer, the executable's folder is the last resort, even if the
  // probe failed there.
  if (perUser.isEmpty()) return exeDir;
  // mkpath creates missing parents, so this makes the per-user folder itself too.
  QDir().mkpath(QDir(perUser).filePath(QStringLiteral("Backup")));
  return Text(QDir::toNativeSeparators(perUser));
}

}  // namespace targetfile
