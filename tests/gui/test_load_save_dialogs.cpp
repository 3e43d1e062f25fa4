// The open-file and save dialogs: their controls, the drive, folder and file lists following one
// another, Load and its refusals, Save with its file names and failures, hiding and closing.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "engine/quarnel32.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "targetfile/target_file.h"
#include "tests/gui/gui_test_support.h"
#include "ui/colours.h"
#include "ui/twips.h"

using Quarnel32::State;

namespace {

// The name box, the load callback and the messages hold paths with the platform's separators,
// while folder() builds them with forward slashes. Expected paths pass through here before such a
// comparison.
QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Works for either dialog, because both call their name box txtFileName.
QString NameBox(QWidget& window) { return Find<QLineEdit>(window, "txtFileName")->text(); }

// Keeps the order shown, so comparing the result checks the sorting as well as the names.
QStringList Files(QWidget& window) {
  QStringList names;
  auto* list = Find<QListWidget>(window, "File");
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

// The folder the folder list is at: its current item.
QString CurrentFolder(QWidget& window) {
  // The item's UserRole data holds the full path, while its text is just the folder's own name.
  // With no current item the result is an empty string, so a comparison fails instead of
  // dereferencing null.
  QTreeWidgetItem* item = Find<QTreeWidget>(window, "Dir")->currentItem();
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Compares whole path strings, so path must be spelt as the tree stores it, with forward slashes.
// A folder that is not in the tree at the moment ends the test program through qFatal.
QTreeWidgetItem* FolderItem(QWidget& window, const QString& path) {
  auto* tree = Find<QTreeWidget>(window, "Dir");
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toString() == path) return *it;
  qFatal("no folder item for %s", qPrintable(path));
}

QListWidgetItem* FileItem(QWidget& window, const QString& name) {
  const QList<QListWidgetItem*> found =
      Find<QListWidget>(window, "File")->findItems(name, Qt::MatchExactly);
  // Two rows with one name are refused as well as none, so a list filled twice cannot go
  // unnoticed.
  if (found.size() != 1) qFatal("no file item %s", qPrintable(name));
  return found.first();
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClickAt(QAbstractItemView* view, const QPoint& at) {
  // An item view gets its mouse events through its viewport, and the point is in viewport
  // coordinates. The plain click comes first, so whatever a single click does has happened before
  // the double click arrives.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// The scrolling has to come first: visualItemRect depends on the scroll position, and for a row
// out of view its centre would lie outside the viewport.
QPoint FileAt(QWidget& window, const QString& name) {
  auto* list = Find<QListWidget>(window, "File");
  QListWidgetItem* item = FileItem(window, name);
  list->scrollToItem(item);
  return list->visualItemRect(item).center();
}

void ClickFile(QWidget& window, const QString& name) {
  QTest::mouseClick(Find<QListWidget>(window, "File")->viewport(), Qt::LeftButton, {},
                    FileAt(window, name));
}

void DoubleClickFile(QWidget& window, const QString& name) {
  DoubleClickAt(Find<QListWidget>(window, "File"), FileAt(window, name));
}

// Only a folder visible in the tree can be opened this way, since an item under a collapsed parent
// has no valid rectangle to click.
void OpenFolder(QWidget& window, const QString& path) {
  auto* tree = Find<QTreeWidget>(window, "Dir");
  QTreeWidgetItem* item = FolderItem(window, path);
  tree->scrollToItem(item);
  DoubleClickAt(tree, tree->visualItemRect(item).center());
}

// Lets deferred deletions run, as the event loop would after a dialog is closed.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Tab from each of names reaches the next one, and from the last the first.
void CompareTabOrder(QWidget& window, const QStringList& names) {
  QStringList reached;
  // The expected order is the list turned by one place: for Drive, Dir, File it is "Dir File
  // Drive". Joining the names makes a failure print the whole order, not just the first
  // difference.
  for (const QString& name : names) reached << NextTabStop(Find(window, name))->objectName();
  QCOMPARE(reached.join(' '), (names.mid(1) + names.first(1)).join(' '));
}

}  // namespace

// One object runs all the tests. Qt Test calls init before and cleanup after each test function,
// and for each row of one that has data, so the fields below start afresh every time.
class TestLoadSaveDialogs : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  // A slot ending in _data fills the table for the slot of the same name without the ending, which
  // then runs once per row and reads its columns with QFETCH.
  void loadDialogIsLaidOutInTwips_data();
  void loadDialogIsLaidOutInTwips();
  void saveDialogIsLaidOutInTwips_data();
  void saveDialogIsLaidOutInTwips();
  void dialogsHaveTheirCaptionsFontsAndTabOrder();
  void saveButtonsAreBold_data();
  void saveButtonsAreBold();
  void listsStartAtTheProcesssCurrentFolder_data();
  void listsStartAtTheProcesssCurrentFolder();
  void clickingAFileFillsTheNameBoxWithItsPath();
  void openingAFolderMovesTheFileList();
  void loadWithAnEmptyNameBoxAsksForAFileAndStaysOpen();
  void loadPassesThePathAndClosesTheDialog();
  void loadThatFailsKeepsTheDialogOpen();
  void doubleClickLoadsTheFileAtOnce();
  void fileClickedBeforeOpeningAnotherFolderIsLoaded();
  void loadMakesTheFileTheTarget();
  void closeBoxDiscardsTheLoadDialogWithoutLoading();
  void driveThatIsNotReadyReportsAndLeavesTheListsUsable_data();
  void driveThatIsNotReadyReportsAndLeavesTheListsUsable();
  void choosingADriveMovesTheFolderList();
  void saveDialogProposesTheTargetsNameWithTextSuffix_data();
  void saveDialogProposesTheTargetsNameWithTextSuffix();
  void saveNamesTheFile_data();
  void saveNamesTheFile();
  void saveWritesIntoTheFolderListsFolder();
  void saveThatFailsReportsAndStaysOpen();
  void clickingAFileInTheSaveDialogPutsItsName();
  void cancelAndEscapeHideAndKeepNameAndFolder();
  void closeBoxDiscardsTheSaveDialog();
  void enterInTheFolderListOpensTheHighlightedFolder_data();
  void enterInTheFolderListOpensTheHighlightedFolder();
  void enterElsewherePressesTheDefaultButton_data();
  void enterElsewherePressesTheDefaultButton();

 private:
  // Gives paths with forward slashes, the form the folder list stores. With no name it is the
  // temporary folder itself, without a trailing slash.
  QString folder(const QString& name = {}) const {
    return name.isEmpty() ? tree_->path() : tree_->filePath(name);
  }
  std::unique_ptr<frmLoad> makeLoad() {
    // Stands in for the real loader: it records the path and answers loadResult_. The field is
    // read when Load is pressed, not when the dialog is made.
    auto dialog = std::make_unique<frmLoad>([this](const std::string& path) {
      loads_.push_back(path);
      return loadResult_;
    });
    // With the attribute left on, closing would delete the dialog and the unique_ptr would then
    // delete it a second time.
    dialog->setAttribute(Qt::WA_DeleteOnClose,
                         false);  // owned here; tests that close use a pointer
    dialog->show();
    return dialog;
  }
  // The open-file or the save dialog, shown and owned here.
  std::unique_ptr<QDialog> makeDialog(bool load) {
    if (load) return makeLoad();
    auto dialog = std::make_unique<frmSaveText>();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    return dialog;
  }
  // The open-file or the save dialog, with a.bin clicked so that its default button has work:
  // Load would load a.bin, Save would write log.txt.
  std::unique_ptr<QDialog> makeDialogReadyToAct(bool load) {
    std::unique_ptr<QDialog> dialog = makeDialog(load);
    ClickFile(*dialog, "a.bin");
    // Has to follow the click, which puts a.bin in the save dialog's name box; Save would then
    // write a.bin.txt. The typed "log" becomes log.txt, the file defaultButtonActed looks for.
    if (!load) Find<QLineEdit>(*dialog, "txtFileName")->setText("log");
    return dialog;
  }
  // Whether Load or Save did its work.
  bool defaultButtonActed(bool load) const {
    if (load) return !loads_.empty();
    // Save writes into the folder the folder list is at, and the Enter test moves between these
    // two, so a file in either one counts.
    return QFile::exists(folder("log.txt")) || QFile::exists(folder("roms/log.txt"));
  }

  std::unique_ptr<FreshProcess> fresh_;
  // Collects the messages reported during a test. Tests check the count as well as the text, so a
  // second message or an unexpected one fails them.
  std::unique_ptr<MessageRecorder> messages_;
  std::unique_ptr<QTemporaryDir> tree_;
  // The process's current folder as it was before init changed it, for cleanup to put back.
  QString savedCurrent_;
  // The paths given to makeLoad's callback, in order of the calls. Comparing the whole vector also
  // shows that Load ran just once.
  std::vector<std::string> loads_;
  // What the callback answers: true lets the dialog close, false keeps it open.
  bool loadResult_ = true;
};

// A folder of two files and two subfolders, one holding game.bin, made the process's current
// folder.
void TestLoadSaveDialogs::init() {
  fresh_ = std::make_unique<FreshProcess>();
  messages_ = std::make_unique<MessageRecorder>();
  tree_ = std::make_unique<QTemporaryDir>();
  // The subfolders must exist before the loop, because opening a file for writing does not create
  // the folder it goes in.
  QDir(folder()).mkdir("roms");
  QDir(folder()).mkdir("empty");
  for (const char* name : {"a.bin", "B.bin", "roms/game.bin"}) {
    QFile file(folder(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each file holds its own relative name, so its content tells which file was copied and
    // whether one was overwritten: game.bin contains "roms/game.bin".
    file.write(name);
  }
  // Read before the change below. The change itself matters because both dialogs start at the
  // process's current folder.
  savedCurrent_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(folder()));
  loads_.clear();
  loadResult_ = true;
}

void TestLoadSaveDialogs::cleanup() {
  // Leaving the temporary folder comes before removing it, since Windows does not remove a folder
  // that is some process's current one. The helpers then go in the reverse of the order init made
  // them.
  QDir::setCurrent(savedCurrent_);
  tree_.reset();
  messages_.reset();
  fresh_.reset();
}

void TestLoadSaveDialogs::loadDialogIsLaidOutInTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  // Rectangles are x, y, width and height in twips, 1440 to the inch, so at 96 pixels per inch the
  // width 4575 is 305 pixels. The lists follow each other with a gap of 30: Dir ends at 360 + 2010
  // = 2370 and File starts at 2400.
  QTest::newRow("Drive") << "Drive" << QRect(0, 0, 4575, 330);
  QTest::newRow("Dir") << "Dir" << QRect(0, 360, 4575, 2010);
  QTest::newRow("File") << "File" << QRect(0, 2400, 4575, 1980);
  QTest::newRow("txtFileName") << "txtFileName" << QRect(0, 4440, 4575, 315);
  QTest::newRow("cmdLoad") << "cmdLoad" << QRect(120, 4920, 4335, 375);
}

void TestLoadSaveDialogs::loadDialogIsLaidOutInTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  auto dialog = makeLoad();
  CheckLaidOutInTwips(*dialog, name, twips);
}

void TestLoadSaveDialogs::saveDialogIsLaidOutInTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::newRow("Dri") << "Dri" << QRect(0, 0, 4695, 330);
  QTest::newRow("Dir") << "Dir" << QRect(0, 360, 4695, 1770);
  QTest::newRow("txtFileName") << "txtFileName" << QRect(0, 4200, 4695, 315);
  // The two buttons share one row with equal margins: Cancel starts at 120, and Save ends at 2400
  // + 2175 = 4575, which is 120 short of the width 4695.
  QTest::newRow("cmdSave") << "cmdSave" << QRect(2400, 4680, 2175, 495);
  QTest::newRow("cmdCancel") << "cmdCancel" << QRect(120, 4680, 2175, 495);
  QTest::newRow("File") << "File" << QRect(0, 2160, 4695, 1980);
}

