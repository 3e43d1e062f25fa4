#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/corruption_log.h"

namespace Quarnel32 {
namespace {

// Every line of the log, each followed by CR LF, built line by line.
std::string JoinedLines(const CorruptionLog& log) {
  std::string text;
  for (std::size_t i = 0; i < log.LineCount(); ++i) text += log.Line(i) + "\r\n";
  return text;
}

// Takes the streaming path without a progress callback, so that tests can compare it with Text and
// with the single lines.
std::string Streamed(const CorruptionLog& log) {
  std::ostringstream out;
  log.WriteText(out);
  return out.str();
}

TEST(CorruptionLog, RendersBothLineForms) {
  struct Case {
    bool longForm;
    std::uint32_t position;
    std::uint16_t oldValue;
    std::int32_t value;
    const char* expected;
  };
  // The old value shows only in the long form: the short case with old value 7 leaves it out. New
  // values are signed and printed in decimal, positions in hexadecimal.
  const Case cases[] = {
      {false, 0x1A, 0, 63, "Replaced offset &H1A with 63"},
      {true, 0x1A, 0, 63, "Replaced offset &H1A(0) with 63"},
      {true, 0xB, 255, 0, "Replaced offset &HB(255) with 0"},
      {true, 0xFFFFFFFF, 65535, 65535, "Replaced offset &HFFFFFFFF(65535) with 65535"},
      {false, 1, 7, -1, "Replaced offset &H1 with -1"},
      {true, 2, 0, -32768, "Replaced offset &H2(0) with -32768"},
      {false, 0, 0, 0, "Replaced offset &H0 with 0"},
  };
  for (const Case& c : cases) {
    CorruptionLog log;
    log.BeginRun("&H1", c.longForm);
    // The last argument is false, so the log renders the position itself; with true the line would
    // show the run's start text "&H1" instead.
    log.Append(c.position, c.oldValue, c.value, false);
    ASSERT_EQ(log.LineCount(), 1u);
    EXPECT_EQ(log.Line(0), c.expected);
    EXPECT_LE(log.Line(0).size(), log.MaxLineLength()) << c.expected;
  }
}

TEST(CorruptionLog, TheFirstLineOfARunShowsTheStartTextAsTyped) {
  CorruptionLog log;
  log.BeginRun("&H0a", true);
  // Position 10 would render as &HA, but the first line keeps the typed "&H0a" with its zero and
  // lowercase letter.
  log.Append(10, 3, 63, true);
  log.Append(11, 4, 63, false);
  EXPECT_EQ(log.Line(0), "Replaced offset &H0a(3) with 63");
  EXPECT_EQ(log.Line(1), "Replaced offset &HB(4) with 63");
}

TEST(CorruptionLog, EachRunKeepsItsOwnFormAndStartText) {
  CorruptionLog log;
  log.BeginRun("&H1", false);
  log.Append(1, 0, 63, true);
  log.Append(2, 0, 63, false);
  log.BeginRun("&h05", true);
  log.Append(5, 9, 6, true);
  // Positions may repeat between runs: lines stay in the order of appending, and a later run
  // leaves the earlier ones untouched.
  log.BeginRun("&H1", false);
  log.Append(1, 0, 7, true);
  EXPECT_EQ(Streamed(log),
            "Replaced offset &H1 with 63\r\n"
            "Replaced offset &H2 with 63\r\n"
            "Replaced offset &h05(9) with 6\r\n"
            "Replaced offset &H1 with 7\r\n");
}

TEST(CorruptionLog, ARunThatLoggedNothingIsReplacedByTheNext) {
  CorruptionLog log;
  log.BeginRun("&H1", false);
  log.Append(1, 0, 63, true);
  log.BeginRun("&Hnothing", true);  // a run that logs no line
  log.BeginRun("&H2", true);
  log.Append(2, 8, 9, true);
  EXPECT_EQ(log.Line(0), "Replaced offset &H1 with 63");
  EXPECT_EQ(log.Line(1), "Replaced offset &H2(8) with 9");
}

TEST(CorruptionLog, LinesAppendedBeforeAnyRunTakeTheShortForm) {
  CorruptionLog log;
  // Without a run the old value 1 is stored under the short form and so does not show.
  log.Append(0x1F, 1, 2, false);
  EXPECT_EQ(log.Line(0), "Replaced offset &H1F with 2");
  EXPECT_LE(log.Line(0).size(), log.MaxLineLength());
}

TEST(CorruptionLog, AnEmptyLogHasNoText) {
  CorruptionLog log;
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(Streamed(log), "");
  EXPECT_THROW((void)log.Line(0), std::out_of_range);
}

TEST(CorruptionLog, MaxLineLengthBoundsEveryLine) {
  CorruptionLog log;
  // A typed text of 33 characters, longer than the rendered positions here, so the bound must take
  // the start text into account.
  log.BeginRun("&H" + std::string(30, '0') + "1", true);
  log.Append(1, 65535, -32768, true);
  log.Append(0xFFFFFFFF, 65535, -32768, false);
  log.BeginRun("&H1", false);
  log.Append(0xFFFFFFFF, 0, 65535, false);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < log.LineCount(); ++i) longest = std::max(longest, log.Line(i).size());
  EXPECT_LE(longest, log.MaxLineLength());
  EXPECT_EQ(log.Line(0).size(), log.MaxLineLength());  // the longest line a run can make
}

// A log over several chunks and runs, with values that vary from line to line.
CorruptionLog& FillLargeLog(CorruptionLog& log, std::size_t lines) {
  for (std::size_t i = 0; i < lines; ++i) {
    if (i % 50000 == 0) log.BeginRun("&H" + std::to_string(i + 1), (i / 50000) % 2 == 1);
    // Each line depends only on its index, so two logs filled from empty agree on the lines they
    // share. Values run from -1000 to 68999.
    log.Append(static_cast<std::uint32_t>(i + 1), static_cast<std::uint16_t>(i % 256),
               static_cast<std::int32_t>(i % 70000) - 1000, i % 50000 == 0);
  }
  return log;
}

// Enough lines of FillLargeLog for dozens of blocks.
constexpr std::size_t kManyLines = std::size_t{1} << 16;

TEST(CorruptionLog, StreamedTextEqualsTextAndTheLinesAcrossBlockBoundaries) {
  CorruptionLog log;
  // 131195 lines, which make three runs: two full ones and a third of 31195 lines.
  const std::size_t lines = 2 * kManyLines + 123;
  FillLargeLog(log, lines);
  ASSERT_EQ(log.LineCount(), lines);

  const std::string text = log.Text();
  EXPECT_EQ(Streamed(log), text);
  EXPECT_EQ(JoinedLines(log), text);

  // Lines whose values change from one to the next keep their own values.
  const std::size_t boundary = kManyLines;
  // Index 65535 lies in the second run, which has the long form. Its position is 65536, or
  // &H10000, its old value 65535 % 256 = 255 and its new value 65535 - 1000 = 64535.
  EXPECT_EQ(log.Line(boundary - 1), "Replaced offset &H10000(255) with 64535");
  EXPECT_EQ(log.Line(boundary), "Replaced offset &H10001(0) with 64536");
}

TEST(CorruptionLog, TruncateToDropsLinesAndRunsPastTheCount) {
  CorruptionLog log;
  log.BeginRun("&H1", false);
  for (std::uint32_t p = 1; p <= 3; ++p) log.Append(p, 0, 1, p == 1);
  log.BeginRun("&H10", true);
  for (std::uint32_t p = 16; p <= 18; ++p) log.Append(p, 5, 2, p == 16);

  log.TruncateTo(4);
  ASSERT_EQ(log.LineCount(), 4u);
  EXPECT_EQ(
      log.Text(),
      "Replaced offset &H1 with 1\r\nReplaced offset &H2 with 1\r\nReplaced offset &H3 with 1\r\n"
      "Replaced offset &H10(5) with 2\r\n");

  log.TruncateTo(3);  // the second run has no line left and goes
  log.Append(4, 0, 3, false);
  EXPECT_EQ(log.Line(3), "Replaced offset &H4 with 3");

  log.TruncateTo(100);  // beyond the end: nothing changes
  EXPECT_EQ(log.LineCount(), 4u);

  log.Clear();
  EXPECT_EQ(log.LineCount(), 0u);
  EXPECT_EQ(log.Text(), "");
  log.BeginRun("&H7", true);
  log.Append(7, 1, 2, true);
  EXPECT_EQ(log.Text(), "Replaced offset &H7(1) with 2\r\n");
}

TEST(CorruptionLog, TruncateToFreesMemoryAndAppendingContinuesAcrossBoundaries) {
  CorruptionLog log;
  const std::size_t chunk = kManyLines;
  FillLargeLog(log, 3 * chunk);

  // A cut log holds no more than one filled with the lines kept, but for the block it reopens.
  for (const std::size_t keep : {2 * chunk + 1, 2 * chunk, chunk - 1, std::size_t{0}}) {
    // The cuts work on the same log one after another, so the counts must fall: a larger one after
    // a smaller would change nothing.
    log.TruncateTo(keep);
    ASSERT_EQ(log.LineCount(), keep);
    CorruptionLog kept;
    FillLargeLog(kept, keep);
    // The cut log may hold one block more than the fresh one, plus 1024 bytes of slack.
    EXPECT_LE(log.MemoryBytes(), kept.MemoryBytes() + log_block::kBlockBytes + 1024) << keep;
  }
  EXPECT_LT(log.MemoryBytes(), 1024u);

  // Refilled to the same lines, the log gives the same text as one filled at once.
  FillLargeLog(log, 3 * chunk);
  CorruptionLog fresh;
  FillLargeLog(fresh, 3 * chunk);
  EXPECT_EQ(log.Text(), fresh.Text());

  log.TruncateTo(chunk);
  // This log reaches the same length in two cuts, the other in one. Both must then take new lines
  // alike.
  fresh.TruncateTo(chunk + 5);
  fresh.TruncateTo(chunk);
  for (std::uint32_t p = 1; p <= 10; ++p) {
    log.Append(p, 1, static_cast<std::int32_t>(p), false);
    fresh.Append(p, 1, static_cast<std::int32_t>(p), false);
  }
  EXPECT_EQ(log.Text(), fresh.Text());
  // The tenth line appended after the cut, at position 10. The cut fell inside the second run, so
  // the long form still applies and the old value 1 shows.
  EXPECT_EQ(log.Line(chunk + 9), "Replaced offset &HA(1) with 10");
}

// What a line costs, from MemoryBytes, for the patterns of common passes.
TEST(CorruptionLog, BytesPerLineOfCommonPasses) {
  struct Case {
    const char* name;
    bool longForm;
    std::uint64_t step;  // 0: a random power, 0 to 4000
    std::uint32_t values, oldValues;
    // Bounds on bytes per line. The lower one catches a count that leaves storage out: a random
    // byte cannot be kept in much less than one byte.
    double least, most;
  };
  // A random new byte costs about one byte and a shown old byte one more; with 16-bit values the
  // two cost four. A fixed step adds next to nothing, while random steps add roughly two and a
  // half to three bytes.
  const Case cases[] = {
      {"power 1, random bytes", false, 1, 256, 1, 1.0, 1.02},
      {"power 1, random bytes over a range of old bytes", true, 1, 256, 256, 2.0, 2.03},
      {"power 2, random words over old words", true, 2, 65536, 65536, 4.0, 4.05},
      {"random power, random bytes", false, 0, 256, 1, 3.5, 4.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorruptionLog log;
    // The budget of 1 GiB is far above the 8 MB or so needed here, so nothing should spill and
    // MemoryBytes covers all the lines.
    log.SetMemoryBudget(std::size_t{1} << 30);
    std::mt19937 random(3);
    const std::size_t lines = 2'000'000;
    log.BeginRun("&H1", c.longForm);
    std::uint64_t position = 1;
    for (std::size_t i = 0; i < lines; ++i) {
      log.Append(position, static_cast<std::uint16_t>(random() % c.oldValues),
                 static_cast<std::int32_t>(random() % c.values), i == 0);
      // Moves on after the line is logged, so the first line stays at position 1. A random step
      // may be 0, which logs a position twice.
      position += c.step != 0 ? c.step : random() % 4001;
    }
    ASSERT_EQ(log.LineCount(), lines);
    EXPECT_EQ(log.SpilledBytes(), 0u);
    const double perLine = static_cast<double>(log.MemoryBytes()) / lines;
    EXPECT_GE(perLine, c.least);
    EXPECT_LE(perLine, c.most);
  }
}

TEST(CorruptionLog, WriteTextTellsItsProgressAndStopsWhenAsked) {
  CorruptionLog log;
  FillLargeLog(log, 1'000'000);  // about 20 MB of text: progress comes once a mebibyte written
  const std::string text = log.Text();

  std::vector<std::pair<std::size_t, std::size_t>> calls;
  std::ostringstream whole;
  const auto written = log.WriteText(whole, [&](std::size_t done, std::size_t total) {
    calls.emplace_back(done, total);
    return true;
  });
  EXPECT_EQ(written.end, CorruptionLog::WriteEnd::Written);
  EXPECT_EQ(whole.str(), text);
  ASSERT_GT(calls.size(), 10u);  // now and then, not once a line
  EXPECT_LT(calls.size(), 10'000u);
  for (std::size_t k = 1; k < calls.size(); ++k) EXPECT_GT(calls[k].first, calls[k - 1].first);
  EXPECT_EQ(calls.back(), std::make_pair(log.LineCount(), log.LineCount()));

  // Asked to stop at the third call: the text so far is that many whole lines.
  std::size_t stoppedAt = 0;
  int calls2 = 0;
  std::ostringstream part;
  const auto cancelled = log.WriteText(part, [&](std::size_t done, std::size_t) {
    stoppedAt = done;
    return ++calls2 < 3;
  });
  EXPECT_EQ(cancelled.end, CorruptionLog::WriteEnd::Cancelled);
  const std::string written2 = part.str();
  ASSERT_LT(written2.size(), text.size());
  EXPECT_EQ(text.compare(0, written2.size(), written2), 0);
  std::size_t lines = 0;
  for (std::size_t at = written2.find("\r\n"); at != std::string::npos;
       at = written2.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, stoppedAt);
  EXPECT_TRUE(written2.ends_with("\r\n"));
}

TEST(CorruptionLog, ValuesBeyondThePassesRangeStayWithinTheLongestLine) {
  CorruptionLog log;
  log.BeginRun("&H1", true);
  log.Append(0xFFFFFFFFFFFF, 65535, -2147483647 - 1, false);
  log.AppendProgression(1, 1, 3, 65535, 2147483647);
  EXPECT_EQ(log.Line(0), "Replaced offset &HFFFFFFFFFFFF(65535) with -2147483648");
  EXPECT_EQ(log.Line(3), "Replaced offset &H3(65535) with 2147483647");
  for (std::size_t i = 0; i < log.LineCount(); ++i)
    EXPECT_LE(log.Line(i).size(), log.MaxLineLength());
}

// A run of the long form begun without a typed line continues the short run's step and values:
// cutting into their block must keep the old values the long form shows.
TEST(CorruptionLog, CuttingIntoABlockKeepsEachRunsForm) {
  CorruptionLog log;
  log.BeginRun("&H1", false);
  for (std::uint32_t p = 1; p <= 10; ++p) log.Append(p, 0, 5, p == 1);
  log.BeginRun("&HB", true);
  // No line is marked as typed, so nothing but the form and the old value sets these lines apart
  // from the ten before.
  for (std::uint32_t p = 11; p <= 20; ++p) log.Append(p, 7, 5, false);
  // Leaves ten short lines and five long ones. Index 14 is position 15, or &HF, and must still
  // show its old value 7.
  log.TruncateTo(15);
  EXPECT_EQ(log.Line(9), "Replaced offset &HA with 5");
  EXPECT_EQ(log.Line(14), "Replaced offset &HF(7) with 5");
  log.Append(16, 8, 5, false);
  EXPECT_EQ(log.Line(15), "Replaced offset &H10(8) with 5");
}

// A progression must read exactly as the same lines appended one by one, wherever it is cut.
TEST(CorruptionLog, ProgressionsReadAsTheirLines) {
  CorruptionLog log, oneByOne;
  // The second log is the reference: it receives the same lines through Append alone.
  for (CorruptionLog* l : {&log, &oneByOne}) l->BeginRun("&H01", false);
  log.Append(1, 0, 63, true);
  oneByOne.Append(1, 0, 63, true);
  log.AppendProgression(2, 3, 5, 0, 63);   // 2, 5, 8, 11, 14
  log.AppendProgression(17, 3, 2, 0, 63);  // continues the same progression
  log.AppendProgression(17, 0, 2, 0, -1);  // power 0: one position twice
  // The seven positions 2 to 20 in steps of 3 match the five and two lines of the joined
  // progressions above.
  for (std::uint32_t p = 2; p <= 20; p += 3) oneByOne.Append(p, 0, 63, false);
  for (int k = 0; k < 2; ++k) oneByOne.Append(17, 0, -1, false);
  for (CorruptionLog* l : {&log, &oneByOne}) l->BeginRun("&H4", true);
  log.Append(4, 9, 7, true);
  log.AppendProgression(0xFFFFFFF0, 8, 2, 3, 65535);
  oneByOne.Append(4, 9, 7, true);
  oneByOne.Append(0xFFFFFFF0, 3, 65535, false);
  oneByOne.Append(0xFFFFFFF8, 3, 65535, false);

  ASSERT_EQ(log.LineCount(), oneByOne.LineCount());
  EXPECT_EQ(log.Text(), oneByOne.Text());
  EXPECT_EQ(Streamed(log), oneByOne.Text());
  for (std::size_t i = 0; i < log.LineCount(); ++i) EXPECT_EQ(log.Line(i), oneByOne.Line(i)) << i;
  EXPECT_EQ(log.Line(0), "Replaced offset &H01 with 63");
  // Index 0 is the typed line and 1 to 7 are the joined progression, so 8 is the first line of
  // power 0, at position 17 or &H11.
  EXPECT_EQ(log.Line(8), "Replaced offset &H11 with -1");
  EXPECT_EQ(log.Line(12), "Replaced offset &HFFFFFFF8(3) with 65535");

  // The cuts fall at different places: 12 splits the last progression, 11 drops it whole, 10
  // removes the second run, 9 splits the pair at one position, 7 and 4 cut into the joined
  // progression, and 1 leaves the typed line alone.
  for (std::size_t cut : {12u, 11u, 10u, 9u, 7u, 4u, 1u}) {
    log.TruncateTo(cut);
    oneByOne.TruncateTo(cut);
    EXPECT_EQ(log.Text(), oneByOne.Text()) << cut;
    log.Append(99, 0, 1, false);  // appending after a cut continues from there
    oneByOne.Append(99, 0, 1, false);
    EXPECT_EQ(log.Text(), oneByOne.Text()) << cut;
    // Removes the extra line at position 99, so that the next and smaller cut starts from the
    // original lines.
    log.TruncateTo(cut);
    oneByOne.TruncateTo(cut);
  }
}

TEST(CorruptionLog, AProgressionOfMillionsOfLinesTakesOneEntry) {
  CorruptionLog log;
  log.BeginRun("&H1", false);
  // 64 << 20 is 67108864 lines. They start at 1 in steps of 1, so the last position equals the
  // count, &H4000000. Stored line by line they could not stay under 4096 bytes.
  log.AppendProgression(1, 1, 64u << 20, 0, 63);
  EXPECT_EQ(log.LineCount(), 64u << 20);
  EXPECT_LT(log.MemoryBytes(), 4096u);
  EXPECT_EQ(log.Line((64u << 20) - 1), "Replaced offset &H4000000 with 63");
}

}  // namespace
}  // namespace Quarnel32
