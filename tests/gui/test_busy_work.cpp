// Long work off the UI thread: where it runs, the input it keeps from the windows while they stay
// painted, the boxes and windows it may open meanwhile, and its progress window.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/gui/gui_test_support.h"
#include "ui/BusySignals.h"
#include "ui/WorkProgress.h"
#include "ui/busy_work.h"
#include "ui/ui_thread.h"

namespace {

// Work that goes on until the UI thread lets it end: whatever the UI thread does meanwhile
// happens while the work runs, however fast the machine.
class HeldWork {
 public:
  void operator()() const {
    while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void end() { done_ = true; }

 private:
  std::atomic<bool> done_{false};
};

// Runs during busy work, on the UI thread, then lets the work end.
void DuringWork(HeldWork& work, const std::function<void()>& during) {
  QTimer::singleShot(0, [&work, during] {
    during();
    work.end();
  });
}

class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// A window with a button and a text box, shown and active.
struct Window {
  QWidget widget;
  QLineEdit* box = new QLineEdit(&widget);
  QPushButton* button = new QPushButton("Press", &widget);
  int presses = 0;

  Window() {
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(box);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
    widget.show();
    widget.activateWindow();
  }
};

// Sees every progress window as it opens, while the work waits for it.
class ProgressWatcher {
 public:
  explicit ProgressWatcher(const std::function<void(QProgressDialog*)>& seen) {
    connection_ = QObject::connect(&BusySignals::Instance(), &BusySignals::progressOpened,
                                   [this, seen](QProgressDialog* dialog) {
                                     ++shown;
                                     seen(dialog);
                                   });
  }
  ~ProgressWatcher() { QObject::disconnect(connection_); }
  ProgressWatcher(const ProgressWatcher&) = delete;
  ProgressWatcher& operator=(const ProgressWatcher&) = delete;
  int shown = 0;