void TestLoadSaveDialogs::saveDialogIsLaidOutInTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  frmSaveText dialog;
  CheckLaidOutInTwips(dialog, name, twips);
}

void TestLoadSaveDialogs::dialogsHaveTheirCaptionsFontsAndTabOrder() {
  auto load = makeLoad();
  QCOMPARE(load->windowTitle(), QString("Load File"));
  QCOMPARE(load->size(), QSize(ui::Twips(4575), ui::Twips(5415)));
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  QCOMPARE(load->minimumSize(), load->maximumSize());
  QCOMPARE(load->font().family(), QString("Arial"));
  QCOMPARE(load->font().pointSizeF(), 8.25);
  QCOMPARE(load->palette().color(QPalette::Window), ui::kFaceGrey);
  QVERIFY(!load->windowIcon().isNull());
  // makeLoad switches delete-on-close off, so the setting the constructor leaves is read from a
  // separate dialog made directly.
  QVERIFY(frmLoad([](const std::string&) { return true; }, nullptr)
              .testAttribute(Qt::WA_DeleteOnClose));
  QCOMPARE(Find<QPushButton>(*load, "cmdLoad")->text(), QString("Load"));
  // In the open-file dialog the path comes from choosing a file and cannot be typed. The save
  // dialog's box, checked further down, can be edited.
  QVERIFY(Find<QLineEdit>(*load, "txtFileName")->isReadOnly());
  QCOMPARE(NameBox(*load), QString());
  CompareTabOrder(*load, {"Drive", "Dir", "File", "txtFileName", "cmdLoad"});

  frmSaveText save;
  QCOMPARE(save.windowTitle(), QString("Save Text"));
  QCOMPARE(save.size(), QSize(ui::Twips(4695), ui::Twips(5325)));
  QCOMPARE(save.minimumSize(), save.maximumSize());
  QCOMPARE(save.font().family(), QString("Arial"));
  QVERIFY(!save.font().bold());
  QVERIFY(!save.windowIcon().isNull());
  QVERIFY(save.testAttribute(Qt::WA_DeleteOnClose));
  QVERIFY(!Find<QLineEdit>(save, "txtFileName")->isReadOnly());
  // The file list is last in the tab order although it stands above the name box on screen.
  CompareTabOrder(save, {"Dri", "Dir", "txtFileName", "cmdSave", "cmdCancel", "File"});
}

