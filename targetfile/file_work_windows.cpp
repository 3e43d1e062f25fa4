/*
 * Runs loading, restoring and log saving through ui::RunBusy, each with its own ui::WorkProgress
 * window. A wrapper builds the window first, hands the work a callback that feeds Report, and
 * returns the report that the work filled in. Both are captured by reference, so the wrappers rely
 * on RunBusy returning only when the work is over.
 */
#include "targetfile/file_work_windows.h"

#include "engine/quarnel32.h"
#include "ui/busy_work.h"

namespace targetfile {
namespace {

QString FileName(const std::string& path) {
  return QString::fromStdString(Quarnel32::FileNameFromPath(path));
}

// The shift drops the remainder: 1572864 bytes (1.5 MiB) show as 1, and fewer than 1048576 as 0.
QString MiB(std::uint64_t bytes) { return QString::number(bytes >> 20); }

}  // namespace

CopyProgress CopyProgressTo(ui::WorkProgress& progress) {
  // Holds a reference, so progress must outlive the copy.
  return [&progress](std::uint64_t done, std::uint64_t total) {
    return progress.Report(done, total) ? Quarnel32::CopyProgress::Continue
                                        : Quarnel32::CopyProgress::Cancel;
  };
}

ui::WorkProgress::Describe DescribeCopy(const std::string& path, const QString& to) {
  const QString head = QStringLiteral("Copying %1 to %2:\n").arg(FileName(path), to);
  return [head](std::uint64_t done, std::uint64_t total) {
    // The head is finished text and is joined on, so a % in the file name is not taken for a place
    // marker.
    return head + QStringLiteral("%1 of %2 MiB").arg(MiB(done), MiB(total));
  };
}

LoadReport LoadTargetShowingProgress(const std::string& path) {
  ui::WorkProgress progress(QStringLiteral("Working Copy"),
                            DescribeCopy(path, QStringLiteral("the working copy")), true);
  LoadReport report;
  ui::RunBusy([&] { report = LoadTarget(path, CopyProgressTo(progress)); });
  return report;
}

RestoreReport RestoreTargetShowingProgress() {
  const QString name = FileName(Quarnel32::State().targetPath);
  // RestoreTarget ignores the answer to its progress, so a Cancel button here would do nothing.
  ui::WorkProgress progress(
      QStringLiteral("Restore"),
      [name](std::uint64_t done, std::uint64_t total) {
        return QStringLiteral("Restoring %1 from the working copy:\n%2 of %3 MiB")
            .arg(name, MiB(done), MiB(total));
      },
      false);
  RestoreReport report;
  ui::RunBusy([&] { report = RestoreTarget(CopyProgressTo(progress)); });
  return report;
}

WriteReport WriteTextFileShowingProgress(const Quarnel32::CorruptionLog& log,
                                         const std::string& path) {
  const QString name = FileName(path);
  ui::WorkProgress progress(
      QStringLiteral("Save Log"),
      [name](std::uint64_t done, std::uint64_t total) {
        return QStringLiteral("Saving the log to %1:\n%2 of %3 lines")
            .arg(name, QString::number(done), QString::number(total));
      },
      true);
  WriteReport report;
  ui::RunBusy([&] {
    // The log counts lines and takes a plain bool, so Report's answer passes through unconverted.
    report = WriteTextFile(log, path, [&progress](std::size_t done, std::size_t total) {
      return progress.Report(done, total);
    });
  });
  return report;
}

}  // namespace targetfile
