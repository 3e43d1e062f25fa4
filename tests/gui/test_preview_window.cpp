// The preview window: pictures decoded, in full or in part; pictures that do not decode; other
// files as hex rows with the bytes a run changed marked and listed; only the rows in view read,
// however long the file; a newer refresh winning over an older one; one window at a time.

#include <QAbstractItemView>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <string>

#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/run_settings.h"
#include "preview/HexView.h"
#include "preview/ImageView.h"
#include "preview/frmPreview.h"
#include "preview/preview_decode.h"
#include "preview/preview_window.h"
#include "targetfile/target_file.h"
#include "tests/gui/gui_test_support.h"

namespace {

QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
  }
  return image;
}

QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality)) qFatal("cannot encode as %s", format);
  return bytes;
}

// Target files in a folder of their own, apart from the program folder.
class Targets {
 public:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(path));
    return QDir::toNativeSeparators(path);
  }
  // A file of size bytes that takes no room: one hole.
  QString sparse(const QString& name, qint64 size) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
      qFatal("cannot make %s", qPrintable(path));
    return QDir::toNativeSeparators(path);
  }

 private:
  QTemporaryDir dir_;
};

QString FileLine(frmPreview& preview) { return Find<QLabel>(preview, "lblPreviewFile")->text(); }
QLabel* Note(frmPreview& preview) { return Find<QLabel>(preview, "lblPreviewNote"); }
QWidget* Page(frmPreview& preview) {
  return Find<QStackedWidget>(preview, "stkPreview")->currentWidget();
}
QListWidget* Changes(frmPreview& preview) { return Find<QListWidget>(preview, "lstChanges"); }

// Refreshes and waits until the result is on show (at once when there is nothing to decode).
bool Refreshed(frmPreview& preview) {
  QSignalSpy shown(&preview, &frmPreview::refreshed);
  preview.refresh();
  return shown.count() == 1 || shown.wait();
}

// The window shown at a size that holds a few dozen rows.
struct Shown {
  FreshProcess process;
  MessageRecorder messages;
  Targets files;
  frmPreview preview;
  Shown() {
    preview.resize(900, 600);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview)) qFatal("the preview does not show");
  }
};

// A byte pass over the target from start to end (positions from 1, in hex) writing value.
void Erode(const char* start, const char* end, const char* power = "1", const char* value = "63") {
  Quarnel32::RunSettings settings;
  settings.txtStart = start;
  settings.txtEnd = end;
  settings.txtPower = power;
  settings.txtRVal = value;
  settings.chkBackup = false;
  settings.chkLog = false;
  Quarnel32::SlopeSettingsHolder slope;
  Quarnel32::PredefinedListHolder predefined;
  if (Quarnel32::Erode({settings, slope, predefined}) != Quarnel32::RunOutcome::Completed)
    qFatal("the run did not complete");
}

QStringList ListedChanges(frmPreview& preview) {
  QStringList texts;
  for (int i = 0; i < Changes(preview)->count(); ++i) texts << Changes(preview)->item(i)->text();
  return texts;
}

QColor ColourOfCell(HexView& view, std::uint64_t offset) {
  const QRect cell = view.hexCell(offset);
  if (cell.isEmpty()) return {};
  return view.viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(1, 1));
}

}  // namespace

