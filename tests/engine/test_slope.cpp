// The slope generator and its use by the passes.

#include "engine/passes.h"
#include "engine/slope.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

class Slope : public testing_support::EngineTest {
 protected:
  // Records the value after each step. The slope lives in the process state, so a later call goes
  // on where the last one stopped.
  std::vector<int> Steps(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
      DoSlopeNumber(slope);
      values.push_back(State().slope.value);
    }
    return values;
  }
  void Limits(const char* start, const char* stop, bool upOnly) {
    slope.settings.txtSlopeStart = start;
    slope.settings.txtSlopeStop = stop;
    slope.settings.optSlopeUp = upOnly;
    slope.settings.optSlopeDown = !upOnly;
    // Marking the source as created and running the load step here puts the value on the start
    // limit, so the first step moves on from it: 10 to 12 begins with 11.
    slope.created = true;
    SlopeLoadStep(start);
  }
};

TEST_F(Slope, Sequences) {
  struct Case {
    const char* start;
    const char* stop;
    bool upOnly;
    std::vector<int> values;
  };
  // A turn steps from the limit, not from the value: for 5 to 5 up&down, 5 is at the stop and
  // gives 4, which is below the start and gives 6. Up Only wraps to the start instead, so 100 to
  // 50 stays at 100.
  const Case cases[] = {
      {"10", "12", true, {11, 12, 10, 11, 12, 10, 11}},
      {"10", "12", false, {11, 12, 11, 10, 11, 12, 11, 10}},
      {"5", "5", true, {5, 5, 5}},
      {"5", "5", false, {4, 6, 4, 6}},
      {"100", "50", true, {100, 100, 100}},
      {"100", "50", false, {49, 101, 49, 101}},
      {"-32767", "-32766", false, {-32766, -32767, -32766}},
      {"32765", "32766", true, {32766, 32765, 32766}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.stop + (c.upOnly ? " up" : " up&down"));
    Limits(c.start, c.stop, c.upOnly);
    EXPECT_EQ(Steps(static_cast<int>(c.values.size())), c.values);
  }
}

TEST_F(Slope, FullCyclesOverAByte) {
  // 255 steps lead from 0 to 255 and one more wraps to 0, a cycle of 256; up and down takes 255
  // steps each way, 510 in all, with each limit met once.
  Limits("0", "255", true);
  std::vector<int> up = Steps(257);
  EXPECT_EQ(up[0], 1);
  EXPECT_EQ(up[254], 255);
  EXPECT_EQ(up[255], 0);
  EXPECT_EQ(up[256], 1);

  Limits("0", "255", false);
  std::vector<int> triangle = Steps(511);
  EXPECT_EQ(triangle[254], 255);
  EXPECT_EQ(triangle[255], 254);
  EXPECT_EQ(triangle[509], 0);
  EXPECT_EQ(triangle[510], 1);
  EXPECT_EQ(std::count(triangle.begin(), triangle.begin() + 510, 255), 1);
  EXPECT_EQ(std::count(triangle.begin(), triangle.begin() + 510, 0), 1);
}

TEST_F(Slope, AStepThatCreatesTheSourceYieldsTheStartLimit) {
  EXPECT_FALSE(slope.created);
  // Without Limits the first step itself creates the source and yields the start limit 0, where a
  // created source would have moved on to 1.
  EXPECT_EQ(Steps(3), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(State().slope.direction);
}

TEST_F(Slope, StartFieldAndStopChanges) {
  Limits("0", "255", true);
  Steps(5);
  slope.settings.txtSlopeStart = "20";
  SlopeStartChanged("20");
  EXPECT_EQ(Steps(1), std::vector<int>{21});
  slope.settings.txtSlopeStop = "15";  // below the value: wraps to the start limit
  EXPECT_EQ(Steps(1), std::vector<int>{20});

  Limits("0", "255", false);
  Steps(100);
  // The value is 100 here, above the new stop, so it drops straight to 49 and falls from there.
  slope.settings.txtSlopeStop = "50";
  EXPECT_EQ(Steps(2), (std::vector<int>{49, 48}));
  EXPECT_FALSE(State().slope.direction);
}

TEST_F(Slope, UpOnlyAfterUpAndDownRisesAgainWithinItsLimits) {
  Limits("10", "12", false);
  Steps(2);  // 11, 12
  Steps(1);  // 11, falling
  slope.settings.optSlopeUp = true;
  slope.settings.optSlopeDown = false;
  const std::vector<int> values = Steps(8);
  for (int v : values) {
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 12);
  }
  EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 4),
            (std::vector<int>{12, 10, 11, 12}));  // the first Up Only step already rises
}

TEST_F(Slope, RunsContinueOneSequenceAndRefuseLimitsOutsideTheRange) {
  Limits("0", "255", true);
  SetTarget(Bytes(6, 0));
  settings.optSpecificByte = false;
  settings.optSlope = true;
  settings.txtEnd = "3";
  settings.chkBackup = false;
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  // Limits is not called again, so the second run goes on from the 3 that the first one ended
  // with.
  settings.txtStart = "4";
  settings.txtEnd = "6";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(Target(), (Bytes{1, 2, 3, 4, 5, 6}));

  for (const char* limit : {"40000", "32767", "-32768"}) {
    SCOPED_TRACE(limit);
    slope.settings.txtSlopeStop = limit;
    recorders.messages.clear();
    EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
    ASSERT_EQ(recorders.messages.size(), 1u);
    EXPECT_EQ(recorders.messages[0].title, "Error:");
    EXPECT_EQ(Target(), (Bytes{1, 2, 3, 4, 5, 6}));
  }
}

TEST_F(Slope, NegativeSlopeValuesWriteZeroBytes) {
  // The values run -2, -1, -3; filling the target with 9 shows that zeros were really written.
  Limits("-3", "-1", true);
  SetTarget(Bytes(3, 9));
  settings.optSpecificByte = false;
  settings.optSlope = true;
  settings.txtEnd = "3";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(Target(), Bytes(3, 0));
}
