// The target file and its working copy: loading (regular files only), restoring in place,
// refusing to restore from a working copy that is not this target's, writing the log to a text
// file, what each failure (a full disk among them) tells the user, and where the program folder is:
// beside the executable for a build, in the per-user data folder for an installed copy.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>

#include "engine/file_io.h"
#include "engine/quarnel32.h"
#include "targetfile/target_file.h"
#include "tests/engine/small_tmpfs.h"
#include "tests/gui/gui_test_support.h"

using Quarnel32::State;

namespace {

// The same size and seed give the same bytes in every run, so a failure can be repeated. Tests use
// different seeds where two contents must differ. The array may start uninitialized because the
// loop writes every byte.
QByteArray RandomBytes(qsizetype size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  return bytes;
}

// Rewrites an existing file in place: it is cut to nothing and filled again, but keeps its inode,
// which the hard link test needs. A failed check returns from this helper only; the test is marked
// as failed but runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

std::string Std(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }
QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Asks anew on each call, so the answer follows State().programFolder when a test moves it. Tests
// that need the earlier place must keep the path.
QString WorkingCopy() { return Q(targetfile::WorkingCopyPath()); }

// The System flag makes pipes and broken links appear and Hidden the dot files, so a leftover of
// any of these kinds shows up. The list is sorted by name and can be compared directly.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

// Follows symbolic links, and gives 0 where the path cannot be examined.
ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Removes the faults it installed when the test ends, however it ends.
struct InstalledFaults {
  // The engine is given this member's address, so limits filled in after construction count too.
  // For the same reason the object must stay where it was built; tests construct it inside an
  // optional with emplace().
  Quarnel32::FileFaults faults;
  InstalledFaults() { Quarnel32::SetFileFaults(&faults); }
  // Takes the pointer back before the member it points to is gone.
  ~InstalledFaults() { Quarnel32::SetFileFaults(nullptr); }
};

// A regular file that says it holds 0 bytes and still reads as the program's name: a file that
// grows while it is copied, every time.
const QString kSaysEmpty = QStringLiteral("/proc/self/comm");

// The data folder of an installation whose executables lie in bin, as the build installs them.
QString DataFolderOf(const QString& bin) {
  // cleanPath folds any ".." by text alone, so neither folder has to exist yet when a test asks
  // for the path.
  return QDir::cleanPath(QDir(bin).filePath(QStringLiteral(QUARNEL_DATADIR_FROM_BINDIR)));
}

}  // namespace

class TestTargetFile : public QObject {
  Q_OBJECT

 private slots:
  // Sends QStandardPaths to test locations. The program folder tests delete the per-user data
  // folder with all its contents, so without this line they would delete the real one of whoever
  // runs them.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // The engine's state is global. A new FreshProcess for each test and each data row keeps the
  // target path, log and program folder of one from reaching the next.
  void init() { fresh_ = std::make_unique<FreshProcess>(); }
  void cleanup() { fresh_.reset(); }

  void workingCopyLiesInTheProgramFolder();
  void loadMakesTheTargetAndTakesTheWorkingCopy_data();
  void loadMakesTheTargetAndTakesTheWorkingCopy();
  void fileThatCannotBeOpenedIsNotLoaded_data();
  void fileThatCannotBeOpenedIsNotLoaded();
  void workingCopyFailureStillLoadsButSaysRestoreIsUnavailable();
  void workingCopyThatCannotBeReadSaysWhy_data();
  void workingCopyThatCannotBeReadSaysWhy();
  void workingCopyOnAFullDiskSaysSoAndKeepsTheEarlierCopy();
  void failedWorkingCopyLeavesTheEarlierCopyUnusable_data();
  void failedWorkingCopyLeavesTheEarlierCopyUnusable();
  void restoreBringsTheLoadedBytesBack();
  void restoreKeepsTheTargetsPermissions();
  void restoreAfterASecondLoadRestoresTheSecondFileOnly();
  void restoreRefusesAWorkingCopyThatIsNotThisTargets_data();
  void restoreRefusesAWorkingCopyThatIsNotThisTargets();
  void restoreThatCannotWriteTheTargetChangesNothing();
  void restoreWritesIntoTheTargetItself_data();
  void restoreWritesIntoTheTargetItself();
  void restoreWorksInAFolderThatCannotBeWritten();
  void restoreThatFailsPartWaySaysSoAndCompletesWhenPressedAgain();
  void restoreOnAFullDiskSaysSoAndCompletesOnceThereIsRoom();
  void writeTextFileWritesTheLogAndOneMoreLineEnd_data();
  void writeTextFileWritesTheLogAndOneMoreLineEnd();
  void writeTextFileStreamsALongLogExactly();
  void writeTextFileReplacesAnExistingFile();
  void writeTextFileThatFailsReportsAndWritesNothing_data();
  void writeTextFileThatFailsReportsAndWritesNothing();
  void writeTextFileOnAFullDiskSaysSoAndKeepsTheEarlierFile();
  void programFolderIsTheExecutablesFolderWhenWritable();
  void programFolderFallsBackToThePerUserFolder_data();
  void programFolderFallsBackToThePerUserFolder();
  void programFolderOfAnInstalledCopyIsThePerUserFolder();
  void programFolderOfABuildIsItsOwn_data();
  void programFolderOfABuildIsItsOwn();

 private:
  // A target file in a folder of its own, so that tests can see what else appears beside it.
  QString makeTarget(const QString& name, const QByteArray& bytes) {
    // Does nothing when the folder is there already, so a test may make several targets.
    QDir(fresh_->programFolder()).mkpath("targets");
    const QString path = fresh_->path("targets/" + name);
    WriteFile(path, bytes);
    return path;
  }
  // Loads path and checks that it loaded with its working copy.
  void loadGood(const QString& path) {
    // A failed check in here leaves only this helper; the calling test is marked as failed but
    // carries on.
    const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));
    QVERIFY2(report.loaded, report.error.c_str());
    QVERIFY2(report.workingCopyTaken, report.workingCopyError.c_str());
  }

  // Holds the program folder below which the tests build their paths. It is null between cleanup()
  // and the next init().
  std::unique_ptr<FreshProcess> fresh_;
};

