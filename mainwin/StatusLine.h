#pragma once
// The status line at the bottom of the main window, as the engine's status sink. A pass keeps the
// thread busy, so its positions are shown by an immediate repaint, at screen rate rather than per
// offer: one repaint costs far more than the bytes between two offers.

#include <QElapsedTimer>

#include <functional>

#include "engine/outlets.h"

class QLabel;

class StatusLine final : public Quarnel32::StatusSink {
 public:
  // atLastPosition runs when a pass reports its last position, just before its completion message.
  StatusLine(QLabel* label, std::function<void()> atLastPosition);

  void SetStatus(const std::string& text) override;
  void ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) override;

 private:
  static constexpr qint64 kRepaintIntervalMs = 16;  // about one frame of a 60 Hz screen

  QLabel* label_;
  std::function<void()> atLastPosition_;
  QElapsedTimer sinceRepaint_;
};
