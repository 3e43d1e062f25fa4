#pragma once
// The progress of long busy work (see busy_work.h), as a progress window that opens once the work
// has run half a second while what it reports is under way: a text of how much is done, a bar
// and, where the work can be stopped, Cancel. Work that ends sooner shows none.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QProgressDialog;

namespace ui {

class UsualCursor;

class WorkProgress final : public QObject {
 public:
  // The window's text for done of total.
  using Describe = std::function<QString(std::uint64_t done, std::uint64_t total)>;

  // Made on the UI thread just before the work starts; the half second counts from here.
  WorkProgress(QString title, Describe describe, bool cancellable);
  ~WorkProgress() override;

  // From the work, on its thread: done of total so far. The first report after the half second
  // opens the window and waits until it is up. Gives false once the user has cancelled.
  bool Report(std::uint64_t done, std::uint64_t total);

  // How long work runs before its window may open; tests set 0 to see it at the first report.
  static void SetShowDelay(std::chrono::milliseconds delay);

  static constexpr int kBarSteps = 1000;

 private:
  void Open();  // on the UI thread, as the rest below
  void ShowLatest();
  void Close();

  const QString title_;
  const Describe describe_;
  const bool cancellable_;
  const std::chrono::steady_clock::time_point start_;

  std::atomic<bool> cancelled_{false};
  // The work's side.
  bool opened_ = false;
  std::chrono::steady_clock::time_point lastShown_;
  // Shared: the latest report, and whether it waits to be shown.
  std::mutex mutex_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  bool pending_ = false;
  // The UI thread's side.
  QPointer<QProgressDialog> dialog_;
  std::unique_ptr<UsualCursor> cursor_;
};

}  // namespace ui