void TestTargetFile::workingCopyLiesInTheProgramFolder() {
  QCOMPARE(WorkingCopy(), Native(fresh_->path("quarnel.dat")));
  // The path is put together from the state on each call, and the folder need not exist for that.
  State().programFolder = "elsewhere";
  QCOMPARE(targetfile::WorkingCopyPath(),
           std::string("elsewhere") + Quarnel32::kPathSeparator + "quarnel.dat");
}

void TestTargetFile::loadMakesTheTargetAndTakesTheWorkingCopy_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("empty file") << QByteArray();
  QTest::newRow("4096 bytes") << RandomBytes(4096, 1);
  // Crosses the copy's block boundary, with a tail shorter than a hash word.
  QTest::newRow("a block and three bytes") << RandomBytes((1 << 20) + 3, 2);
  // 7 * 1,048,576 / 2 = 3,670,016 bytes, which is three full blocks of 1 MiB and half of a fourth.
  QTest::newRow("three blocks and a half") << RandomBytes((7 << 20) / 2, 3);
}

void TestTargetFile::loadMakesTheTargetAndTakesTheWorkingCopy() {
  QFETCH(QByteArray, bytes);
  const QString path = makeTarget("game.bin", bytes);
  // A copy left by an earlier target must be replaced completely, also by the empty file of the
  // first row.
  WriteFile(fresh_->path("quarnel.dat"), "an earlier target's copy");
  // Any value but 1 would do: it makes the reset by a successful load visible.
  State().predefinedCursor = 7;

  const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));

  QVERIFY2(report.loaded, report.error.c_str());
  // The length is reported as 64 bits and compared with the bytes written, 0 for the empty file.
  QCOMPARE(report.length, static_cast<std::uint64_t>(bytes.size()));
  QVERIFY2(report.workingCopyTaken, report.workingCopyError.c_str());
  QVERIFY(report.workingCopyError.empty());
  QCOMPARE(Q(State().targetPath), Native(path));
  QCOMPARE(State().predefinedCursor, 1);
  QCOMPARE(ReadFile(WorkingCopy()), bytes);
  QCOMPARE(ReadFile(path), bytes);
  // Nothing but the working copy and the Backup folder is left in the program folder.
  QCOMPARE(QDir(fresh_->programFolder())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList({"Backup", "quarnel.dat", "targets"}));
}

void TestTargetFile::fileThatCannotBeOpenedIsNotLoaded_data() {
  QTest::addColumn<QString>("name");  // under the test's targets folder; empty: the empty path
  QTest::addColumn<QString>("says");  // what the box says the path is, if it is not a file
  const QString folder = QStringLiteral("It is a folder, not a file.");
  const QString other = QStringLiteral("It is a device, pipe or socket, not a file.");
  QTest::newRow("missing file") << "missing.bin" << QString();
  QTest::newRow("a folder") << "folder" << folder;
  // first.bin is a plain file, so nothing can lie beneath it and the system refuses the path.
  QTest::newRow("beneath a plain file") << "first.bin/child.bin" << QString();
  QTest::newRow("empty path") << QString() << QString();
  // Opening a pipe would wait for a writer, and a device never ends: refused at once.
  QTest::newRow("a pipe") << "pipe" << other;
  // The kind that counts is that of the file the link leads to, so links are refused for what is
  // behind them.
  QTest::newRow("a link to a pipe") << "link-to-pipe" << other;
  QTest::newRow("a link to a device that never ends") << "link-to-zero" << other;
  QTest::newRow("a link to a folder") << "link-to-folder" << folder;
}

void TestTargetFile::fileThatCannotBeOpenedIsNotLoaded() {
  QFETCH(QString, name);
  QFETCH(QString, says);
  const QByteArray firstBytes = RandomBytes(100, 4);
  // A target that loaded well comes first: every refused load below must leave its path, cursor
  // and working copy as they were.
  const QString first = makeTarget("first.bin", firstBytes);
  QDir(fresh_->path("targets")).mkdir("folder");
  QCOMPARE(::mkfifo(QFile::encodeName(fresh_->path("targets/pipe")).constData(), 0600), 0);
  // The link's destination is relative and is resolved from the folder of the link, so it meets
  // the pipe made beside it.
  QVERIFY(QFile::link("pipe", fresh_->path("targets/link-to-pipe")));
  QVERIFY(QFile::link("/dev/zero", fresh_->path("targets/link-to-zero")));
  QVERIFY(QFile::link("folder", fresh_->path("targets/link-to-folder")));
  loadGood(first);
  // Taken after the setup and the good load, so the later comparison shows only what the refused
  // load did to the folder.
  const QStringList targetsBefore = Entries(fresh_->path("targets"));
  State().predefinedCursor = 5;
  const QString path = name.isEmpty() ? QString() : fresh_->path("targets/" + name);

  const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));

  QVERIFY(!report.loaded);
  QVERIFY(!report.workingCopyTaken);
  QVERIFY2(Q(report.error).contains("Nothing was changed."), report.error.c_str());
  if (!path.isEmpty()) {
    QVERIFY2(Q(report.error).contains(Native(path)), report.error.c_str());
    // The system's reason, or what the path is, follows the name.
    QVERIFY2(Q(report.error).section("\r\n", 1, 1).size() > 1, report.error.c_str());
  }
  // Section 1 is the second line of the message. For folders, pipes and devices the wording is
  // fixed; for other failures only the presence of a reason is checked.
  if (!says.isEmpty()) QCOMPARE(Q(report.error).section("\r\n", 1, 1), says);
  QCOMPARE(Entries(fresh_->path("targets")), targetsBefore);
  QCOMPARE(Q(State().targetPath), Native(first));
  QCOMPARE(State().predefinedCursor, 5);
  QCOMPARE(ReadFile(WorkingCopy()), firstBytes);
  // Trying to open a missing file must not create it.
  QCOMPARE(QFileInfo::exists(fresh_->path("targets/missing.bin")), false);
  QVERIFY(QFileInfo(fresh_->path("targets/folder")).isDir());
  // The earlier target can still be restored.
  WriteFile(first, "corrupted");
  // Shows that the refused load also kept what the program remembers about the first target's
  // copy, not just the file on disk.
  QVERIFY(targetfile::RestoreTarget().restored);
  QCOMPARE(ReadFile(first), firstBytes);
}

