// The look of the slope, predefined values, help and about windows as drawn: grey faces and
// white-on-black boxes at their fixed sizes.

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include "dialogs/value_source_windows.h"
#include "help/frmAbout.h"
#include "help/frmHelp.h"
#include "help/help_windows.h"
#include "tests/gui/gui_test_support.h"
#include "ui/colours.h"
#include "ui/twips.h"

namespace {

// A point well inside a control, clear of its frame and of text at its left and top.
QPoint InsideNearBottomRight(QWidget* control) {
  return control->geometry().bottomRight() - QPoint(6, 6);
}

QImage Picture(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  return window.grab().toImage();
}

}  // namespace

class TestDialogScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void slopeWindow() {
    FreshProcess fresh;
    QWidget owner;
    SlopeWindow slope(&owner);
    frmSlopeSet& window = slope.Instance();
    const QImage picture = Picture(window);
    QCOMPARE(picture.size(), QSize(ui::Twips(3150), ui::Twips(2565)));
    QCOMPARE(picture.pixelColor(2, 2), ui::kFaceGrey);
    QCOMPARE(picture.pixelColor(InsideNearBottomRight(Find(window, "txtSlopeStop"))),
             QColor(Qt::black));
  }

  void predefinedWindow() {
    FreshProcess fresh;
    QWidget owner;
    PredefinedWindow predefined(&owner);
    frmPredefined& window = predefined.Instance();
    auto* add = Find<QLineEdit>(window, "txtAdd");
    for (const char* value : {"10", "20", "30"}) {
      add->setText(value);
      Click(window, "Command1");
    }
    Find<QListWidget>(window, "Lst")->setCurrentRow(1);
    const QImage picture = Picture(window);
    QCOMPARE(picture.size(), QSize(ui::Twips(2655), ui::Twips(5430)));
    QCOMPARE(picture.pixelColor(2, 2), ui::kFaceGrey);
    QCOMPARE(picture.pixelColor(InsideNearBottomRight(Find(window, "Lst"))), QColor(Qt::black));
  }

  void helpWindow() {
    QWidget owner;
    ShowHelpWindow(&owner);
    frmHelp& window = *OpenHelpWindow();
    auto* list = Find<QListWidget>(window, "lstHelp");
    list->setCurrentRow(list->count() - 1);  // Starting Offset: two paragraphs
    const QImage picture = Picture(window);
    QCOMPARE(picture.size(), QSize(ui::Twips(4575), ui::Twips(2370)));
    QCOMPARE(picture.pixelColor(2, 2), ui::kFaceGrey);
    QCOMPARE(picture.pixelColor(list->geometry().bottomLeft() + QPoint(6, -6)), QColor(Qt::black));
    window.close();
  }

  void aboutWindow() {
    QWidget owner;
    ShowAboutWindow(&owner);
    frmAbout& window = *OpenAboutWindow();
    const QImage picture = Picture(window);
    QCOMPARE(picture.size(), QSize(ui::Twips(4680), ui::Twips(3465)));
    // The box covers the whole window; its first line is empty.
    QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::black));
    window.close();
  }
};

QTEST_MAIN(TestDialogScreenshots)
#include "test_dialog_screenshots.moc"