void TestLoadSaveDialogs::saveButtonsAreBold_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::newRow("cmdSave") << "cmdSave"
                           << "Save";
  QTest::newRow("cmdCancel") << "cmdCancel"
                             << "Cancel";
}

void TestLoadSaveDialogs::saveButtonsAreBold() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  frmSaveText save;
  auto* button = Find<QPushButton>(save, name);
  QCOMPARE(button->text(), caption);
  // The dialog's own font is not bold, so the buttons must set this themselves and cannot inherit
  // it.
  QVERIFY(button->font().bold());
  QCOMPARE(button->font().pointSizeF(), 8.25);
}

void TestLoadSaveDialogs::listsStartAtTheProcesssCurrentFolder_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<QString>("driveList");
  QTest::newRow("open-file dialog") << true << "Drive";
  QTest::newRow("save dialog") << false << "Dri";
}

void TestLoadSaveDialogs::listsStartAtTheProcesssCurrentFolder() {
  QFETCH(bool, load);
  QFETCH(QString, driveList);
  const std::unique_ptr<QDialog> dialog = makeDialog(load);
  QCOMPARE(CurrentFolder(*dialog), folder());
  // The order ignores case: by character code B.bin would come before a.bin. The subfolders do not
  // appear among the files.
  QCOMPARE(Files(*dialog), QStringList({"a.bin", "B.bin"}));
  // The folder list shows the path down to the folder, and the folder's subfolders below it.
  QTreeWidgetItem* current = FolderItem(*dialog, folder());
  QCOMPARE(current->childCount(), 2);
  // Subfolders are sorted by name, not by age: init makes roms before empty.
  QCOMPARE(current->child(0)->text(0), QString("empty"));
  QCOMPARE(current->child(1)->text(0), QString("roms"));
  // Checked before the next line dereferences it. A top-level item would mean the tree does not
  // show the folders above.
  QVERIFY(current->parent() != nullptr);
  QCOMPARE(current->parent()->data(0, Qt::UserRole).toString(), QFileInfo(folder()).path());
  // The drive's text must be the start of the folder's native path, as C: is for a folder on that
  // drive.
  QVERIFY(Native(folder()).startsWith(Find<QComboBox>(*dialog, driveList)->currentText()));
}

