// Long work started from the windows: a pass over a large file keeps the main window painted and
// takes no input, and reports as the engine alone does; saving a huge log, the working copy, the
// backup copy and Restore show a progress window when they take long, and Cancel, where offered,
// leaves nothing changed.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/file_copy.h"
#include "engine/file_fingerprint.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "mainwin/frmMain.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "tests/gui/gui_test_support.h"
#include "ui/BusySignals.h"
#include "ui/WorkProgress.h"

namespace {

constexpr qint64 kMiB = qint64{1} << 20;

QString StatusText(QWidget& window) { return Find<QLabel>(window, "lblStatus")->text(); }

// What the engine reports, in order, and whether each report reached the sink on the UI thread.
// Status reports go on to the sink installed before, as the status line does.
class ReportRecorder final : public Quarnel32::StatusSink, public Quarnel32::MessageSink {
 public:
  ReportRecorder() : statusBefore_(&Quarnel32::Status()) {
    Quarnel32::SetStatusSink(this);
    Quarnel32::SetMessageSink(this);
  }
  ~ReportRecorder() override {
    Quarnel32::SetStatusSink(nullptr);
    Quarnel32::SetMessageSink(nullptr);
  }
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  void SetStatus(const std::string& text) override {
    note("status " + QString::fromStdString(text));
    statusBefore_->SetStatus(text);
  }
  void ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) override {
    note(QString(last ? "last " : "offer ") + QString::fromStdString(offset.PositionText()));
    statusBefore_->ShowPutOffset(offset, last);
  }
  void ShowMessage(Quarnel32::MessageIcon, const std::string& title,
                   const std::string& text) override {
    note("box " + QString::fromStdString(title));
    texts << QString::fromStdString(text);
  }

  // The reports without the offers on the way, which come at screen rate through the windows.
  [[nodiscard]] QStringList settled() const {
    QStringList kept;
    for (const QString& report : reports)
      if (!report.startsWith("offer ")) kept << report;
    return kept;
  }
  [[nodiscard]] QStringList offers() const {
    QStringList kept;
    for (const QString& report : reports)
      if (report.startsWith("offer ")) kept << report;
    return kept;
  }
  [[nodiscard]] bool boxShown() const {
    return std::any_of(reports.begin(), reports.end(),
                       [](const QString& report) { return report.startsWith("box "); });
  }

  QStringList reports;
  QStringList texts;
  bool allOnUiThread = true;

 private:
  void note(const QString& report) {
    allOnUiThread = allOnUiThread && QThread::currentThread() == qApp->thread();
    reports << report;
  }
  Quarnel32::StatusSink* statusBefore_;
};

class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// Whether every element of part appears in whole, in the same order.
bool IsInOrderWithin(const QStringList& part, const QStringList& whole) {
  qsizetype at = 0;
  for (const QString& element : part) {
    at = whole.indexOf(element, at);
    if (at < 0) return false;
    ++at;
  }
  return true;
}

QString MakeFile(const QString& path, qint64 length, bool randomBytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  if (randomBytes) {
    std::mt19937 random(7);
    QByteArray bytes(static_cast<qsizetype>(length), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    file.write(bytes);
  } else if (!file.resize(length)) {  // a sparse file: nothing on disk
    qFatal("cannot size %s", qPrintable(path));
  }
  return QDir::toNativeSeparators(path);
}

Quarnel32::Fingerprint PrintOf(const QString& path) {
  Quarnel32::Fingerprint print;
  if (!Quarnel32::HashFile(path.toStdString(), print)) qFatal("cannot read %s", qPrintable(path));
  return print;
}

// Lines at the start, the middle and the end of the log, and how many there are.
QStringList LogSample() {
  const Quarnel32::CorruptionLog& log = Quarnel32::State().log;
  const std::size_t count = log.LineCount();
  QStringList sample = {QString::number(count)};
  for (std::size_t i = 0; i < 8 && i < count; ++i) {
    for (std::size_t index : {i, count / 2 + i, count - 1 - i}) {
      if (index < count) sample << QString::fromStdString(log.Line(index));
    }
  }
  return sample;
}

// Sees every progress window as it opens, while the work waits for it.
class ProgressWatcher {
 public:
  explicit ProgressWatcher(const std::function<void(QProgressDialog*)>& seen) {
    connection_ = QObject::connect(&BusySignals::Instance(), &BusySignals::progressOpened,
                                   [this, seen](QProgressDialog* dialog) {
                                     ++opened;
                                     title = dialog->windowTitle();
                                     label = dialog->labelText();
                                     hasCancel = dialog->findChild<QPushButton*>() != nullptr;
                                     seen(dialog);
                                   });
  }
  ~ProgressWatcher() { QObject::disconnect(connection_); }
  ProgressWatcher(const ProgressWatcher&) = delete;
  ProgressWatcher& operator=(const ProgressWatcher&) = delete;

  int opened = 0;
  QString title, label;
  bool hasCancel = false;

 private:
  QMetaObject::Connection connection_;
};

void PressCancel(QProgressDialog* dialog) {
  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
}

// Looks for a progress window every few milliseconds while work runs, and hands it to use once.
class ProgressPoller {
 public:
  explicit ProgressPoller(std::function<void(QProgressDialog*)> use) : use_(std::move(use)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(top);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        timer_.stop();
        found = true;
        use_(dialog);
        return;
      }
    });
    timer_.start(10);
  }
  bool found = false;

 private:
  QTimer timer_;
  std::function<void(QProgressDialog*)> use_;
};

