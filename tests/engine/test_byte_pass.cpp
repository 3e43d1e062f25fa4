// The byte pass: the walk, the replacement modes, the search filters, the log and the status.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/conversions.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

// Fixture for runs of Erode over a small target file. Run fills in the offsets and the power and
// leaves all other settings as the test or the defaults have them; tests that choose no
// replacement mode expect the value 63.
class BytePass : public testing_support::EngineTest {
 protected:
  // The offsets are hexadecimal text counted from 1, while the power is decimal: "F" is the
  // fifteenth byte, and a power of "10" is a step of ten.
  RunOutcome Run(const std::string& start, const std::string& end, const std::string& power = "1") {
    settings.txtStart = start;
    settings.txtEnd = end;
    settings.txtPower = power;
    return Erode(Inputs(), options);
  }
  // Sets all six options, so exactly one is on whatever an earlier call in the same test chose.
  void Replace(ReplacementMode mode) {
    settings.optSpecificByte = mode == ReplacementMode::SpecificValue;
    settings.optRandom = mode == ReplacementMode::Random;
    settings.optIncrease = mode == ReplacementMode::Increase;
    settings.optDecrease = mode == ReplacementMode::Decrease;
    settings.optSlope = mode == ReplacementMode::Slope;
    settings.optPredefined = mode == ReplacementMode::Predefined;
  }
  void Search(SearchFilter filter) {
    settings.optAllBytes = filter == SearchFilter::AllBytes;
    settings.optSrchSpcfc = filter == SearchFilter::SpecificValue;
    settings.optRange = filter == SearchFilter::Range;
  }

  PassOptions options;
};

