#pragma once
// The save dialog of the log: a folder to save in and a file name, proposed from the target's
// name. Save and Cancel only hide it, so the next opening shows it as it was left; the close box
// discards it. Show it with open(): exec() discards a self-deleting dialog whenever it is hidden.

#include <QDialog>

class FolderBrowser;
class QLineEdit;
class QPushButton;

class frmSaveText final : public QDialog {
  Q_OBJECT

 public:
  explicit frmSaveText(QWidget* parent = nullptr);

  // The file Save writes for the name in the name box: the folder list's folder, the name, and
  // ".txt" unless the name already ends with exactly that.
  [[nodiscard]] QString pathToSave() const;

 public slots:
  // Escape hides, as Cancel does; only the close box discards the dialog.
  void reject() override;

 private:
  void createControls();
  void FileClick(const QString& name);
  void cmdSaveClick();

  FolderBrowser* browser_ = nullptr;
  QLineEdit* txtFileName = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdCancel = nullptr;
};
