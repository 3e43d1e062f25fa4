// The Patch menu of the main window: exporting the target's changes since it was loaded as an IPS
// or BPS patch, and applying a patch to the target. The work runs off the UI thread with a
// progress window, as Restore's does; its outcome goes to the status line, its errors to a box.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <atomic>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "mainwin/PatchFileDialogs.h"
#include "mainwin/frmMain.h"
#include "mainwin/patch_commands.h"
#include "targetfile/file_work_windows.h"
#include "ui/WorkProgress.h"
#include "ui/busy_work.h"

namespace {

QString TargetName() {
  return QString::fromStdString(Quarnel32::FileNameFromPath(Quarnel32::State().targetPath));
}

QString MiB(std::uint64_t bytes) { return QString::number(bytes >> 20); }

}  // namespace

// Between Target and Tools: inserted before the menu given (Help) after Target, before Tools.
void frmMain::createPatchMenu(QMenu* before) {
  auto* mnuPatch = new QMenu(QStringLiteral("&Patch"), this);
  mnuPatch->setObjectName("mnuPatch");
  menuBar()->insertMenu(before->menuAction(), mnuPatch);
  mnuPatch_Export = mnuPatch->addAction(QStringLiteral("&Export Changes as Patch..."));
  mnuPatch_Export->setObjectName("mnuPatch_Export");
  mnuPatch_Apply = mnuPatch->addAction(QStringLiteral("&Apply Patch..."));
  mnuPatch_Apply->setObjectName("mnuPatch_Apply");
  connect(mnuPatch_Export, &QAction::triggered, this, &frmMain::mnuPatch_ExportClick);
  connect(mnuPatch_Apply, &QAction::triggered, this, &frmMain::mnuPatch_ApplyClick);
}

void frmMain::mnuPatch_ExportClick() {
  const patches::ExportPlan plan = patches::PlanExport();
  if (!plan.ready) {
    Quarnel32::ShowError(plan.error);
    return;
  }
  const std::string path = PatchFiles().ChooseExportFile(this, plan.proposedPath);
  if (path.empty()) return;
  const QString head = QStringLiteral("Comparing %1 with its working copy:\n").arg(TargetName());
  ui::WorkProgress progress(
      QStringLiteral("Export Patch"),
      [head](std::uint64_t done, std::uint64_t total) {
        return head + QStringLiteral("%1 of %2 MiB").arg(MiB(done), MiB(total));
      },
      true);
  patches::ExportReport report;
  ui::RunBusy([&] { report = patches::ExportChanges(path, targetfile::CopyProgressTo(progress)); });
  if (report.exported) {
    Quarnel32::SetStatus("Patch Exported");
  } else if (!report.cancelled) {
    Quarnel32::ShowError(report.error);
  }
}

// No Cancel: a file stopped part way would be only partly patched.
void frmMain::mnuPatch_ApplyClick() {
  if (const std::string refusal = patches::NothingToPatch(); !refusal.empty()) {
    Quarnel32::ShowError(refusal);
    return;
  }
  const QString target = QString::fromStdString(Quarnel32::State().targetPath);
  const std::string path = PatchFiles().ChoosePatchFile(
      this, QDir::toNativeSeparators(QFileInfo(target).absolutePath()).toStdString());
  if (path.empty()) return;
  std::atomic<Quarnel32::ApplyStep> step{Quarnel32::ApplyStep::Checking};
  const QString name = TargetName();
  ui::WorkProgress progress(
      QStringLiteral("Apply Patch"),
      [&step, name](std::uint64_t done, std::uint64_t total) {
        const QString doing = step == Quarnel32::ApplyStep::Checking
                                  ? QStringLiteral("Checking the patch for %1:\n")
                                  : QStringLiteral("Patching %1:\n");
        return doing.arg(name) + QStringLiteral("%1 of %2 MiB").arg(MiB(done), MiB(total));
      },
      false);
  patches::ApplyReport report;
  ui::RunBusy([&] {
    report = patches::ApplyToTarget(
        path, [&](Quarnel32::ApplyStep now, std::uint64_t done, std::uint64_t total) {
          step = now;
          (void)progress.Report(done, total);
        });
  });
  // A patch that changed the file leaves no run to undo or redo.
  UpdateEditMenu();
  if (report.targetChanged) emit targetPatched();
  if (!report.applied) {
    Quarnel32::ShowError(report.error);
    return;
  }
  if (lblByteSize->text() != QString::number(report.length)) {
    lblByteSize->setText(QString::number(report.length));
    lblHexSize->setText(QString::number(report.length, 16).toUpper());
  }
  Quarnel32::SetStatus("Patch Applied");
}
