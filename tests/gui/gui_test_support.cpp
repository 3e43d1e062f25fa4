/*
 * Drives windows through QtTest as a user would, by clicks, keys and the tab order, and compares
 * their layout and colours with expected values. Controls are looked up by object name, and sizes
 * given in twips are converted through the ui helpers before they are compared. A failed check
 * returns from the helper alone, so the calling test runs on.
 */
#include "tests/gui/gui_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "engine/quarnel32.h"
#include "ui/colours.h"
#include "ui/twips.h"

void Click(QWidget& window, const QString& name) {
  QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
}

QWidget* NextTabStop(QWidget* from) {
  // Qt links the focus chain in a ring, so the walk ends at `from` itself when no other widget
  // accepts Tab. Disabled and hidden widgets are not skipped here, as they are in PreviousTabStop.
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
  // geometry() is relative to the parent, so the comparison below needs the window to be the
  // direct parent.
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

FreshProcess::FreshProcess() {
  // The reset comes first because the program folder set below is part of that state. The
  // temporary folder is deleted with this object, which must therefore outlive the use of its
  // paths.
  Quarnel32::ResetState();
  QDir(dir_.path()).mkdir("Backup");
  Quarnel32::State().programFolder = QDir::toNativeSeparators(dir_.path()).toStdString();
}
