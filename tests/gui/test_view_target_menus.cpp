// The View and Target menus of the main window and the other ways a target comes in: where the
// menus sit, the preview following every load, run, restore, undo and redo, Open Target With and
// Open After Every Erode, the recent targets, the command line and files dropped on the window.
// Every way in goes through the load and its refusals.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

#include "mainwin/frmMain.h"
#include "opening/command_line.h"
#include "opening/open_with.h"
#include "opening/recent_files.h"
#include "preview/HexView.h"
#include "preview/frmPreview.h"
#include "preview/preview_window.h"
#include "targetfile/target_file.h"
#include "tests/gui/gui_test_support.h"

namespace {

class Targets {
 public:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir::toNativeSeparators(dir_.filePath(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(path));
    return path;
  }
  [[nodiscard]] QString path(const QString& name) const {
    return QDir::toNativeSeparators(dir_.filePath(name));
  }
  [[nodiscard]] QString folder() const { return dir_.path(); }
  // A file of size bytes that takes no room: one hole.
  QString sparse(const QString& name, qint64 size) {
    const QString path = QDir::toNativeSeparators(dir_.filePath(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
      qFatal("cannot make %s", qPrintable(path));
    return path;
  }

 private:
  QTemporaryDir dir_;
};

struct Session {
  FreshProcess process;
  MessageRecorder messages;
  frmMain window;
  Targets files;

  QString load(const QString& name, const QByteArray& bytes = QByteArray(64, 'a')) {
    const QString path = files.write(name, bytes);
    if (!window.LoadTargetFile(path.toStdString())) qFatal("cannot load %s", qPrintable(path));
    return path;
  }
  void erode(const char* start, const char* end) {
    Find<QLineEdit>(window, "txtStart")->setText(start);
    Find<QLineEdit>(window, "txtEnd")->setText(end);
    Click(window, "cmdErode");
  }
  [[nodiscard]] QString title() const { return window.windowTitle(); }
  [[nodiscard]] QStringList boxes() const {
    QStringList texts;
    for (const RecordedMessage& message : messages.messages)
      texts << QString::fromStdString(message.text);
    return texts;
  }
};

QAction* Action(QWidget& window, const char* name) { return Find<QAction>(window, name); }

// The refusal a load of path gives, which leaves everything as it was.
QString Refusal(const QString& path) {
  const targetfile::LoadReport report = targetfile::LoadTarget(path.toStdString());
  if (report.loaded) qFatal("%s loads", qPrintable(path));
  return QString::fromStdString(report.error);
}

// Runs action, which opens a modal dialog, and hands the dialog to use once it is up.
void WithModal(const std::function<void()>& action, const std::function<void(QWidget&)>& use) {
  bool used = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    used = true;
    use(*dialog);
    if (dialog->isVisible()) dialog->close();
  });
  action();
  QVERIFY(used);
}

// Drags data onto the widget and drops it there, as the window system would.
bool DragAndDrop(QWidget* onto, const QMimeData& data) {
  const QPoint at = onto->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(onto, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(onto, &drop);
  QCoreApplication::processEvents();  // the load runs once the drop is over
  return drop.isAccepted();
}

QMimeData* Files(const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  data->setText(paths.join('\n'));
  return data;
}

bool WaitFor(frmPreview& preview, void (frmPreview::*signal)(), int timeoutMs = 5000) {
  QSignalSpy spy(&preview, signal);
  return spy.wait(timeoutMs);
}

}  // namespace

class TestViewTargetMenus : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    if (frmPreview* preview = OpenPreviewWindow()) delete preview;
  }

  // --- The menus ------------------------------------------------------------------------------

  void menusSitBetweenFileAndHelp() {
    FreshProcess process;
    frmMain window;
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions()) titles << menu->text();
    // In the menu bar's order: File, Edit, View, Target, Patch, Tools, Help (those there are).
    QCOMPARE(titles.first(), QString("&File"));
    QCOMPARE(titles.last(), QString("&Help"));
    const qsizetype view = titles.indexOf("&View");
    QVERIFY2(view > titles.indexOf("&Edit") && titles.indexOf("&Target") == view + 1,
             qPrintable(titles.join(' ')));
    if (titles.contains("&Tools")) QVERIFY(titles.indexOf("&Tools") > view + 1);
    QCOMPARE(Find<QMenu>(window, "mnuView")->actions(),
             QList<QAction*>{Action(window, "mnuView_Preview")});
    QMenu* target = Find<QMenu>(window, "mnuTarget");
    QCOMPARE(target->actions(),
             (QList<QAction*>{Find<QMenu>(window, "mnuTarget_Recent")->menuAction(),
                              Action(window, "mnuTarget_OpenWith"),
                              Action(window, "mnuTarget_OpenAfterErode")}));
    // File and Help hold what they held.
    QCOMPARE(Find<QMenu>(window, "mnuFile")->actions().size(), 3);
    QCOMPARE(Find<QMenu>(window, "mnuHelp")->actions().size(), 2);
  }

  void menuCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("mnuView") << "&View";
    QTest::newRow("mnuView_Preview") << "&Preview";
    QTest::newRow("mnuTarget") << "&Target";
    QTest::newRow("mnuTarget_Recent") << "&Recent Files";
    QTest::newRow("mnuTarget_OpenWith") << "Open Target &With...";
    QTest::newRow("mnuTarget_OpenAfterErode") << "Open After Every &Erode";
  }

  void menuCaptions() {
    QFETCH(QString, caption);
    FreshProcess process;
    frmMain window;
    const QString name = QTest::currentDataTag();
    if (auto* menu = window.findChild<QMenu*>(name)) {
      QCOMPARE(menu->title(), caption);
    } else {
      QCOMPARE(Action(window, qPrintable(name))->text(), caption);
    }
  }

  // Open Target With needs a target; the tick starts as last left, off at first.
  void entriesAtStart() {
    FreshProcess process;
    {
      frmMain window;
      QVERIFY(!Action(window, "mnuTarget_OpenWith")->isEnabled());
      QAction* tick = Action(window, "mnuTarget_OpenAfterErode");
      QVERIFY(tick->isCheckable());
      QVERIFY(!tick->isChecked());
      QCOMPARE(Find<QMenu>(window, "mnuTarget_Recent")->actions(),
               QList<QAction*>{Action(window, "mnuTarget_RecentNone")});
      QVERIFY(!Action(window, "mnuTarget_RecentNone")->isEnabled());
      tick->trigger();
    }
    frmMain again;
    QVERIFY(Action(again, "mnuTarget_OpenAfterErode")->isChecked());
  }

  // --- The preview follows the target ---------------------------------------------------------

  void thePreviewFollowsTheTarget() {
    Session s;
    Action(s.window, "mnuView_Preview")->trigger();
    frmPreview* preview = OpenPreviewWindow();
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->parentWidget(), &s.window);
    auto fileLine = [preview] { return Find<QLabel>(*preview, "lblPreviewFile")->text(); };
    auto changes = [preview] { return Find<QLabel>(*preview, "lblChanges")->text(); };
    QCOMPARE(fileLine(), QString("No file is loaded: load one to see it here."));

    s.files.write("game.bin", QByteArray(64, 'a'));
    QTimer::singleShot(0, &s.window,
                       [&s] { s.window.LoadTargetFile(s.files.path("game.bin").toStdString()); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed));
    QCOMPARE(fileLine(), QString("game.bin: 64 bytes"));
    QCOMPARE(changes(), QString("No byte differs from the working copy."));

    QTimer::singleShot(0, &s.window, [&s] { s.erode("1", "4"); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed));
    QCOMPARE(changes(), QString("1 changed range, 4 bytes."));

    QTimer::singleShot(0, &s.window, [&s] { Action(s.window, "mnuEdit_Undo")->trigger(); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed));
    QCOMPARE(changes(), QString("No byte differs from the working copy."));
    QTimer::singleShot(0, &s.window, [&s] { Action(s.window, "mnuEdit_Redo")->trigger(); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed));
    QCOMPARE(changes(), QString("1 changed range, 4 bytes."));

    QTimer::singleShot(0, &s.window, [&s] { Click(s.window, "cmdRestore"); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed));
    QCOMPARE(changes(), QString("No byte differs from the working copy."));

    // Re-Erode restores, then runs: the run is what the preview ends up showing.
    Find<QLineEdit>(s.window, "txtEnd")->setText("8");
    QSignalSpy listed(preview, &frmPreview::changesListed);
    QTimer::singleShot(0, &s.window, [&s] { Click(s.window, "cmdReErode"); });
    QTRY_COMPARE(changes(), QString("1 changed range, 8 bytes."));
  }

  // A 4 GiB target loads, shows and shows a run at its very end with a few rows read, not the
  // file: the copies keep its hole, and the look for changes steps over it.
  void aTargetOf4GiB() {
    Session s;
    constexpr qint64 kSize = qint64{4} << 30;
    const QString path = s.files.sparse("huge.bin", kSize);
    Action(s.window, "mnuView_Preview")->trigger();
    frmPreview* preview = OpenPreviewWindow();
    QVERIFY(preview != nullptr);
    preview->resize(900, 600);
    auto changes = [preview] { return Find<QLabel>(*preview, "lblChanges")->text(); };
    QTimer::singleShot(0, &s.window, [&s, &path] { s.window.LoadTargetFile(path.toStdString()); });
    // The load reads the whole file for its working copy (a hole reads fast, but not in a build
    // with the sanitizers): it is the wait here, not the preview.
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed, 120'000));
    QCOMPARE(Find<QLabel>(*preview, "lblPreviewFile")->text(),
             QStringLiteral("huge.bin: %1 bytes").arg(kSize));
    QCOMPARE(changes(), QString("No byte differs from the working copy."));
    HexView& view = *preview->hexView();
    const auto inView = static_cast<std::uint64_t>(view.visibleRowCount()) * preview::kBytesPerRow;
    QVERIFY(inView > 0);
    QCOMPARE(view.rowsInView().bytes.size(), inView);

    Find<QCheckBox>(s.window, "chkBackup")->setChecked(false);
    QTimer::singleShot(0, &s.window, [&s] { s.erode("FFFFFFF1", "100000000"); });
    QVERIFY(WaitFor(*preview, &frmPreview::changesListed, 120'000));
    QCOMPARE(changes(), QString("1 changed range, 16 bytes."));
    auto* list = Find<QListWidget>(*preview, "lstChanges");
    QCOMPARE(list->item(0)->text(), QString("FFFFFFF0-FFFFFFFF  16 bytes"));
    list->setCurrentRow(0);
    const preview::RowBytes& rows = view.rowsInView();
    QCOMPARE(rows.offset + rows.bytes.size(), static_cast<std::uint64_t>(kSize));
    QCOMPARE(std::count(rows.changed.begin(), rows.changed.end(), true), 16);
    QCOMPARE(rows.bytes.back(), static_cast<unsigned char>(63));
    // The first rows at load, the rows the run changed, the last rows jumped to: each twice, from
    // the target and from the working copy.
    QVERIFY2(view.bytesRead() <= 6 * inView, qPrintable(QString::number(view.bytesRead())));
  }

  // --- Open Target With -----------------------------------------------------------------------

  void openTargetWith() {
    Session s;
    const QString target = s.load("my game.bin");
    const QString record = s.files.path("argument.txt");
    const QString program = WriteArgumentRecorder(s.files.folder(), record);
    QAction* openWith = Action(s.window, "mnuTarget_OpenWith");
    QVERIFY(openWith->isEnabled());
    WithModal([openWith] { openWith->trigger(); },
              [&program](QWidget& dialog) {
                QTest::keyClicks(Find<QLineEdit>(dialog, "txtProgram"), program);
                Find<QPushButton>(dialog, "cmdOpen")->click();
              });
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(QString::fromUtf8(ReadFile(record)), target);
    QCOMPARE(opening::RememberedChoice(), (opening::OpenWithChoice{false, program}));

    // Cancel changes nothing and starts nothing.
    QVERIFY(QFile::remove(record));
    WithModal([openWith] { openWith->trigger(); },
              [](QWidget& dialog) {
                QTest::keyClicks(Find<QLineEdit>(dialog, "txtProgram"), "something else");
                Find<QPushButton>(dialog, "cmdCancel")->click();
              });
    QCOMPARE(opening::RememberedChoice(), (opening::OpenWithChoice{false, program}));
    QVERIFY(s.boxes().isEmpty());
  }

  void openTargetWithAProgramThatCannotStart() {
    Session s;
    const QString target = s.load("game.bin");
    const QString missing = s.files.path("no-such-emulator");
    WithModal([&s] { Action(s.window, "mnuTarget_OpenWith")->trigger(); },
              [&missing](QWidget& dialog) {
                QTest::keyClicks(Find<QLineEdit>(dialog, "txtProgram"), missing);
                Find<QPushButton>(dialog, "cmdOpen")->click();
              });
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].title, std::string("Error:"));
    QCOMPARE(
        s.boxes().first(),
        QStringLiteral("Could not start the program %1 to open %2:\r\nthere is no such program.\r\n"
                       "The file itself was not touched.")
            .arg(missing, target));
  }

  void openAfterEveryErode_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("opens");
    QTest::newRow("ticked") << true << "1" << true;
    QTest::newRow("not ticked") << false << "1" << false;
    QTest::newRow("ticked, the run refused") << true << "0" << false;
  }

  // A program that cannot start shows its box at once, which tells whether it was tried.
  void openAfterEveryErode() {
    QFETCH(bool, ticked);
    QFETCH(QString, start);
    QFETCH(bool, opens);
    Session s;
    const QString target = s.load("game.bin");
    const QString missing = s.files.path("no-such-viewer");
    opening::RememberChoice({false, missing});
    if (ticked) Action(s.window, "mnuTarget_OpenAfterErode")->trigger();
    QCOMPARE(opening::OpensAfterErode(), ticked);
    QSignalSpy eroded(&s.window, &frmMain::targetEroded);
    s.erode(qPrintable(start), "4");
    QCOMPARE(eroded.count(), start == "1" ? 1 : 0);
    const QString box =
        QStringLiteral(
            "Could not start the program %1 to open %2:\r\nthere is no such program.\r\n"
            "The file itself was not touched.")
            .arg(missing, target);
    QCOMPARE(s.boxes().contains(box), opens);
    if (opens) QCOMPARE(s.boxes().last(), box);  // after the completion box
  }

  void openAfterEveryErodeStartsTheProgram() {
    Session s;
    const QString target = s.load("game.bin");
    const QString record = s.files.path("argument.txt");
    opening::RememberChoice({false, WriteArgumentRecorder(s.files.folder(), record)});
    Action(s.window, "mnuTarget_OpenAfterErode")->trigger();
    s.erode("1", "4");
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(QString::fromUtf8(ReadFile(record)), target);
  }

  // --- Recent targets -------------------------------------------------------------------------

  void recentFiles() {
    Session s;
    const QString first = s.load("first.bin");
    const QString second = s.load("second & more.bin");
    auto entry = [&s](int n) {
      return Action(s.window, qPrintable(QStringLiteral("mnuTarget_Recent%1").arg(n)));
    };
    QCOMPARE(entry(1)->text(), QStringLiteral("&1 %1").arg(QString(second).replace("&", "&&")));
    QCOMPARE(entry(2)->text(), QStringLiteral("&2 %1").arg(first));
    QCOMPARE(Find<QMenu>(s.window, "mnuTarget_Recent")->actions().size(), 2);

    entry(2)->trigger();
    QCOMPARE(s.title(), "Quarnel v.3 - " + first);
    QCOMPARE(opening::RecentFiles(), (QStringList{first, second}));
    QVERIFY(s.boxes().isEmpty());
  }

  // One that is not there any more is listed as such, and choosing it gives the load's refusal.
  void aMissingRecentFileIsRefused() {
    Session s;
    const QString gone = s.load("gone.bin");
    const QString kept = s.load("kept.bin");
    QVERIFY(QFile::remove(gone));
    QMenu* recent = Find<QMenu>(s.window, "mnuTarget_Recent");
    emit recent->aboutToShow();
    QAction* entry = Action(s.window, "mnuTarget_Recent2");
    QCOMPARE(entry->text(), QStringLiteral("&2 %1  (not found)").arg(gone));
    entry->trigger();
    QCOMPARE(s.boxes(), QStringList{Refusal(gone)});
    QCOMPARE(s.title(), "Quarnel v.3 - " + kept);
  }

  void tenAtMost() {
    Session s;
    for (int i = 1; i <= 12; ++i) s.load(QStringLiteral("file%1.bin").arg(i));
    const QList<QAction*> entries = Find<QMenu>(s.window, "mnuTarget_Recent")->actions();
    QCOMPARE(entries.size(), 10);
    QCOMPARE(entries.first()->text(), "&1 " + s.files.path("file12.bin"));
    QCOMPARE(entries.last()->text(), "1&0 " + s.files.path("file3.bin"));
  }

  // --- The command line -----------------------------------------------------------------------

  void commandLine_data() {
    QTest::addColumn<QString>("name");  // in the test's folder
    QTest::addColumn<bool>("loads");
    QTest::newRow("a file") << "game.bin" << true;
    QTest::newRow("missing") << "missing.bin" << false;
    QTest::newRow("a folder") << "folder" << false;
  }

  void commandLine() {
    QFETCH(QString, name);
    QFETCH(bool, loads);
    Session s;
    s.files.write("game.bin", "abc");
    QVERIFY(QDir(s.files.folder()).mkdir("folder"));
    const QString path = s.files.path(name);
    QCommandLineParser parser;
    opening::DescribeCommandLine(parser);
    QVERIFY(parser.parse({"quarnel", path}));
    opening::LoadCommandLineTarget(
        parser, &s.window, [&s](const std::string& target) { s.window.LoadTargetFile(target); });
    QCOMPARE(s.title(), QString("Quarnel v.3"));  // not before the event loop runs
    QCoreApplication::processEvents();
    if (loads) {
      QCOMPARE(s.title(), "Quarnel v.3 - " + path);
      QVERIFY(s.boxes().isEmpty());
    } else {
      QCOMPARE(s.title(), QString("Quarnel v.3"));
      QCOMPARE(s.boxes(), QStringList{Refusal(path)});
    }
  }

  // The program itself takes a file and --help.
  void theProgramsCommandLine() {
    QProcess program;
    program.start(qEnvironmentVariable("QUARNEL_PROGRAM"), {"--help"});
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(help.contains("[file]") && help.contains("The file to load as the target at start."),
             qPrintable(help));
  }

  // --- Dropped files --------------------------------------------------------------------------

  void droppedFiles_data() {
    QTest::addColumn<QString>("onto");       // the control it is dropped on
    QTest::addColumn<QStringList>("names");  // in the test's folder
    QTest::addColumn<QString>("loaded");     // the target afterwards; empty: the first
    QTest::addColumn<bool>("refused");       // with the load's own box
    QTest::newRow("onto the window")
        << "client" << QStringList{"dropped.bin"} << "dropped.bin" << false;
    QTest::newRow("onto a text box")
        << "txtStart" << QStringList{"dropped.bin"} << "dropped.bin" << false;
    QTest::newRow("onto the log") << "txtLog" << QStringList{"dropped.bin"} << "dropped.bin"
                                  << false;
    QTest::newRow("a folder") << "client" << QStringList{"folder"} << "" << true;
    QTest::newRow("two files: not taken")
        << "client" << QStringList{"dropped.bin", "other.bin"} << "" << false;
  }

  void droppedFiles() {
    QFETCH(QString, onto);
    QFETCH(QStringList, names);
    QFETCH(QString, loaded);
    QFETCH(bool, refused);
    Session s;
    const QString first = s.load("first.bin");
    s.files.write("dropped.bin", "dropped");
    s.files.write("other.bin", "other");
    QVERIFY(QDir(s.files.folder()).mkdir("folder"));
    QStringList paths;
    for (const QString& name : names) paths << s.files.path(name);
    const QString startText = Find<QLineEdit>(s.window, "txtStart")->text();

    const std::unique_ptr<QMimeData> data(Files(paths));
    const bool taken = DragAndDrop(Find(s.window, onto), *data);
    QCOMPARE(taken, paths.size() == 1);
    QCOMPARE(s.title(), "Quarnel v.3 - " + (loaded.isEmpty() ? first : s.files.path(loaded)));
    QCOMPARE(s.boxes(), refused ? QStringList{Refusal(paths.first())} : QStringList());
    QCOMPARE(Find<QLineEdit>(s.window, "txtStart")->text(), startText);
  }

  // Text dragged onto a text box still goes into it.
  void droppedTextIsNotAFile() {
    Session s;
    s.load("first.bin");
    QMimeData text;
    text.setText("1F");
    QLineEdit* box = Find<QLineEdit>(s.window, "txtStart");
    box->clear();
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(DragAndDrop(box, text));
    QCOMPARE(box->text(), QString("1F"));
  }
};

QTEST_MAIN(TestViewTargetMenus)
#include "test_view_target_menus.moc"
