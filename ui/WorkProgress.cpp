/*
 * Carries progress from a worker thread to a QProgressDialog on the UI thread. Report stores the
 * latest numbers under the mutex, opens the dialog by a blocking call once the delay is over, and
 * afterwards queues ShowLatest. Cancel sets an atomic flag, which makes Report give false from
 * then on. The dialog is hidden on a full report, on Cancel or when the busy work ends, and is
 * deleted with this object.
 */
#include "ui/WorkProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <climits>
#include <utility>

#include "ui/BusySignals.h"
#include "ui/busy_work.h"
#include "ui/ui_thread.h"

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultShowDelay{500};
constexpr std::chrono::milliseconds kShowEvery{50};  // the text and bar follow at this rate

std::atomic<std::chrono::milliseconds::rep> showDelayMs{kDefaultShowDelay.count()};

int BarValue(std::uint64_t done, std::uint64_t total) {
  // A total of 0 counts as full. The rest is worked out in double, so that done times the steps
  // cannot overflow: 1 of 3 gives 333.
  if (total == 0 || done >= total) return WorkProgress::kBarSteps;
  return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) *
                          WorkProgress::kBarSteps);
}

}  // namespace

WorkProgress::WorkProgress(QString title, Describe describe, bool cancellable)
    : title_(std::move(title)),
      describe_(std::move(describe)),
      cancellable_(cancellable),
      start_(Clock::now()) {
  connect(&BusySignals::Instance(), &BusySignals::ended, this, &WorkProgress::Close);
}

WorkProgress::~WorkProgress() {
  Close();
  delete dialog_;
}

void WorkProgress::SetShowDelay(std::chrono::milliseconds delay) { showDelayMs = delay.count(); }

bool WorkProgress::Report(std::uint64_t done, std::uint64_t total) {
  if (cancelled_) return false;
  const bool underWay = done < total;
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    total_ = total;
  }
  if (!opened_) {
    if (underWay && now - start_ >= std::chrono::milliseconds(showDelayMs.load())) {
      opened_ = true;
      lastShown_ = now;
      // The mutex must be free here: this call blocks until Open has run, and the ShowLatest
      // inside it takes the same mutex.
      OnUiThread([this] { Open(); });
    }
    return !cancelled_;
  }
  // A full report passes whatever the rate, since ShowLatest closes the window on it.
  if (!underWay || now - lastShown_ >= kShowEvery) {
    lastShown_ = now;
    std::lock_guard<std::mutex> lock(mutex_);
    // A call still in the queue will read the newest numbers, so a second one is not needed.
    if (!pending_) {
      pending_ = true;
      QMetaObject::invokeMethod(this, &WorkProgress::ShowLatest, Qt::QueuedConnection);
    }
  }
  return !cancelled_;
}

void WorkProgress::Open() {
  auto* dialog = new QProgressDialog(QApplication::activeWindow());
  dialog_ = dialog;
  dialog->setObjectName("progress");
  dialog->setWindowTitle(title_);
  // It opens and closes only as told: its own timing would open it by estimates.
  dialog->setMinimumDuration(INT_MAX);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setRange(0, kBarSteps);
  if (cancellable_) {
    connect(dialog, &QProgressDialog::canceled, this, [this] {
      cancelled_ = true;
      Close();
    });
  } else {
    dialog->setCancelButton(nullptr);
    // Without Cancel there is nothing to close it for either.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  }
  // The dialog is not modal, so InputBlocker would swallow clicks on Cancel without this.
  AllowInputWhileBusy(dialog);
  cursor_ = std::make_unique<UsualCursor>();
  ShowLatest();
  dialog->show();
  emit BusySignals::Instance().progressOpened(dialog);
}

void WorkProgress::ShowLatest() {
  std::uint64_t done = 0, total = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done = done_;
    total = total_;
    // Cleared under the same lock as the copy, so that a report arriving later queues a new call.
    pending_ = false;
  }
  if (!dialog_ || cancelled_) return;
  dialog_->setLabelText(describe_(done, total));
  dialog_->setValue(BarValue(done, total));
  if (done >= total) Close();
}

void WorkProgress::Close() {
  if (dialog_) dialog_->hide();
  cursor_.reset();
}

}  // namespace ui
