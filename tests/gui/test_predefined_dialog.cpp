// The predefined values window: its controls, editing the list, its single instance, and the byte
// pass reading the list through it with the predefined cursor.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <string>
#include <vector>

#include "dialogs/frmPredefined.h"
#include "dialogs/value_source_windows.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "tests/gui/gui_test_support.h"
#include "ui/busy_work.h"
#include "ui/ui_thread.h"

using Quarnel32::State;

namespace {

QListWidget* List(QWidget& window) { return Find<QListWidget>(window, "Lst"); }

// Reads the rows top to bottom, so comparing the result with a literal list checks order and
// duplicates as well as content.
QStringList Entries(QWidget& window) {
  QStringList entries;
  for (int i = 0; i < List(window)->count(); ++i) entries << List(window)->item(i)->text();
  return entries;
}

// Goes through the text box and the button as a user would, so the click handler is what fills the
// list. It overwrites txtAdd and leaves the text there, which later checks on that box rely on.
void Add(QWidget& window, const QString& text) {
  Find<QLineEdit>(window, "txtAdd")->setText(text);
  Click(window, "Command1");
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only fills the table
// for its namesake, which then runs once per row.
class TestPredefinedDialog : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init and cleanup around every test function and every data row, so no case
  // inherits the FreshProcess of the one before.
  void init() { fresh_ = std::make_unique<FreshProcess>(); }
  void cleanup() { fresh_.reset(); }

  void controlsAreLaidOutInTwips_data();
  void controlsAreLaidOutInTwips();
  void windowIsAFixedToolWindowWithItsTexts();
  void boxesAreWhiteOnBlack_data();
  void boxesAreWhiteOnBlack();
  void addAppendsInOrderWithDuplicates();
  void addTwiceWithoutEditingAppendsTheSameEntry();
  void removeSelectedTakesOutOnlyTheSelectedEntry_data();
  void removeSelectedTakesOutOnlyTheSelectedEntry();
  void removeWithNothingSelectedDoesNothing();
  void clearEmptiesTheList();
  void hidingClosingAndShowingKeepTheList();
  void readingCreatesTheWindowOnceAndGivesEntriesAsTyped();
  void aWorkerReadsTheListThroughTheUiThread();
  void editsLeaveThePredefinedCursorWhereItIs();
  void bytePassWritesTheListEntriesInTurn();

 private:
  std::unique_ptr<FreshProcess> fresh_;
};

// Each rectangle is left, top, width, height in twips, 1440 to the inch, so 15 twips make one
// pixel at 96 DPI. The two wide buttons overlap by that much: cmdClear ends at 3840 + 375 = 4215
// while Command2 starts at 4200.
void TestPredefinedDialog::controlsAreLaidOutInTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<bool>("italic");
  QTest::newRow("Lst") << "Lst" << QRect(120, 120, 2415, 2790) << false;
  QTest::newRow("Label1") << "Label1" << QRect(120, 3000, 1935, 255) << false;
  QTest::newRow("txtAdd") << "txtAdd" << QRect(120, 3270, 1695, 315) << false;
  QTest::newRow("Command1") << "Command1" << QRect(1920, 3240, 615, 375) << false;
  QTest::newRow("cmdClear") << "cmdClear" << QRect(120, 3840, 2415, 375) << false;
  QTest::newRow("Command2") << "Command2" << QRect(120, 4200, 2415, 375) << false;
  QTest::newRow("Label2") << "Label2" << QRect(120, 4680, 2415, 615) << true;
}

void TestPredefinedDialog::controlsAreLaidOutInTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(bool, italic);
  frmPredefined window;
  CheckLaidOutInTwips(window, name, twips);
  QCOMPARE(Find(window, name)->font().italic(), italic);
}

void TestPredefinedDialog::windowIsAFixedToolWindowWithItsTexts() {
  QWidget owner;
  // The owner is declared first and so outlives this holder. The window itself comes from
  // Instance().
  PredefinedWindow predefined(&owner);
  frmPredefined& window = predefined.Instance();
  CheckToolWindow(window, owner, "Predefined Values", 2655, 5430);

  QCOMPARE(Find<QLabel>(window, "Label1")->text(), QString("Value:"));
  QCOMPARE(Find<QLineEdit>(window, "txtAdd")->text(), QString("0"));
  QCOMPARE(Find<QPushButton>(window, "Command1")->text(), QString("Add"));
  QCOMPARE(Find<QPushButton>(window, "Command2")->text(), QString("Remove Selected"));
  QCOMPARE(Find<QPushButton>(window, "cmdClear")->text(), QString("Clear List"));
  QCOMPARE(Find<QLabel>(window, "Label2")->text(),
           QString("The predefined value option reads though the list from first to last value "
                   "and then resets."));
  QVERIFY(Find<QLabel>(window, "Label2")->wordWrap());
  QCOMPARE(List(window)->count(), 0);
  QCOMPARE(List(window)->selectionMode(), QAbstractItemView::SingleSelection);
  // Sorting would break the first-to-last reading order that the label promises.
  QVERIFY(!List(window)->isSortingEnabled());
}