void TestTargetFile::workingCopyFailureStillLoadsButSaysRestoreIsUnavailable() {
  const QByteArray bytes = RandomBytes(300, 5);
  const QString path = makeTarget("game.bin", bytes);
  // A program folder beneath a plain file cannot hold a working copy, whoever runs the test.
  State().programFolder = Std(path + "/program");

  // Loading and taking the working copy are reported separately: the target is readable and gets
  // loaded, although no copy of it can be stored.
  const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));

  QVERIFY2(report.loaded, report.error.c_str());
  QCOMPARE(report.length, std::uint64_t{300});
  QVERIFY(!report.workingCopyTaken);
  const QString text = Q(report.workingCopyError);
  QVERIFY2(text.contains("Restore and Re-Erode will not be available for this file."),
           qPrintable(text));
  QVERIFY2(text.contains(Native(path)), qPrintable(text));
  QVERIFY2(text.contains(WorkingCopy()), qPrintable(text));
  QCOMPARE(Q(State().targetPath), Native(path));
  // The cursor is reset for a loaded target whether or not its copy was taken.
  QCOMPARE(State().predefinedCursor, 1);

  WriteFile(path, "corrupted");
  // With no working copy of this target, restoring has to refuse and leave the damaged bytes
  // alone.
  const targetfile::RestoreReport restore = targetfile::RestoreTarget();
  QVERIFY(!restore.restored);
  QVERIFY2(Q(restore.error).contains("Nothing was changed."), restore.error.c_str());
  QCOMPARE(ReadFile(path), QByteArray("corrupted"));
}

void TestTargetFile::workingCopyThatCannotBeReadSaysWhy_data() {
  QTest::addColumn<bool>("growing");  // else: a read of the target fails
  QTest::addColumn<QString>("says");
  QTest::newRow("a read of the target fails") << false << "could not be read: Input/output error.";
  QTest::newRow("the target grows while copied") << true << "grew while it was being copied.";
}

void TestTargetFile::workingCopyThatCannotBeReadSaysWhy() {
  QFETCH(bool, growing);
  QFETCH(QString, says);
  // The growing row depends on a file of the proc file system and is skipped where there is none.
  if (growing && !QFileInfo(kSaysEmpty).isFile()) QSKIP("no file here grows while it is copied");
  const QString file = makeTarget("game.bin", RandomBytes(5000, 30));
  const QString path = growing ? kSaysEmpty : file;
  const QByteArray earlier = "an earlier target's copy";
  WriteFile(WorkingCopy(), earlier);
  // Stays empty in the growing row, which needs no artificial fault. When filled, it lifts the
  // faults as the test returns, also after a failed check.
  std::optional<InstalledFaults> installed;
  if (!growing) {
    installed.emplace();
    installed->faults.path = Std(path);
    // Reading fails after 1000 of the 5000 bytes, that is, in the middle of the copy and not at
    // opening.
    installed->faults.readLimit = 1000;
  }

  const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));

  QVERIFY2(report.loaded, report.error.c_str());
  QVERIFY(!report.workingCopyTaken);
  const QString text = Q(report.workingCopyError);
  // The first line names the target, and the second begins with the file at fault. Here both are
  // the target, since reading failed and not writing.
  QVERIFY2(text.startsWith("The working copy of " + Native(path) + " could not be taken:\r\n" +
                           Native(path) + " "),
           qPrintable(text));
  QVERIFY2(text.contains(says), qPrintable(text));
  QVERIFY2(text.endsWith(WorkingCopy() + " was left as it was. Restore and Re-Erode will not be "
                                         "available for this file."),
           qPrintable(text));
  // The earlier copy survives whole and no partial file lies beside it, so a copy must not be
  // written over the old one before it is complete.
  QCOMPARE(ReadFile(WorkingCopy()), earlier);
  QCOMPARE(Entries(fresh_->programFolder()), QStringList({"Backup", "quarnel.dat", "targets"}));
  // The copy on disk is intact but belongs to an earlier target, so it must not be put into this
  // one.
  QVERIFY(!targetfile::RestoreTarget().restored);
}

