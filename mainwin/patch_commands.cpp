#include "mainwin/patch_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "engine/file_io.h"
#include "engine/outlets.h"
#include "engine/quarnel32.h"

namespace patches {
namespace {

using Quarnel32::PatchFormat;

QString Native(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path));
}
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A refusal's text, ending as every refusal does.
std::string AndNothingChanged(const QString& text) {
  return text.toStdString() + "\r\n" + Quarnel32::kNothingChanged;
}

const std::string& TargetPath() { return Quarnel32::State().targetPath; }

// The working copy was taken for the current target at its load.
bool HasWorkingCopy() {
  const Quarnel32::TakenCopy& taken = Quarnel32::State().workingCopy;
  return taken.taken && taken.targetPath == TargetPath() &&
         taken.copyPath == targetfile::WorkingCopyPath();
}

// Whether two paths name the same file, links followed (a file that does not exist is none).
bool SameFile(const std::string& a, const std::string& b) {
  const QString first = QFileInfo(Q(a)).canonicalFilePath();
  return !first.isEmpty() && first == QFileInfo(Q(b)).canonicalFilePath();
}

std::uint64_t SizeOf(const std::string& path) {
  Quarnel32::FileInfo info;
  return Quarnel32::Inspect(path, info) ? info.size : 0;
}

const char* Extension(PatchFormat format) { return format == PatchFormat::Ips ? ".ips" : ".bps"; }

std::string ExportFailure(const std::string& path, const QString& reason) {
  return AndNothingChanged(QStringLiteral("Could not export the changes of %1 to %2:\r\n%3.\r\n"
                                          "No part of a patch was left.")
                               .arg(Native(TargetPath()), Native(path), reason));
}

std::string ExportRefusal(const std::string& path, Quarnel32::ExportResult::End end) {
  using End = Quarnel32::ExportResult::End;
  const QString target = Native(TargetPath());
  const QString copy = Native(targetfile::WorkingCopyPath());
  switch (end) {
    case End::NoChanges:
      return AndNothingChanged(QStringLiteral("%1 holds what it held when it was loaded: there "
                                              "are no changes to export.")
                                   .arg(target));
    case End::OriginalChanged:
      return AndNothingChanged(QStringLiteral("The working copy %1 has changed since %2 was "
                                              "loaded (another copy of the program may have "
                                              "loaded another file, or it was edited), so the "
                                              "changes cannot be told from it.")
                                   .arg(copy, target));
    case End::TooLargeForIps:
      return AndNothingChanged(QStringLiteral("An IPS patch reaches only the first 16 MiB of a "
                                              "file, and %1 or its working copy is larger. Name "
                                              "the patch with .bps at the end for a BPS patch.")
                                   .arg(target));
    case End::Written:
    case End::Cancelled:
    case End::Failed: break;
  }
  return ExportFailure(path, QStringLiteral("it stopped"));
}

std::string CannotApply(const std::string& path, const std::string& problem) {
  return AndNothingChanged(QStringLiteral("Could not apply the patch %1 to %2:\r\n%3.")
                               .arg(Native(path), Native(TargetPath()), Q(problem)));
}

std::string PartlyPatched(const std::string& path, const std::string& problem) {
  const QString restore = HasWorkingCopy()
                              ? QStringLiteral("Restore puts it back as it was loaded.")
                              : QStringLiteral("It has no working copy to restore it from.");
  return QStringLiteral(
             "Applying the patch %1 to %2 stopped part way:\r\n%3.\r\n%2 is only "
             "partly patched. %4")
      .arg(Native(path), Native(TargetPath()), Q(problem), restore)
      .toStdString();
}

// Where applying keeps the bytes it replaces and builds a result first: the per-user cache folder,
// made when missing, or else the program folder.
std::string ScratchFolder() {
  const Quarnel32::ProcessState& state = Quarnel32::State();
  if (!state.cacheFolder.empty() && QDir().mkpath(Q(state.cacheFolder))) return state.cacheFolder;
  return state.programFolder;
}

}  // namespace

