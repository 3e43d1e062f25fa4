// The random source started from a chosen seed: known states, the same sequence for the same seed,
// distinct and well spread sequences for neighbouring seeds, and no seed that sticks at 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/quarnel32.h"
#include "engine/random_source.h"

namespace Quarnel32 {
namespace {

std::vector<float> Draw(RandomSource& source, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(source.Next());
  return values;
}

struct KnownSeed {
  const char* name;
  std::uint32_t seed;
  std::uint32_t state;  // worked out apart from the program, with 64-bit arithmetic
};

const KnownSeed kKnownSeeds[] = {
    {"zero", 0u, 0x92CA2F0Eu},
    {"one", 1u, 0x96A0F96Bu},
    {"two", 2u, 0xB4421BBBu},
    {"decimal_1234", 1234u, 0x7098ADFEu},
    {"largest", 0xFFFFFFFFu, 0x36DEB503u},
    {"mixes_to_zero", 0x61C88647u, RandomSource::kInitialState},
};

class SeedStates : public testing::TestWithParam<KnownSeed> {};

TEST_P(SeedStates, StartFromTheMixedSeed) {
  const KnownSeed& row = GetParam();
  EXPECT_EQ(RandomSource::StateForSeed(row.seed), row.state);
  EXPECT_EQ(RandomSource(row.seed).State(), row.state);
  RandomSource restarted;
  restarted.Next();
  restarted.Restart(row.seed);
  EXPECT_EQ(restarted.State(), row.state);
}

TEST_P(SeedStates, NeverStickAtZero) {
  RandomSource source(GetParam().seed);
  std::set<float> seen;
  for (int i = 0; i < 1000; ++i) {
    seen.insert(source.Next());
    ASSERT_NE(source.State(), 0u) << "draw " << i;
  }
  EXPECT_GT(seen.size(), 990u);
}

INSTANTIATE_TEST_SUITE_P(RandomSource, SeedStates, testing::ValuesIn(kKnownSeeds),
                         [](const testing::TestParamInfo<KnownSeed>& row) {
                           return std::string(row.param.name);
                         });

TEST(RandomSource, TheSameSeedGivesTheSameSequence) {
  RandomSource first(77);
  const std::vector<float> drawn = Draw(first, 1000);
  RandomSource second(77);
  EXPECT_EQ(Draw(second, 1000), drawn);
  first.Restart(77);
  EXPECT_EQ(Draw(first, 1000), drawn);
}

TEST(RandomSource, TheDefaultStartIsStillTheFixedOne) {
  EXPECT_EQ(RandomSource().State(), RandomSource::kInitialState);
  RandomSource seeded(5);
  seeded.Restart();
  RandomSource fresh;
  EXPECT_EQ(Draw(seeded, 100), Draw(fresh, 100));
}

// The command-line tool's variants take seeds N, N + 1, ...: their first draws must already be
// spread over [0, 1) and differ from one another.
TEST(RandomSource, NeighbouringSeedsStartFarApart) {
  std::set<float> firstDraws;
  double sum = 0;
  const int seeds = 1000;
  for (std::uint32_t seed = 0; seed < static_cast<std::uint32_t>(seeds); ++seed) {
    RandomSource source(seed);
    const float first = source.Next();
    firstDraws.insert(first);
    sum += first;
  }
  EXPECT_EQ(firstDraws.size(), static_cast<std::size_t>(seeds));
  EXPECT_NEAR(sum / seeds, 0.5, 0.05);
}

TEST(RandomSource, SeedingTheProcessSourceIsUndoneByAReset) {
  ResetState();
  const std::vector<float> fixed = Draw(State().random, 10);
  State().random.Restart(1234);
  EXPECT_NE(Draw(State().random, 10), fixed);
  ResetState();
  EXPECT_EQ(Draw(State().random, 10), fixed);
}

}  // namespace
}  // namespace Quarnel32