class TestPreviewWindow : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { preview::SetDecodeGate({}); }

  // --- Pictures -------------------------------------------------------------------------------

  void decodesAPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << "picture.png" << QByteArray("PNG");
    QTest::newRow("BMP") << "picture.bmp" << QByteArray("BMP");
    QTest::newRow("PPM") << "picture.ppm" << QByteArray("PPM");
    QTest::newRow("PNG without its suffix") << "picture.bin" << QByteArray("PNG");
  }

  void decodesAPicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    Shown s;
    const QImage picture = Picture(40, 30);
    const QByteArray bytes = Encoded(picture, format);
    Quarnel32::MakeTarget(s.files.write(name, bytes).toStdString());
    QVERIFY(Refreshed(s.preview));

    QCOMPARE(Page(s.preview), static_cast<QWidget*>(s.preview.imageView()));
    QCOMPARE(s.preview.imageView()->image().convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(FileLine(s.preview),
             QStringLiteral("%1: %2 image, 40 x 30, %3 bytes").arg(name, format).arg(bytes.size()));
    QVERIFY(Note(s.preview)->isHidden());
    // Scaled to fit, proportions kept, and centred.
    const QRect drawn = s.preview.imageView()->imageRect();
    QCOMPARE(drawn.height(), s.preview.imageView()->height());
    QCOMPARE(drawn.width(), drawn.height() * 40 / 30);
  }

  // Larger than the window: decoded no larger than it is shown.
  void decodesALargePictureToFit() {
    Shown s;
    Quarnel32::MakeTarget(
        s.files.write("large.png", Encoded(Picture(3000, 2000), "PNG")).toStdString());
    QVERIFY(Refreshed(s.preview));
    const QImage shown = s.preview.imageView()->image();
    QVERIFY(!shown.isNull());
    const QSize room = s.preview.imageView()->size() * s.preview.devicePixelRatioF();
    QVERIFY(shown.width() <= room.width() + 1 && shown.height() <= room.height() + 1);
    QCOMPARE(shown.width() * 2000 / 3000, shown.height());
    QVERIFY(FileLine(s.preview).contains("PNG image, 3000 x 2000"));
  }

  void showsThePartThatDecodes_data() {
    QTest::addColumn<double>("kept");
    QTest::newRow("three quarters") << 0.75;
    QTest::newRow("half") << 0.5;
  }

  // A JPEG cut short decodes as far as its data goes, and a line says so.
  void showsThePartThatDecodes() {
    QFETCH(double, kept);
    Shown s;
    const QImage picture = Picture(160, 120);
    const QByteArray jpeg = Encoded(picture, "JPEG", 90);
    const auto cut = static_cast<qsizetype>(static_cast<double>(jpeg.size()) * kept);
    Quarnel32::MakeTarget(s.files.write("cut.jpg", jpeg.left(cut)).toStdString());
    QVERIFY(Refreshed(s.preview));

    QCOMPARE(Page(s.preview), static_cast<QWidget*>(s.preview.imageView()));
    const QImage shown = s.preview.imageView()->image();
    QCOMPARE(shown.size(), picture.size());
    QVERIFY(Note(s.preview)->isVisibleTo(&s.preview));
    QVERIFY2(
        Note(s.preview)->text().startsWith("Only part of this image decodes. The decoder says: "),
        qPrintable(Note(s.preview)->text()));
    QVERIFY2(Note(s.preview)->text().contains("premature end", Qt::CaseInsensitive),
             qPrintable(Note(s.preview)->text()));
    // The top decoded: close to the picture (JPEG is not exact); the bottom did not: one flat fill.
    const QColor top = shown.pixelColor(80, 2), wanted = picture.pixelColor(80, 2);
    QVERIFY(qAbs(top.red() - wanted.red()) < 24 && qAbs(top.green() - wanted.green()) < 24);
    QCOMPARE(shown.pixelColor(10, 119), shown.pixelColor(150, 119));
  }

  // A run that makes a marker in a JPEG's data stops the decoder outright, with no picture; the
  // part before that marker is shown, and the line says where the decoder stops.
  void showsThePartBeforeAStrayMarker() {
    Shown s;
    const QImage picture = Picture(160, 120);
    QByteArray jpeg = Encoded(picture, "JPEG", 90);
    qsizetype at = jpeg.size() * 3 / 4;
    while (jpeg[at - 1] == '\xFF' || jpeg[at] == '\xFF' || jpeg[at + 1] == '\xFF' ||
           jpeg[at + 2] == '\xFF')
      ++at;
    jpeg[at] = '\xFF';
    jpeg[at + 1] = '\x5A';
    Quarnel32::MakeTarget(s.files.write("marked.jpg", jpeg).toStdString());
    QVERIFY(Refreshed(s.preview));

    QCOMPARE(Page(s.preview), static_cast<QWidget*>(s.preview.imageView()));
    const QString note = Note(s.preview)->text();
    const QString offset = QString::number(at, 16).toUpper().rightJustified(8, '0');
    QVERIFY2(note.startsWith("Only part of this image decodes. The decoder says: ") &&
                 note.contains("Unsupported marker type 0x5a") &&
                 note.endsWith(QStringLiteral("(at offset %1, where it stops)").arg(offset)),
             qPrintable(note));
    const QImage shown = s.preview.imageView()->image();
    QCOMPARE(shown.size(), picture.size());
    const QColor top = shown.pixelColor(80, 2), wanted = picture.pixelColor(80, 2);
    QVERIFY(qAbs(top.red() - wanted.red()) < 24 && qAbs(top.green() - wanted.green()) < 24);
    QCOMPARE(shown.pixelColor(10, 119), shown.pixelColor(150, 119));
  }

  void showsTheReadersErrorWhenNothingDecodes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("note");
    const QByteArray png = Encoded(Picture(60, 40), "PNG");
    QByteArray changed = png;
    changed[png.indexOf("IDAT") + 20] = static_cast<char>(changed[png.indexOf("IDAT") + 20] ^ 0x55);
    QTest::newRow("PNG cut short") << "cut.png" << png.left(png.size() / 2)
                                   << "The PNG image does not decode: Unable to read image data.";
    QTest::newRow("PNG with a changed byte")
        << "changed.png" << changed << "The PNG image does not decode: Unable to read image data.";
    QTest::newRow("named PNG, holding text") << "text.png" << QByteArray("not a picture at all")
                                             << "It is named as a PNG image, but no image reader "
                                                "recognises it: Unsupported image format.";
  }

  // The error, and the bytes in its place.
  void showsTheReadersErrorWhenNothingDecodes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, note);
    Shown s;
    Quarnel32::MakeTarget(s.files.write(name, bytes).toStdString());
    QVERIFY(Refreshed(s.preview));
    QCOMPARE(Note(s.preview)->text(), note);
    QVERIFY(Note(s.preview)->isVisibleTo(&s.preview));
    QVERIFY(s.preview.hexView()->isVisibleTo(&s.preview));
    QCOMPARE(FileLine(s.preview), QStringLiteral("%1: %2 bytes").arg(name).arg(bytes.size()));
    const preview::RowBytes& rows = s.preview.hexView()->rowsInView();
    QCOMPARE(rows.offset, std::uint64_t{0});
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rows.bytes.data()),
                        static_cast<qsizetype>(rows.bytes.size())),
             bytes.left(static_cast<qsizetype>(rows.bytes.size())));
  }

  // --- Bytes ----------------------------------------------------------------------------------

  void marksTheBytesARunChanged_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QList<quint64>>("changed");  // offsets from 0
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("four bytes in a row")
        << "11"
        << "14"
        << "1" << QList<quint64>{16, 17, 18, 19} << QStringList{"00000010-00000013  4 bytes"};
    QTest::newRow("every other byte")
        << "21"
        << "25"
        << "2" << QList<quint64>{32, 34, 36}
        << QStringList{"00000020  1 byte", "00000022  1 byte", "00000024  1 byte"};
    QTest::newRow("the last byte")
        << "1000"
        << "1000"
        << "1" << QList<quint64>{4095} << QStringList{"00000FFF  1 byte"};
  }

  void marksTheBytesARunChanged() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, power);
    QFETCH(QList<quint64>, changed);
    QFETCH(QStringList, listed);
    Shown s;
    const QString path = s.files.write("game.bin", QByteArray(4096, '\x01'));
    QVERIFY(targetfile::LoadTarget(path.toStdString()).workingCopyTaken);
    Erode(qPrintable(start), qPrintable(end), qPrintable(power));
    QSignalSpy listedAll(&s.preview, &frmPreview::changesListed);
    QVERIFY(Refreshed(s.preview));
    QVERIFY(listedAll.count() == 1 || listedAll.wait());
    QCOMPARE(ListedChanges(s.preview), listed);
    QCOMPARE(Find<QLabel>(s.preview, "lblChanges")->text(),
             QStringLiteral("%1 changed range%2, %3 byte%4.")
                 .arg(listed.size())
                 .arg(listed.size() == 1 ? "" : "s")
                 .arg(changed.size())
                 .arg(changed.size() == 1 ? "" : "s"));

    // Jumping to the last range brings it into view, and its bytes are on red there, and only
    // they.
    HexView& view = *s.preview.hexView();
    Changes(s.preview)->setCurrentRow(Changes(s.preview)->count() - 1);
    const quint64 last = changed.last();
    QVERIFY(!view.hexCell(last).isEmpty());
    const preview::RowBytes& rows = view.rowsInView();
    for (std::size_t i = 0; i < rows.bytes.size(); ++i) {
      const quint64 offset = rows.offset + i;
      QCOMPARE(static_cast<bool>(rows.changed[i]), changed.contains(offset));
      if (changed.contains(offset)) QCOMPARE(rows.bytes[i], static_cast<unsigned char>(63));
    }
    QCOMPARE(ColourOfCell(view, last), HexView::kChangedBackground);
    QVERIFY(ColourOfCell(view, last - 1) != HexView::kChangedBackground ||
            changed.contains(last - 1));
  }

  // Restored: nothing differs any more.
  void nothingMarkedAfterARestore() {
    Shown s;
    const QString path = s.files.write("game.bin", QByteArray(256, 'a'));
    QVERIFY(targetfile::LoadTarget(path.toStdString()).workingCopyTaken);
    Erode("1", "10");
    QVERIFY(targetfile::RestoreTarget().restored);
    QSignalSpy listedAll(&s.preview, &frmPreview::changesListed);
    QVERIFY(Refreshed(s.preview));
    QVERIFY(listedAll.count() == 1 || listedAll.wait());
    QCOMPARE(Changes(s.preview)->count(), 0);
    QCOMPARE(Find<QLabel>(s.preview, "lblChanges")->text(),
             QString("No byte differs from the working copy."));
    const auto& marks = s.preview.hexView()->rowsInView().changed;
    QCOMPARE(std::count(marks.begin(), marks.end(), true), 0);
  }

  // The working copy of another target is no measure of this one.
  void marksNothingWithoutItsOwnWorkingCopy() {
    Shown s;
    QVERIFY(targetfile::LoadTarget(s.files.write("other.bin", QByteArray(64, 'z')).toStdString())
                .workingCopyTaken);
    Quarnel32::MakeTarget(s.files.write("game.bin", QByteArray(64, 'a')).toStdString());
    QVERIFY(Refreshed(s.preview));
    QCOMPARE(Find<QLabel>(s.preview, "lblChanges")->text(),
             QString("No working copy was taken of this file, so no byte is marked as changed."));
    QCOMPARE(Changes(s.preview)->count(), 0);
    const auto& marks = s.preview.hexView()->rowsInView().changed;
    QCOMPARE(std::count(marks.begin(), marks.end(), true), 0);
  }

  void readsOnlyTheRowsInView_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("4 GiB") << (qint64(4) << 30);
    QTest::newRow("64 GiB: more rows than a scroll bar holds") << (qint64(64) << 30);
  }

  // A huge file opens with its first rows read and no more; the last rows read as few.
  void readsOnlyTheRowsInView() {
    QFETCH(qint64, size);
    Shown s;
    Quarnel32::MakeTarget(s.files.sparse("huge.bin", size).toStdString());
    QVERIFY(Refreshed(s.preview));
    HexView& view = *s.preview.hexView();
    QCOMPARE(FileLine(s.preview), QStringLiteral("huge.bin: %1 bytes").arg(size));
    const std::uint64_t inView =
        static_cast<std::uint64_t>(view.visibleRowCount()) * preview::kBytesPerRow;
    QVERIFY(inView > 0);
    QCOMPARE(view.rowsInView().offset, std::uint64_t{0});
    QCOMPARE(view.rowsInView().bytes.size(), inView);
    QVERIFY2(view.bytesRead() <= 4 * inView, qPrintable(QString::number(view.bytesRead())));

    const std::uint64_t before = view.bytesRead();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const preview::RowBytes& rows = view.rowsInView();
    QCOMPARE(rows.offset + rows.bytes.size(), static_cast<std::uint64_t>(size));
    QVERIFY(rows.bytes.size() <= inView);
    QVERIFY(view.bytesRead() - before <= inView);
  }

  // --- Refreshes ------------------------------------------------------------------------------

  // A refresh still decoding when a newer one has been shown is dropped, not shown over it.
  void aNewerRefreshWins() {
    Shown s;
    const QString slow = s.files.write("slow.png", Encoded(Picture(20, 20), "PNG"));
    const QString fast = s.files.write("fast.bin", QByteArray("bytes, not a picture"));
    QSemaphore held;
    std::atomic<bool> reached{false};
    preview::SetDecodeGate([&](const std::string& path) {
      if (path != slow.toStdString()) return;
      reached = true;
      held.acquire();
    });
    QSignalSpy shown(&s.preview, &frmPreview::refreshed);
    QSignalSpy dropped(&s.preview, &frmPreview::staleResultDropped);
    Quarnel32::MakeTarget(slow.toStdString());
    s.preview.refresh();
    QTRY_VERIFY(reached);
    Quarnel32::MakeTarget(fast.toStdString());
    s.preview.refresh();
    QVERIFY(shown.wait());
    QCOMPARE(FileLine(s.preview), QString("fast.bin: 20 bytes"));

    held.release();
    QVERIFY(dropped.wait());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(FileLine(s.preview), QString("fast.bin: 20 bytes"));
    QVERIFY(s.preview.imageView()->image().isNull());
    QVERIFY(s.preview.hexView()->isVisibleTo(&s.preview));
  }

  void nothingLoaded() {
    Shown s;
    QVERIFY(Refreshed(s.preview));
    QCOMPARE(FileLine(s.preview), QString("No file is loaded: load one to see it here."));
  }

  void aVanishedTargetSaysSo() {
    Shown s;
    const QString path = s.files.write("gone.bin", "abc");
    Quarnel32::MakeTarget(path.toStdString());
    QVERIFY(QFile::remove(path));
    QVERIFY(Refreshed(s.preview));
    QCOMPARE(FileLine(s.preview), QString("gone.bin cannot be shown."));
    QCOMPARE(Note(s.preview)->text(), QString("The file no longer exists."));
  }

  // --- The single window ----------------------------------------------------------------------

  void oneWindowAtATime() {
    FreshProcess process;
    QWidget owner;
    ShowPreviewWindow(&owner);
    frmPreview* first = OpenPreviewWindow();
    QVERIFY(first != nullptr);
    QCOMPARE(first->parentWidget(), &owner);
    QCOMPARE(first->windowTitle(), QString("Preview"));
    ShowPreviewWindow(&owner);
    QCOMPARE(OpenPreviewWindow(), first);
    QCOMPARE(owner.findChildren<frmPreview*>().size(), 1);
    first->close();
    QCOMPARE(OpenPreviewWindow(), nullptr);
    RefreshPreviewWindow();  // none open: nothing happens
    ShowPreviewWindow(&owner);
    QVERIFY(OpenPreviewWindow() != nullptr);
  }
};

QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