void TestPredefinedDialog::boxesAreWhiteOnBlack_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("Lst") << "Lst";
  QTest::newRow("txtAdd") << "txtAdd";
}

void TestPredefinedDialog::boxesAreWhiteOnBlack() {
  QFETCH(QString, name);
  frmPredefined window;
  CheckWhiteOnBlack(Find(window, name));
}

// The repeated 20 shows that a value already in the list is appended again, not merged or moved.
void TestPredefinedDialog::addAppendsInOrderWithDuplicates() {
  frmPredefined window;
  window.show();
  for (const char* value : {"10", "20", "30", "20"}) Add(window, value);
  QCOMPARE(Entries(window), (QStringList{"10", "20", "30", "20"}));
  QCOMPARE(Find<QLineEdit>(window, "txtAdd")->text(), QString("20"));  // Add keeps the text
}

void TestPredefinedDialog::addTwiceWithoutEditingAppendsTheSameEntry() {
  frmPredefined window;
  window.show();
  // Clicks the button directly instead of using Add, because Add would set the text again. The
  // entries are therefore the box's initial text, "0", taken twice.
  Click(window, "Command1");
  Click(window, "Command1");
  QCOMPARE(Entries(window), (QStringList{"0", "0"}));
}

void TestPredefinedDialog::removeSelectedTakesOutOnlyTheSelectedEntry_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QStringList>("left");
  QTest::newRow("the first") << 0 << QStringList{"20", "30"};
  QTest::newRow("the second") << 1 << QStringList{"10", "30"};
  QTest::newRow("the last") << 2 << QStringList{"10", "20"};
}

// Covers the first, middle and last row, since a list widget could pass the selection to a
// neighbour differently at each position.
void TestPredefinedDialog::removeSelectedTakesOutOnlyTheSelectedEntry() {
  QFETCH(int, row);
  QFETCH(QStringList, left);
  frmPredefined window;
  window.show();
  for (const char* value : {"10", "20", "30"}) Add(window, value);
  QListWidget* list = List(window);
  // Item views take mouse input on their viewport, and visualItemRect gives viewport coordinates,
  // so the click has to go there and not to the list widget itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
  QCOMPARE(list->selectedItems().size(), 1);
  Click(window, "Command2");
  QCOMPARE(Entries(window), left);
  // No other entry takes the selection, so a second click removes nothing.
  QVERIFY(list->selectedItems().isEmpty());
  Click(window, "Command2");
  QCOMPARE(Entries(window), left);
}

void TestPredefinedDialog::removeWithNothingSelectedDoesNothing() {
  frmPredefined window;
  window.show();
  Click(window, "Command2");  // on an empty list
  QCOMPARE(Entries(window), QStringList{});

  for (const char* value : {"10", "20", "30"}) Add(window, value);
  List(window)->setCurrentRow(2);
  // In single selection mode setCurrentRow also selects the row, and clearSelection undoes only
  // that part. Removal must follow the selection: going by the current row would take out 30 here.
  List(window)->clearSelection();  // a current row, but no selected entry
  Click(window, "Command2");
  QCOMPARE(Entries(window), (QStringList{"10", "20", "30"}));
}

void TestPredefinedDialog::clearEmptiesTheList() {
  frmPredefined window;
  window.show();
  Click(window, "cmdClear");
  QCOMPARE(Entries(window), QStringList{});
  for (const char* value : {"1", "2", "3"}) Add(window, value);
  // Clearing is tried with an entry selected too, and must take out the other rows as well.
  List(window)->setCurrentRow(1);
  Click(window, "cmdClear");
  QCOMPARE(Entries(window), QStringList{});
  QCOMPARE(Find<QLineEdit>(window, "txtAdd")->text(), QString("3"));
}

void TestPredefinedDialog::hidingClosingAndShowingKeepTheList() {
  QWidget owner;
  PredefinedWindow predefined(&owner);
  predefined.Show();
  for (const char* value : {"5", "6"}) Add(predefined.Instance(), value);
  Find<QLineEdit>(predefined.Instance(), "txtAdd")->setText("7");
  // A QPointer turns null when its object is deleted, so it can tell a hidden window from a
  // destroyed one.
  QPointer<frmPredefined> first = &predefined.Instance();

  predefined.Hide();
  QVERIFY(first->isHidden());
  predefined.Show();
  first->close();  // the close box
  // Runs any pending deleteLater now. Without this a window that deletes itself on close would
  // still be alive at the next check, and the test would pass wrongly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(first);
  QVERIFY(first->isHidden());
  predefined.Show();

  QCOMPARE(&predefined.Instance(), first.data());
  QVERIFY(first->isVisible());
  QCOMPARE(Entries(predefined.Instance()), (QStringList{"5", "6"}));
  QCOMPARE(Find<QLineEdit>(predefined.Instance(), "txtAdd")->text(), QString("7"));
  QCOMPARE(predefined.EntryCount(), 2);
}

