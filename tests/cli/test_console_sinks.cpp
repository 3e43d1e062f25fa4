// The engine's boxes and status on the command line: errors on stderr, the completion box on
// stdout, the progress bar only on a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/console_sinks.h"
#include "engine/passes.h"

namespace cli {
namespace {

TEST(ConsoleMessages, AnErrorBoxGoesToStderrWithItsFile) {
  std::ostringstream out, err;
  ConsoleMessages messages(out, err);
  messages.SetFile("game.v1.bin");
  messages.ShowMessage(Quarnel32::MessageIcon::Error,
                       "Error:", "Ending Offset larger than file size!\r\nSecond line.");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(
      err.str(),
      "quarnel-cli: game.v1.bin: Error:\nEnding Offset larger than file size!\nSecond line.\n");
}

TEST(ConsoleMessages, TheCompletionBoxIsNoError) {
  std::ostringstream out, err;
  ConsoleMessages messages(out, err);
  messages.SetFile("game.v1.bin");
  messages.ShowMessage(Quarnel32::MessageIcon::Information, Quarnel32::kCompletionTitle,
                       Quarnel32::kCompletionText);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), "game.v1.bin: Corruption Process Completed!\n");
}

TEST(ConsoleMessages, OnlyCrLfPairsBecomeLineFeeds) {
  EXPECT_EQ(WithLineFeeds("a\r\nb\rc\n\r\n"), "a\nb\rc\n\n");
  EXPECT_EQ(WithLineFeeds(""), "");
}

// The share of the walk a pass has done, as its progress bar shows it a second in.
struct Walk {
  const char* name;
  bool terminal;
  std::int64_t start, end;
  std::uint64_t position;
  const char* shows;  // the end of the bar; empty: nothing drawn
};

// A row is named by its name in test output, not by its bytes.
void PrintTo(const Walk& row, std::ostream* out) { *out << row.name; }

class Walks : public testing::TestWithParam<Walk> {};

TEST_P(Walks, ShowTheirShareOnATerminalOnly) {
  const Walk& row = GetParam();
  std::ostringstream err;
  std::chrono::steady_clock::time_point now{};
  ConsoleStatus status(err, row.terminal, [&now] { return now; });
  status.BeginPass("f", row.start, row.end);
  status.SetStatus("Ready...");
  now += std::chrono::seconds(1);
  status.ShowPutOffset({row.position, nullptr}, false);
  const std::string drawn = err.str();
  status.EndPass();
  if (std::string(row.shows).empty()) {
    EXPECT_EQ(err.str(), "");
    return;
  }
  EXPECT_EQ(drawn.substr(drawn.size() - std::string(row.shows).size()), row.shows) << drawn;
  EXPECT_EQ(err.str().back(), '\r');  // wiped at the end
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleStatus, Walks,
    testing::Values(Walk{"not_a_terminal", false, 1, 101, 51, ""},
                    Walk{"half_way", true, 1, 101, 51, "] 50%"},
                    Walk{"from_a_later_start", true, 101, 201, 176, "] 75%"},
                    Walk{"at_the_end", true, 1, 101, 101, "] 100%"},
                    Walk{"backwards_half_way_down", true, 101, 200, 51, "] 50%"},
                    Walk{"one_position", true, 5, 5, 5, "] 100%"}),
    [](const testing::TestParamInfo<Walk>& row) { return std::string(row.param.name); });

TEST(Terminals, APipeIsNoTerminalAndAPseudoTerminalIs) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  EXPECT_FALSE(IsTerminal(pipe[1]));
  ::close(pipe[0]);
  ::close(pipe[1]);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_TRUE(IsTerminal(terminal));
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace cli
