#include "tests/gui/gui_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "engine/quarnel32.h"
#include "opening/ProgramSettings.h"
#include "ui/colours.h"
#include "ui/twips.h"

void Click(QWidget& window, const QString& name) {
  QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
}

QWidget* NextTabStop(QWidget* from) {
  QWidget* next = from->nextInFocusChain();
  while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

QWidget* PreviousTabStop(QWidget* to) {
  QWidget* previous = to->previousInFocusChain();
  while (previous != to && !((previous->focusPolicy() & Qt::TabFocus) && previous->isEnabled() &&
                             previous->isVisible()))
    previous = previous->previousInFocusChain();
  return previous;
}

void PressOnFocus(QWidget& window, Qt::Key key) {
  QWidget* focus = window.focusWidget();
  QTest::keyClick(focus ? focus : &window, key);
}

QString FocusName(QWidget& window) {
  return window.focusWidget() ? window.focusWidget()->objectName() : QString("(none)");
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

QRect InPixels(const QRect& twips) {
  return ui::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height());
}

void CheckLaidOutInTwips(QWidget& window, const QString& name, const QRect& twips) {
  auto* control = window.findChild<QWidget*>(name);
  QVERIFY2(control, qPrintable(name));
  QCOMPARE(control->parentWidget(), &window);
  QCOMPARE(control->geometry(), InPixels(twips));
  QCOMPARE(control->font().family(), QString("Arial"));
  QCOMPARE(control->font().pointSizeF(), 8.25);
}

void CheckToolWindow(QWidget& window, QWidget& owner, const QString& caption, int widthTwips,
                     int heightTwips) {
  QCOMPARE(window.parentWidget(), &owner);
  QCOMPARE(window.windowType(), Qt::Tool);
  QCOMPARE(window.windowTitle(), caption);
  QCOMPARE(window.minimumSize(), QSize(ui::Twips(widthTwips), ui::Twips(heightTwips)));
  QCOMPARE(window.maximumSize(), window.minimumSize());
  QCOMPARE(window.palette().color(QPalette::Window), ui::kFaceGrey);
}

void CheckWhiteOnBlack(QWidget* box) {
  QCOMPARE(box->palette().color(QPalette::Base), QColor(Qt::black));
  QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::white));
}

void FreshSettings() {
  static QTemporaryDir folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  opening::ProgramSettings().clear();
}

QString WriteArgumentRecorder(const QString& folder, const QString& writesTo) {
  const QString path = QDir(folder).filePath("record-argument.sh");
  QFile script(path);
  if (!script.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  // The file is written under another name and renamed, so that it is never seen half written.
  QString quoted = writesTo;
  quoted.replace("'", "'\\''");
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                   .arg(quoted)
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

FreshProcess::FreshProcess() {
  Quarnel32::ResetState();
  FreshSettings();
  QDir(dir_.path()).mkdir("Backup");
  Quarnel32::State().programFolder = QDir::toNativeSeparators(dir_.path()).toStdString();
}