void TestPredefinedDialog::readingCreatesTheWindowOnceAndGivesEntriesAsTyped() {
  QWidget owner;
  PredefinedWindow predefined(&owner);
  QVERIFY(!predefined.Exists());
  QCOMPARE(predefined.EntryCount(), 0);
  QVERIFY(predefined.Exists());
  QVERIFY(predefined.Instance().isHidden());  // reading creates without showing

  const QString typed[] = {"12abc", "", " -5 ",
                           QString::fromUtf8("\xC3\xA4"
                                             "1")};
  for (const QString& text : typed) Add(predefined.Instance(), text);
  QCOMPARE(predefined.EntryCount(), 4);
  std::vector<std::string> entries, expected;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(predefined.Entry(i));
    expected.push_back(typed[i].toStdString());
  }
  QCOMPARE(entries, expected);
  QCOMPARE(owner.findChildren<frmPredefined*>().size(), 1);
}

// A pass on a worker thread reads the list as one on the UI thread does; the window it makes is
// made on the UI thread.
void TestPredefinedDialog::aWorkerReadsTheListThroughTheUiThread() {
  QWidget owner;
  PredefinedWindow predefined(&owner);
  int before = -1, after = -1;
  std::vector<std::string> entries;
  ui::RunBusy([&] {
    before = predefined.EntryCount();
    // Widgets may be touched only on the UI thread, so the worker hands this edit over. It must be
    // finished when the call returns, or the next count could still be 0.
    ui::OnUiThread([&] { List(predefined.Instance())->addItems({"5", "6", "7"}); });
    after = predefined.EntryCount();
    for (int i = 0; i < after; ++i) entries.push_back(predefined.Entry(i));
  });
  QCOMPARE(before, 0);
  QCOMPARE(after, 3);
  QCOMPARE(entries, (std::vector<std::string>{"5", "6", "7"}));
  // A QObject belongs to the thread that created it, so this shows where the first EntryCount call
  // built the window.
  QCOMPARE(predefined.Instance().thread(), qApp->thread());
  QCOMPARE(owner.findChildren<frmPredefined*>().size(), 1);
}

// The cursor lives in State(), not in the window, and is an index rather than a link to an entry.
// Edits shift the entries beneath it, and only getPreValue moves it.
void TestPredefinedDialog::editsLeaveThePredefinedCursorWhereItIs() {
  PredefinedWindow predefined(nullptr);
  frmPredefined& window = predefined.Instance();
  window.show();
  for (const char* value : {"10", "20", "30"}) Add(window, value);
  // Starting at 0, two reads return entries 0 and 1 and leave the cursor at 2, one step past the
  // last value returned.
  State().predefinedCursor = 0;
  QCOMPARE(Quarnel32::getPreValue(predefined), std::string("10"));
  QCOMPARE(Quarnel32::getPreValue(predefined), std::string("20"));
  QCOMPARE(State().predefinedCursor, 2);

  // Removing the first entry leaves the cursor at 2, where 30 has moved out of reach: the next use
  // starts over at the first entry.
  List(window)->setCurrentRow(0);
  Click(window, "Command2");
  QCOMPARE(State().predefinedCursor, 2);
  // The list is now 20, 30, so index 2 is past the end. The read wraps to index 0, returns 20 and
  // leaves the cursor at 1.
  QCOMPARE(Quarnel32::getPreValue(predefined), std::string("20"));

  // Adding leaves the cursor at 1 too: the next value is whatever now stands there.
  Add(window, "40");
  QCOMPARE(State().predefinedCursor, 1);
  // With 20, 30, 40 in the list, index 1 gives 30 and the cursor moves to 2, where it stays even
  // after the list is cleared.
  QCOMPARE(Quarnel32::getPreValue(predefined), std::string("30"));
  Click(window, "cmdClear");
  QCOMPARE(State().predefinedCursor, 2);
}

void TestPredefinedDialog::bytePassWritesTheListEntriesInTurn() {
  MessageRecorder messages;
  const QString target = fresh_->path("target.bin");
  {
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5, '\x01'));
  }
  State().targetPath = target.toStdString();

  SlopeWindow slope(nullptr);
  PredefinedWindow predefined(nullptr);
  for (const char* value : {"10", "20", "30"}) Add(predefined.Instance(), value);
  Quarnel32::RunSettings settings;
  settings.txtStart = "1";
  settings.txtEnd = "5";
  settings.optSpecificByte = false;
  settings.optPredefined = true;
  settings.chkLog = false;
  State().predefinedCursor = 1;  // as loading a target leaves it

  QCOMPARE(Quarnel32::QuarnelByte({settings, slope, predefined}), Quarnel32::RunOutcome::Completed);
  QCOMPARE(ReadFile(target), QByteArray("\x14\x1e\x0a\x14\x1e", 5));  // 20 30 10 20 30
}

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPredefinedDialog)
#include "test_predefined_dialog.moc"
