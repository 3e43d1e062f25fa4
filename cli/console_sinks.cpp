#include "cli/console_sinks.h"

#include <ostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

std::string WithLineFeeds(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

bool IsTerminal(int descriptor) {
#ifdef _WIN32
  return _isatty(descriptor) != 0;
#else
  return ::isatty(descriptor) == 1;
#endif
}

void ConsoleMessages::ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                                  const std::string& text) {
  if (icon == Quarnel32::MessageIcon::Information) {
    out_ << file_ << ": " << WithLineFeeds(text) << std::endl;
    return;
  }
  err_ << "quarnel-cli: " << file_ << ": " << title << '\n' << WithLineFeeds(text) << std::endl;
}

void ConsoleStatus::BeginPass(const std::string& label, std::int64_t start, std::int64_t end) {
  start_ = start;
  end_ = end;
  if (terminal_) bar_ = std::make_unique<ProgressBar>(err_, label, clock_);
}

void ConsoleStatus::EndPass() {
  if (bar_) bar_->Finish();
  bar_.reset();
}

// A walk runs from the start towards the end; one that steps backwards runs down to position 1.
void ConsoleStatus::ShowPutOffset(const Quarnel32::PutOffset& offset, bool /*last*/) {
  if (!bar_) return;
  const auto position = static_cast<double>(offset.position);
  const auto start = static_cast<double>(start_);
  double fraction = 1;
  if (position < start) {
    fraction = start > 1 ? (start - position) / (start - 1) : 1;
  } else if (end_ > start_) {
    fraction = (position - start) / (static_cast<double>(end_) - start);
  }
  bar_->Show(fraction);
}

}  // namespace cli
