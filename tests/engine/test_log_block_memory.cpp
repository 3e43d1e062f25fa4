// The memory of the log's blocks: whole blocks from shared slabs, each its own bytes, and every
// slab given back to the system once none of its blocks is in use, whether the blocks go one by
// one or with a log cleared.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/corruption_log.h"
#include "engine/log_block_codec.h"
#include "engine/log_block_memory.h"

namespace Quarnel32 {
namespace {

constexpr std::size_t kWholeBlock = log_block::kBlockBytes + log_block::kSlack;

TEST(LogBlockMemory, WholeBlocksAreTheirOwnBytesAndTheirSlabsGoWhenTheyDo) {
  const std::size_t slabsBefore = LogBlockSlabs();
  std::vector<LogBlockBytes> blocks;
  for (std::size_t i = 0; i < 700; ++i) {  // more than two slabs hold
    blocks.push_back(NewLogBlockBytes(kWholeBlock));
    for (std::size_t b = 0; b < kWholeBlock; ++b)
      blocks.back()[b] = static_cast<std::uint8_t>(i * 7 + b);
  }
  EXPECT_GE(LogBlockSlabs(), slabsBefore + 3);
  // A block that overlapped another would hold the other's bytes.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (std::size_t b = 0; b < kWholeBlock; b += 997)
      ASSERT_EQ(blocks[i][b], static_cast<std::uint8_t>(i * 7 + b)) << "block " << i;
  }
  // A slab stays while any of its blocks is in use.
  const std::size_t slabsFull = LogBlockSlabs();
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
  EXPECT_EQ(LogBlockSlabs(), slabsFull);
  blocks.clear();
  EXPECT_EQ(LogBlockSlabs(), slabsBefore);

  // A smaller block is taken on its own.
  const LogBlockBytes small = NewLogBlockBytes(256);
  EXPECT_EQ(LogBlockSlabs(), slabsBefore);
}

TEST(LogBlockMemory, AClearedLogGivesItsSlabsBack) {
  const std::size_t slabsBefore = LogBlockSlabs();
  CorruptionLog log;
  log.BeginRun("&H1", false);
  for (std::uint64_t p = 1; p <= 3'000'000; ++p)
    log.Append(p, 0, static_cast<std::int32_t>((p * 2654435761u) >> 24), p == 1);
  EXPECT_GT(LogBlockSlabs(), slabsBefore);
  EXPECT_FALSE(log.Line(2'999'999).empty());
  log.Clear();
  EXPECT_EQ(LogBlockSlabs(), slabsBefore);
}

#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_TEST_ASAN 1
#endif
#endif

#ifdef QUARNEL_TEST_ASAN
// Blocks share a slab, yet AddressSanitizer still sees a write past one, or into one given back,
// as it would for allocations of their own.
TEST(LogBlockMemoryDeathTest, TheSanitizerSeesPastABlockAndIntoAFreeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        LogBlockBytes block = NewLogBlockBytes(kWholeBlock);
        volatile std::uint8_t* bytes = block.get();
        bytes[kWholeBlock] = 1;
      },
      "AddressSanitizer");
  EXPECT_DEATH(
      {
        LogBlockBytes keep = NewLogBlockBytes(kWholeBlock);  // the slab stays
        LogBlockBytes block = NewLogBlockBytes(kWholeBlock);
        volatile std::uint8_t* bytes = block.get();
        block.reset();
        bytes[0] = 1;
      },
      "AddressSanitizer");
}
#endif

}  // namespace
}  // namespace Quarnel32