void TestTargetFile::workingCopyOnAFullDiskSaysSoAndKeepsTheEarlierCopy() {
  QDir(fresh_->programFolder()).mkdir("small");
  // The folder has to exist before the small file system is mounted on it. Where mounting is not
  // possible the test is skipped, not failed.
  const testing_support::SmallTmpfs disk(Std(fresh_->path("small")));
  if (!disk.Mounted()) QSKIP(disk.SkipReason().c_str());
  // Only the working copy goes to the small disk; the target is made outside it, so reading has no
  // part in the failure.
  State().programFolder = Std(fresh_->path("small"));
  const QByteArray earlier = RandomBytes(10'000, 31);
  WriteFile(WorkingCopy(), earlier);
  // The earlier 10,000 bytes fit on the disk, these 400 KiB do not.
  const QByteArray bytes = RandomBytes(400 * 1024, 32);
  const QString path = makeTarget("game.bin", bytes);

  const targetfile::LoadReport report = targetfile::LoadTarget(Std(path));

  QVERIFY2(report.loaded, report.error.c_str());
  QVERIFY(!report.workingCopyTaken);
  QCOMPARE(Q(report.workingCopyError),
           "The working copy of " + Native(path) + " could not be written to " + WorkingCopy() +
               ":\r\nNo space left on device.\r\n" + WorkingCopy() +
               " was left as it was. Restore and Re-Erode will not be available for this file.");
  QCOMPARE(ReadFile(WorkingCopy()), earlier);
  // The part that was written before the disk ran full has been removed again.
  QCOMPARE(Entries(fresh_->path("small")), QStringList({"quarnel.dat"}));
  QCOMPARE(ReadFile(path), bytes);
  WriteFile(path, "corrupted");
  // The failed load made this file the target, but the copy still holds the earlier bytes, so
  // restoring is refused.
  QVERIFY(!targetfile::RestoreTarget().restored);
  QCOMPARE(ReadFile(path), QByteArray("corrupted"));
}

void TestTargetFile::failedWorkingCopyLeavesTheEarlierCopyUnusable_data() {
  QTest::addColumn<bool>("sameFile");
  QTest::newRow("another file loaded") << false;
  QTest::newRow("the same file loaded again") << true;
}

void TestTargetFile::failedWorkingCopyLeavesTheEarlierCopyUnusable() {
  QFETCH(bool, sameFile);
  const QByteArray firstBytes = RandomBytes(64, 6);
  const QString first = makeTarget("first.bin", firstBytes);
  const QString second = sameFile ? first : makeTarget("second.bin", RandomBytes(64, 7));
  loadGood(first);
  const std::string programFolder = State().programFolder;
  // The path leads beneath a plain file, so the second load cannot store its copy while the first
  // copy stays untouched in the real folder.
  State().programFolder = Std(first + "/program");
  QVERIFY(!targetfile::LoadTarget(Std(second)).workingCopyTaken);
  // The program folder is reachable again, but its working copy holds what the first load took.
  State().programFolder = programFolder;
  // In the row that loads the same file again, these bytes even equal what the target held.
  // Restoring is refused all the same: a load without a copy ends the claim on any earlier one.
  QCOMPARE(ReadFile(WorkingCopy()), firstBytes);
  WriteFile(second, "corrupted");

  const targetfile::RestoreReport restore = targetfile::RestoreTarget();

  QVERIFY(!restore.restored);
  // The message names the target loaded last, not the one whose bytes the copy holds.
  QVERIFY2(Q(restore.error).contains(Native(second)), restore.error.c_str());
  QCOMPARE(ReadFile(second), QByteArray("corrupted"));
}

void TestTargetFile::restoreBringsTheLoadedBytesBack() {
  // One full block and 17 bytes, so restoring has to handle a full and a partial block.
  const QByteArray bytes = RandomBytes((1 << 20) + 17, 8);
  const QString path = makeTarget("game.bin", bytes);
  loadGood(path);
  const struct {
    const char* what;
    QByteArray corrupted;
  } runs[] = {
      {"bytes changed", QByteArray(bytes).replace(10, 5, "XXXXX")},
      {"file grown", bytes + "more"},
      {"file cut short", bytes.left(1000)},
      {"file emptied", QByteArray()},
  };
  // All runs follow a single load: the working copy is not used up by restoring and serves each
  // time. Between them they cover the same length, a longer file, a shorter one and an empty one.
  for (const auto& run : runs) {
    WriteFile(path, run.corrupted);
    const targetfile::RestoreReport report = targetfile::RestoreTarget();
    QVERIFY2(report.restored, (std::string(run.what) + ": " + report.error).c_str());
    // Compared by hand so that the failure names the run.
    QVERIFY2(ReadFile(path) == bytes, run.what);
  }
  // Restoring a target that already equals its copy changes nothing either.
  QVERIFY(targetfile::RestoreTarget().restored);
  QCOMPARE(ReadFile(path), bytes);
  QCOMPARE(ReadFile(WorkingCopy()), bytes);
  QCOMPARE(Q(State().targetPath), Native(path));
  QCOMPARE(QDir(fresh_->path("targets"))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList({"game.bin"}));
}

void TestTargetFile::restoreKeepsTheTargetsPermissions() {
  const QString path = makeTarget("game.bin", RandomBytes(50, 9));
  loadGood(path);
  const QFileDevice::Permissions permissions =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
  // Changed after the load on purpose: what must survive is the permissions the target has when it
  // is restored, not those it had when loaded.
  QVERIFY(QFile::setPermissions(path, permissions));
  WriteFile(path, "corrupted");
  QVERIFY(targetfile::RestoreTarget().restored);
  // Qt also reports the rights of the current user as separate flags. They are masked out so that
  // only the owner and group bits set above are compared.
  QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
           permissions);
}

void TestTargetFile::restoreAfterASecondLoadRestoresTheSecondFileOnly() {
  const QString first = makeTarget("first.bin", RandomBytes(80, 10));
  const QByteArray secondBytes = RandomBytes(90, 11);
  const QString second = makeTarget("second.bin", secondBytes);
  loadGood(first);
  // There is one working copy, and the second load replaces it together with the target path, so
  // the first file can no longer be restored.
  loadGood(second);
  WriteFile(first, "first corrupted");
  WriteFile(second, "second corrupted");

  QVERIFY(targetfile::RestoreTarget().restored);

  QCOMPARE(ReadFile(second), secondBytes);
  QCOMPARE(ReadFile(first), QByteArray("first corrupted"));
}

