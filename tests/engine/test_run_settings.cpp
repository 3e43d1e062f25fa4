#include <gtest/gtest.h>

#include "engine/quarnel32.h"
#include "engine/run_settings.h"
#include "engine/slope.h"

namespace Quarnel32 {
namespace {

TEST(RunSettings, SearchFilterFollowsTheSelectedOption) {
  RunSettings settings;
  EXPECT_EQ(SearchFilterOf(settings), SearchFilter::AllBytes);
  settings.optAllBytes = false;
  settings.optSrchSpcfc = true;
  EXPECT_EQ(SearchFilterOf(settings), SearchFilter::SpecificValue);
  settings.optSrchSpcfc = false;
  settings.optRange = true;
  EXPECT_EQ(SearchFilterOf(settings), SearchFilter::Range);
}

TEST(RunSettings, ReplacementModeFollowsTheSelectedOption) {
  struct Case {
    bool RunSettings::*option;
    ReplacementMode expected;
  };
  const Case cases[] = {
      {&RunSettings::optSpecificByte, ReplacementMode::SpecificValue},
      {&RunSettings::optRandom, ReplacementMode::Random},
      {&RunSettings::optIncrease, ReplacementMode::Increase},
      {&RunSettings::optDecrease, ReplacementMode::Decrease},
      {&RunSettings::optSlope, ReplacementMode::Slope},
      {&RunSettings::optPredefined, ReplacementMode::Predefined},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    // Cleared so that the row's option is the only replacement option set; the first row turns
    // this one on again.
    settings.optSpecificByte = false;
    settings.*c.option = true;
    EXPECT_EQ(ReplacementModeOf(settings), c.expected) << static_cast<int>(c.expected);
  }
}

TEST(SlopeSettingsHolder, TheFirstReadingRunsTheLoadStepOnce) {
  ResetState();
  SlopeSettingsHolder holder;
  holder.settings = SlopeSettings{"20", "30", true, false};
  EXPECT_EQ(holder.PeekSlopeSettings().txtSlopeStart, "20");
  EXPECT_FALSE(holder.created);
  EXPECT_EQ(State().slope.value, 0);

  const SlopeSettings read = holder.ReadSlopeSettings();
  EXPECT_TRUE(holder.created);
  EXPECT_EQ(read.txtSlopeStop, "30");
  EXPECT_EQ(State().slope.value, 20);
  EXPECT_TRUE(State().slope.direction);

  // 25 and falling differ from the 20 and rising that the load step sets, so a second load step
  // would show.
  State().slope = SlopeState{25, false};
  (void)holder.ReadSlopeSettings();  // already created: no load step
  EXPECT_EQ(State().slope.value, 25);
  EXPECT_FALSE(State().slope.direction);
  ResetState();
}

}  // namespace
}  // namespace Quarnel32