void TestLoadSaveDialogs::clickingAFileFillsTheNameBoxWithItsPath() {
  auto dialog = makeLoad();
  ClickFile(*dialog, "B.bin");
  QCOMPARE(NameBox(*dialog), Native(folder("B.bin")));
  ClickFile(*dialog, "a.bin");
  QCOMPARE(NameBox(*dialog), Native(folder("a.bin")));
  // The arrow keys choose a file as a click does.
  QTest::keyClick(Find<QListWidget>(*dialog, "File"), Qt::Key_Down);
  // Down moves from a.bin to the next row, B.bin, so the name box follows the list's current item
  // and not just mouse clicks.
  QCOMPARE(NameBox(*dialog), Native(folder("B.bin")));
  QVERIFY(loads_.empty());
}

void TestLoadSaveDialogs::openingAFolderMovesTheFileList() {
  auto dialog = makeLoad();
  OpenFolder(*dialog, folder("roms"));
  QCOMPARE(CurrentFolder(*dialog), folder("roms"));
  QCOMPARE(Files(*dialog), QStringList({"game.bin"}));
  // The tree holds folders only: roms contains a file but no subfolder, so its item has no
  // children.
  QCOMPARE(FolderItem(*dialog, folder("roms"))->childCount(), 0);
  ClickFile(*dialog, "game.bin");
  QCOMPARE(NameBox(*dialog), Native(folder("roms/game.bin")));

  // Back up through the folder above, then into the empty folder.
  OpenFolder(*dialog, folder());
  QCOMPARE(CurrentFolder(*dialog), folder());
  QCOMPARE(Files(*dialog), QStringList({"a.bin", "B.bin"}));
  // This works because the dialog is back at the top folder, whose subfolders the tree lists.
  // FolderItem would end the program if "empty" were not there.
  OpenFolder(*dialog, folder("empty"));
  QCOMPARE(Files(*dialog), QStringList());
  // Moving does not clear the name box.
  QCOMPARE(NameBox(*dialog), Native(folder("roms/game.bin")));
  QVERIFY(messages_->messages.empty());
}