void TestTargetFile::restoreRefusesAWorkingCopyThatIsNotThisTargets_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("another copy of the program loaded a file of another length") << "other length";
  QTest::newRow("another copy of the program loaded a file of the same length") << "same length";
  QTest::newRow("one byte of the working copy edited at its end") << "last byte";
  QTest::newRow("working copy deleted") << "deleted";
  QTest::newRow("working copy replaced by a folder") << "folder";
  QTest::newRow("program folder moved elsewhere") << "program folder";
  QTest::newRow("target path set without loading") << "unloaded target";
  QTest::newRow("working copy cannot be read") << "unreadable";
}

void TestTargetFile::restoreRefusesAWorkingCopyThatIsNotThisTargets() {
  QFETCH(QString, change);
  // One block and five bytes; the last byte therefore lies in a second, short block.
  const QByteArray bytes = RandomBytes((1 << 20) + 5, 12);
  const QString path = makeTarget("game.bin", bytes);
  loadGood(path);
  const QString copy = WorkingCopy();
  std::optional<InstalledFaults> installed;
  if (change == "other length") {
    WriteFile(copy, RandomBytes(1000, 13));
  } else if (change == "same length") {
    // The length agrees here, so only the contents can tell that the copy is foreign.
    WriteFile(copy, RandomBytes(bytes.size(), 14));
  } else if (change == "last byte") {
    QByteArray edited = bytes;
    // Flipping the lowest bit is sure to change the byte, whatever it was. Because it is the very
    // last one, a check of the length or of the first block alone would miss it.
    edited[edited.size() - 1] = static_cast<char>(edited.back() ^ 1);
    WriteFile(copy, edited);
  } else if (change == "deleted") {
    QVERIFY(QFile::remove(copy));
  } else if (change == "folder") {
    QVERIFY(QFile::remove(copy));
    QVERIFY(QDir().mkdir(copy));
  } else if (change == "program folder") {
    QDir(fresh_->programFolder()).mkdir("other");
    State().programFolder = Std(fresh_->path("other"));
    // The bytes are the right ones, but in a folder the load did not write to. Equal contents do
    // not make it this target's copy.
    WriteFile(WorkingCopy(), bytes);
  } else if (change == "unloaded target") {
    const QString other = makeTarget("other.bin", bytes);
    // The new target has the same bytes as the loaded one and would fit the copy. Restoring still
    // refuses, because this path was never loaded.
    State().targetPath = Std(other);
  } else if (change == "unreadable") {
    // Its last byte cannot be read: had the target been written while the copy was read, it
    // would be changed by now.
    installed.emplace();
    installed->faults.path = Std(copy);
    installed->faults.readLimit = static_cast<std::uint64_t>(bytes.size() - 1);
  }
  // Read from the state again, since one row has just pointed it at other.bin; the damage and the
  // checks must apply to the file that would be restored.
  const QString restored = Q(State().targetPath);
  const QByteArray corrupted = "corrupted";
  WriteFile(restored, corrupted);

  const targetfile::RestoreReport report = targetfile::RestoreTarget();

  QVERIFY(!report.restored);
  QVERIFY2(Q(report.error).contains(Native(restored)), report.error.c_str());
  QVERIFY2(Q(report.error).contains("Nothing was changed."), report.error.c_str());
  // The copy has to be judged before the first write to the target, or a refusal would come too
  // late to leave it unchanged.
  QCOMPARE(ReadFile(restored), corrupted);
  // No half-written file is left beside the target.
  QCOMPARE(QDir(fresh_->path("targets")).entryList(QDir::Files | QDir::Hidden).size(),
           change == "unloaded target" ? 2 : 1);
}

void TestTargetFile::restoreThatCannotWriteTheTargetChangesNothing() {
  const QByteArray bytes = RandomBytes(500, 15);
  const QString path = makeTarget("game.bin", bytes);
  loadGood(path);
  // The target's name now belongs to a folder holding a file: no copy may replace it.
  QVERIFY(QFile::remove(path));
  // The folder is given a file so that it is not empty, which also rules out replacing it by a
  // rename.
  QVERIFY(QDir().mkdir(path));
  WriteFile(path + "/inside.txt", "kept");

  const targetfile::RestoreReport report = targetfile::RestoreTarget();

  QVERIFY(!report.restored);
  QVERIFY2(Q(report.error).contains(Native(path)), report.error.c_str());
  QVERIFY2(Q(report.error).contains("Nothing was changed."), report.error.c_str());
  QCOMPARE(ReadFile(path + "/inside.txt"), QByteArray("kept"));
  // The failure costs nothing for later: the working copy is still complete.
  QCOMPARE(ReadFile(WorkingCopy()), bytes);
}

void TestTargetFile::restoreWritesIntoTheTargetItself_data() {
  QTest::addColumn<bool>("throughALink");
  QTest::newRow("loaded by its name") << false;
  QTest::newRow("loaded through a symbolic link") << true;
}

void TestTargetFile::restoreWritesIntoTheTargetItself() {
  QFETCH(bool, throughALink);
  const QByteArray bytes = RandomBytes((1 << 20) + 17, 33);
  const QString path = makeTarget("game.bin", bytes);
  // A hard link is a second name for the same file. Had restoring put a new file in the target's
  // place, this name would keep the damaged bytes.
  QCOMPARE(::link(QFile::encodeName(path).constData(),
                  QFile::encodeName(fresh_->path("targets/hard-link.bin")).constData()),
           0);
  QVERIFY(QFile::link("game.bin", fresh_->path("targets/symbolic-link.bin")));
  loadGood(throughALink ? fresh_->path("targets/symbolic-link.bin") : path);
  // Taken from the real file in both rows, so loading through the link is also checked against the
  // file behind it.
  const ino_t inode = Inode(path);
  const QStringList before = Entries(fresh_->path("targets"));
  // Six bytes are changed and five added, so restoring must both rewrite and shorten the file.
  WriteFile(path, QByteArray(bytes).replace(100, 6, "XXXXXX") + "grown");
  Quarnel32::File held;  // as another program holding the target open
  QVERIFY(held.Open(Std(path), Quarnel32::File::Mode::Read));

  const targetfile::RestoreReport report = targetfile::RestoreTarget();

  QVERIFY2(report.restored, report.error.c_str());
  QCOMPARE(ReadFile(path), bytes);
  QCOMPARE(ReadFile(fresh_->path("targets/hard-link.bin")), bytes);
  // Ten bytes more than the original, so a tail left from the five added ones would be read as
  // well and make the comparison fail.
  QByteArray seen(bytes.size() + 10, '\0');
  std::size_t got = 0;
  // The handle was opened before the restore. It sees the restored bytes only if they went into
  // the file it holds.
  QVERIFY(held.ReadAt(0, seen.data(), static_cast<std::size_t>(seen.size()), got));
  QCOMPARE(seen.left(static_cast<qsizetype>(got)), bytes);
  QCOMPARE(Inode(path), inode);
  // Restoring through the link must write to its destination and not put a file in place of the
  // link.
  QVERIFY(QFileInfo(fresh_->path("targets/symbolic-link.bin")).isSymLink());
  QCOMPARE(Entries(fresh_->path("targets")), before);
}

