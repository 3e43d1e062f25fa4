#pragma once
// Where the engine's status line and message boxes go on the command line. An error box goes to
// stderr after a line naming the file it is about; the completion box, which is no error, to
// stdout; the status line has no place here, but the position of a pass drives a progress bar on
// stderr while stderr is a terminal.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

#include "cli/progress_bar.h"
#include "engine/outlets.h"

namespace cli {

class ConsoleMessages final : public Quarnel32::MessageSink {
 public:
  ConsoleMessages(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  // The file the next boxes are about.
  void SetFile(std::string path) { file_ = std::move(path); }
  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override;
  // An error of the tool's own, in the same form.
  void ShowError(const std::string& text) {
    ShowMessage(Quarnel32::MessageIcon::Error, Quarnel32::kErrorTitle, text);
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::string file_;
};

class ConsoleStatus final : public Quarnel32::StatusSink {
 public:
  // terminal: whether err is a terminal; nothing is drawn otherwise.
  ConsoleStatus(std::ostream& err, bool terminal,
                ProgressBar::Clock clock = &std::chrono::steady_clock::now)
      : err_(err), terminal_(terminal), clock_(std::move(clock)) {}
  // A pass over label from the position start towards end begins.
  void BeginPass(const std::string& label, std::int64_t start, std::int64_t end);
  void EndPass();
  void SetStatus(const std::string& /*text*/) override {}
  void ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) override;

 private:
  std::ostream& err_;
  bool terminal_;
  ProgressBar::Clock clock_;
  std::int64_t start_ = 0, end_ = 0;
  std::unique_ptr<ProgressBar> bar_;
};

// The text of a box with the system's line ends.
[[nodiscard]] std::string WithLineFeeds(const std::string& text);

// Whether the file descriptor is a terminal (2: the standard error stream).
[[nodiscard]] bool IsTerminal(int descriptor);

}  // namespace cli
