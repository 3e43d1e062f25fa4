// The Edit menu: Undo Erode and Redo Erode through the runs since the load, the refusals when the
// target changed behind the program's back, and the history that loading and Restore clear.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/quarnel32.h"
#include "mainwin/frmMain.h"
#include "tests/gui/gui_test_support.h"

namespace {

QAction* Action(QWidget& window, const char* name) { return Find<QAction>(window, name); }
QString StatusText(QWidget& window) { return Find<QLabel>(window, "lblStatus")->text(); }

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A fresh process with the main window, a target loaded from a folder of its own, and the
// messages recorded. Every run here adds one to each byte of the range, so the bytes tell which
// runs stand.
struct Session {
  FreshProcess process;
  MessageRecorder messages;
  frmMain window;
  QTemporaryDir targets;
  QString path;

  explicit Session(const QByteArray& bytes) {
    path = QDir::toNativeSeparators(targets.filePath("game.bin"));
    WriteFile(path, bytes);
    if (!window.LoadTargetFile(path.toStdString())) qFatal("cannot load %s", qPrintable(path));
    Find<QLineEdit>(window, "txtStart")->setText("1");
    Find<QLineEdit>(window, "txtEnd")->setText(QString::number(bytes.size(), 16));
    Click(window, "optIncrease");
  }
  void erode() { Click(window, "cmdErode"); }
  void undo() { Action(window, "mnuEdit_Undo")->trigger(); }
  void redo() { Action(window, "mnuEdit_Redo")->trigger(); }
  [[nodiscard]] bool canUndo() { return Action(window, "mnuEdit_Undo")->isEnabled(); }
  [[nodiscard]] bool canRedo() { return Action(window, "mnuEdit_Redo")->isEnabled(); }
  [[nodiscard]] std::size_t errors() const {
    std::size_t count = 0;
    for (const RecordedMessage& m : messages.messages)
      if (m.icon == Quarnel32::MessageIcon::Error) ++count;
    return count;
  }
};

}  // namespace

class TestEditMenu : public QObject {
  Q_OBJECT

 private slots:
  void editMenuSitsBetweenFileAndHelp() {
    FreshProcess process;
    frmMain window;
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles.first(), QString("&File"));
    QCOMPARE(titles.last(), QString("&Help"));
    QVERIFY(titles.indexOf("&Edit") > 0);
    QCOMPARE(Find<QMenu>(window, "mnuEdit")->actions(),
             (QList<QAction*>{Action(window, "mnuEdit_Undo"), Action(window, "mnuEdit_Redo")}));
    QCOMPARE(Action(window, "mnuEdit_Undo")->text(), QString("&Undo Erode"));
    QCOMPARE(Action(window, "mnuEdit_Undo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(Action(window, "mnuEdit_Redo")->text(), QString("&Redo Erode"));
    QCOMPARE(Action(window, "mnuEdit_Redo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Nothing to step to before a file is loaded.
    QVERIFY(!Action(window, "mnuEdit_Undo")->isEnabled());
    QVERIFY(!Action(window, "mnuEdit_Redo")->isEnabled());
  }

  void undoAndRedoStepThroughTheRuns() {
    Session s(Bytes({10, 20, 30}));
    QVERIFY(!s.canUndo());
    s.erode();
    s.erode();
    QCOMPARE(ReadFile(s.path), Bytes({12, 22, 32}));
    const std::size_t logLines = Quarnel32::State().log.LineCount();
    QVERIFY(s.canUndo() && !s.canRedo());

    s.undo();
    QCOMPARE(ReadFile(s.path), Bytes({11, 21, 31}));
    QCOMPARE(StatusText(s.window), QString("Erode undone: 3 bytes put back"));
    s.undo();
    QCOMPARE(ReadFile(s.path), Bytes({10, 20, 30}));
    QVERIFY(!s.canUndo() && s.canRedo());

    s.redo();
    QCOMPARE(ReadFile(s.path), Bytes({11, 21, 31}));
    QCOMPARE(StatusText(s.window), QString("Erode done again: 3 bytes written"));
    QVERIFY(s.canUndo() && s.canRedo());
    s.redo();
    QCOMPARE(ReadFile(s.path), Bytes({12, 22, 32}));
    QVERIFY(!s.canRedo());

    // The log records what was done: stepping through the runs leaves every line.
    QCOMPARE(Quarnel32::State().log.LineCount(), logLines);
    QCOMPARE(s.errors(), std::size_t{0});
  }

  void aNewRunAfterUndoLeavesNothingToRedo() {
    Session s(Bytes({1, 2}));
    s.erode();
    s.undo();
    QVERIFY(s.canRedo());
    s.erode();
    QVERIFY(!s.canRedo());
    s.undo();
    QCOMPARE(ReadFile(s.path), Bytes({1, 2}));
  }

  // A word written at the last byte lengthens the file; undoing the run gives it its length back.
  void undoGivesALengthenedFileItsLengthBack() {
    Session s(Bytes({5, 6, 7}));
    Click(s.window, "optLong");
    Find<QLineEdit>(s.window, "txtStart")->setText("3");
    s.erode();
    QCOMPARE(ReadFile(s.path).size(), 4);
    s.undo();
    QCOMPARE(ReadFile(s.path), Bytes({5, 6, 7}));
    s.redo();
    QCOMPARE(ReadFile(s.path).size(), 4);
  }

  void aTargetChangedElsewhereIsNotTouched() {
    Session s(Bytes({10, 20, 30}));
    s.erode();
    const QByteArray changed = Bytes({99, 21, 31});
    WriteFile(s.path, changed);

    s.undo();
    QCOMPARE(ReadFile(s.path), changed);
    QCOMPARE(s.errors(), std::size_t{1});
    const std::string& text = s.messages.messages.back().text;
    QVERIFY2(text.find("has changed since the last run") != std::string::npos, text.c_str());
    QVERIFY2(text.find(s.path.toStdString()) != std::string::npos, text.c_str());
    QVERIFY2(text.find("Nothing was changed") != std::string::npos, text.c_str());
    QVERIFY(s.canUndo());  // still there, for when the file holds the run's bytes again
  }

  void restoreAndLoadClearTheHistory_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("Restore") << true;
    QTest::newRow("Load") << false;
  }
  void restoreAndLoadClearTheHistory() {
    QFETCH(bool, restore);
    Session s(Bytes({10, 20}));
    s.erode();
    s.erode();
    s.undo();
    QVERIFY(s.canUndo() && s.canRedo());
    if (restore) {
      Click(s.window, "cmdRestore");
      QCOMPARE(ReadFile(s.path), Bytes({10, 20}));
    } else {
      QVERIFY(s.window.LoadTargetFile(s.path.toStdString()));
    }
    QVERIFY(!s.canUndo() && !s.canRedo());
    const QByteArray now = ReadFile(s.path);
    s.undo();  // the shortcut of a disabled entry does nothing, and neither does the entry
    QCOMPARE(ReadFile(s.path), now);
  }

  void ctrlZAndCtrlYWorkFromTheKeyboard() {
    Session s(Bytes({1, 2, 3}));
    s.window.show();
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    s.erode();
    Find<QWidget>(s.window, "cmdErode")->setFocus();
    QTest::keyClick(&s.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReadFile(s.path), Bytes({1, 2, 3}));
    QTest::keyClick(&s.window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(ReadFile(s.path), Bytes({2, 3, 4}));
  }
};

QTEST_MAIN(TestEditMenu)
#include "test_edit_menu.moc"
