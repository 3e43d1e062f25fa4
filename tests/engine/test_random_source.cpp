#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/quarnel32.h"
#include "engine/random_source.h"

namespace Quarnel32 {
namespace {

// Marsaglia's xorshift32 (13, 17, 5), worked in 64 bits and cut back to 32 after each shift, so it
// does not share the generator's own code.
class ReferenceXorshift {
 public:
  float Next() {
    // The left shifts can carry bits past 32, so they are masked; the right shift below cannot and
    // needs no mask.
    state_ = (state_ ^ (state_ << 13)) & 0xFFFFFFFFu;
    state_ = state_ ^ (state_ >> 17);
    state_ = (state_ ^ (state_ << 5)) & 0xFFFFFFFFu;
    // Dropping the low 8 bits leaves 24, which a float holds exactly; the largest result is
    // 16777215 / 16777216, so rounding cannot reach 1.
    return static_cast<float>(static_cast<double>(state_ / 256) / 16777216.0);
  }

 private:
  std::uint64_t state_ = RandomSource::kInitialState;
};

std::vector<float> Draw(RandomSource& source, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(source.Next());
  return values;
}

TEST(RandomSource, FollowsTheFixedXorshiftSequenceFromItsFixedStart) {
  RandomSource source;
  ReferenceXorshift reference;
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(source.Next(), reference.Next()) << "draw " << i;
}

TEST(RandomSource, RestartGivesTheSameSequenceAgain) {
  RandomSource source;
  const std::vector<float> first = Draw(source, 1000);
  source.Restart();
  EXPECT_EQ(source.State(), RandomSource::kInitialState);
  EXPECT_EQ(Draw(source, 1000), first);

  RandomSource other;
  EXPECT_EQ(Draw(other, 1000), first);
}

TEST(RandomSource, DrawsSpreadOverZeroToOneAndStayBelowOne) {
  RandomSource source;
  const int draws = 200000;
  float lowest = 1, highest = 0;
  double sum = 0;
  for (int i = 0; i < draws; ++i) {
    const float value = source.Next();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    sum += value;
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
  EXPECT_NEAR(sum / draws, 0.5, 0.01);
}

TEST(RandomSource, TheProcessSourceStartsAfreshOnReset) {
  // Earlier tests in the same process may have drawn from this source, so the first sample needs a
  // reset too.
  ResetState();
  const std::vector<float> first = Draw(State().random, 10);
  ResetState();
  EXPECT_EQ(Draw(State().random, 10), first);
}

}  // namespace
}  // namespace Quarnel32