ExportPlan PlanExport() {
  ExportPlan plan;
  if (TargetPath().empty()) {
    plan.error = AndNothingChanged(
        QStringLiteral("No file is loaded, so there are no changes to export. Load a file first."));
    return plan;
  }
  if (!HasWorkingCopy()) {
    plan.error = AndNothingChanged(QStringLiteral("There is no working copy of %1 (none was "
                                                  "taken when it was loaded), so its changes "
                                                  "cannot be told.")
                                       .arg(Native(TargetPath())));
    return plan;
  }
  plan.format = Quarnel32::ProposedFormat(Quarnel32::State().workingCopy.print.Length(),
                                          SizeOf(TargetPath()));
  const QFileInfo target(Q(TargetPath()));
  plan.proposedPath =
      QDir::toNativeSeparators(target.dir().filePath(target.completeBaseName() +
                                                     QString::fromLatin1(Extension(plan.format))))
          .toStdString();
  plan.ready = true;
  return plan;
}

PatchFormat FormatFor(const std::string& path, PatchFormat proposed) {
  const QString name = Q(path);
  if (name.endsWith(QLatin1String(".ips"), Qt::CaseInsensitive)) return PatchFormat::Ips;
  if (name.endsWith(QLatin1String(".bps"), Qt::CaseInsensitive)) return PatchFormat::Bps;
  return proposed;
}

ExportReport ExportChanges(const std::string& path, const targetfile::CopyProgress& progress) {
  using End = Quarnel32::ExportResult::End;
  ExportReport report;
  const ExportPlan plan = PlanExport();
  if (!plan.ready) {
    report.error = plan.error;
    return report;
  }
  const std::string copyPath = targetfile::WorkingCopyPath();
  if (SameFile(path, TargetPath()) || SameFile(path, copyPath)) {
    report.error = AndNothingChanged(
        QStringLiteral("The patch cannot be written over %1: it is the %2.")
            .arg(Native(path), SameFile(path, TargetPath()) ? QStringLiteral("file loaded")
                                                            : QStringLiteral("working copy")));
    return report;
  }
  Quarnel32::ExportOptions options;
  options.originalPrint = &Quarnel32::State().workingCopy.print;
  options.progress = progress;
  const Quarnel32::ExportResult result =
      Quarnel32::ExportPatch(copyPath, TargetPath(), path, FormatFor(path, plan.format), options);
  report.exported = result.end == End::Written;
  report.cancelled = result.end == End::Cancelled;
  if (result.end == End::Failed) {
    report.error = ExportFailure(path, Q(result.failure));
  } else if (!report.exported && !report.cancelled) {
    report.error = ExportRefusal(path, result.end);
  }
  return report;
}

std::string NothingToPatch() {
  if (!TargetPath().empty()) return {};
  return AndNothingChanged(
      QStringLiteral("No file is loaded to apply a patch to. Load a file first."));
}

ApplyReport ApplyToTarget(const std::string& path,
                          const std::function<void(Quarnel32::ApplyStep step, std::uint64_t done,
                                                   std::uint64_t total)>& progress) {
  using End = Quarnel32::ApplyResult::End;
  ApplyReport report;
  report.error = NothingToPatch();
  if (!report.error.empty()) return report;
  if (SameFile(path, TargetPath())) {
    report.error = CannotApply(path, "it is the file loaded itself");
    return report;
  }
  Quarnel32::ApplyOptions options;
  options.scratchFolder = ScratchFolder();
  options.progress = progress;
  const Quarnel32::ApplyResult result = Quarnel32::ApplyPatch(path, TargetPath(), options);
  // The file changed outside any run: Undo must not put the bytes of a run back over it.
  if (result.end == End::Applied || result.targetTouched) Quarnel32::State().history.Clear();
  report.applied = result.end == End::Applied;
  report.targetChanged = report.applied || result.targetTouched;
  report.length = result.length;
  if (!report.applied) {
    report.error = result.targetTouched ? PartlyPatched(path, result.problem)
                                        : CannotApply(path, result.problem);
  }
  return report;
}

}  // namespace patches
