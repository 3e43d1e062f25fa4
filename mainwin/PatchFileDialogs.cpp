#include "mainwin/PatchFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kIpsFilter = QStringLiteral("IPS patches (*.ips)");
const QString kBpsFilter = QStringLiteral("BPS patches (*.bps)");
const QString kAllFilter = QStringLiteral("All files (*)");

std::string ChosenFile(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

class QtFileDialogs final : public PatchFileDialogs {
 public:
  // The filter and the suffix added to a name typed without one follow the proposed format.
  std::string ChooseExportFile(QWidget* parent, const std::string& proposed) override {
    const QString path = QString::fromStdString(proposed);
    const QString suffix = QFileInfo(path).suffix();
    QFileDialog dialog(parent, QStringLiteral("Export Changes as Patch"));
    dialog.setObjectName(kExportName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kIpsFilter, kBpsFilter, kAllFilter});
    dialog.selectNameFilter(suffix == QLatin1String("bps") ? kBpsFilter : kIpsFilter);
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(QFileInfo(path).absolutePath());
    dialog.selectFile(QFileInfo(path).fileName());
    // Picking a format's filter gives the name that format's extension, which chooses the format.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                       const QString wanted = filter == kBpsFilter   ? QStringLiteral("bps")
                                              : filter == kIpsFilter ? QStringLiteral("ips")
                                                                     : QString();
                       const QStringList chosen = dialog.selectedFiles();
                       if (wanted.isEmpty() || chosen.isEmpty()) return;
                       dialog.setDefaultSuffix(wanted);
                       const QFileInfo name(chosen.first());
                       dialog.selectFile(name.completeBaseName() + '.' + wanted);
                     });
    return ChosenFile(dialog);
  }

  std::string ChoosePatchFile(QWidget* parent, const std::string& folder) override {
    QFileDialog dialog(parent, QStringLiteral("Apply Patch"));
    dialog.setObjectName(kApplyName);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("IPS and BPS patches (*.ips *.bps)"), kIpsFilter, kBpsFilter, kAllFilter});
    dialog.setDirectory(QString::fromStdString(folder));
    return ChosenFile(dialog);
  }
};

QtFileDialogs qtDialogs;
PatchFileDialogs* installed = &qtDialogs;

}  // namespace

void SetPatchFileDialogs(PatchFileDialogs* dialogs) {
  installed = dialogs != nullptr ? dialogs : &qtDialogs;
}

PatchFileDialogs& PatchFiles() { return *installed; }