void TestLoadSaveDialogs::loadWithAnEmptyNameBoxAsksForAFileAndStaysOpen() {
  auto dialog = makeLoad();
  Click(*dialog, "cmdLoad");
  QVERIFY(loads_.empty());
  // QCOMPARE wants the same type on both sides, hence std::size_t{1} and not a plain 1.
  QCOMPARE(messages_->messages.size(), std::size_t{1});
  QCOMPARE(messages_->messages[0].icon, Quarnel32::MessageIcon::Error);
  QCOMPARE(messages_->messages[0].title, std::string("Error:"));
  QVERIFY(QString::fromStdString(messages_->messages[0].text).contains("Click a file"));
  QVERIFY(dialog->isVisible());
  // Still usable afterwards.
  ClickFile(*dialog, "a.bin");
  Click(*dialog, "cmdLoad");
  QCOMPARE(loads_, std::vector<std::string>{Native(folder("a.bin")).toStdString()});
}

void TestLoadSaveDialogs::loadPassesThePathAndClosesTheDialog() {
  // Ownership is given up so that delete-on-close can destroy the dialog. The QPointer turns null
  // when that happens, which is how the test sees it.
  QPointer<frmLoad> dialog = makeLoad().release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  ClickFile(*dialog, "a.bin");
  Click(*dialog, "cmdLoad");
  QCOMPARE(loads_, std::vector<std::string>{Native(folder("a.bin")).toStdString()});
  QVERIFY(!dialog || !dialog->isVisible());
  // Closing only posts the deletion, so the result can still be read here, before
  // RunDeferredDeletes carries it out.
  QCOMPARE(dialog->result(), int(QDialog::Accepted));
  RunDeferredDeletes();
  QVERIFY(dialog.isNull());
  QVERIFY(messages_->messages.empty());
}

void TestLoadSaveDialogs::loadThatFailsKeepsTheDialogOpen() {
  loadResult_ = false;
  auto dialog = makeLoad();
  ClickFile(*dialog, "a.bin");
  Click(*dialog, "cmdLoad");
  // The callback was reached and refused. The dialog stays with the path still in the box, so Load
  // can be pressed again.
  QCOMPARE(loads_.size(), std::size_t{1});
  QVERIFY(dialog->isVisible());
  QCOMPARE(NameBox(*dialog), Native(folder("a.bin")));
}

void TestLoadSaveDialogs::doubleClickLoadsTheFileAtOnce() {
  QPointer<frmLoad> dialog = makeLoad().release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  DoubleClickFile(*dialog, "B.bin");
  // Exactly one entry: the first click of the pair only chooses the file, and the double click
  // loads it.
  QCOMPARE(loads_, std::vector<std::string>{Native(folder("B.bin")).toStdString()});
  RunDeferredDeletes();
  QVERIFY(dialog.isNull());
}

void TestLoadSaveDialogs::fileClickedBeforeOpeningAnotherFolderIsLoaded() {
  auto dialog = makeLoad();
  ClickFile(*dialog, "a.bin");
  OpenFolder(*dialog, folder("roms"));
  Click(*dialog, "cmdLoad");
  // Load goes by the name box, not by the file list. The list now shows just game.bin, yet the
  // path passed is that of a.bin in the folder left behind.
  QCOMPARE(loads_, std::vector<std::string>{Native(folder("a.bin")).toStdString()});
}

void TestLoadSaveDialogs::loadMakesTheFileTheTarget() {
  // Uses the real loader in place of makeLoad's recorder, with its loaded flag as the callback's
  // answer.
  frmLoad dialog([](const std::string& path) { return targetfile::LoadTarget(path).loaded; });
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.show();
  OpenFolder(dialog, folder("roms"));
  ClickFile(dialog, "game.bin");
  Click(dialog, "cmdLoad");
  QCOMPARE(QString::fromStdString(State().targetPath), Native(folder("roms/game.bin")));
  // The working copy must hold the bytes init wrote into game.bin, so this shows the content was
  // copied and not just the path noted.
  QCOMPARE(ReadFile(QString::fromStdString(targetfile::WorkingCopyPath())),
           QByteArray("roms/game.bin"));
  QVERIFY(!dialog.isVisible());
}

void TestLoadSaveDialogs::closeBoxDiscardsTheLoadDialogWithoutLoading() {
  // A value no load here would produce, so finding it afterwards shows that closing left the
  // target alone.
  State().targetPath = "earlier";
  QPointer<frmLoad> dialog = makeLoad().release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  ClickFile(*dialog, "a.bin");
  QVERIFY(dialog->close());
  RunDeferredDeletes();
  QVERIFY(dialog.isNull());
  QVERIFY(loads_.empty());
  QCOMPARE(State().targetPath, std::string("earlier"));
  // The next opening starts afresh at the process's current folder with an empty name box.
  auto next = makeLoad();
  QCOMPARE(NameBox(*next), QString());
  QCOMPARE(CurrentFolder(*next), folder());
}

void TestLoadSaveDialogs::driveThatIsNotReadyReportsAndLeavesTheListsUsable_data() {
  // The same rows fit: they name the dialog and its drive list, which is Drive in one and Dri in
  // the other.
  listsStartAtTheProcesssCurrentFolder_data();
}

