#include "targetfile/FolderBrowser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>

#include "engine/outlets.h"
#include "ui/boxes.h"
#include "ui/focus_marks.h"

namespace {

constexpr int kPathRole = Qt::UserRole;

#ifdef _WIN32
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

bool IsOnDrive(const QString& folder, const QString& drive) {
  return folder.startsWith(drive, kPathCase);
}

// Return, or Enter on the keypad: the keys a dialog takes for its default button.
bool IsEnterKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

FolderBrowser::FolderBrowser(QWidget* parent, const QString& driveListName,
                             const QString& folderListName, const QString& fileListName)
    : QObject(parent),
      drives_(new QComboBox(parent)),
      folders_(new QTreeWidget(parent)),
      files_(new QListWidget(parent)),
      folder_(QDir::currentPath()) {
  drives_->setObjectName(driveListName);
  folders_->setObjectName(folderListName);
  files_->setObjectName(fileListName);
  for (QWidget* list : {static_cast<QWidget*>(drives_), static_cast<QWidget*>(folders_),
                        static_cast<QWidget*>(files_)})
    ui::WhiteOnBlack(list);

  folders_->setHeaderHidden(true);
  folders_->setRootIsDecorated(false);
  folders_->setItemsExpandable(false);
  folders_->setExpandsOnDoubleClick(false);
  folders_->setIndentation(12);
  files_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A folder without files leaves the file list nothing to show its focus on.
  ui::MarkFocusOnFrame(files_);

  fillDriveList();
  fillFolderList();
  fillFileList();

  folders_->installEventFilter(this);
  connect(drives_, &QComboBox::activated, this, &FolderBrowser::driveChosen);
  connect(folders_, &QTreeWidget::itemDoubleClicked, this, &FolderBrowser::folderDoubleClicked);
  // Selection follows the arrow keys as well as the mouse; a click on the selected file counts too.
  connect(files_, &QListWidget::itemSelectionChanged, this, &FolderBrowser::fileChosen);
  connect(files_, &QListWidget::itemClicked, this, &FolderBrowser::fileChosen);
  connect(files_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit fileDoubleClicked(item->text()); });
}

QString FolderBrowser::folder() const { return Native(folder_); }

QString FolderBrowser::pathOf(const QString& name) const {
  const QString folder = this->folder();
  if (folder.endsWith(QDir::separator())) return folder + name;
  return folder + QDir::separator() + name;
}

// Enter in the folder list opens the highlighted folder; the folder list would pass the key on to
// the dialog, which would press its default button.
bool FolderBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched != folders_ || !IsEnterKey(event)) return QObject::eventFilter(watched, event);
  if (QTreeWidgetItem* item = folders_->currentItem()) folderDoubleClicked(item);
  return true;
}

bool FolderBrowser::openFolder(const QString& path) {
  const QDir dir(path);
  if (!dir.exists()) {
    Quarnel32::ShowError(QStringLiteral("The folder %1 cannot be opened: it does not exist.")
                             .arg(Native(path))
                             .toStdString());
    return false;
  }
  if (!dir.isReadable()) {
    Quarnel32::ShowError(QStringLiteral("The folder %1 cannot be opened: it cannot be read.")
                             .arg(Native(path))
                             .toStdString());
    return false;
  }
  folder_ = dir.absolutePath();
  fillFolderList();
  fillFileList();
  showDriveOfFolder();
  return true;
}

void FolderBrowser::fillDriveList() {
  drives_->clear();
  for (const QFileInfo& drive : QDir::drives())
    drives_->addItem(Native(drive.absoluteFilePath()), drive.absoluteFilePath());
  showDriveOfFolder();
}

// Selects the drive that holds the folder; a folder on no listed drive (a network share) adds
// its root to the list.
void FolderBrowser::showDriveOfFolder() {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < drives_->count(); ++i) {
    const QString drive = drives_->itemData(i, kPathRole).toString();
    if (IsOnDrive(folder_, drive) && drive.size() > bestLength) {
      best = i;
      bestLength = drive.size();
    }
  }
  if (best < 0) {
    QDir root(folder_);
    while (root.cdUp()) {
    }
    drives_->addItem(Native(root.absolutePath()), root.absolutePath());
    best = drives_->count() - 1;
  }
  drives_->setCurrentIndex(best);
}

void FolderBrowser::fillFolderList() {
  folders_->clear();
  QStringList chain;  // from the folder up to the drive's root
  QDir dir(folder_);
  do {
    chain.prepend(dir.absolutePath());
  } while (dir.cdUp());

  const QIcon open = folders_->style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = folders_->style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parent = nullptr;
  for (const QString& path : chain) {
    const QString name = parent ? QFileInfo(path).fileName() : Native(path);
    auto* item =
        parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(folders_, {name});
    item->setIcon(0, open);
    item->setData(0, kPathRole, path);
    parent = item;
  }
  const QDir current(folder_);
  for (const QString& name :
       current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QTreeWidgetItem(parent, {name});
    item->setIcon(0, closed);
    item->setData(0, kPathRole, current.filePath(name));
  }
  folders_->expandAll();
  folders_->setCurrentItem(parent);
}

void FolderBrowser::fillFileList() {
  files_->clear();
  files_->addItems(QDir(folder_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void FolderBrowser::driveChosen(int index) {
  const QString drive = drives_->itemData(index, kPathRole).toString();
  if (!QDir(drive).exists()) {
    Quarnel32::ShowError(
        QStringLiteral("The drive %1 is not ready: it holds no medium or cannot be "
                       "reached.\nThe lists stay at %2.")
            .arg(Native(drive), folder())
            .toStdString());
    showDriveOfFolder();
    return;
  }
  if (!openFolder(drive)) showDriveOfFolder();
}

void FolderBrowser::folderDoubleClicked(QTreeWidgetItem* item) {
  const QString path = item->data(0, kPathRole).toString();
  if (path != folder_) openFolder(path);
}

void FolderBrowser::fileChosen() {
  const QList<QListWidgetItem*> selected = files_->selectedItems();
  if (!selected.isEmpty()) emit fileClicked(selected.first()->text());
}
