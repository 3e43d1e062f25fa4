#pragma once
// The status line as a pass on a worker thread reaches it: each call is carried over to the UI
// thread, to the sink shown there, in the order made. Status texts and the last position wait
// until they are shown; the other positions are handed on at screen rate, the latest at each
// frame, without waiting.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/outlets.h"

class UiThreadStatusSink final : public Quarnel32::StatusSink {
 public:
  // Made on the UI thread.
  explicit UiThreadStatusSink(Quarnel32::StatusSink& shown) : shown_(shown) {}

  void SetStatus(const std::string& text) override;
  void ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) override;

  [[nodiscard]] Quarnel32::StatusSink& shown() { return shown_; }

 private:
  static constexpr std::chrono::milliseconds kInterval{16};  // about one frame at 60 Hz

  void ShowLatest();  // on the UI thread

  Quarnel32::StatusSink& shown_;
  QObject context_;  // positions still on their way go with the sink
  std::chrono::steady_clock::time_point lastHandedOn_;  // the worker's
  std::mutex mutex_;
  std::uint64_t position_ = 0;
  std::optional<std::string> typedText_;
  bool pending_ = false;
};