void TestLoadSaveDialogs::driveThatIsNotReadyReportsAndLeavesTheListsUsable() {
  QFETCH(bool, load);
  QFETCH(QString, driveList);
  const std::unique_ptr<QDialog> dialog = makeDialog(load);
  auto* drives = Find<QComboBox>(*dialog, driveList);
  const QString driveBefore = drives->currentText();
  // A drive without a medium: its root cannot be reached.
  const QString unreachable = folder("a.bin/drive/");
  drives->addItem("Z:", unreachable);
  // activated is the signal a combo box sends when the user picks an entry, so emitting it with
  // the new entry's index reaches the dialog's handler. The path lies below a.bin, a plain file,
  // so it cannot exist.
  emit drives->activated(drives->count() - 1);

  QCOMPARE(messages_->messages.size(), std::size_t{1});
  QCOMPARE(messages_->messages[0].title, std::string("Error:"));
  const QString text = QString::fromStdString(messages_->messages[0].text);
  QVERIFY2(text.contains(Native(unreachable)) && text.contains("is not ready"), qPrintable(text));
  QCOMPARE(drives->currentText(), driveBefore);
  QCOMPARE(CurrentFolder(*dialog), folder());
  QCOMPARE(Files(*dialog), QStringList({"a.bin", "B.bin"}));
  // After the refusal the lists must still respond to each other, which opening a folder shows.
  OpenFolder(*dialog, folder("roms"));
  QCOMPARE(Files(*dialog), QStringList({"game.bin"}));
}

void TestLoadSaveDialogs::choosingADriveMovesTheFolderList() {
  auto dialog = makeLoad();
  auto* drives = Find<QComboBox>(*dialog, "Drive");
  QVERIFY(drives->count() >= 1);
  // Another drive, standing in for a second disk.
  drives->addItem("R:", folder("roms"));
  emit drives->activated(drives->count() - 1);
  QCOMPARE(CurrentFolder(*dialog), folder("roms"));
  QCOMPARE(Files(*dialog), QStringList({"game.bin"}));
  // Emitting the signal does not change the combo box's own selection, so the dialog must have set
  // it to the drive it moved to.
  QCOMPARE(drives->currentText(), QString("R:"));
  // Back to the drive the folder started on: its root.
  emit drives->activated(0);
  const QString root = drives->itemData(0).toString();
  // Compared as QDir, not as text, so that two spellings of the same root count as equal.
  QCOMPARE(QDir(CurrentFolder(*dialog)), QDir(root));
  QCOMPARE(Files(*dialog), QDir(root).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
  QVERIFY(messages_->messages.empty());
}

void TestLoadSaveDialogs::saveDialogProposesTheTargetsNameWithTextSuffix_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("proposed");
  // The suffix is added to the whole file name, extension included, and the folder is dropped.
  // With no target only "_Text.txt" is left.
  QTest::newRow("a target") << Native("/roms/game.bin") << "game.bin_Text.txt";
  QTest::newRow("no target yet") << ""
                                 << "_Text.txt";
}

void TestLoadSaveDialogs::saveDialogProposesTheTargetsNameWithTextSuffix() {
  QFETCH(QString, target);
  QFETCH(QString, proposed);
  State().targetPath = target.toStdString();
  frmSaveText dialog;
  // The name is already there before the dialog is shown, so it is settled at construction and the
  // target must be set before that.
  QCOMPARE(NameBox(dialog), proposed);
  // Loading another file later does not change an existing dialog's name.
  State().targetPath = Native("/roms/other.bin").toStdString();
  dialog.show();
  QCOMPARE(NameBox(dialog), proposed);
}

void TestLoadSaveDialogs::saveNamesTheFile_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  // The rule these rows trace: ".txt" is added unless the name already ends in exactly those four
  // characters. "LOG.TXT" differs in case and becomes LOG.TXT.txt, "txt" has only three characters
  // and becomes txt.txt, and an empty name becomes .txt.
  QTest::newRow("no suffix") << "mylog"
                             << "mylog.txt";
  QTest::newRow("suffix kept") << "notes.txt"
                               << "notes.txt";
  QTest::newRow("capital suffix is not the suffix") << "LOG.TXT"
                                                    << "LOG.TXT.txt";
  QTest::newRow("shorter than the suffix") << "txt"
                                           << "txt.txt";
  QTest::newRow("only the suffix") << ".txt"
                                   << ".txt";
  QTest::newRow("empty name") << ""
                              << ".txt";
  QTest::newRow("proposed name") << "game.bin_Text.txt"
                                 << "game.bin_Text.txt";
}

