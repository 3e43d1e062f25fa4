// Measures how long the preview takes to show what a run did to a 4000 x 3000 JPEG: from the
// click on the main window's Erode button (offscreen) to the new picture painted in the preview
// window, with the time the click itself takes and the decode alone beside it. Prints the minimum,
// median and maximum of several runs; each run starts from the restored picture.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "mainwin/frmMain.h"
#include "preview/ImageView.h"
#include "preview/frmPreview.h"
#include "preview/preview_decode.h"
#include "preview/preview_window.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 9;

// A photograph's worth of detail: gradients, shapes and grain, so that the JPEG is as large as a
// camera's (a few MiB) and decodes as slowly.
QByteArray Photo() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(40, 60, 140));
  sky.setColorAt(1, QColor(230, 160, 90));
  painter.fillRect(image.rect(), sky);
  QRandomGenerator random(7);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 400; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000U));
    painter.drawEllipse(QPoint(random.bounded(kWidth), random.bounded(kHeight)),
                        random.bounded(20, 200), random.bounded(20, 200));
  }
  painter.end();
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int grain = random.bounded(-12, 13);
      const QRgb p = line[x];
      line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

// Runs the event loop until the preview has shown its newest refresh; false after 30 s.
bool WaitShown(frmPreview& preview) {
  QEventLoop loop;
  bool shown = false;
  QObject::connect(&preview, &frmPreview::refreshed, &loop, [&] {
    shown = true;
    loop.quit();
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  return shown;
}

struct Figures {
  std::vector<double> ms;
  void Print(const char* what) const {
    std::printf("%-44s min %7.1f  median %7.1f  max %7.1f ms\n", what,
                *std::min_element(ms.begin(), ms.end()), bench::Median(ms),
                *std::max_element(ms.begin(), ms.end()));
  }
};

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// kRuns runs of Erode, each from the restored picture: the click, and the click to the picture.
bool Measure(frmMain& window, frmPreview& preview, bool backup) {
  window.findChild<QCheckBox*>("chkBackup")->setChecked(backup);
  auto* erode = window.findChild<QAbstractButton*>("cmdErode");
  auto* restore = window.findChild<QAbstractButton*>("cmdRestore");
  Figures click, shown;
  for (int run = 0; run < kRuns; ++run) {
    restore->click();
    if (!WaitShown(preview)) return false;
    const QImage before = preview.imageView()->image();
    QElapsedTimer timer;
    timer.start();
    erode->click();
    click.ms.push_back(Ms(timer));
    if (!WaitShown(preview)) return false;
    preview.imageView()->repaint();
    shown.ms.push_back(Ms(timer));
    if (preview.imageView()->image() == before) {
      std::fprintf(stderr, "the run did not change the picture shown\n");
      return false;
    }
  }
  std::printf("Backup File %s:\n", backup ? "ticked (as at start)" : "not ticked");
  click.Print("  Erode click (the run, until it returns)");
  shown.Print("  Erode click to the new picture painted");
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("settings"));
  QDir(folder.path()).mkdir("Backup");
  Quarnel32::State().programFolder = QDir::toNativeSeparators(folder.path()).toStdString();
  bench::Silent silent;
  Quarnel32::SetMessageSink(&silent);

  const QString target = folder.filePath("photo.jpg");
  const QByteArray photo = Photo();
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size()) return 1;
  file.close();
  std::printf("%d x %d JPEG, %lld bytes; %d runs each\n", kWidth, kHeight,
              static_cast<long long>(photo.size()), kRuns);

  frmMain window;
  window.show();
  if (!window.LoadTargetFile(target.toStdString())) return 1;
  Quarnel32::SetMessageSink(&silent);
  window.findChild<QAction*>("mnuView_Preview")->trigger();
  frmPreview& preview = *OpenPreviewWindow();
  if (!WaitShown(preview)) return 1;
  std::printf("Preview window %d x %d, the picture decoded at %d x %d\n", preview.width(),
              preview.height(), preview.imageView()->image().width(),
              preview.imageView()->image().height());

  // A glitch as a user makes one: every 64 KiB from past the header, bytes strictly between 16
  // and 240 only, so that the picture still decodes.
  window.findChild<QAbstractButton*>("optRange")->click();
  window.findChild<QLineEdit*>("txtRangeFrom")->setText("16");
  window.findChild<QLineEdit*>("txtRangeTo")->setText("240");
  window.findChild<QLineEdit*>("txtStart")->setText("1000");
  window.findChild<QLineEdit*>("txtEnd")->setText(QString::number(photo.size() - 2, 16));
  window.findChild<QLineEdit*>("txtPower")->setText("65536");
  window.findChild<QLineEdit*>("txtRVal")->setText("90");

  if (!Measure(window, preview, true) || !Measure(window, preview, false)) return 1;

  Figures decode, full;
  const QSize bound = preview.imageView()->size() * preview.devicePixelRatioF();
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    const preview::PreviewResult fitted = preview::DecodePreview({target.toStdString(), bound});
    decode.ms.push_back(Ms(timer));
    timer.start();
    const preview::PreviewResult whole = preview::DecodePreview({target.toStdString(), {}});
    full.ms.push_back(Ms(timer));
    if (fitted.image.isNull() || whole.image.isNull()) return 1;
  }
  std::printf("The decode alone, on one thread:\n");
  decode.Print("  scaled to fit the preview, as it shows it");
  full.Print("  at the picture's full size, for comparison");
  Quarnel32::SetMessageSink(nullptr);
  return 0;
}
