// Where a JPEG's compressed data holds a marker that has no place there, in sequential and
// progressive pictures, and that what comes before it decodes.

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtTest>

#include "preview/jpeg_salvage.h"

namespace {

QByteArray Jpeg(bool progressive) {
  QImage image(96, 64, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 3, (x ^ y) * 4));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) qFatal("cannot encode");
  // A progressive picture's frame header, which a sequential one lacks.
  if (bytes.contains("\xFF\xC2") != progressive) qFatal("not the kind of JPEG asked for");
  return bytes;
}

// The first byte of the first scan's compressed data.
qsizetype ScanData(const QByteArray& jpeg) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  const auto length =
      (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  return sos + 2 + length;
}

// Where the first scan's compressed data ends: at the first marker that is not stuffing or a
// restart.
qsizetype ScanDataEnd(const QByteArray& jpeg) {
  qsizetype at = ScanData(jpeg);
  while (at + 1 < jpeg.size()) {
    const auto next = static_cast<unsigned char>(jpeg[at + 1]);
    if (jpeg[at] == '\xFF' && next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
      return at;
    ++at;
  }
  return jpeg.size();
}

// Halfway through the first scan's compressed data.
qsizetype MiddleOfData(const QByteArray& jpeg) { return (ScanData(jpeg) + ScanDataEnd(jpeg)) / 2; }

// A place in the data at least at from where two bytes can be written without touching an FF.
qsizetype PlainPlace(const QByteArray& jpeg, qsizetype from) {
  for (qsizetype at = from; at + 3 < jpeg.size(); ++at) {
    if (jpeg[at - 1] != '\xFF' && jpeg[at] != '\xFF' && jpeg[at + 1] != '\xFF' &&
        jpeg[at + 2] != '\xFF')
      return at;
  }
  qFatal("no place");
}

QByteArray With(QByteArray jpeg, qsizetype at, const QByteArray& bytes) {
  jpeg.replace(at, bytes.size(), bytes);
  return jpeg;
}

}  // namespace

class TestJpegSalvage : public QObject {
  Q_OBJECT

 private slots:
  void cuts_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<qint64>("offset");  // -1: no cut
    for (const bool progressive : {false, true}) {
      const QByteArray jpeg = Jpeg(progressive);
      const char* kind = progressive ? "progressive" : "sequential";
      const qsizetype middle = PlainPlace(jpeg, MiddleOfData(jpeg));
      if (middle + 2 >= ScanDataEnd(jpeg)) qFatal("no room in the first scan");
      QTest::addRow("%s, whole", kind) << jpeg << qint64{-1};
      QTest::addRow("%s, FF 5A in the data", kind)
          << With(jpeg, middle, "\xFF\x5A") << qint64{middle};
      QTest::addRow("%s, FF 00 and a restart in the data are data", kind)
          << With(jpeg, middle, QByteArray("\xFF\x00\xFF\xD3", 4)) << qint64{-1};
      QTest::addRow("%s, an end marker in the data ends it", kind)
          << With(jpeg, middle, "\xFF\xD9") << qint64{-1};
      QTest::addRow("%s, damage in the header", kind) << With(jpeg, 3, "\x00\x01") << qint64{-1};
    }
    // A sequential picture has one scan: tables after it have no place there.
    const QByteArray jpeg = Jpeg(false);
    const qsizetype middle = PlainPlace(jpeg, ScanData(jpeg) + 40);
    QTest::addRow("sequential, FF C4 in the data")
        << With(jpeg, middle, "\xFF\xC4") << qint64{middle};
    QTest::addRow("not a JPEG") << QByteArray("GIF89a and so on") << qint64{-1};
  }

  void cuts() {
    QFETCH(QByteArray, jpeg);
    QFETCH(qint64, offset);
    const std::optional<preview::JpegCut> cut = preview::CutAtStrayMarker(jpeg);
    QCOMPARE(cut.has_value(), offset >= 0);
    if (!cut) return;
    QCOMPARE(cut->offset, offset);
    QCOMPARE(cut->bytes, jpeg.left(offset) + QByteArray("\xFF\xD9"));
  }

  // Damage anywhere, headers and lengths included: a cut, when there is one, lies inside the file,
  // past the header of a scan, and its bytes are the file's up to it.
  void randomDamage() {
    QRandomGenerator random(11);
    for (const bool progressive : {false, true}) {
      const QByteArray whole = Jpeg(progressive);
      for (int round = 0; round < 2000; ++round) {
        QByteArray jpeg = whole;
        const int changes = random.bounded(1, 6);
        for (int i = 0; i < changes; ++i)
          jpeg[random.bounded(static_cast<int>(jpeg.size()))] =
              static_cast<char>(random.bounded(256));
        if (round % 7 == 0) jpeg.truncate(random.bounded(static_cast<int>(jpeg.size())));
        const std::optional<preview::JpegCut> cut = preview::CutAtStrayMarker(jpeg);
        if (!cut) continue;
        const qsizetype scan = jpeg.indexOf("\xFF\xDA");
        QVERIFY(scan > 0 && cut->offset > scan + 3 && cut->offset < jpeg.size());
        QCOMPARE(cut->bytes, jpeg.left(cut->offset) + QByteArray("\xFF\xD9"));
      }
    }
  }

  // The decoder gives nothing for the damaged picture, and the picture's full size for the cut.
  void theCutDecodes() {
    const QByteArray whole = Jpeg(false);
    const QByteArray damaged = With(whole, PlainPlace(whole, MiddleOfData(whole)), "\xFF\x5A");
    QBuffer broken;
    broken.setData(damaged);
    QVERIFY(QImageReader(&broken, "jpeg").read().isNull());
    const std::optional<preview::JpegCut> cut = preview::CutAtStrayMarker(damaged);
    QVERIFY(cut.has_value());
    QBuffer saved;
    saved.setData(cut->bytes);
    const QImage image = QImageReader(&saved, "jpeg").read();
    QCOMPARE(image.size(), QSize(96, 64));
  }
};

QTEST_MAIN(TestJpegSalvage)
#include "test_jpeg_salvage.moc"