void TestLoadSaveDialogs::saveNamesTheFile() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  State().log.BeginRun("&H1A", false);
  State().log.Append(0x1A, 0, 63, true);
  State().log.Append(0x1B, 0, 64, false);
  // The file is the log's text with one more CR LF after it, on every platform.
  const QByteArray expected = QByteArray::fromStdString(State().log.Text()) + "\r\n";
  frmSaveText dialog;
  dialog.show();
  auto* name = Find<QLineEdit>(dialog, "txtFileName");
  // Removes the proposed name, which the typed text would otherwise be added to. The empty row
  // depends on this too.
  name->clear();
  QTest::keyClicks(name, typed);

  Click(dialog, "cmdSave");

  QVERIFY(messages_->messages.empty());
  QStringList expectedFiles{"a.bin", "B.bin", written};
  expectedFiles.sort(Qt::CaseInsensitive);
  // Hidden is needed because a file named .txt is hidden on Unix. Comparing the whole listing also
  // shows that no second file was written under another name.
  QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
           expectedFiles);
  QCOMPARE(ReadFile(folder(written)), expected);
  QVERIFY(!dialog.isVisible());
}

void TestLoadSaveDialogs::saveWritesIntoTheFolderListsFolder() {
  frmSaveText dialog;
  dialog.show();
  OpenFolder(dialog, folder("roms"));
  Find<QLineEdit>(dialog, "txtFileName")->setText("run");
  Click(dialog, "cmdSave");
  // Nothing has been logged yet, so the text is empty and the file holds just the closing CR LF.
  QCOMPARE(ReadFile(folder("roms/run.txt")), QByteArray("\r\n"));
  QVERIFY(!QFile::exists(folder("run.txt")));
  // Saving again replaces the file.
  State().log.BeginRun("&H1", false);
  State().log.Append(1, 0, 9, true);
  // Saving hid the dialog without destroying it, so it is shown again and still has its folder and
  // name.
  dialog.show();
  Click(dialog, "cmdSave");
  QCOMPARE(ReadFile(folder("roms/run.txt")),
           QByteArray::fromStdString(State().log.Text()) + "\r\n");
}

void TestLoadSaveDialogs::saveThatFailsReportsAndStaysOpen() {
  frmSaveText dialog;
  dialog.show();
  // A name the file system refuses here: a.bin is a plain file, not a folder.
  Find<QLineEdit>(dialog, "txtFileName")->setText("a.bin/log");
  Click(dialog, "cmdSave");
  QCOMPARE(messages_->messages.size(), std::size_t{1});
  QCOMPARE(messages_->messages[0].title, std::string("Error:"));
  // The message gives the full path that was tried, with the suffix already added: "a.bin/log" is
  // reported as a.bin/log.txt.
  QVERIFY(QString::fromStdString(messages_->messages[0].text)
              .contains(Native(folder("a.bin/log.txt"))));
  QVERIFY(dialog.isVisible());
  QCOMPARE(ReadFile(folder("a.bin")), QByteArray("a.bin"));
  // The user can put the name right and save.
  Find<QLineEdit>(dialog, "txtFileName")->setText("log");
  Click(dialog, "cmdSave");
  QVERIFY(QFile::exists(folder("log.txt")));
  QVERIFY(!dialog.isVisible());
}

void TestLoadSaveDialogs::clickingAFileInTheSaveDialogPutsItsName() {
  frmSaveText dialog;
  dialog.show();
  ClickFile(dialog, "B.bin");
  // Only the name goes in the box, unlike the open-file dialog's full path, because the folder
  // comes from the folder list when saving.
  QCOMPARE(NameBox(dialog), QString("B.bin"));
  // Double-clicking an existing file does not write over it.
  DoubleClickFile(dialog, "a.bin");
  QCOMPARE(NameBox(dialog), QString("a.bin"));
  QCOMPARE(ReadFile(folder("a.bin")), QByteArray("a.bin"));
  QVERIFY(dialog.isVisible());
}

void TestLoadSaveDialogs::cancelAndEscapeHideAndKeepNameAndFolder() {
  // Delete-on-close stays on here, so a Cancel or Escape that truly closed the dialog would turn
  // the pointer null at RunDeferredDeletes.
  QPointer<frmSaveText> dialog = new frmSaveText;
  dialog->show();
  OpenFolder(*dialog, folder("roms"));
  Find<QLineEdit>(*dialog, "txtFileName")->setText("edited");

  Click(*dialog, "cmdCancel");
  RunDeferredDeletes();
  QVERIFY(!dialog.isNull());
  QVERIFY(!dialog->isVisible());
  dialog->show();
  QCOMPARE(NameBox(*dialog), QString("edited"));
  QCOMPARE(CurrentFolder(*dialog), folder("roms"));

  QTest::keyClick(dialog, Qt::Key_Escape);
  RunDeferredDeletes();
  QVERIFY(!dialog.isNull());
  QVERIFY(!dialog->isVisible());
  dialog->show();
  QCOMPARE(NameBox(*dialog), QString("edited"));
  QCOMPARE(CurrentFolder(*dialog), folder("roms"));
  // Neither way out wrote edited.txt.
  QCOMPARE(QDir(folder("roms")).entryList(QDir::Files), QStringList({"game.bin"}));
  // Hiding never deletes the dialog, so the test has to.
  delete dialog;
}

