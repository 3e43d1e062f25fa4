// The Patch menu driven through its actions, with the file dialogs answered by the test: where it
// sits in the menu bar (between Target and Tools), export and apply round trips, the format a name
// chooses, refused and failing patches (a box, the file as it was, the run history kept), the run
// history cleared by a patch that applies, no log lines, and an export onto a full disk.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>

#include "engine/crc32.h"
#include "engine/file_io.h"
#include "engine/quarnel32.h"
#include "mainwin/PatchFileDialogs.h"
#include "mainwin/frmMain.h"
#include "tests/engine/small_tmpfs.h"
#include "tests/gui/gui_test_support.h"

namespace {

// Answers the two file dialogs with the paths set, and keeps what they were offered.
class CannedDialogs final : public PatchFileDialogs {
 public:
  CannedDialogs() { SetPatchFileDialogs(this); }
  ~CannedDialogs() override { SetPatchFileDialogs(nullptr); }
  std::string ChooseExportFile(QWidget*, const std::string& proposed) override {
    offeredName = proposed;
    return exportTo;
  }
  std::string ChoosePatchFile(QWidget*, const std::string& folder) override {
    offeredFolder = folder;
    return applyFrom;
  }
  std::string exportTo;
  std::string applyFrom;
  std::string offeredName;
  std::string offeredFolder;
};

std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// Bytes that differ from one offset to the next, so that any change shows.
QByteArray Counting(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  return bytes;
}

// A fresh process with the main window, a folder for targets and patches, and canned dialogs.
struct Session {
  FreshProcess process;
  MessageRecorder messages;
  CannedDialogs dialogs;
  frmMain window;
  QTemporaryDir files;

  QString path(const QString& name) const { return QDir::toNativeSeparators(files.filePath(name)); }
  QString load(const QString& name, const QByteArray& bytes) {
    const QString target = path(name);
    WriteBytes(target, bytes);
    if (!window.LoadTargetFile(target.toStdString())) qFatal("cannot load %s", qPrintable(target));
    return target;
  }
  // A run of the replacement chosen (Specific Byte 63 at start) from start to end, in hex.
  void erode(const char* start, const char* end) {
    Find<QLineEdit>(window, "txtStart")->setText(start);
    Find<QLineEdit>(window, "txtEnd")->setText(end);
    Click(window, "cmdErode");
  }
  void exportTo(const QString& patch) {
    dialogs.exportTo = Native(patch);
    Find<QAction>(window, "mnuPatch_Export")->trigger();
  }
  void apply(const QString& patch) {
    dialogs.applyFrom = Native(patch);
    Find<QAction>(window, "mnuPatch_Apply")->trigger();
  }
  [[nodiscard]] QString status() { return Find<QLabel>(window, "lblStatus")->text(); }
  [[nodiscard]] std::size_t logLines() const { return Quarnel32::State().log.LineCount(); }
  [[nodiscard]] QString lastBox() const {
    return messages.messages.empty() ? QString()
                                     : QString::fromStdString(messages.messages.back().text);
  }
};

}  // namespace

class TestPatchMenu : public QObject {
  Q_OBJECT

 private slots:
  void sitsBetweenTargetAndTools() {
    FreshProcess process;
    frmMain window;
    QStringList titles;
    for (QAction* entry : window.menuBar()->actions()) titles << entry->text();
    QCOMPARE(titles,
             (QStringList{"&File", "&Edit", "&View", "&Target", "&Patch", "&Tools", "&Help"}));
    auto* menu = Find<QMenu>(window, "mnuPatch");
    QCOMPARE(menu->actions(), (QList<QAction*>{Find<QAction>(window, "mnuPatch_Export"),
                                               Find<QAction>(window, "mnuPatch_Apply")}));
    QCOMPARE(Find<QAction>(window, "mnuPatch_Export")->text(),
             QString("&Export Changes as Patch..."));
    QCOMPARE(Find<QAction>(window, "mnuPatch_Apply")->text(), QString("&Apply Patch..."));
  }

