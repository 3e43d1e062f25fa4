#pragma once
// The message boxes as a pass on a worker thread reaches them: each box is shown on the UI thread
// by the sink shown there, with the usual cursor over it, and the pass waits until it is closed.

#include "engine/outlets.h"

class UiThreadMessageSink final : public Quarnel32::MessageSink {
 public:
  explicit UiThreadMessageSink(Quarnel32::MessageSink& shown) : shown_(shown) {}

  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override;

  [[nodiscard]] Quarnel32::MessageSink& shown() { return shown_; }

 private:
  Quarnel32::MessageSink& shown_;
};