void TestLoadSaveDialogs::closeBoxDiscardsTheSaveDialog() {
  State().targetPath = Native("/roms/game.bin").toStdString();
  QPointer<frmSaveText> dialog = new frmSaveText;
  dialog->show();
  Find<QLineEdit>(*dialog, "txtFileName")->setText("edited");
  QVERIFY(dialog->close());
  RunDeferredDeletes();
  QVERIFY(dialog.isNull());
  QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList({"a.bin", "B.bin"}));

  State().targetPath = Native("/roms/other.bin").toStdString();
  frmSaveText next;
  // A new dialog takes its name from the target of the moment, so neither "edited" nor game.bin
  // carries over.
  QCOMPARE(NameBox(next), QString("other.bin_Text.txt"));
  QCOMPARE(CurrentFolder(next), folder());
}

void TestLoadSaveDialogs::enterInTheFolderListOpensTheHighlightedFolder_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<int>("key");
  // Return and the keypad's Enter are different key codes in Qt, so both need a row. They are
  // stored as int and cast back in the test.
  QTest::newRow("open-file dialog, Return") << true << int(Qt::Key_Return);
  QTest::newRow("open-file dialog, Enter") << true << int(Qt::Key_Enter);
  QTest::newRow("save dialog, Return") << false << int(Qt::Key_Return);
  QTest::newRow("save dialog, Enter") << false << int(Qt::Key_Enter);
}

void TestLoadSaveDialogs::enterInTheFolderListOpensTheHighlightedFolder() {
  QFETCH(bool, load);
  QFETCH(int, key);
  auto dialog = makeDialogReadyToAct(load);
  auto* tree = Find<QTreeWidget>(*dialog, "Dir");
  tree->setFocus();
  // This only highlights the folder. CurrentFolder reads the highlighted item, so it is the file
  // list, checked after the key press, that shows the folder was opened.
  tree->setCurrentItem(FolderItem(*dialog, folder("roms")));

  QTest::keyClick(tree, static_cast<Qt::Key>(key));
  QCOMPARE(CurrentFolder(*dialog), folder("roms"));
  QCOMPARE(Files(*dialog), QStringList({"game.bin"}));
  // A QDialog presses its default button on Return unless the focused widget takes the key, so the
  // folder list has to keep it. makeDialogReadyToAct makes sure a press would leave a trace.
  QVERIFY(!defaultButtonActed(load));
  QVERIFY(messages_->messages.empty());
  QVERIFY(dialog->isVisible());

  // And back up to the folder above, as a double click on it would.
  tree->setCurrentItem(FolderItem(*dialog, folder()));
  QTest::keyClick(tree, static_cast<Qt::Key>(key));
  QCOMPARE(CurrentFolder(*dialog), folder());
  QCOMPARE(Files(*dialog), QStringList({"a.bin", "B.bin"}));
  QVERIFY(!defaultButtonActed(load));
  QVERIFY(dialog->isVisible());
}

void TestLoadSaveDialogs::enterElsewherePressesTheDefaultButton_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<QString>("control");
  QTest::newRow("open-file dialog, file list") << true << "File";
  QTest::newRow("open-file dialog, name box") << true << "txtFileName";
  QTest::newRow("save dialog, file list") << false << "File";
  QTest::newRow("save dialog, name box") << false << "txtFileName";
}

void TestLoadSaveDialogs::enterElsewherePressesTheDefaultButton() {
  QFETCH(bool, load);
  QFETCH(QString, control);
  auto dialog = makeDialogReadyToAct(load);
  QWidget* focused = Find(*dialog, control);
  focused->setFocus();
  // Here the key should pass from the focused control up to the dialog, which presses Load or
  // Save.
  QTest::keyClick(focused, Qt::Key_Return);
  QVERIFY(defaultButtonActed(load));
  QVERIFY(!dialog->isVisible());
  if (load) QCOMPARE(loads_, std::vector<std::string>{Native(folder("a.bin")).toStdString()});
  // Narrower than defaultButtonActed: the folder list never moved, so the file must be in the top
  // folder and not in roms.
  if (!load) QVERIFY(QFile::exists(folder("log.txt")));
}

// Creates the QApplication that widgets need, then runs the slots. The include after it brings in
// moc's output, needed because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestLoadSaveDialogs)
#include "test_load_save_dialogs.moc"
