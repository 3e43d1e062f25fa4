// The look for the target's changed ranges and the hex rows, apart from the window: known cases,
// random files against a byte-by-byte reference, holes, stopping, failing; the row texts and the
// scroll map of files with more rows than a scroll bar holds.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "preview/changed_ranges.h"
#include "preview/hex_rows.h"

using preview::ChangedRange;
using preview::ChangeScanEnd;

Q_DECLARE_METATYPE(std::vector<ChangedRange>)

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A change to the copy's bytes that makes the target: bytes set at offsets, then the length.
struct Edit {
  std::vector<std::pair<std::uint64_t, char>> bytes;
  std::int64_t lengthChange = 0;
};

class Pair {
 public:
  Pair(const QByteArray& copy, const QByteArray& target) {
    write(copyPath(), copy);
    write(targetPath(), target);
  }
  [[nodiscard]] std::string copyPath() const { return dir_.filePath("copy.bin").toStdString(); }
  [[nodiscard]] std::string targetPath() const { return dir_.filePath("target.bin").toStdString(); }

 private:
  static void write(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", path.c_str());
  }
  QTemporaryDir dir_;
};

struct Found {
  std::vector<ChangedRange> ranges;
  ChangeScanEnd end;
  int batches = 0;
};

Found Scan(const std::string& target, const std::string& copy, std::size_t maxRanges = 100'000) {
  Found found;
  preview::ChangeScanHooks hooks;
  hooks.found = [&found](std::vector<ChangedRange>&& batch) {
    if (batch.empty()) qFatal("an empty batch");
    ++found.batches;
    found.ranges.insert(found.ranges.end(), batch.begin(), batch.end());
  };
  found.end = preview::FindChangedRanges(target, copy, maxRanges, hooks);
  return found;
}

// The obvious way: every byte compared, runs gathered.
std::vector<ChangedRange> Reference(const QByteArray& target, const QByteArray& copy) {
  std::vector<ChangedRange> ranges;
  for (qsizetype i = 0; i < target.size(); ++i) {
    if (i < copy.size() && target[i] == copy[i]) continue;
    const auto at = static_cast<std::uint64_t>(i);
    if (!ranges.empty() && ranges.back().last + 1 == at) {
      ranges.back().last = at;
    } else {
      ranges.push_back({at, at});
    }
  }
  return ranges;
}

QByteArray Zeros(std::uint64_t size) { return QByteArray(static_cast<qsizetype>(size), '\0'); }

}  // namespace

class TestChangedRanges : public QObject {
  Q_OBJECT

 private slots:
  void knownCases_data() {
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<std::vector<ChangedRange>>("expected");
    const QByteArray base = Zeros(3 * kMiB + 100);
    auto with = [&base](std::initializer_list<std::uint64_t> offsets, char value = 'x') {
      QByteArray bytes = base;
      for (std::uint64_t offset : offsets) bytes[static_cast<qsizetype>(offset)] = value;
      return bytes;
    };
    QTest::newRow("equal") << base << base << std::vector<ChangedRange>{};
    QTest::newRow("first byte") << base << with({0}) << std::vector<ChangedRange>{{0, 0}};
    QTest::newRow("last byte") << base << with({3 * kMiB + 99})
                               << std::vector<ChangedRange>{{3 * kMiB + 99, 3 * kMiB + 99}};
    QTest::newRow("neighbours make one range")
        << base << with({10, 11, 12, 14}) << std::vector<ChangedRange>{{10, 12}, {14, 14}};
    QTest::newRow("a range across a block boundary")
        << base << with({kMiB - 2, kMiB - 1, kMiB, kMiB + 1})
        << std::vector<ChangedRange>{{kMiB - 2, kMiB + 1}};
    QTest::newRow("target longer: its tail is changed")
        << base.left(100) << base.left(150) << std::vector<ChangedRange>{{100, 149}};
    QTest::newRow("a change at the copy's end joins the tail")
        << base.left(100) << with({99}).left(150) << std::vector<ChangedRange>{{99, 149}};
    QTest::newRow("target shorter: only its own bytes count")
        << base.left(150) << with({3}).left(100) << std::vector<ChangedRange>{{3, 3}};
    QTest::newRow("empty target") << base.left(10) << QByteArray() << std::vector<ChangedRange>{};
    QTest::newRow("empty copy") << QByteArray() << base.left(5)
                                << std::vector<ChangedRange>{{0, 4}};
  }

  void knownCases() {
    QFETCH(QByteArray, copy);
    QFETCH(QByteArray, target);
    QFETCH(std::vector<ChangedRange>, expected);
    const Pair files(copy, target);
    const Found found = Scan(files.targetPath(), files.copyPath());
    QCOMPARE(found.end.how, ChangeScanEnd::How::Done);
    QVERIFY(found.ranges == expected);
    std::uint64_t bytes = 0;
    for (const ChangedRange& range : expected) bytes += range.Length();
    QCOMPARE(found.end.changedBytes, bytes);
    QVERIFY(!found.end.capped);
  }