void TestTargetFile::restoreWorksInAFolderThatCannotBeWritten() {
  if (::geteuid() == 0)
    QSKIP(
        "root writes into read-only folders; restoreWritesIntoTheTargetItself shows that "
        "no new file is made");
  const QByteArray bytes = RandomBytes(5000, 34);
  const QString path = makeTarget("game.bin", bytes);
  loadGood(path);
  WriteFile(path, "corrupted");
  const QString folder = fresh_->path("targets");
  const QFileDevice::Permissions writable = QFile::permissions(folder);
  // Without write permission on the folder no file can be created, renamed or removed in it. The
  // target itself stays writable, so only restoring in place can work.
  QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

  const targetfile::RestoreReport report = targetfile::RestoreTarget();
  // Given back before the checks, because a failed check returns at once and would leave a folder
  // whose contents cannot be removed.
  QFile::setPermissions(folder, writable);

  QVERIFY2(report.restored, report.error.c_str());
  QCOMPARE(ReadFile(path), bytes);
}

void TestTargetFile::restoreThatFailsPartWaySaysSoAndCompletesWhenPressedAgain() {
  const QByteArray bytes = RandomBytes((1 << 20) + 17, 35);
  const QString path = makeTarget("game.bin", bytes);
  loadGood(path);
  // As long as the original but from another seed, so restored and untouched stretches can be told
  // apart afterwards.
  const QByteArray corrupted = RandomBytes(bytes.size(), 36);
  WriteFile(path, corrupted);
  std::optional<InstalledFaults> installed;
  installed.emplace();
  installed->faults.path = Std(path);
  // Writing to the target fails after 1000 bytes, in the middle of the restore. The working copy
  // has another path and is not affected.
  installed->faults.writeLimit = 1000;

  const targetfile::RestoreReport failed = targetfile::RestoreTarget();
  // Lifts the fault before the second attempt; the report of the first was kept above.
  installed.reset();

  QVERIFY(!failed.restored);
  QCOMPARE(Q(failed.error),
           "Restoring " + Native(path) + " from the working copy " + WorkingCopy() +
               " stopped part way:\r\n" + Native(path) +
               " could not be written: No space left on device.\r\n" + Native(path) +
               " is only partly restored. The working copy is intact: press Restore again to "
               "complete it.");
  const QByteArray partly = ReadFile(path);
  // The file is left as a mixture: the first 1000 bytes are restored and the rest is still
  // damaged. That is why the message must not claim that nothing was changed.
  QCOMPARE(partly.left(1000), bytes.left(1000));
  QCOMPARE(partly.mid(1000), corrupted.mid(1000));
  QCOMPARE(ReadFile(WorkingCopy()), bytes);

  // Needs no new load: the intact copy is still accepted as this target's and is written again.
  const targetfile::RestoreReport again = targetfile::RestoreTarget();

  QVERIFY2(again.restored, again.error.c_str());
  QCOMPARE(ReadFile(path), bytes);
  QCOMPARE(ReadFile(WorkingCopy()), bytes);
}

void TestTargetFile::restoreOnAFullDiskSaysSoAndCompletesOnceThereIsRoom() {
  QDir(fresh_->programFolder()).mkdir("small");
  const testing_support::SmallTmpfs disk(Std(fresh_->path("small")));
  if (!disk.Mounted()) QSKIP(disk.SkipReason().c_str());
  const QByteArray bytes = RandomBytes(200 * 1024, 37);
  // Only the target lies on the small disk. The program folder is not moved, so the working copy
  // is out of reach of the shortage.
  const QString path = fresh_->path("small/game.bin");
  WriteFile(path, bytes);
  loadGood(path);
  // The run emptied the target, and something else took half of the room meanwhile.
  WriteFile(path, QByteArray());
  // If 128 KiB are half of the room, the disk holds 256 KiB, and the 200 KiB of the target no
  // longer fit beside this file.
  WriteFile(fresh_->path("small/other.bin"), QByteArray(128 * 1024, 'o'));

  const targetfile::RestoreReport failed = targetfile::RestoreTarget();

  QVERIFY(!failed.restored);
  const QString full = Native(path) + " could not be written: No space left on device.\r\n";
  QVERIFY2(Q(failed.error).contains(full), failed.error.c_str());
  QVERIFY2(Q(failed.error).contains("is only partly restored"), failed.error.c_str());
  QCOMPARE(ReadFile(WorkingCopy()), bytes);
  QCOMPARE(Entries(fresh_->path("small")), QStringList({"game.bin", "other.bin"}));
  const QByteArray partly = ReadFile(path);
  QVERIFY(partly.size() < bytes.size());
  // However much was written, it is an unbroken beginning of the original. The exact size depends
  // on the room left, so only its being shorter is checked.
  QCOMPARE(partly, bytes.left(partly.size()));

  // Frees the room that was missing; nothing else changes before the second attempt.
  QVERIFY(QFile::remove(fresh_->path("small/other.bin")));
  const targetfile::RestoreReport again = targetfile::RestoreTarget();

  QVERIFY2(again.restored, again.error.c_str());
  QCOMPARE(ReadFile(path), bytes);
}

