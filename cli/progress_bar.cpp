#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cli {

ProgressBar::ProgressBar(std::ostream& out, std::string label, Clock clock)
    : out_(out), label_(std::move(label)), clock_(std::move(clock)), started_(clock_()) {}

void ProgressBar::Show(double fraction) {
  const auto now = clock_();
  if (now - started_ < kQuietStart) return;
  if (shown_ && now - drawn_ < kRedrawEvery) return;
  fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kWidth);
  const int percent = static_cast<int>(fraction * 100);
  std::string line = label_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                     std::to_string(percent) + "%";
  // Shorter than the line before: blanks wipe what it left.
  const std::size_t length = line.size();
  if (length < length_) line += std::string(length_ - length, ' ');
  out_ << '\r' << line << std::flush;
  length_ = length;
  drawn_ = now;
  shown_ = true;
}

void ProgressBar::Finish() {
  if (!shown_) return;
  out_ << '\r' << std::string(length_, ' ') << '\r' << std::flush;
  shown_ = false;
}

}  // namespace cli
