#pragma once
// The engine's messages as real message boxes: a title, the text, an error or information icon and
// one OK button, modal over the active window.

#include "engine/outlets.h"

class MessageBoxSink final : public Quarnel32::MessageSink {
 public:
  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override;
};