// Files in folder other than the ones named.
QStringList OtherFiles(const QString& folder, const QStringList& expected) {
  QStringList others = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : expected) others.removeAll(name);
  return others;
}

}  // namespace

class TestLongWork : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(500)); }

  // A Random Byte pass with the log on over 256 MiB takes well over a second. While it runs the
  // window paints and ignores clicks and keys; afterwards the file, the log, the status line and
  // the reports are those of the same run through the engine alone.
  void passKeepsTheWindowPaintedAndTakesNoInput() {
    FreshProcess process;
    QTemporaryDir files;
    const qint64 length = 256 * kMiB;
    const QString first = MakeFile(files.filePath("first.bin"), length, false);
    const QString second = MakeFile(files.filePath("second.bin"), length, false);

    frmMain window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.LoadTargetFile(first.toStdString()));
    Find<QLineEdit>(window, "txtEnd")->setText("10000000");
    Find<QCheckBox>(window, "chkBackup")->setChecked(false);
    Click(window, "optRandom");
    const Quarnel32::RunSettings settings = window.ReadRunSettings();

    ReportRecorder windowRun;
    PaintCounter paints(*Find(window, "Frame3"));
    int paintsBefore = -1, paintsAfter = -1;
    bool busyAtInput = false, busyAtPaint = false;
    QTimer::singleShot(0, &window, [&] {
      busyAtInput = !windowRun.boxShown();
      Click(window, "optLong");
      Click(window, "cmdRestore");
      Click(window, "chkLog");
      QTest::keyClicks(Find<QLineEdit>(window, "txtStart"), "9");
      QTest::keyClick(&window, Qt::Key_F1);
      Click(window, "cmdErode");
      paintsBefore = paints.count;
      Find(window, "Frame3")->update();
      QTimer::singleShot(0, &window, [&] {
        paintsAfter = paints.count;
        busyAtPaint = !windowRun.boxShown();
      });
    });
    Click(window, "cmdErode");

    QVERIFY2(busyAtInput && busyAtPaint, "the checks ran during the pass");
    QVERIFY2(paintsAfter > paintsBefore, "the window painted during the pass");
    QVERIFY(windowRun.allOnUiThread);
    QVERIFY(!Find<QAbstractButton>(window, "optLong")->isChecked());
    QCOMPARE(Find<QLineEdit>(window, "txtPower")->text(), QString("1"));
    QCOMPARE(Find<QLineEdit>(window, "txtStart")->text(), QString("1"));
    QVERIFY(Find<QAbstractButton>(window, "chkLog")->isChecked());
    QVERIFY(window.findChild<frmLoad*>() == nullptr);
    QCOMPARE(StatusText(window), QString("Finished Corruption!"));
    const QStringList windowLog = LogSample();
    const Quarnel32::Fingerprint windowFile = PrintOf(first);
    const QStringList windowSettled = windowRun.settled();
    const QStringList windowOffers = windowRun.offers();
    const QStringList windowTexts = windowRun.texts;

    Quarnel32::ResetState();
    Quarnel32::State().programFolder = process.programFolder().toStdString();
    Quarnel32::MakeTarget(second.toStdString());
    ReportRecorder engineRun;
    Quarnel32::SlopeSettingsHolder slope;
    Quarnel32::PredefinedListHolder predefined;
    Quarnel32::Erode({settings, slope, predefined});

    QCOMPARE(windowLog, LogSample());
    QVERIFY(windowFile == PrintOf(second));
    QCOMPARE(windowSettled, engineRun.settled());
    QCOMPARE(windowSettled, (QStringList{"last &H10000000", "box Completion 100%",
                                         "status Finished Corruption!"}));
    QVERIFY(!windowOffers.isEmpty());
    QVERIFY(IsInOrderWithin(windowOffers, engineRun.offers()));
    QCOMPARE(windowTexts, engineRun.texts);
  }

  // A log of a thousand million lines takes many seconds to save: its progress window counts
  // the lines, and Cancel leaves no file, the earlier file of that name and the dialog open.
  void cancellingASaveLeavesTheEarlierFile() {
    FreshProcess process;
    MessageRecorder messages;
    QTemporaryDir logs;
    const QString saved = logs.filePath("big.txt");
    QFile earlier(saved);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    constexpr std::size_t kLines = std::size_t{1} << 30;
    Quarnel32::State().log.BeginRun("&H1", false);
    Quarnel32::State().log.AppendProgression(1, 1, kLines, 0, 63);

    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(logs.path());  // the dialog's folder list opens at the current folder
    frmSaveText dialog;
    QDir::setCurrent(previousFolder);
    dialog.show();
    Find<QLineEdit>(dialog, "txtFileName")->setText("big");
    QString label;
    bool hasCancel = false;
    ProgressPoller poller([&](QProgressDialog* progress) {
      label = progress->labelText();
      hasCancel = progress->findChild<QPushButton*>() != nullptr;
      PressCancel(progress);
    });
    Click(dialog, "cmdSave");

    QVERIFY(poller.found);
    QVERIFY(hasCancel);
    QVERIFY2(
        label.startsWith("Saving the log to big.txt:\n") && label.endsWith(" of 1073741824 lines"),
        qPrintable(label));
    QCOMPARE(ReadFile(saved), QByteArray("earlier"));
    QCOMPARE(OtherFiles(logs.path(), {"big.txt"}), QStringList());
    QVERIFY(dialog.isVisible());
    QVERIFY(messages.messages.empty());
    Quarnel32::State().log.Clear();
  }

  // The working copy of a 16 GiB file takes seconds to read: Cancel leaves none, says that
  // Restore and Re-Erode are not available, and Restore then refuses.
  void cancellingTheWorkingCopyLeavesNone() {
    FreshProcess process;
    MessageRecorder messages;
    QTemporaryDir files;
    const QString small = MakeFile(files.filePath("small.bin"), 3, true);
    const QString big = MakeFile(files.filePath("big.bin"), 16384 * kMiB, false);
    frmMain window;
    QVERIFY(window.LoadTargetFile(small.toStdString()));
    const QByteArray smallCopy = ReadFile(process.path("quarnel.dat"));

    QString label;
    ProgressPoller poller([&](QProgressDialog* progress) {
      label = progress->labelText();
      PressCancel(progress);
    });
    QVERIFY(window.LoadTargetFile(big.toStdString()));

    QVERIFY(poller.found);
    QVERIFY2(label.startsWith("Copying big.bin to the working copy:\n") &&
                 label.endsWith(" of 16384 MiB"),
             qPrintable(label));
    QCOMPARE(window.windowTitle(), "Quarnel v.3 - " + big);
    QCOMPARE(messages.messages.size(), std::size_t{1});
    QCOMPARE(messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    const QString text = QString::fromStdString(messages.messages[0].text);
    QVERIFY2(text.contains("the copy was cancelled"), qPrintable(text));
    QVERIFY2(text.endsWith("Restore and Re-Erode will not be available for this file."),
             qPrintable(text));
    QCOMPARE(ReadFile(process.path("quarnel.dat")), smallCopy);
    QCOMPARE(OtherFiles(process.programFolder(), {"quarnel.dat"}), QStringList());

    Click(window, "cmdRestore");
    QCOMPARE(messages.messages.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(messages.messages[1].text).contains("no working copy"));
    QCOMPARE(QFileInfo(big).size(), 16384 * kMiB);
  }

  // Cancel in the backup's progress window refuses the run: the file, the earlier backup, the log
  // and the status line stay as they were.
  void cancellingTheBackupRefusesTheRun() {
    FreshProcess process;
    MessageRecorder messages;
    QTemporaryDir files;
    const QString path = MakeFile(files.filePath("game.bin"), 16 * kMiB, true);
    const QByteArray original = ReadFile(path);
    const QString backup = process.path("Backup/game.bin");
    QFile earlier(backup);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    frmMain window;
    QVERIFY(window.LoadTargetFile(path.toStdString()));
    Find<QLineEdit>(window, "txtEnd")->setText("1000000");

    ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(0));
    ProgressWatcher watcher(PressCancel);
    Click(window, "cmdErode");

    QCOMPARE(watcher.opened, 1);
    QCOMPARE(watcher.title, QString("Backup Copy"));
    QVERIFY2(watcher.label.startsWith("Copying game.bin to the Backup folder:\n"),
             qPrintable(watcher.label));
    QVERIFY(watcher.hasCancel);
    QCOMPARE(messages.messages.size(), std::size_t{1});
    QCOMPARE(messages.messages[0].title, std::string("Error:"));
    QCOMPARE(QString::fromStdString(messages.messages[0].text),
             "Could not copy the target file to the backup " + QDir::toNativeSeparators(backup) +
                 ": the copy was cancelled.\r\nNothing was changed.");
    QCOMPARE(ReadFile(path), original);
    QCOMPARE(ReadFile(backup), QByteArray("earlier"));
    QCOMPARE(OtherFiles(process.path("Backup"), {"game.bin"}), QStringList());
    QCOMPARE(Quarnel32::State().log.LineCount(), std::size_t{0});
    QCOMPARE(StatusText(window), QString("Ready..."));
  }

  // Restore, alone or in Re-Erode, shows its progress without Cancel and puts the file back.
  void restoreShowsProgressWithoutCancel_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::newRow("Restore") << "cmdRestore"
                             << "File Restored";
    QTest::newRow("Re-Erode") << "cmdReErode"
                              << "Finished Corruption!";
  }

  void restoreShowsProgressWithoutCancel() {
    QFETCH(QString, button);
    QFETCH(QString, status);
    FreshProcess process;
    MessageRecorder messages;
    QTemporaryDir files;
    const QString path = MakeFile(files.filePath("game.bin"), 16 * kMiB, true);
    const QByteArray original = ReadFile(path);
    frmMain window;
    QVERIFY(window.LoadTargetFile(path.toStdString()));
    Find<QLineEdit>(window, "txtEnd")->setText("10");
    Find<QCheckBox>(window, "chkBackup")->setChecked(false);
    Click(window, "cmdErode");
    QVERIFY(ReadFile(path) != original);

    ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(0));
    ProgressWatcher watcher([](QProgressDialog*) {});
    Click(window, button);

    QCOMPARE(watcher.opened, 1);
    QCOMPARE(watcher.title, QString("Restore"));
    QVERIFY2(watcher.label.startsWith("Restoring game.bin from the working copy:\n"),
             qPrintable(watcher.label));
    QVERIFY(!watcher.hasCancel);
    QCOMPARE(StatusText(window), status);
    if (button == "cmdRestore") QCOMPARE(ReadFile(path), original);
    QCOMPARE(ReadFile(path).mid(16), original.mid(16));
  }

  // Work that ends within half a second opens no progress window.
  void quickWorkShowsNoProgress() {
    FreshProcess process;
    MessageRecorder messages;
    QTemporaryDir files;
    const QString path = MakeFile(files.filePath("game.bin"), 64, true);
    ProgressWatcher watcher([](QProgressDialog*) {});
    frmMain window;
    QVERIFY(window.LoadTargetFile(path.toStdString()));
    Find<QLineEdit>(window, "txtEnd")->setText("40");
    Click(window, "cmdErode");
    Click(window, "cmdRestore");
    QCOMPARE(watcher.opened, 0);
    QCOMPARE(StatusText(window), QString("File Restored"));
  }
};

QTEST_MAIN(TestLongWork)
#include "test_long_work.moc"