  // Random changes in random places of files of a few blocks, against the reference.
  void matchesTheReference() {
    std::mt19937_64 random(7);
    for (int round = 0; round < 40; ++round) {
      const auto size = static_cast<qsizetype>(random() % (3 * kMiB));
      QByteArray copy(size, '\0');
      for (char& byte : copy) byte = static_cast<char>(random());
      QByteArray target = copy;
      const int changes = static_cast<int>(random() % 200);
      for (int i = 0; i < changes && size > 0; ++i) {
        const auto at = static_cast<qsizetype>(random() % static_cast<std::uint64_t>(size));
        const auto run = std::min<qsizetype>(static_cast<qsizetype>(random() % 40), size - at);
        for (qsizetype j = at; j < at + run; ++j) target[j] = static_cast<char>(random());
      }
      if (round % 3 == 1) target.append(static_cast<qsizetype>(random() % 300), 'z');
      if (round % 3 == 2) target.chop(std::min<qsizetype>(target.size(), 77));
      const Pair files(copy, target);
      const Found found = Scan(files.targetPath(), files.copyPath());
      QCOMPARE(found.end.how, ChangeScanEnd::How::Done);
      QVERIFY2(found.ranges == Reference(target, copy), qPrintable(QString::number(round)));
    }
  }

  // Holes in both files are equal without being read; data beyond a hole is still compared.
  void sparseFiles() {
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.bin"), target = dir.filePath("target.bin");
    constexpr std::uint64_t kSize = std::uint64_t{4} << 30;
    for (const QString& path : {copy, target}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(static_cast<qint64>(kSize)));
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(static_cast<qint64>(kSize - 5)));
    QCOMPARE(file.write("ab", 2), qint64(2));
    file.close();
    const Found found = Scan(target.toStdString(), copy.toStdString());
    QCOMPARE(found.end.how, ChangeScanEnd::How::Done);
    QVERIFY((found.ranges == std::vector<ChangedRange>{{kSize - 5, kSize - 4}}));
  }

  // More ranges than allowed: the first are told, and the end says there are more.
  void capped() {
    QByteArray copy = Zeros(1000), target = copy;
    for (int i = 0; i < 1000; i += 2) target[i] = 'x';
    const Pair files(copy, target);
    const Found found = Scan(files.targetPath(), files.copyPath(), 30);
    QCOMPARE(found.end.how, ChangeScanEnd::How::Done);
    QVERIFY(found.end.capped);
    QCOMPARE(found.ranges.size(), std::size_t{30});
    QCOMPARE(found.ranges.back(), (ChangedRange{58, 58}));
    QCOMPARE(found.end.changedBytes, std::uint64_t{30});
  }

  // Told block by block, so that a long file's list fills in as the look goes on.
  void toldAsItGoes() {
    QByteArray copy = Zeros(4 * kMiB), target = copy;
    for (std::uint64_t block = 0; block < 4; ++block)
      target[static_cast<qsizetype>(block * kMiB + 9)] = 'x';
    const Pair files(copy, target);
    const Found found = Scan(files.targetPath(), files.copyPath());
    QCOMPARE(found.ranges.size(), std::size_t{4});
    QCOMPARE(found.batches, 4);
  }

  void stopsWhenAsked() {
    QByteArray copy = Zeros(4 * kMiB), target = copy;
    target[static_cast<qsizetype>(3 * kMiB)] = 'x';
    const Pair files(copy, target);
    int asked = 0;
    std::vector<ChangedRange> told;
    preview::ChangeScanHooks hooks;
    hooks.found = [&told](std::vector<ChangedRange>&& batch) {
      told.insert(told.end(), batch.begin(), batch.end());
    };
    hooks.progress = [&asked](std::uint64_t done, std::uint64_t total) {
      if (done > total) qFatal("past the end");
      return ++asked < 2;
    };
    const ChangeScanEnd end =
        preview::FindChangedRanges(files.targetPath(), files.copyPath(), 100, hooks);
    QCOMPARE(end.how, ChangeScanEnd::How::Stopped);
    QCOMPARE(asked, 2);
    QVERIFY(told.empty());
  }

  void failsOnAMissingFile_data() {
    QTest::addColumn<bool>("copyMissing");
    QTest::newRow("copy") << true;
    QTest::newRow("target") << false;
  }

  void failsOnAMissingFile() {
    QFETCH(bool, copyMissing);
    const Pair files(Zeros(10), Zeros(10));
    const std::string missing = (copyMissing ? files.copyPath() : files.targetPath()) + ".gone";
    const ChangeScanEnd end =
        copyMissing ? Scan(files.targetPath(), missing).end : Scan(missing, files.copyPath()).end;
    QCOMPARE(end.how, ChangeScanEnd::How::Failed);
    QVERIFY2(end.error.find(missing + ": ") == 0, end.error.c_str());
  }

  // --- Hex rows -------------------------------------------------------------------------------

  void rowReaderMarksWhatDiffers_data() {
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<QString>("changed");  // one character per byte read: x changed, . not
    QTest::newRow("equal") << QByteArray("abcdef") << QByteArray("abcdef") << quint64(0)
                           << "......";
    QTest::newRow("one byte") << QByteArray("abcdef") << QByteArray("abXdef") << quint64(0)
                              << "..x...";
    QTest::newRow("at an offset") << QByteArray("abcdef") << QByteArray("abXdeY") << quint64(3)
                                  << "..x";
    QTest::newRow("past the copy's end")
        << QByteArray("abc") << QByteArray("abcdef") << quint64(1) << "..xxx";
    QTest::newRow("past the target's end")
        << QByteArray("abcdef") << QByteArray("abc") << quint64(0) << "...";
  }

  void rowReaderMarksWhatDiffers() {
    QFETCH(QByteArray, copy);
    QFETCH(QByteArray, target);
    QFETCH(quint64, offset);
    QFETCH(QString, changed);
    const Pair files(copy, target);
    preview::RowReader reader(files.targetPath(), files.copyPath());
    const preview::RowBytes rows = reader.Read(offset, 32);
    QVERIFY(rows.error.empty());
    QCOMPARE(rows.offset, offset);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rows.bytes.data()),
                        static_cast<qsizetype>(rows.bytes.size())),
             target.mid(static_cast<qsizetype>(offset)));
    QString marks;
    for (bool mark : rows.changed) marks += mark ? 'x' : '.';
    QCOMPARE(marks, changed);
    QVERIFY(reader.bytesRead() >= rows.bytes.size());
    QVERIFY(reader.bytesRead() <= 2 * rows.bytes.size());
  }

  void rowReaderWithoutACopyMarksNothing() {
    const Pair files(Zeros(4), QByteArray("wxyz"));
    preview::RowReader reader(files.targetPath(), {});
    const preview::RowBytes rows = reader.Read(0, 16);
    QCOMPARE(rows.bytes.size(), std::size_t{4});
    QCOMPARE(std::count(rows.changed.begin(), rows.changed.end(), true), 0);
    QCOMPARE(reader.bytesRead(), std::uint64_t{4});
  }

  void rowReaderTellsAFailedRead() {
    preview::RowReader reader("/nonexistent-folder/target.bin", {});
    const preview::RowBytes rows = reader.Read(0, 16);
    QVERIFY(rows.bytes.empty());
    QVERIFY(rows.error.find("/nonexistent-folder/target.bin: ") == 0);
  }

  void rowTexts_data() {
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<quint64>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("small file") << quint64(4096) << quint64(0x10) << "00000010";
    QTest::newRow("4 GiB: the last offset fits eight digits")
        << (quint64(1) << 32) << quint64(0xFFFFFFF0) << "FFFFFFF0";
    QTest::newRow("past 4 GiB: nine digits")
        << (quint64(1) << 32) + 1 << quint64(0x100000000) << "100000000";
    QTest::newRow("empty file") << quint64(0) << quint64(0) << "00000000";
  }

  void rowTexts() {
    QFETCH(quint64, fileSize);
    QFETCH(quint64, offset);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(preview::HexText(offset, preview::OffsetDigits(fileSize))),
             text);
  }

  void shownCharacters() {
    QCOMPARE(preview::ShownCharacter('A'), 'A');
    QCOMPARE(preview::ShownCharacter(' '), ' ');
    QCOMPARE(preview::ShownCharacter('~'), '~');
    for (int byte : {0x00, 0x1F, 0x7F, 0x80, 0xFF})
      QCOMPARE(preview::ShownCharacter(static_cast<unsigned char>(byte)), '.');
  }

  void scrollMap_data() {
    QTest::addColumn<quint64>("lastTop");
    QTest::newRow("none") << quint64(0);
    QTest::newRow("a few rows") << quint64(100);
    QTest::newRow("as many as steps") << quint64(preview::ScrollMap::kMaxSteps);
    QTest::newRow("64 GiB") << (quint64(64) << 30) / 16;
    QTest::newRow("the largest position") << quint64(INT64_MAX) / 16;
  }

  // Both ends are reached, and the steps climb with the rows.
  void scrollMap() {
    QFETCH(quint64, lastTop);
    const preview::ScrollMap map(lastTop);
    QCOMPARE(map.ToRow(0), quint64(0));
    QCOMPARE(map.ToRow(map.Maximum()), lastTop);
    QCOMPARE(map.ToValue(lastTop), map.Maximum());
    QVERIFY(map.Maximum() <= preview::ScrollMap::kMaxSteps);
    int before = -1;
    for (quint64 row : {quint64(0), lastTop / 3, lastTop / 2, lastTop}) {
      const int value = map.ToValue(row);
      QVERIFY(value >= before);
      before = value;
      QVERIFY(map.ToRow(value) <= row);  // never past the row asked for
    }
  }
};

QTEST_MAIN(TestChangedRanges)
#include "test_changed_ranges.moc"
