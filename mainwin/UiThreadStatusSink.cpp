/*
 * Passes texts and last positions through OnUiThread, and other positions through one slot under
 * mutex_ that a queued ShowLatest reads.
 */
#include "mainwin/UiThreadStatusSink.h"

#include "ui/ui_thread.h"

void UiThreadStatusSink::SetStatus(const std::string& text) {
  ui::OnUiThread([&] { shown_.SetStatus(text); });
}

void UiThreadStatusSink::ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) {
  if (last || ui::OnTheUiThread()) {
    ui::OnUiThread([&] { shown_.ShowPutOffset(offset, last); });
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastHandedOn_ < kInterval) return;
  lastHandedOn_ = now;
  std::lock_guard<std::mutex> lock(mutex_);
  position_ = offset.position;
  typedText_.reset();
  if (offset.typedText != nullptr) typedText_ = *offset.typedText;
  // The queued ShowLatest will read the values just stored, so no second one is posted.
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      &context_, [this] { ShowLatest(); }, Qt::QueuedConnection);
}

void UiThreadStatusSink::ShowLatest() {
  Quarnel32::PutOffset offset;
  std::string typedText;
  {
    // Copied out under the lock, so the worker never waits for the label to be painted.
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = false;
    offset.position = position_;
    if (typedText_) {
      typedText = *typedText_;
      offset.typedText = &typedText;
    }
  }
  shown_.ShowPutOffset(offset, false);
}