  // Export, Restore, apply: the target is as the run left it, byte for byte; the byte size shown
  // follows a patch that changes the length.
  void exportThenApplyOntoTheOriginal_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("patchName");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("IPS as proposed") << 5000 << "game.ips" << QByteArray("PATCH");
    QTest::newRow("BPS by its name") << 5000 << "game.bps" << QByteArray("BPS1");
    QTest::newRow("no known extension: IPS, as proposed")
        << 5000 << "game.patch" << QByteArray("PATCH");
  }
  void exportThenApplyOntoTheOriginal() {
    QFETCH(int, size);
    QFETCH(QString, patchName);
    QFETCH(QByteArray, magic);
    Session s;
    const QByteArray original = Counting(size);
    const QString target = s.load("game.bin", original);
    s.erode("10", "300");
    const QByteArray eroded = ReadFile(target);
    QVERIFY(eroded != original);

    s.exportTo(s.path(patchName));
    QCOMPARE(QString::fromStdString(s.dialogs.offeredName), s.path("game.ips"));
    QCOMPARE(s.status(), QString("Patch Exported"));
    QVERIFY(ReadFile(s.path(patchName)).startsWith(magic));

    Click(s.window, "cmdRestore");
    QCOMPARE(ReadFile(target), original);
    const std::size_t lines = s.logLines();
    const std::size_t boxes = s.messages.messages.size();
    QSignalSpy patched(&s.window, &frmMain::targetPatched);
    s.apply(s.path(patchName));
    QCOMPARE(patched.count(), 1);
    QCOMPARE(QString::fromStdString(s.dialogs.offeredFolder),
             QDir::toNativeSeparators(s.files.path()));
    QCOMPARE(ReadFile(target), eroded);
    QCOMPARE(s.status(), QString("Patch Applied"));
    QCOMPARE(s.logLines(), lines);
    QCOMPARE(s.messages.messages.size(), boxes);
  }

  void aPatchThatChangesTheLengthShowsTheNewSize() {
    Session s;
    const QString target = s.load("game.bin", Counting(100));
    WriteBytes(s.path("longer.ips"),
               QByteArray("PATCH") + QByteArray("\x00\x00\xC8\x00\x01Z", 6) + QByteArray("EOF"));
    s.apply(s.path("longer.ips"));
    QCOMPARE(ReadFile(target), Counting(100) + QByteArray(100, '\0') + "Z");
    QCOMPARE(Find<QLabel>(s.window, "lblByteSize")->text(), QString("201"));
    QCOMPARE(Find<QLabel>(s.window, "lblHexSize")->text(), QString("C9"));
  }

  // A BPS patch that copies from bytes it has already rewritten builds its result first in the
  // per-user cache folder, which is made when it is missing.
  void aPatchBuiltApartUsesTheCacheFolderMadeWhenMissing() {
    Session s;
    const QString target = s.load("game.bin", "ABCDEFGH");
    const QString cache = s.path("cache/Quarnel");
    Quarnel32::State().cacheFolder = cache.toStdString();
    // SourceRead 2, then SourceCopy 2 from the start: "ABAB".
    QByteArray patch = QByteArray("BPS1\x88\x84\x80\x84\x86\x80", 10);
    const auto appendCrc = [&patch](const QByteArray& bytes) {
      Quarnel32::Crc32 crc;
      crc.Add(reinterpret_cast<const unsigned char*>(bytes.data()),
              static_cast<std::size_t>(bytes.size()));
      for (int shift = 0; shift < 32; shift += 8)
        patch.append(static_cast<char>(crc.Value() >> shift));
    };
    appendCrc("ABCDEFGH");
    appendCrc("ABAB");
    appendCrc(patch);
    WriteBytes(s.path("abab.bps"), patch);
    s.apply(s.path("abab.bps"));
    QCOMPARE(s.lastBox(), QString());
    QCOMPARE(ReadFile(target), QByteArray("ABAB"));
    QVERIFY(QFileInfo(cache).isDir());
  }

  // Applying changes the file outside any run: no run is left to undo, none to redo.
  void anAppliedPatchClearsTheRunHistory() {
    Session s;
    const QString target = s.load("game.bin", Counting(1000));
    s.erode("1", "50");
    s.exportTo(s.path("first.ips"));
    s.erode("60", "80");
    QCOMPARE(Quarnel32::State().history.Runs(), std::size_t{2});
    s.apply(s.path("first.ips"));
    QCOMPARE(s.status(), QString("Patch Applied"));
    QVERIFY(!Quarnel32::State().history.CanUndo());
    QVERIFY(!Quarnel32::State().history.CanRedo());
    QVERIFY(!Find<QAction>(s.window, "mnuEdit_Undo")->isEnabled());
    QVERIFY(!Find<QAction>(s.window, "mnuEdit_Redo")->isEnabled());
  }

  // A bad patch, or one that fails to be written, gives one box naming the patch, the target and
  // why, and that nothing was changed; the file and its run history stay as they were.
  void badPatchesChangeNothing_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("failWrites");
    QTest::addColumn<QString>("why");
    QTest::newRow("bad start") << QByteArray("PETCH\x00\x00\x01\x00\x01zEOF", 14) << "bad.ips"
                               << false << "it is not an IPS patch";
    QTest::newRow("truncated record") << QByteArray("PATCH\x00\x00\x01\x00\x09zz", 12) << "cut.ips"
                                      << false << "runs past the end of the patch";
    QTest::newRow("no end marker") << QByteArray("PATCH\x00\x00\x01\x00\x01z", 11) << "end.ips"
                                   << false << "without its end marker";
    QTest::newRow("BPS checksum") << QByteArray("BPS1\x81\x81\x80\x80", 8) + QByteArray(12, 'x')
                                  << "sum.bps" << false << "its own checksum differs";
    QTest::newRow("a failing write")
        << QByteArray() << "good.ips" << true << "could not be written";
  }
  void badPatchesChangeNothing() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, name);
    QFETCH(bool, failWrites);
    QFETCH(QString, why);
    Session s;
    const QByteArray original = Counting(400);
    const QString target = s.load("game.bin", original);
    s.erode("1", "12C");
    const QByteArray eroded = ReadFile(target);
    if (patch.isEmpty()) {
      s.exportTo(s.path(name));
      Click(s.window, "cmdRestore");
      s.erode("15E", "168");
    } else {
      WriteBytes(s.path(name), patch);
    }
    const QByteArray before = ReadFile(target);
    const std::size_t runs = Quarnel32::State().history.Runs();
    QVERIFY2(runs > 0, qPrintable(s.lastBox() + " | " + s.status()));
    const QString status = s.status();
    const std::size_t lines = s.logLines();
    const std::size_t boxes = s.messages.messages.size();

    Quarnel32::FileFaults faults;
    faults.path = target.toStdString();
    faults.writeLimit = 100;
    if (failWrites) Quarnel32::SetFileFaults(&faults);
    QSignalSpy patched(&s.window, &frmMain::targetPatched);
    s.apply(s.path(name));
    Quarnel32::SetFileFaults(nullptr);
    QCOMPARE(patched.count(), 0);

    QCOMPARE(s.messages.messages.size(), boxes + 1);
    QCOMPARE(s.messages.messages.back().icon, Quarnel32::MessageIcon::Error);
    const QString box = s.lastBox();
    QVERIFY2(box.startsWith("Could not apply the patch " + s.path(name) + " to " + target),
             qPrintable(box));
    QVERIFY2(box.contains(why), qPrintable(box));
    QVERIFY2(box.endsWith("Nothing was changed."), qPrintable(box));
    QCOMPARE(ReadFile(target), before);
    QVERIFY(eroded != original);
    QCOMPARE(Quarnel32::State().history.Runs(), runs);
    QCOMPARE(s.status(), status);
    QCOMPARE(s.logLines(), lines);
  }

  void refusalsBeforeAnyDialog_data() {
    QTest::addColumn<bool>("load");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("says");
    QTest::newRow("export, nothing loaded") << false << false << "mnuPatch_Export"
                                            << "No file is loaded";
    QTest::newRow("apply, nothing loaded") << false << false << "mnuPatch_Apply"
                                           << "No file is loaded";
    QTest::newRow("export, no changes") << true << false << "mnuPatch_Export"
                                        << "there are no changes to export";
  }
  void refusalsBeforeAnyDialog() {
    QFETCH(bool, load);
    QFETCH(QString, action);
    QFETCH(QString, says);
    Session s;
    if (load) s.load("game.bin", Counting(50));
    s.dialogs.exportTo = Native(s.path("game.ips"));
    Find<QAction>(s.window, action)->trigger();
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QVERIFY2(s.lastBox().contains(says), qPrintable(s.lastBox()));
    QVERIFY(s.lastBox().endsWith("Nothing was changed."));
    QVERIFY(!QFile::exists(s.path("game.ips")));
  }

  // Qt's own dialog: it proposes the name beside the target, and picking the BPS filter gives the
  // name the extension that makes a BPS patch.
  void theExportDialogFollowsTheFilterPicked() {
    Session s;
    SetPatchFileDialogs(nullptr);
    s.load("game.bin", Counting(100));
    s.erode("1", "A");
    QString name, objectName, afterPick;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      objectName = dialog->objectName();
      name = QDir::toNativeSeparators(dialog->selectedFiles().value(0));
      emit dialog->filterSelected(QStringLiteral("BPS patches (*.bps)"));
      afterPick = QDir::toNativeSeparators(dialog->selectedFiles().value(0));
      static_cast<QDialog*>(dialog)->accept();  // as Save does
    });
    Find<QAction>(s.window, "mnuPatch_Export")->trigger();
    QCOMPARE(objectName, QString(PatchFileDialogs::kExportName));
    QCOMPARE(name, s.path("game.ips"));
    QCOMPARE(afterPick, s.path("game.bps"));
    QVERIFY(ReadFile(s.path("game.bps")).startsWith("BPS1"));
    QVERIFY(!QFile::exists(s.path("game.ips")));
  }

  // Cancelled dialogs do nothing at all.
  void cancelledDialogsDoNothing() {
    Session s;
    const QString target = s.load("game.bin", Counting(50));
    s.erode("1", "10");
    const QByteArray eroded = ReadFile(target);
    const QString status = s.status();
    s.exportTo(QString());
    s.apply(QString());
    QCOMPARE(ReadFile(target), eroded);
    QCOMPARE(s.status(), status);
    QCOMPARE(QDir(s.files.path()).entryList(QDir::Files), QStringList{"game.bin"});
  }

  // A patch is never written over the target or the working copy.
  void thePatchCannotBeTheTarget() {
    Session s;
    const QString target = s.load("game.bin", Counting(50));
    s.erode("1", "10");
    const QByteArray eroded = ReadFile(target);
    s.exportTo(target);
    QVERIFY2(s.lastBox().contains("it is the file loaded"), qPrintable(s.lastBox()));
    QCOMPARE(ReadFile(target), eroded);
  }

  // A disk that fills up while the patch is written: a box, and no part of a patch left.
  void exportOntoAFullDisk() {
    Session s;
    const QString full = s.path("full");
    QVERIFY(QDir().mkpath(full));
    testing_support::SmallTmpfs disk(full.toStdString(), "64k");
    if (!disk.Mounted()) QSKIP(disk.SkipReason().c_str());
    const QString target = s.load("game.bin", Counting(512 * 1024));
    Find<QRadioButton>(s.window, "optRandom")->click();
    s.erode("1", "80000");
    const QString patch = QDir::toNativeSeparators(full + "/game.ips");
    s.exportTo(patch);
    QCOMPARE(s.messages.messages.back().icon, Quarnel32::MessageIcon::Error);
    const QString box = s.lastBox();
    QVERIFY2(box.startsWith("Could not export the changes of " + target + " to " + patch),
             qPrintable(box));
    QVERIFY2(box.contains(QString::fromStdString(Quarnel32::IoStatus{28}.Reason())),
             qPrintable(box));
    QVERIFY2(box.endsWith("No part of a patch was left.\r\nNothing was changed."), qPrintable(box));
    QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
  }
};

QTEST_MAIN(TestPatchMenu)
#include "test_patch_menu.moc"