 private:
  QMetaObject::Connection connection_;
};

}  // namespace

class TestBusyWork : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(500)); }

  void workRunsOffTheUiThreadAndReturnsWhenDone() {
    std::thread::id ranOn;
    bool busyDuring = false;
    ui::RunBusy([&] {
      ranOn = std::this_thread::get_id();
      busyDuring = ui::OnUiThread([] { return ui::IsBusy(); });
    });
    QVERIFY(ranOn != std::thread::id());
    QVERIFY(ranOn != std::this_thread::get_id());
    QVERIFY(busyDuring);
    QVERIFY(!ui::IsBusy());
  }

  void whatTheWorkThrowsIsThrownHere() {
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ui::RunBusy([] { throw std::runtime_error("failed"); }));
    QVERIFY(!ui::IsBusy());
  }

  void callsFromTheWorkRunOnTheUiThreadInOrder() {
    QStringList calls;
    ui::RunBusy([&] {
      for (int i = 0; i < 5; ++i) {
        ui::OnUiThread([&calls, i] {
          QVERIFY(QThread::currentThread() == qApp->thread());
          calls << QString::number(i);
        });
      }
    });
    QCOMPARE(calls, (QStringList{"0", "1", "2", "3", "4"}));
  }

  // The windows paint, but clicks, keys and closing do nothing until the work is over, under the
  // busy cursor; the close is carried out then.
  void windowsPaintButTakeNoInputWhileBusy() {
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.widget));
    window.box->setFocus();
    PaintCounter paints(window.button);
    int paintsBefore = -1, paintsAfter = -1;
    Qt::CursorShape busyCursor = Qt::ArrowCursor;
    HeldWork work;
    QTimer::singleShot(0, [&] {
      QTest::mouseClick(window.button, Qt::LeftButton);
      QTest::keyClicks(window.box, "typed");
      QTest::keyClick(window.button, Qt::Key_Space);
      window.widget.close();
      busyCursor = QApplication::overrideCursor()->shape();
      paintsBefore = paints.count;
      window.button->update();
      QTimer::singleShot(50, [&] {
        paintsAfter = paints.count;
        work.end();
      });
    });
    ui::RunBusy(std::ref(work));
    QCOMPARE(busyCursor, Qt::WaitCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY2(paintsAfter > paintsBefore, "painted while busy");
    QCOMPARE(window.presses, 0);
    QCOMPARE(window.box->text(), QString());
    QVERIFY(window.button->isEnabled());  // nothing was greyed
    QVERIFY(window.widget.isVisible());
    QTRY_VERIFY(!window.widget.isVisible());  // the close waited for the work

    window.widget.show();
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(window.presses, 1);
  }

  // A box the work opens takes input (its OK closes it), with the usual cursor over it.
  void aBoxOpenedByTheWorkTakesInput() {
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.widget));
    bool closedByOk = false;
    Qt::CursorShape cursorOverBox = Qt::WaitCursor;
    ui::RunBusy([&] {
      ui::OnUiThread([&] {
        QTimer::singleShot(0, [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          QVERIFY(box != nullptr);
          cursorOverBox = QApplication::overrideCursor()->shape();
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          closedByOk = !box->isVisible();
        });
        const ui::UsualCursor cursor;
        QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok, &window.widget);
        box.exec();
      });
    });
    QVERIFY(closedByOk);
    QCOMPARE(cursorOverBox, Qt::ArrowCursor);
  }

  // A modal dialog that was open when the work began is blocked like the other windows.
  void aDialogOpenBeforeTheWorkTakesNoInput() {
    Window window;
    QDialog dialog(&window.widget);
    auto* button = new QPushButton("Press", &dialog);
    int presses = 0;
    connect(button, &QPushButton::clicked, [&] { ++presses; });
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    HeldWork work;
    DuringWork(work, [&] { QTest::mouseClick(button, Qt::LeftButton); });
    ui::RunBusy(std::ref(work));
    QCOMPARE(presses, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(presses, 1);
  }

  void busySignalsTellBeginningAndEnd() {
    QStringList told;
    const QMetaObject::Connection began =
        connect(&BusySignals::Instance(), &BusySignals::began, [&] { told << "began"; });
    const QMetaObject::Connection ended =
        connect(&BusySignals::Instance(), &BusySignals::ended, [&] { told << "ended"; });
    ui::RunBusy([&] { ui::OnUiThread([&] { told << "work"; }); });
    disconnect(began);
    disconnect(ended);
    QCOMPARE(told, (QStringList{"began", "work", "ended"}));
  }

  // The progress window opens at the first report of work under way after the delay, showing
  // what the text says and the share done; Cancel there makes the next report say stop.
  void progressWindowShowsAndCancels_data() {
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("with Cancel") << true;
    QTest::newRow("without Cancel") << false;
  }

  void progressWindowShowsAndCancels() {
    QFETCH(bool, cancellable);
    ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(0));
    QString title, label;
    int value = -1;
    bool hasCancel = false;
    bool visibleWhenShown = false;
    ProgressWatcher watcher([&](QProgressDialog* dialog) {
      title = dialog->windowTitle();
      label = dialog->labelText();
      value = dialog->value();
      hasCancel = dialog->findChild<QPushButton*>() != nullptr;
      visibleWhenShown = dialog->isVisible();
      if (hasCancel) QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    ui::WorkProgress progress(
        "Copying",
        [](std::uint64_t done, std::uint64_t total) {
          return QStringLiteral("%1 of %2").arg(done).arg(total);
        },
        cancellable);
    bool firstGoesOn = false, secondGoesOn = false;
    ui::RunBusy([&] {
      firstGoesOn = progress.Report(250, 1000);
      secondGoesOn = progress.Report(500, 1000);
    });
    QCOMPARE(watcher.shown, 1);
    QVERIFY(visibleWhenShown);
    QCOMPARE(title, QString("Copying"));
    QCOMPARE(label, QString("250 of 1000"));
    QCOMPARE(value, ui::WorkProgress::kBarSteps / 4);
    QCOMPARE(hasCancel, cancellable);
    QCOMPARE(firstGoesOn, !cancellable);
    QCOMPARE(secondGoesOn, !cancellable);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QProgressDialog*>(top)) QVERIFY(!top->isVisible());  // closed with the work
    }
  }

  // Work that reports nothing under way, or ends before the delay, opens no window.
  void progressWindowStaysShutForWorkDoneSoon_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("done");
    QTest::newRow("complete at the first report") << 0 << 1000;
    QTest::newRow("done before the delay") << 60000 << 500;
  }

  void progressWindowStaysShutForWorkDoneSoon() {
    QFETCH(int, delayMs);
    QFETCH(int, done);
    ui::WorkProgress::SetShowDelay(std::chrono::milliseconds(delayMs));
    ProgressWatcher watcher([](QProgressDialog*) {});
    ui::WorkProgress progress(
        "Copying", [](std::uint64_t, std::uint64_t) { return QString(); }, true);
    bool goesOn = false;
    ui::RunBusy([&] { goesOn = progress.Report(static_cast<std::uint64_t>(done), 1000); });
    QVERIFY(goesOn);
    QCOMPARE(watcher.shown, 0);
  }
};

QTEST_MAIN(TestBusyWork)
#include "test_busy_work.moc"
