#include "engine/outlets.h"

#include <iostream>

#include "engine/conversions.h"

namespace Quarnel32 {
namespace {

// Stands in for the status line while no window is there.
class MemoryStatusSink final : public StatusSink {
 public:
  void SetStatus(const std::string& text) override { text_ = text; }
  [[nodiscard]] const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Stands in for the message boxes while no window is there; nothing waits for a user.
class StderrMessageSink final : public MessageSink {
 public:
  void ShowMessage(MessageIcon icon, const std::string& title, const std::string& text) override {
    std::cerr << (icon == MessageIcon::Error ? "[error] " : "[information] ") << title << ' '
              << text << '\n';
  }
};

// Built on first use and returned as its concrete type, because MemoryStatusText needs Text(),
// which StatusSink does not have.
MemoryStatusSink& DefaultStatusSink() {
  static MemoryStatusSink sink;
  return sink;
}

MessageSink& DefaultMessageSink() {
  static StderrMessageSink sink;
  return sink;
}

// Not owned: an installed sink must stay alive until it is replaced or null is installed.
StatusSink* installedStatusSink = nullptr;
MessageSink* installedMessageSink = nullptr;

}  // namespace

std::string PutOffset::PositionText() const {
  if (typedText != nullptr) return *typedText;
  return "&H" + HexRender(static_cast<std::int64_t>(position));
}

// The flag can be ignored because no offer is held back, so the last one is shown like the others.
void StatusSink::ShowPutOffset(const PutOffset& offset, bool /*last*/) { SetStatus(offset.Text()); }

void SetStatusSink(StatusSink* sink) { installedStatusSink = sink; }
void SetMessageSink(MessageSink* sink) { installedMessageSink = sink; }

StatusSink& Status() {
  return installedStatusSink != nullptr ? *installedStatusSink : DefaultStatusSink();
}

MessageSink& Messages() {
  return installedMessageSink != nullptr ? *installedMessageSink : DefaultMessageSink();
}

const std::string& MemoryStatusText() { return DefaultStatusSink().Text(); }

void ClearMemoryStatus() { DefaultStatusSink().SetStatus({}); }

void ShowError(const std::string& text) {
  Messages().ShowMessage(MessageIcon::Error, kErrorTitle, text);
}

}  // namespace Quarnel32
