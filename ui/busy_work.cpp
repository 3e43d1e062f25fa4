/*
 * Runs work on a std::thread while a local event loop keeps the UI thread serving events. IsBusy,
 * AllowInputWhileBusy and UsualCursor go by the blocker pointer, set for that time.
 */
#include "ui/busy_work.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>

#include <atomic>
#include <exception>
#include <thread>

#include "ui/BusySignals.h"
#include "ui/InputBlocker.h"

namespace ui {
namespace {

InputBlocker* blocker = nullptr;  // while busy

}  // namespace

void RunBusy(const std::function<void()>& work) {
  if (blocker != nullptr) {
    work();
    return;
  }
  InputBlocker input;
  blocker = &input;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  emit BusySignals::Instance().began();

  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    // Queued, so that quit runs on the loop's own thread, and one sent before exec starts still
    // ends it.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // A loop ended early (the program is ending) still serves the work's calls until it is done.
  while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();

  // Comes before the cursor is restored: override cursors are a stack, and WorkProgress drops its
  // own on this signal.
  emit BusySignals::Instance().ended();
  QApplication::restoreOverrideCursor();
  blocker = nullptr;
  // Rethrown last, once signal, cursor and blocker are dealt with.
  if (failure) std::rethrow_exception(failure);
}

bool IsBusy() { return blocker != nullptr; }

void AllowInputWhileBusy(QWidget* window) {
  if (blocker != nullptr) blocker->allow(window);
}

UsualCursor::UsualCursor() : set_(IsBusy()) {
  if (set_) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

UsualCursor::~UsualCursor() {
  if (set_) QApplication::restoreOverrideCursor();
}

}  // namespace ui
