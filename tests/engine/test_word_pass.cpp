// The word pass: 16-bit little-endian values at byte positions.

#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

class WordPass : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.optByte = false;
    settings.optLong = true;
  }
  // Positions count from 1; `power` is the distance between words, so 2 sets them side by side and
  // 1 makes each overlap the next.
  RunOutcome Run(const std::string& start, const std::string& end, const std::string& power) {
    settings.txtStart = start;
    settings.txtEnd = end;
    settings.txtPower = power;
    return Erode(Inputs());
  }
};

TEST_F(WordPass, AdjacentAndOverlappingWords) {
  SetTarget(Bytes(4, 0));
  // 258 is 0x0102, stored low byte first as 2, 1. With a step of 1 each word overwrites the high
  // byte of the one before, so just the last 1 survives, at position 5.
  settings.txtRVal = "258";
  ASSERT_EQ(Run("1", "4", "2"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{2, 1, 2, 1}));
  EXPECT_EQ(LogText(), "Replaced offset &H1 with 258\r\nReplaced offset &H3 with 258\r\n");

  SetTarget(Bytes(4, 0));
  ASSERT_EQ(Run("1", "4", "1"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{2, 2, 2, 2, 1}));  // the last word makes the file one byte longer
}

TEST_F(WordPass, IncreaseAndDecreaseHoldWideValues) {
  struct Case {
    bool increase;
    Bytes before;
    Bytes after;
    const char* logged;
  };
  const Case cases[] = {
      {false, {0, 0}, {0xFF, 0xFF}, "-1"},         {true, {0xFF, 0xFF}, {0xFF, 0xFF}, "65535"},
      {true, {0xFF, 0x7F}, {0x00, 0x80}, "32768"}, {false, {0x00, 0x80}, {0xFF, 0x7F}, "32767"},
      {true, {0x34, 0x12}, {0x35, 0x12}, "4661"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    State().log.Clear();
    SetTarget(c.before);
    settings.optSpecificByte = false;
    settings.optIncrease = c.increase;
    settings.optDecrease = !c.increase;
    EXPECT_EQ(Run("1", "1", "2"), RunOutcome::Completed);
    EXPECT_EQ(Target(), c.after);
    EXPECT_EQ(LogText(), std::string("Replaced offset &H1 with ") + c.logged + "\r\n");
  }
}

TEST_F(WordPass, SearchComparesWholeWords) {
  SetTarget(Bytes{0xFF, 0xFF, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x80});
  settings.optAllBytes = false;
  settings.optSrchSpcfc = true;
  settings.txtSpecific = "65535";
  ASSERT_EQ(Run("1", "8", "2"), RunOutcome::Completed);
  EXPECT_EQ(LogText(), "Replaced offset &H1(65535) with 63\r\n");

  State().log.Clear();
  SetTarget(Bytes{0xFF, 0x00, 0x00, 0x01, 0xFE, 0x7F, 0xFF, 0x7F});
  settings.optSrchSpcfc = false;
  settings.optRange = true;
  settings.txtRangeFrom = "255";
  settings.txtRangeTo = "32767";
  ASSERT_EQ(Run("1", "8", "2"), RunOutcome::Completed);
  EXPECT_EQ(LogText(),
            "Replaced offset &H3(256) with 63\r\nReplaced offset &H5(32766) with 63\r\n");
}

TEST_F(WordPass, RandomWritesNoHighByte) {
  SetTarget(Bytes(400, 0xAA));
  settings.optSpecificByte = false;
  settings.optRandom = true;
  // The end 190 is hexadecimal, 400, so all 200 words are written; the 0xAA fill shows that each
  // high byte is set to 0.
  ASSERT_EQ(Run("1", "190", "2"), RunOutcome::Completed);
  const Bytes after = Target();
  for (std::size_t i = 1; i < 400; i += 2) EXPECT_EQ(after[i], 0) << i;
}

TEST_F(WordPass, PredefinedValuesUseTheSameCursorAsTheBytePass) {
  SetTarget(Bytes(6, 0));
  settings.optSpecificByte = false;
  settings.optPredefined = true;
  predefined.entries = {"-1", "4660"};
  ASSERT_EQ(Run("1", "6", "2"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{0xFF, 0xFF, 0x34, 0x12, 0xFF, 0xFF}));
  // The third word wraps back to the first entry, which leaves the cursor on the second.
  EXPECT_EQ(State().predefinedCursor, 1);
}

TEST_F(WordPass, WordAtTheLastPositionReadsZeroHighByteAndExtendsTheFile) {
  SetTarget(Bytes{1, 2, 3});
  settings.optSpecificByte = false;
  settings.optIncrease = true;
  // Position 3 holds the last byte, so the word is 3 with a high byte of 0; writing 4 as two bytes
  // makes the file 4 long.
  ASSERT_EQ(Run("3", "3", "2"), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{1, 2, 4, 0}));
}
