#pragma once
// How the engine reaches the outside: the status line and the message boxes. The windows plug in
// their own; tests plug in recorders. Both are process-wide, like the status line they stand for.

#include <cstdint>
#include <string>

namespace Quarnel32 {

// The position a pass is at, as the status line shows it ("Put Offset: " and the position text).
struct PutOffset {
  std::uint64_t position = 0;
  // The start text as typed ("&H" and the text of txtStart) while the pass is at its first
  // iteration; null afterwards, when the position text is "&H" and the position's hex rendering.
  const std::string* typedText = nullptr;

  [[nodiscard]] std::string PositionText() const;
  [[nodiscard]] std::string Text() const { return "Put Offset: " + PositionText(); }
};

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  // Replaces the whole status line.
  virtual void SetStatus(const std::string& text) = 0;
  // During a pass: the latest visited position, offered every few thousand positions and once more,
  // with last = true, before the completion message, so the sink can show it at screen rate and
  // must show the last one. The default shows every offer.
  virtual void ShowPutOffset(const PutOffset& offset, bool last);
};

enum class MessageIcon { Error, Information };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal message box with one OK button; returns when the user has closed it.
  virtual void ShowMessage(MessageIcon icon, const std::string& title, const std::string& text) = 0;
};

// Installs a sink (null puts back the default: a status text held in memory, messages to stderr).
void SetStatusSink(StatusSink* sink);
void SetMessageSink(MessageSink* sink);
[[nodiscard]] StatusSink& Status();
[[nodiscard]] MessageSink& Messages();

// The status text held in memory by the default sink.
[[nodiscard]] const std::string& MemoryStatusText();
// Empties it, as at the start of the program.
void ClearMemoryStatus();

inline constexpr const char* kErrorTitle = "Error:";
// Error boxes end with this line when a refusal or failure left every file as it was. Their
// lines end with CR LF.
inline constexpr const char* kNothingChanged = "Nothing was changed.";

// Shows an error box with the title "Error:".
void ShowError(const std::string& text);

}  // namespace Quarnel32