// Besides the bytes, this fixes the order of the outlets: the message appears while the status
// still shows the last offset, and "Finished Corruption!" follows it.
TEST_F(BytePass, TypicalRunWritesLogsAndFinishes) {
  SetTarget(Bytes(8, 0));
  EXPECT_EQ(Run("1", "4"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{63, 63, 63, 63, 0, 0, 0, 0}));
  EXPECT_EQ(LogText(),
            "Replaced offset &H1 with 63\r\nReplaced offset &H2 with 63\r\n"
            "Replaced offset &H3 with 63\r\nReplaced offset &H4 with 63\r\n");
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_EQ(recorders.messages[0].title, "Completion 100%");
  EXPECT_EQ(recorders.messages[0].text, "Corruption Process Completed!");
  EXPECT_EQ(recorders.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(recorders.statusWhenMessageShown[0], "Put Offset: &H4");
  EXPECT_EQ(recorders.status, "Finished Corruption!");
}

// The walk over the offsets: positions visited, as the status line shows the last of them.
struct WalkCase {
  const char* name;
  const char* start;
  const char* end;
  const char* power;
  std::vector<int> written;  // 1-based positions that became 63
  const char* lastStatus;
};

class BytePassWalk : public BytePass, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(BytePassWalk, VisitsThePositionsOfItsPower) {
  const WalkCase& c = GetParam();
  // Forty bytes reach beyond the furthest end in the table, &H20 or 32, so no case meets the end
  // of the file.
  SetTarget(Bytes(40, 0));
  ASSERT_EQ(Run(c.start, c.end, c.power), RunOutcome::Completed);
  Bytes expected(40, 0);
  for (int p : c.written) expected[static_cast<std::size_t>(p - 1)] = 63;
  EXPECT_EQ(Target(), expected);
  EXPECT_EQ(recorders.statusWhenMessageShown.back(), c.lastStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Powers, BytePassWalk,
    ::testing::Values(WalkCase{"Power4", "1", "10", "4", {1, 5, 9, 13}, "Put Offset: &HD"},
                      WalkCase{"Power10", "1", "20", "10", {1, 11, 21, 31}, "Put Offset: &H1F"},
                      // 1A reads as 1.
                      WalkCase{
                          "Power1A", "1", "8", "1A", {1, 2, 3, 4, 5, 6, 7, 8}, "Put Offset: &H8"},
                      WalkCase{"StartTypedSmall", "a", "b", "1", {10, 11}, "Put Offset: &HB"},
                      // 1 + 2.5 = 3.5 rounds to 4, then 4 + 2.5 = 6.5 rounds to 6 (halves go to
                      // the even side).
                      WalkCase{"PowerTwoAndAHalf", "1", "6", "2.5", {1, 4, 6}, "Put Offset: &H6"}),
    [](const ::testing::TestParamInfo<WalkCase>& row) { return std::string(row.param.name); });

TEST_F(BytePass, TypedStartTextIsKeptForTheFirstPosition) {
  SetTarget(Bytes(16, 0));
  settings.txtStart = "0a";  // refused by the start check: its number reading is 0
  settings.txtEnd = "b";
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
  settings.txtStart = "a";
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
  // The first line repeats the typed "a", while the second offset is rendered by the pass as a
  // capital B. The refused run has added no line.
  EXPECT_EQ(LogText(), "Replaced offset &Ha with 63\r\nReplaced offset &HB with 63\r\n");
}

TEST_F(BytePass, PowerZeroRevisitsTheStart) {
  SetTarget(Bytes{254, 7, 7});
  Replace(ReplacementMode::Increase);
  // A step of 0 stays on offset 1, yet the run must finish: three lines are expected for the range
  // 1 to 3.
  ASSERT_EQ(Run("1", "3", "0"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{255, 7, 7}));  // 255, 256 -> 255, 256 -> 255
  EXPECT_EQ(LogText(),
            "Replaced offset &H1 with 255\r\nReplaced offset &H1 with 255\r\n"
            "Replaced offset &H1 with 255\r\n");
}

// An empty walk is not an error: the completion message and the final status still appear.
TEST_F(BytePass, EndBelowStartWritesNothingButCompletes) {
  SetTarget(Bytes(8, 1));
  EXPECT_EQ(Run("5", "2"), RunOutcome::Completed);
  EXPECT_EQ(Target(), Bytes(8, 1));
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(recorders.messages.size(), 1u);
  EXPECT_EQ(recorders.status, "Finished Corruption!");
}

TEST_F(BytePass, RangeRewritesOnlyValuesStrictlyInside) {
  Bytes bytes;
  // The values 8 to 22 fill offsets 1 to 15, so the end "F" covers them all.
  for (int v = 8; v <= 22; ++v) bytes.push_back(static_cast<std::uint8_t>(v));
  SetTarget(bytes);
  Search(SearchFilter::Range);
  settings.txtRangeFrom = "10";
  settings.txtRangeTo = "20";
  ASSERT_EQ(Run("1", "F"), RunOutcome::Completed);
  Bytes expected = bytes;
  for (auto& b : expected)
    if (b > 10 && b < 20) b = 63;
  EXPECT_EQ(Target(), expected);
  // The value 11 is the fourth byte. The limits 10 and 20 are themselves left out, so 11 to 19
  // make nine lines.
  EXPECT_NE(LogText().find("Replaced offset &H4(11) with 63\r\n"), std::string::npos);
  EXPECT_EQ(State().log.LineCount(), 9u);

  SetTarget(bytes);
  // No value lies strictly between 0 and 0, so the run changes nothing.
  settings.txtRangeFrom = "0";
  settings.txtRangeTo = "0";
  ASSERT_EQ(Run("1", "F"), RunOutcome::Completed);
  EXPECT_EQ(Target(), bytes);
}

TEST_F(BytePass, SpecificSearchWithPredefinedValuesMovesTheCursorEverywhere) {
  SetTarget(Bytes{0, 9, 0, 9});
  Search(SearchFilter::SpecificValue);
  settings.txtSpecific = "0";
  Replace(ReplacementMode::Predefined);
  predefined.entries = {"5", "6", "7"};
  State().predefinedCursor = 1;  // as a load leaves it
  ASSERT_EQ(Run("1", "4"), RunOutcome::Completed);
  // The cursor counts from 0 and moves at skipped bytes too: offset 1 takes entry 1 (6), offset 2
  // passes entry 2, offset 3 wraps to entry 0 (5), offset 4 passes entry 1, and the cursor ends at
  // 2.
  EXPECT_EQ(Target(), (Bytes{6, 9, 5, 9}));
  EXPECT_EQ(LogText(), "Replaced offset &H1(0) with 6\r\nReplaced offset &H3(0) with 5\r\n");
  EXPECT_EQ(State().predefinedCursor, 2);
}

// Predefined values over thousands of positions, which the log takes a chunk at a time: each
// position takes the entry at the cursor, for a list of one entry, for one as long as the log
// keeps in its place and for one longer; entries outside a byte are written and logged clamped.
TEST_F(BytePass, PredefinedValuesOverManyPositionsAreTheListInTurn) {
  for (const int length : {1, 16, 17}) {
    for (const SearchFilter filter : {SearchFilter::AllBytes, SearchFilter::Range}) {
      SCOPED_TRACE(std::to_string(length) + " entries, " +
                   (filter == SearchFilter::AllBytes ? "all bytes" : "range"));
      State().log.Clear();
      constexpr int kSize = 5000;
      Bytes before(kSize);
      for (std::size_t k = 0; k < before.size(); ++k)
        before[k] = static_cast<std::uint8_t>((k * 37 + k / 7) % 256);
      SetTarget(before);
      Search(filter);
      settings.txtRangeFrom = "10";
      settings.txtRangeTo = "200";
      Replace(ReplacementMode::Predefined);
      predefined.entries.clear();
      std::vector<int> values;
      for (int i = 0; i < length; ++i) {
        const int entry = i == 1 ? 300 : i == 2 ? -5 : i * 13;
        predefined.entries.push_back(std::to_string(entry));
        values.push_back(std::clamp(entry, 0, 255));
      }
      State().predefinedCursor = 3;
      ASSERT_EQ(Run("1", "1388"), RunOutcome::Completed);  // to 5000
      Bytes expected = before;
      std::string log;
      int cursor = 3;
      for (int k = 0; k < kSize; ++k) {
        if (cursor > length - 1) cursor = 0;
        const int value = values[static_cast<std::size_t>(cursor++)];
        const int old = before[static_cast<std::size_t>(k)];
        const bool range = filter == SearchFilter::Range;
        if (range && !(old > 10 && old < 200)) continue;
        expected[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
        char line[64];
        if (range) {
          std::snprintf(line, sizeof line, "Replaced offset &H%X(%d) with %d\r\n", k + 1, old,
                        value);
        } else {
          std::snprintf(line, sizeof line, "Replaced offset &H%X with %d\r\n", k + 1, value);
        }
        log += line;
      }
      EXPECT_EQ(Target(), expected);
      EXPECT_TRUE(LogText() == log) << "the log differs";
      EXPECT_EQ(State().predefinedCursor, cursor);
    }
  }
}

TEST_F(BytePass, ValuesOutsideAByteAreClamped) {
  struct Case {
    ReplacementMode mode;
    const char* rval;
    std::uint8_t before;
    std::uint8_t after;
    const char* logged;
  };
  // The log must show the clamped value, not the typed one. Increase and Decrease move by 1
  // although txtRVal is "0", and 2.5 rounds to the even 2.
  const Case cases[] = {
      {ReplacementMode::SpecificValue, "300", 5, 255, "255"},
      {ReplacementMode::SpecificValue, "-4", 5, 0, "0"},
      {ReplacementMode::Increase, "0", 255, 255, "255"},
      {ReplacementMode::Decrease, "0", 0, 0, "0"},
      {ReplacementMode::Decrease, "0", 10, 9, "9"},
      {ReplacementMode::SpecificValue, "2.5", 5, 2, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rval);
    // Lines pile up over runs, so without this each case would also see those of the cases before
    // it.
    State().log.Clear();
    SetTarget(Bytes{c.before});
    Replace(c.mode);
    settings.txtRVal = c.rval;
    EXPECT_EQ(Run("1", "1"), RunOutcome::Completed);
    EXPECT_EQ(Target(), Bytes{c.after});
    EXPECT_EQ(LogText(), std::string("Replaced offset &H1 with ") + c.logged + "\r\n");
  }
}

TEST_F(BytePass, RandomBytesFollowTheSameSequenceAfterEveryStart) {
  SetTarget(Bytes(64, 0));
  Replace(ReplacementMode::Random);
  // &H40 is 64, so the whole file is rewritten. More than 20 different values show that the bytes
  // really vary.
  ASSERT_EQ(Run("1", "40"), RunOutcome::Completed);
  const Bytes first = Target();
  EXPECT_GT(std::set<std::uint8_t>(first.begin(), first.end()).size(), 20u);

  // Puts the shared source back at its start, where the fixture's fresh state had it before the
  // first run.
  State().random.Restart();
  SetTarget(Bytes(64, 0));
  ASSERT_EQ(Run("1", "40"), RunOutcome::Completed);
  EXPECT_EQ(Target(), first);
}

// Each iteration draws the replacement value and then the random step, the last iteration too.
TEST_F(BytePass, RandomDrawsPerIteration) {
  SetTarget(Bytes(16, 0));
  Replace(ReplacementMode::Random);
  // The fixed step gives way to the random one, so the power that Run sets is not the step used.
  settings.optSetPower = false;
  settings.optRanPower = true;
  ASSERT_EQ(Run("5", "5"), RunOutcome::Completed);
  // A new source begins where the fresh state's did. Two draws, one for the value and one for the
  // step, must bring both to the same state.
  RandomSource expected;
  const auto value = static_cast<std::uint8_t>(std::nearbyint(double(expected.Next()) * 255.0));
  expected.Next();
  EXPECT_EQ(State().random.State(), expected.State());
  // Offset 5 is index 4.
  EXPECT_EQ(Target()[4], value);
}

// A log that would fill the memory stops the pass cleanly: what was written is logged, and the
// pass does not report completion.
TEST_F(BytePass, ALogThatFillsTheMemoryStopsThePass) {
  const std::size_t size = 1 << 20;
  SetTarget(Bytes(size, 0));
  Replace(ReplacementMode::Random);
  // About a byte a line: the limit is reached a quarter of the way.
  options.logMemoryLimit = std::size_t{256} << 10;
  options.windowBytes = std::size_t{64} << 10;
  // &H100000 is 1048576, so the run would cover the whole file if the log did not stop it.
  const RunOutcome outcome = Run("1", "100000");
  ASSERT_EQ(outcome, RunOutcome::Failed);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_EQ(recorders.messages[0].title, "Error:");
  EXPECT_NE(recorders.messages[0].text.find("Untick Log Corruption"), std::string::npos);
  EXPECT_NE(recorders.status, "Finished Corruption!");

  const std::size_t lines = State().log.LineCount();
  ASSERT_GT(lines, 0u);
  ASSERT_LT(lines, size);
  // With a step of 1 from offset 1 and no filter, each offset gives one line, so the number of
  // lines is also the last offset written.
  EXPECT_EQ(recorders.status, "Put Offset: &H" + HexRender(static_cast<std::int64_t>(lines)));
  // Every logged replacement reached the file, and nothing after the last one changed.
  const Bytes after = Target();
  const std::string last = State().log.Line(lines - 1);
  EXPECT_EQ(last, "Replaced offset &H" + HexRender(static_cast<std::int64_t>(lines)) + " with " +
                      std::to_string(after[lines - 1]));
  // The file began as zeros, so an untouched tail must still be all zeros.
  EXPECT_EQ(std::count(after.begin() + static_cast<std::ptrdiff_t>(lines), after.end(), 0),
            static_cast<std::ptrdiff_t>(size - lines));
}

TEST_F(BytePass, LogOffWritesNoLines) {
  SetTarget(Bytes(4, 0));
  settings.chkLog = false;
  ASSERT_EQ(Run("1", "4"), RunOutcome::Completed);
  EXPECT_EQ(Target(), Bytes(4, 63));
  EXPECT_EQ(State().log.LineCount(), 0u);
}

TEST_F(BytePass, LinesOfRunsAccumulate) {
  SetTarget(Bytes(4, 0));
  ASSERT_EQ(Run("1", "2"), RunOutcome::Completed);
  Search(SearchFilter::SpecificValue);
  settings.txtSpecific = "0";
  ASSERT_EQ(Run("2", "3"), RunOutcome::Completed);
  // Offset 2 already holds 63 from the first run, so the search for 0 matches only offset 3. Its
  // line shows the old value in brackets, as lines of a filtered search do here.
  EXPECT_EQ(LogText(),
            "Replaced offset &H1 with 63\r\nReplaced offset &H2 with 63\r\n"
            "Replaced offset &H3(0) with 63\r\n");
}
