#pragma once
// A progress bar on one terminal line, for work that lasts: it appears only once the work has
// taken a second, and is redrawn a few times a second at most.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace cli {

class ProgressBar {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The work starts now, by clock.
  ProgressBar(std::ostream& out, std::string label, Clock clock = &std::chrono::steady_clock::now);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // fraction of the work done, 0 to 1.
  void Show(double fraction);
  // Wipes the bar, if it was drawn, leaving the cursor at the start of an empty line.
  void Finish();

  static constexpr std::chrono::milliseconds kQuietStart{1000};
  static constexpr std::chrono::milliseconds kRedrawEvery{100};
  static constexpr int kWidth = 40;  // characters of the bar itself

 private:
  std::ostream& out_;
  std::string label_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point drawn_;
  bool shown_ = false;
  std::size_t length_ = 0;  // of the line drawn
};

}  // namespace cli