void TestTargetFile::writeTextFileWritesTheLogAndOneMoreLineEnd_data() {
  QTest::addColumn<int>("lines");
  QTest::newRow("empty log") << 0;
  QTest::newRow("one line") << 1;
  QTest::newRow("two lines") << 2;
}

void TestTargetFile::writeTextFileWritesTheLogAndOneMoreLineEnd() {
  QFETCH(int, lines);
  Quarnel32::CorruptionLog& log = State().log;
  // Called for the row without lines too, so an empty log here means a run that was begun but
  // replaced nothing.
  log.BeginRun("&H1A", false);
  for (int i = 0; i < lines; ++i)
    log.Append(static_cast<std::uint64_t>(0x1A + i), 0, 63 + i, i == 0);
  QByteArray expected;
  for (int i = 0; i < lines; ++i) {
    // Expected lines come from the log itself. This test is about how they are joined and ended,
    // and checks of their wording only how they begin.
    const std::string line = log.Line(static_cast<std::size_t>(i));
    QVERIFY2(QByteArray::fromStdString(line).startsWith("Replaced offset &H"), line.c_str());
    expected += QByteArray::fromStdString(line) + "\r\n";
  }
  // One more line end follows the last line's own, so an empty log gives a file of just "\r\n",
  // and two lines give three line ends.
  expected += "\r\n";
  const QString path = fresh_->path("log.txt");
  std::string error;

  QVERIFY2(targetfile::WriteTextFile(log, Std(path), error), error.c_str());

  QCOMPARE(ReadFile(path), expected);
  QVERIFY(error.empty());
}

