// Saves a picture of every window of the program into the folder given as the argument: the main
// window before and after a run, the open-file and save dialogs, the slope and predefined values
// dialogs, the help and about windows, the preview of a glitched picture and of a ROM's bytes, and
// the Open Target With dialog. Runs on the offscreen platform unless told otherwise.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadialGradient>
#include <QSettings>
#include <QTimer>

#include <cstdio>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "help/frmAbout.h"
#include "help/frmHelp.h"
#include "help/help_windows.h"
#include "mainwin/frmMain.h"
#include "opening/frmOpenWith.h"
#include "preview/frmPreview.h"
#include "preview/preview_window.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "ui/program_look.h"

namespace {

// The pictures are of the windows, not of message boxes.
class NoMessages final : public Quarnel32::MessageSink {
 public:
  void ShowMessage(Quarnel32::MessageIcon, const std::string&, const std::string&) override {}
};

bool Shoot(QWidget& window, const QDir& into, const char* name) {
  window.show();
  QCoreApplication::processEvents();
  const QString path = into.filePath(QString::fromLatin1(name));
  if (window.grab().save(path)) return true;
  std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  return false;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sunset over striped hills, as a JPEG: smooth areas and edges, so that the glitches show.
QByteArray Sunset() {
  QImage image(480, 320, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 200);
  sky.setColorAt(0, QColor(30, 20, 90));
  sky.setColorAt(1, QColor(250, 140, 60));
  painter.fillRect(image.rect(), sky);
  QRadialGradient sun(240, 190, 70);
  sun.setColorAt(0, QColor(255, 250, 200));
  sun.setColorAt(1, QColor(255, 120, 40, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sun);
  painter.drawEllipse(QPoint(240, 190), 70, 70);
  for (int band = 0; band < 6; ++band) {
    painter.setBrush(QColor(20 + band * 12, 60 + band * 20, 50 + band * 8));
    const int top = 200 + band * 20;
    painter.drawRect(0, top, 480, 320 - top);
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// Bytes that look like a ROM: a header with a title, code-like bytes, then tiles of patterns.
QByteArray Rom() {
  QByteArray bytes("NES\x1a\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
  bytes += QByteArray("QUARNEL TEST CART  (C) 2026  ");
  while (bytes.size() < 0x200) bytes += static_cast<char>((bytes.size() * 37) % 251);
  while (bytes.size() < 0x1000) bytes += static_cast<char>((bytes.size() & 8) != 0 ? 0xFF : 0x00);
  return bytes;
}

// Runs the event loop until the preview has emitted signal (or five seconds have gone).
void WaitFor(frmPreview& preview, void (frmPreview::*signal)()) {
  QEventLoop loop;
  QObject::connect(&preview, signal, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
}

void Erode(frmMain& window, const char* start, const char* end, const char* power,
           const char* value) {
  window.findChild<QLineEdit*>("txtStart")->setText(start);
  window.findChild<QLineEdit*>("txtEnd")->setText(end);
  window.findChild<QLineEdit*>("txtPower")->setText(power);
  window.findChild<QLineEdit*>("txtRVal")->setText(value);
  window.findChild<QAbstractButton*>("cmdErode")->click();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: shoot_windows <folder for the pictures>\n");
    return 2;
  }
  const QDir into(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(into.path())) return 1;
  ui::ApplyProgramLook();

  // A program folder and a target of its own, so that no real file is touched; the folder's name
  // is fixed so that the pictures come out the same at every run.
  QDir scratch(QDir::temp().filePath("quarnel-screenshots"));
  scratch.removeRecursively();
  QDir().mkpath(scratch.path());
  QDir(scratch.path()).mkpath("Backup");
  QDir(scratch.path()).mkpath("roms");
  // The recent targets and the Open With choice are remembered there too, not in the user's
  // settings, and none of the user's is taken up (Open After Every Erode would start a program).
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("settings"));
  Quarnel32::State().programFolder = QDir::toNativeSeparators(scratch.path()).toStdString();
  const QString target = QDir::toNativeSeparators(scratch.filePath("roms/game.bin"));
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, '\0')) != 4096) return 1;
  file.close();
  QDir::setCurrent(scratch.filePath("roms"));

  NoMessages messages;
  Quarnel32::SetMessageSink(&messages);

  frmMain window;
  bool ok = Shoot(window, into, "main.png");

  if (!window.LoadTargetFile(target.toStdString())) return 1;
  window.findChild<QLineEdit*>("txtEnd")->setText("40");
  window.findChild<QAbstractButton*>("cmdErode")->click();
  ok = Shoot(window, into, "main_loaded.png") && ok;

  frmLoad load([](const std::string&) { return false; }, &window);
  ok = Shoot(load, into, "load.png") && ok;
  load.hide();
  frmSaveText save(&window);
  ok = Shoot(save, into, "save.png") && ok;
  save.hide();

  ok = Shoot(window.slopeWindow().Instance(), into, "slope.png") && ok;
  frmPredefined& predefined = window.predefinedWindow().Instance();
  predefined.findChild<QListWidget*>("Lst")->addItems({"5", "6", "7"});
  ok = Shoot(predefined, into, "predefined.png") && ok;

  // The preview of a ROM after a run over its header and code: the changed bytes on red, the
  // second range jumped to.
  const QString rom = QDir::toNativeSeparators(scratch.filePath("roms/cart.nes"));
  if (!WriteFile(rom, Rom()) || !window.LoadTargetFile(rom.toStdString())) return 1;
  window.findChild<QAction*>("mnuView_Preview")->trigger();
  frmPreview& preview = *OpenPreviewWindow();
  preview.resize(820, 460);
  WaitFor(preview, &frmPreview::changesListed);
  Erode(window, "14", "1A0", "25", "0");
  WaitFor(preview, &frmPreview::changesListed);
  preview.findChild<QListWidget*>("lstChanges")->setCurrentRow(1);
  ok = Shoot(preview, into, "preview_hex.png") && ok;

  // The preview of a picture glitched by a run over its compressed data.
  const QString picture = QDir::toNativeSeparators(scratch.filePath("roms/sunset.jpg"));
  const QByteArray sunset = Sunset();
  if (!WriteFile(picture, sunset) || !window.LoadTargetFile(picture.toStdString())) return 1;
  preview.resize(520, 400);
  WaitFor(preview, &frmPreview::refreshed);
  // From past the header's tables to the last bytes before the end marker, only bytes strictly
  // between 16 and 240: no marker (FF) or its stuffing (00) is touched, so the picture still
  // decodes, with its blocks shifted and recoloured.
  window.findChild<QAbstractButton*>("optRange")->click();
  window.findChild<QLineEdit*>("txtRangeFrom")->setText("16");
  window.findChild<QLineEdit*>("txtRangeTo")->setText("240");
  const QByteArray end = QByteArray::number(sunset.size() - 2, 16);
  Erode(window, "1400", end.constData(), "4F1", "90");
  WaitFor(preview, &frmPreview::refreshed);
  ok = Shoot(preview, into, "preview_image.png") && ok;
  preview.close();

  frmOpenWith openWith(picture, {false, QStringLiteral("/usr/games/emulator")}, &window);
  ok = Shoot(openWith, into, "open_with.png") && ok;
  openWith.hide();

  ShowHelpWindow(&window);
  ok = Shoot(*OpenHelpWindow(), into, "help.png") && ok;
  ShowAboutWindow(&window);
  ok = Shoot(*OpenAboutWindow(), into, "about.png") && ok;

  Quarnel32::SetMessageSink(nullptr);
  return ok ? 0 : 1;
}
