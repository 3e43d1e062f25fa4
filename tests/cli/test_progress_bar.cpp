// The progress bar on a clock the test moves: quiet for the first second, then drawn a few times a
// second at most, and wiped at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/progress_bar.h"

namespace cli {
namespace {

using namespace std::chrono_literals;

class Bar : public testing::Test {
 protected:
  ProgressBar::Clock clock() {
    return [this] { return now; };
  }
  std::chrono::steady_clock::time_point now{};
  std::ostringstream out;
};

TEST_F(Bar, SaysNothingDuringTheFirstSecond) {
  ProgressBar bar(out, "game.bin", clock());
  now += 999ms;
  bar.Show(0.5);
  bar.Finish();
  EXPECT_EQ(out.str(), "");
}

TEST_F(Bar, DrawsTheShareDoneAfterASecond) {
  ProgressBar bar(out, "game.bin", clock());
  now += 1s;
  bar.Show(0.25);
  EXPECT_EQ(out.str(), "\rgame.bin [##########..............................] 25%");
}

TEST_F(Bar, RedrawsAtMostEveryTenthOfASecond) {
  ProgressBar bar(out, "f", clock());
  now += 1s;
  bar.Show(0.1);
  const std::string first = out.str();
  now += 99ms;
  bar.Show(0.2);
  EXPECT_EQ(out.str(), first);
  now += 1ms;
  bar.Show(1.0);
  EXPECT_EQ(out.str().substr(first.size()), "\rf [########################################] 100%");
}

TEST_F(Bar, KeepsOutOfRangeSharesInside) {
  ProgressBar bar(out, "f", clock());
  now += 1s;
  bar.Show(-3);
  EXPECT_NE(out.str().find("] 0%"), std::string::npos);
  now += 1s;
  bar.Show(7);
  EXPECT_NE(out.str().find("] 100%"), std::string::npos);
}

TEST_F(Bar, FinishWipesTheLine) {
  ProgressBar bar(out, "f", clock());
  now += 2s;
  bar.Show(0.5);
  const std::size_t drawn = out.str().size() - 1;  // without its leading CR
  bar.Finish();
  const std::string wipe = std::string(drawn, ' ');
  EXPECT_EQ(out.str().substr(drawn + 1), std::string(1, '\r').append(wipe).append("\r"));
}

}  // namespace
}  // namespace cli