void TestTargetFile::writeTextFileStreamsALongLogExactly() {
  Quarnel32::CorruptionLog& log = State().log;
  // 200,000 single entries and a progression go into the log, so the file comes from both ways of
  // adding to it.
  log.BeginRun("&H10", true);
  QRandomGenerator generator(16);
  for (std::uint32_t position = 0x10; position < 0x10 + 200'000; ++position)
    log.Append(position, static_cast<std::uint16_t>(generator.bounded(256)),
               static_cast<std::int32_t>(generator.bounded(256)), position == 0x10);
  log.BeginRun("&H1", false);
  log.AppendProgression(1, 3, 100'000, 0, 255);
  const QString path = fresh_->path("long.txt");
  std::string error;

  QVERIFY2(targetfile::WriteTextFile(log, Std(path), error), error.c_str());

  // The file must equal the text built in one piece, byte for byte, plus the one extra line end.
  QCOMPARE(ReadFile(path), QByteArray::fromStdString(log.Text()) + "\r\n");
}

void TestTargetFile::writeTextFileReplacesAnExistingFile() {
  const QString path = fresh_->path("log.txt");
  // Far longer than the new log, so any part of the old file that survived would show as a tail.
  WriteFile(path, QByteArray(10'000, 'x'));
  Quarnel32::CorruptionLog& log = State().log;
  log.BeginRun("&H1", false);
  log.Append(1, 0, 7, true);
  std::string error;

  QVERIFY2(targetfile::WriteTextFile(log, Std(path), error), error.c_str());
  // The first line end closes the line, the second is the extra one at the end of the file.
  QCOMPARE(ReadFile(path), QByteArray::fromStdString(log.Line(0)) + "\r\n\r\n");
  log.Clear();
  // Writing a cleared log is not an error and does not skip the file: the earlier text is replaced
  // by the single line end.
  QVERIFY2(targetfile::WriteTextFile(log, Std(path), error), error.c_str());
  QCOMPARE(ReadFile(path), QByteArray("\r\n"));
}

void TestTargetFile::writeTextFileThatFailsReportsAndWritesNothing_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("beneath a plain file") << "plain.txt/log.txt";
  QTest::newRow("in a missing folder") << "missing/log.txt";
  // This folder is already there in each test's program folder, so the name is taken by something
  // that cannot be written as a file.
  QTest::newRow("the name of a folder") << "Backup";
}

void TestTargetFile::writeTextFileThatFailsReportsAndWritesNothing() {
  QFETCH(QString, name);
  WriteFile(fresh_->path("plain.txt"), "plain");
  State().log.BeginRun("&H1", false);
  State().log.Append(1, 0, 7, true);
  // Taken after plain.txt was written, so that only what the failed call leaves behind could make
  // a difference.
  const QStringList before = QDir(fresh_->programFolder())
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  const QString path = fresh_->path(name);
  std::string error;

  QVERIFY(!targetfile::WriteTextFile(State().log, Std(path), error));

  QVERIFY2(Q(error).contains(Native(path)), error.c_str());
  // A reason has to follow the line that names the file; its words come from the system and are
  // not compared.
  QVERIFY2(Q(error).section("\r\n", 1, 1).size() > 1, error.c_str());
  QCOMPARE(QDir(fresh_->programFolder())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           before);
  QCOMPARE(ReadFile(fresh_->path("plain.txt")), QByteArray("plain"));
  // A log aimed at the folder's name must not end up inside the folder either.
  QVERIFY(QDir(fresh_->path("Backup")).isEmpty());
}

void TestTargetFile::writeTextFileOnAFullDiskSaysSoAndKeepsTheEarlierFile() {
  QDir(fresh_->programFolder()).mkdir("small");
  const testing_support::SmallTmpfs disk(Std(fresh_->path("small")));
  if (!disk.Mounted()) QSKIP(disk.SkipReason().c_str());
  const QString path = fresh_->path("small/log.txt");
  const QByteArray earlier = "an earlier log\r\n\r\n";
  WriteFile(path, earlier);
  Quarnel32::CorruptionLog& log = State().log;
  log.BeginRun("&H1", true);
  QRandomGenerator generator(38);
  // A line begins with the 18 characters "Replaced offset &H" and ends with two more, so 20,000
  // lines take at least 400,000 bytes, more than the small disk holds.
  for (std::uint32_t position = 1; position <= 20'000; ++position)
    log.Append(position, static_cast<std::uint16_t>(generator.bounded(256)),
               static_cast<std::int32_t>(generator.bounded(256)), position == 1);
  std::string error;

  QVERIFY(!targetfile::WriteTextFile(log, Std(path), error));

  QCOMPARE(Q(error), "Could not write the log to the file " + Native(path) +
                         ":\r\nNo space left on device.\r\nNothing was written; an earlier file of "
                         "that name was left as it was.");
  // The earlier log is still whole although the new one ran out of room part way, and the next
  // check finds no partial file beside it.
  QCOMPARE(ReadFile(path), earlier);
  QCOMPARE(Entries(fresh_->path("small")), QStringList({"log.txt"}));
}

void TestTargetFile::programFolderIsTheExecutablesFolderWhenWritable() {
  const std::string folder = Std(fresh_->programFolder());
  // A writable folder is handed back exactly as it was given.
  QCOMPARE(targetfile::ResolveProgramFolder(folder), folder);
  // Finding out leaves nothing behind.
  QCOMPARE(QDir(fresh_->programFolder())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList({"Backup"}));
}

void TestTargetFile::programFolderFallsBackToThePerUserFolder_data() {
  QTest::addColumn<QString>("name");
  // Two ways in which no folder can be used: this one cannot be created, and the next exists but
  // is a file. Neither depends on permissions, so the rows hold for root as well.
  QTest::newRow("beneath a plain file") << "plain.bin/bin";
  QTest::newRow("a plain file") << "plain.bin";
}

void TestTargetFile::programFolderFallsBackToThePerUserFolder() {
  QFETCH(QString, name);
  WriteFile(fresh_->path("plain.bin"), "plain");
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // An empty path would make QDir mean the current folder, and the next line would then delete
  // that. The check leaves the test before it can happen.
  QVERIFY(!perUser.isEmpty());
  // Removes what an earlier test or run left, so the folders found below were made by the call
  // under test.
  QDir(perUser).removeRecursively();

  const std::string folder = targetfile::ResolveProgramFolder(Std(fresh_->path(name)));

  QCOMPARE(Q(folder), Native(perUser));
  QVERIFY(QFileInfo(perUser).isDir());
  // The fallback is made ready for use, with its Backup folder, and not just named.
  QVERIFY(QFileInfo(perUser + "/Backup").isDir());
  QDir(perUser).removeRecursively();
}

void TestTargetFile::programFolderOfAnInstalledCopyIsThePerUserFolder() {
  // Installed into the user's own folders: bin can be written, and still nothing goes there.
  const QString bin = fresh_->path("prefix/bin");
  QVERIFY(QDir().mkpath(bin));
  QVERIFY(QDir().mkpath(DataFolderOf(bin) + "/applications"));
  // This desktop entry, a plain file with the program's id for its name, is what makes the copy
  // count as installed. It lies in the data folder, not beside the executable.
  WriteFile(DataFolderOf(bin) + "/applications/" QUARNEL_APP_ID ".desktop", "[Desktop Entry]\n");
  const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // Guards the removal below, as an empty path would stand for the current folder.
  QVERIFY(!perUser.isEmpty());
  QDir(perUser).removeRecursively();

  QVERIFY(targetfile::IsInstalledCopy(Std(bin)));
  const std::string folder = targetfile::ResolveProgramFolder(Std(bin));

  QCOMPARE(Q(folder), Native(perUser));
  QVERIFY(QFileInfo(perUser + "/Backup").isDir());
  // Nothing was created in bin, not even for a moment's trial that was left behind.
  QCOMPARE(Entries(bin), QStringList());
  QDir(perUser).removeRecursively();
}

void TestTargetFile::programFolderOfABuildIsItsOwn_data() {
  // What lies in the data folder beside the executable's folder, or "" for nothing.
  QTest::addColumn<QString>("entry");
  QTest::addColumn<bool>("entryIsAFolder");
  QTest::newRow("nothing") << "" << false;
  // A shared data folder holds entries of many programs; only the one with this program's id
  // counts.
  QTest::newRow("another program's desktop entry") << "org.example.Other.desktop" << false;
  // The name is right but it is not a file, so it does not mark an installation.
  QTest::newRow("a folder of the entry's name") << QUARNEL_APP_ID ".desktop" << true;
}

void TestTargetFile::programFolderOfABuildIsItsOwn() {
  QFETCH(QString, entry);
  QFETCH(bool, entryIsAFolder);
  const QString exeDir = fresh_->path("prefix/bin");
  QVERIFY(QDir().mkpath(exeDir));
  // The applications folder is made in every row, so its mere existence is shown not to be enough.
  const QString applications = DataFolderOf(exeDir) + "/applications";
  QVERIFY(QDir().mkpath(applications));
  if (entryIsAFolder)
    QVERIFY(QDir(applications).mkdir(entry));
  else if (!entry.isEmpty())
    WriteFile(applications + "/" + entry, "[Desktop Entry]\n");

  QVERIFY(!targetfile::IsInstalledCopy(Std(exeDir)));
  // The executable's folder is writable and not an installed one, so it is returned unchanged and
  // the per-user folder is not used.
  QCOMPARE(targetfile::ResolveProgramFolder(Std(exeDir)), Std(exeDir));
}

QTEST_MAIN(TestTargetFile)
#include "test_target_file.moc"
