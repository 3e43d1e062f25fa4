// Random patches of every shape the formats allow, beyond what the program itself writes (BPS
// copies from anywhere in the source or the target, overlapping copies that repeat a few bytes
// over mebibytes, IPS records over one another and past the end), applied by the program and by
// the test's own plain applier, which must agree.

#include "tests/engine/patch_test_support.h"

using namespace patch_testing;
using Quarnel32::ApplyResult;

namespace {

void AppendNumber(Bytes& out, std::uint64_t value) {
  for (;;) {
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      out.push_back(low | 0x80);
      return;
    }
    out.push_back(low);
    --value;
  }
}

// The signed move of a copy's offset from `from` to `to`, spelled as the format does.
void AppendMove(Bytes& out, std::uint64_t from, std::uint64_t to) {
  AppendNumber(out, to >= from ? (to - from) << 1 : ((from - to) << 1) | 1);
}

struct RandomBps {
  Bytes patch;
  Bytes target;
};

// Actions of random kinds until the target has its size; long repeating copies when asked.
RandomBps MakeBps(const Bytes& source, std::size_t targetSize, bool longRepeats,
                  std::mt19937& random) {
  Bytes actions;
  Bytes target;
  std::uint64_t sourceOffset = 0;
  std::uint64_t targetOffset = 0;
  while (target.size() < targetSize) {
    const std::size_t room = targetSize - target.size();
    std::size_t length = 1 + random() % std::min<std::size_t>(room, 2000);
    const unsigned kind = static_cast<unsigned>(random() % 4);
    if (kind == 0 && target.size() < source.size()) {  // SourceRead
      length = std::min(length, source.size() - target.size());
      for (std::size_t i = 0; i < length; ++i) target.push_back(source[target.size()]);
    } else if (kind == 2 && !source.empty()) {  // SourceCopy
      const std::uint64_t from = random() % source.size();
      length = std::min<std::size_t>(length, source.size() - from);
      AppendNumber(actions, ((length - 1) << 2) | 2);
      AppendMove(actions, sourceOffset, from);
      target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(from),
                    source.begin() + static_cast<std::ptrdiff_t>(from + length));
      sourceOffset = from + length;
      continue;
    } else if (kind == 3 && !target.empty()) {  // TargetCopy, maybe overlapping what it writes
      const std::size_t back = 1 + random() % std::min<std::size_t>(target.size(), 5000);
      const std::uint64_t from = target.size() - back;
      if (longRepeats) length = room;
      AppendNumber(actions, ((length - 1) << 2) | 3);
      AppendMove(actions, targetOffset, from);
      for (std::size_t i = 0; i < length; ++i) target.push_back(target[from + i]);
      targetOffset = from + length;
      continue;
    } else {  // TargetRead
      AppendNumber(actions, ((length - 1) << 2) | 1);
      for (std::size_t i = 0; i < length; ++i) {
        target.push_back(static_cast<std::uint8_t>(random()));
        actions.push_back(target.back());
      }
      continue;
    }
    AppendNumber(actions, (length - 1) << 2);  // the SourceRead above
  }
  Bytes head = Text("BPS1");
  AppendNumber(head, source.size());
  AppendNumber(head, target.size());
  AppendNumber(head, 0);
  return {WithBpsChecksums(Cat({head, actions}), CrcOf(source), CrcOf(target)), target};
}

Bytes MakeIps(std::size_t fileSize, std::mt19937& random) {
  Bytes patch = Text("PATCH");
  const int records = static_cast<int>(random() % 20);
  for (int record = 0; record < records; ++record) {
    std::uint64_t offset = 0;
    do {
      offset = random() % (2 * fileSize + 10);
    } while (offset == kEofOffset);
    const std::uint64_t length = 1 + random() % 3000;
    const Bytes at = BigEndian(offset, 3);
    if (random() % 3 == 0) {
      patch = Cat({patch, at, {0, 0}, BigEndian(length, 2), {static_cast<std::uint8_t>(random())}});
    } else {
      patch = Cat({patch, at, BigEndian(length, 2), RandomBytes(length, random)});
    }
  }
  patch = Cat({patch, Text("EOF")});
  if (random() % 3 == 0) patch = Cat({patch, BigEndian(random() % (3 * fileSize + 1), 3)});
  return patch;
}

}  // namespace

class PatchRandomApply : public PatchTest {};

TEST_F(PatchRandomApply, BpsPatchesOfEveryKindOfAction) {
  std::mt19937 random(77);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Bytes source = RandomBytes(random() % 20000, random);
    const RandomBps bps = MakeBps(source, random() % 30000, false, random);
    ASSERT_TRUE(ReferenceBps(source, bps.patch) == bps.target) << "the test's own patch";
    Write("random.bps", bps.patch);
    ApplyResult result;
    EXPECT_TRUE(Apply("random.bps", source, result) == bps.target);
    EXPECT_TRUE(result) << result.problem;
  }
}

// Copies that repeat one to a few thousand bytes over more than the applier's block.
TEST_F(PatchRandomApply, BpsCopiesRepeatingAFewBytesOverMebibytes) {
  std::mt19937 random(78);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Bytes source = RandomBytes(10000, random);
    const RandomBps bps = MakeBps(source, 3 * kMiB + random() % kMiB, true, random);
    Write("random.bps", bps.patch);
    ApplyResult result;
    EXPECT_TRUE(Apply("random.bps", source, result) == bps.target);
    EXPECT_TRUE(result) << result.problem;
  }
}

TEST_F(PatchRandomApply, IpsPatchesOfOverlappingRecordsRunsAndNewLengths) {
  std::mt19937 random(79);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Bytes file = RandomBytes(random() % 20000, random);
    const Bytes patch = MakeIps(file.size(), random);
    const std::optional<Bytes> expected = ReferenceIps(file, patch);
    ASSERT_TRUE(expected.has_value()) << "the test's own patch";
    Write("random.ips", patch);
    ApplyResult result;
    EXPECT_TRUE(Apply("random.ips", file, result) == *expected);
    EXPECT_TRUE(result) << result.problem;
    EXPECT_EQ(result.length, expected->size());
  }
}
