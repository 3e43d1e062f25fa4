#pragma once
// The drive list, folder list and file list of the open-file and save dialogs, kept in step: a
// drive chosen moves the folder list to it, the file list always shows the folder list's folder.
// The folder list shows the path from the drive down to the current folder, then its subfolders;
// double-clicking one, or Enter on the highlighted one, opens it.

#include <QObject>
#include <QString>

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class FolderBrowser final : public QObject {
  Q_OBJECT

 public:
  // Makes the three lists as children of parent with the given object names, at the process's
  // current drive and folder.
  FolderBrowser(QWidget* parent, const QString& driveListName, const QString& folderListName,
                const QString& fileListName);

  [[nodiscard]] QComboBox* driveList() const { return drives_; }
  [[nodiscard]] QTreeWidget* folderList() const { return folders_; }
  [[nodiscard]] QListWidget* fileList() const { return files_; }

  // The folder list's current folder, in native form.
  [[nodiscard]] QString folder() const;
  // The folder, a separator and name (one separator only after a drive's root).
  [[nodiscard]] QString pathOf(const QString& name) const;

  // Moves the folder list, and with it the file list, to path. Gives false, with an error box and
  // the lists left as they were, when the folder cannot be opened.
  bool openFolder(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A file became the selected one in the file list, or was clicked.
  void fileClicked(const QString& name);
  void fileDoubleClicked(const QString& name);

 private:
  void fillDriveList();
  void fillFolderList();
  void fillFileList();
  void showDriveOfFolder();
  void driveChosen(int index);
  void folderDoubleClicked(QTreeWidgetItem* item);
  void fileChosen();

  QComboBox* drives_;
  QTreeWidget* folders_;
  QListWidget* files_;
  QString folder_;  // absolute, with '/' separators
};
