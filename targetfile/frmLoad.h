#pragma once
// The open-file dialog: a drive list, a folder list and a file list to choose the target file.
// Load hands the chosen path to the load procedure and closes the dialog when it succeeds.

#include <QDialog>

#include <functional>
#include <string>

class FolderBrowser;
class QLineEdit;
class QPushButton;

class frmLoad final : public QDialog {
  Q_OBJECT

 public:
  // load makes the path the target; it gives false (having told the user why) when it cannot.
  frmLoad(std::function<bool(const std::string& path)> load, QWidget* parent = nullptr);

 private:
  void createControls();
  void FileClick(const QString& name);
  void cmdLoadClick();

  std::function<bool(const std::string& path)> load_;
  FolderBrowser* browser_ = nullptr;
  QLineEdit* txtFileName = nullptr;
  QPushButton* cmdLoad = nullptr;
};
