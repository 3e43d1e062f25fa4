// Export, then apply onto the original, gives the changed file byte for byte, in both formats: for
// named changes (growth, truncation, runs, long stretches, the offset that reads as "EOF", sizes
// around the 16 MiB that IPS reaches, a large sparse file) and for random files with random
// corruptions. Every patch
// is also read by the test's own plain applier, so that it holds to the format and not only to
// the program's reading of it.

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/ips_format.h"
#include "tests/engine/patch_test_support.h"

using namespace patch_testing;
using Quarnel32::ApplyResult;
using Quarnel32::ExportResult;
using Quarnel32::PatchFormat;

namespace {

const char* Name(PatchFormat format) { return format == PatchFormat::Ips ? "IPS" : "BPS"; }

// A change made by hand to a copy of the original.
struct Row {
  const char* name;
  std::uint64_t originalSize;
  // The change gets a copy of the original and edits it in place. It must leave that copy
  // different, which NamedChanges asserts before it makes any patch.
  std::function<void(Bytes& file, std::mt19937& random)> change;
};

// Writes size random bytes from at on, lengthening the file first when the stretch passes its end.
// A size of at least 1 is needed, since the last byte is addressed as at + size - 1. With at 1000
// and size 3000, a file of 1000 bytes becomes one of 4000.
void Overwrite(Bytes& file, std::uint64_t at, std::uint64_t size, std::mt19937& random) {
  if (file.size() < at + size) file.resize(at + size);
  for (std::uint64_t i = 0; i < size; ++i) file[at + i] = static_cast<std::uint8_t>(random());
  // Random bytes may equal the original's; the first and last must differ to mark the stretch.
  file[at] = static_cast<std::uint8_t>(~file[at]);
  file[at + size - 1] = static_cast<std::uint8_t>(file[at + size - 1] ^ 0x5A);
}

// Grows the file like Overwrite but draws nothing from the generator, so a row that calls it
// leaves the random sequence where it was.
void Fill(Bytes& file, std::uint64_t at, std::uint64_t size, std::uint8_t value) {
  if (file.size() < at + size) file.resize(at + size);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), size, value);
}

// Random corruptions as the passes and other tools make them: stretches of random bytes, runs of
// one value, every n-th byte, and now and then growth or truncation.
Bytes Corrupt(const Bytes& original, std::mt19937& random) {
  Bytes file = original;
  // Zero to seven edits. With none, and no change of length below, the copy equals the original,
  // and RoundTrip then expects the export to report no changes.
  const int edits = static_cast<int>(random() % 8);
  // An empty file has no position to draw, and random() % 0 would be undefined, so the loop is
  // skipped for it.
  for (int edit = 0; edit < edits && !file.empty(); ++edit) {
    const std::uint64_t at = random() % file.size();
    // The stretch is cut to what remains of the file, so no edit changes the length. In a file of
    // 10 bytes with at = 7, three bytes remain, and size is 1 to 3.
    const std::uint64_t size = 1 + random() % std::min<std::uint64_t>(file.size() - at, 3000);
    switch (random() % 4) {
      case 0: Overwrite(file, at, size, random); break;
      case 1: Fill(file, at, size, static_cast<std::uint8_t>(random())); break;
      // The cast wraps 0xFF to 0, so this edit changes its byte whatever the value was.
      case 2: file[at] = static_cast<std::uint8_t>(file[at] + 1); break;
      default: {
        // This is the step between changed bytes, 1 to 5. A step of 1 touches the whole stretch,
        // while larger ones leave short unchanged gaps between single changed bytes.
        const std::uint64_t power = 1 + random() % 5;
        for (std::uint64_t i = at; i < at + size; i += power)
          file[i] = static_cast<std::uint8_t>(random());
      }
    }
  }
  // Half of the draws keep the length; the others split evenly between growth and truncation.
  switch (random() % 4) {
    case 0: {  // growth, by zeros or random bytes
      const std::size_t more = 1 + random() % 5000;
      const bool zeros = random() % 2 == 0;
      for (std::size_t i = 0; i < more; ++i)
        file.push_back(zeros ? 0 : static_cast<std::uint8_t>(random()));
      break;
    }
    // The remainder is less than the size, so at least one byte goes, and a file of one byte
    // becomes empty. The test for an empty file keeps the division from being by zero.
    case 1: file.resize(file.empty() ? 0 : random() % file.size()); break;
    default: break;
  }
  return file;
}

}  // namespace

// Tests call BothWays, which picks what each format should do for the two sizes and hands the pair
// to RoundTrip. The patch goes by the same name each time, so the formats run one after the other
// and a later export takes the place of the one before.
class PatchRoundTrip : public PatchTest {
 protected:
  // Exports in format and applies the patch onto the original; checks the result and the patch.
  void RoundTrip(const Bytes& original, const Bytes& changed, PatchFormat format) {
    SCOPED_TRACE(Name(format));
    const ExportResult exported = Export(original, changed, format, "patch");
    // Equal files must end as NoChanges with no patch on disk, and there is then nothing to read
    // or apply.
    if (original == changed) {
      EXPECT_EQ(exported.end, ExportResult::End::NoChanges);
      EXPECT_FALSE(Exists("patch"));
      return;
    }
    // A failed ASSERT here leaves RoundTrip but not its caller, so after a failure in IPS the BPS
    // round trip is still tried.
    ASSERT_TRUE(exported) << exported.failure;
    const Bytes patch = Read("patch");
    if (format == PatchFormat::Ips) {
      std::vector<std::uint64_t> starts;
      EXPECT_TRUE(ReferenceIps(original, patch, &starts) == changed) << "as the format reads it";
      for (const std::uint64_t start : starts) {
        // IPS marks its end with the three letters EOF, where a record would have its three-byte
        // offset. A record starting at this offset would be taken for the end by a plain reader,
        // and whatever follows would be lost.
        ASSERT_NE(start, kEofOffset);
        ASSERT_LE(start, Quarnel32::kIpsMaxOffset);
      }
    } else {
      EXPECT_TRUE(ReferenceBps(original, patch) == changed) << "as the format reads it";
    }
    // Apply reports through this argument and returns the resulting bytes, so the outcome is
    // checked before the bytes are compared.
    ApplyResult applied;
    const Bytes result = Apply("patch", original, applied);
    ASSERT_TRUE(applied) << applied.problem;
    EXPECT_EQ(applied.length, changed.size());
    EXPECT_TRUE(result == changed) << "applied by the program";
  }

  void BothWays(const Bytes& original, const Bytes& changed) {
    // The two lengths alone decide this, not where the changes lie: a file past the limit is
    // refused for IPS even if its first byte is the one that changed.
    if (Quarnel32::IpsCanExpress(original.size(), changed.size())) {
      RoundTrip(original, changed, PatchFormat::Ips);
    } else {
      EXPECT_EQ(Export(original, changed, PatchFormat::Ips, "patch").end,
                ExportResult::End::TooLargeForIps);
      // A patch left under this name by an earlier round trip would fail this check too.
      EXPECT_FALSE(Exists("patch"));
    }
    RoundTrip(original, changed, PatchFormat::Bps);
  }
};

TEST_F(PatchRoundTrip, NamedChanges) {
  constexpr std::uint64_t kRecord = Quarnel32::kIpsMaxRecord;
  const Row rows[] = {
      {"one byte changed", 1000, [](Bytes& f, std::mt19937&) { f[500] ^= 1; }},
      {"the first and the last byte", 1000,
       [](Bytes& f, std::mt19937&) { f.front() ^= 1, f.back() ^= 1; }},
      {"every byte", 5000,
       [](Bytes& f, std::mt19937&) {
         // Inverting makes each byte differ for certain, so the change is one stretch of 5000
         // bytes.
         for (auto& b : f) b ^= 0xFF;
       }},
      {"every other byte", 5000,
       [](Bytes& f, std::mt19937&) {
         // Even offsets change and odd ones stay, which gives 2500 separate changes of one byte,
         // each with one equal byte after it.
         for (std::size_t i = 0; i < f.size(); i += 2) f[i] ^= 0x10;
       }},
      {"grown by zeros", 1000, [](Bytes& f, std::mt19937&) { f.resize(70000, 0); }},
      {"grown by random bytes", 1000,
       [](Bytes& f, std::mt19937& r) { Overwrite(f, 1000, 3000, r); }},
      {"truncated to half", 1000, [](Bytes& f, std::mt19937&) { f.resize(500); }},
      {"truncated to nothing", 1000, [](Bytes& f, std::mt19937&) { f.clear(); }},
      {"from nothing to bytes", 0, [](Bytes& f, std::mt19937& r) { Overwrite(f, 0, 100, r); }},
      {"changed and truncated", 3000,
       [](Bytes& f, std::mt19937& r) { Overwrite(f, 10, 100, r), f.resize(2000); }},
      {"a run longer than a record", 200000,
       [=](Bytes& f, std::mt19937&) { Fill(f, 5, 3 * kRecord + 7, 0xAB); }},
      {"random bytes longer than a record", 200000,
       [=](Bytes& f, std::mt19937& r) { Overwrite(f, 5, 2 * kRecord + 9, r); }},
      {"a change across a block of the comparison", 3 * kMiB,
       [](Bytes& f, std::mt19937& r) { Overwrite(f, kMiB - 3, 7, r); }},
      {"changes longer than the bytes the writers hold", 5 * kMiB,
       [](Bytes& f, std::mt19937& r) { Overwrite(f, 100, 2 * kMiB + 5, r); }},
      {"a change at the offset that reads as EOF", kEofOffset + 100,
       [](Bytes& f, std::mt19937&) { f[kEofOffset] ^= 1; }},
      {"a change ending at the offset that reads as EOF", kEofOffset + 100,
       [](Bytes& f, std::mt19937&) { f[kEofOffset - 1] ^= 1; }},
      {"changes on both sides of the offset that reads as EOF", kEofOffset + 100,
       [](Bytes& f, std::mt19937&) { f[kEofOffset - 1] ^= 1, f[kEofOffset] ^= 1; }},
      {"a run from the offset that reads as EOF", kEofOffset + 100,
       [](Bytes& f, std::mt19937&) { Fill(f, kEofOffset, 50, 0xC3), f[kEofOffset - 1] = 0; }},
      {"a record cut by its length at the offset that reads as EOF", kEofOffset + 100,
       [=](Bytes& f, std::mt19937& r) { Overwrite(f, kEofOffset - kRecord, kRecord + 20, r); }},
      {"a held stretch cut at the offset that reads as EOF", kEofOffset + 100,
       [](Bytes& f, std::mt19937& r) { Overwrite(f, kEofOffset - kMiB, kMiB + 20, r); }},
      {"growth to just past the offset that reads as EOF", kEofOffset,
       [](Bytes& f, std::mt19937&) { f.push_back(7); }},
      {"16 MiB, the last byte changed", kIpsLimit, [](Bytes& f, std::mt19937&) { f.back() ^= 1; }},
      {"16 MiB less one, grown to 16 MiB", kIpsLimit - 1,
       [](Bytes& f, std::mt19937&) { f.push_back(9); }},
      {"16 MiB, truncated by five", kIpsLimit,
       [](Bytes& f, std::mt19937&) { f.resize(kIpsLimit - 5); }},
      {"16 MiB, grown by one: BPS only", kIpsLimit,
       [](Bytes& f, std::mt19937&) { f.push_back(1); }},
      {"past 16 MiB, truncated to 16 MiB: BPS only", kIpsLimit + 3,
       [](Bytes& f, std::mt19937&) { f.resize(kIpsLimit), f[0] ^= 1; }},
      {"past 16 MiB, a change beyond what IPS reaches", kIpsLimit + kMiB,
       [](Bytes& f, std::mt19937&) { f[kIpsLimit + 10] ^= 1; }},
  };
  // One generator with a fixed seed serves the whole table, so failures repeat from run to run.
  // Adding or moving a row that draws from it changes the bytes of the rows after it.
  std::mt19937 random(11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes original = RandomBytes(row.originalSize, random);
    Bytes changed = original;
    row.change(changed, random);
    // Without this check a row that does nothing would pass through the NoChanges branch and test
    // no patch at all.
    ASSERT_NE(changed, original) << "the row changes nothing";
    BothWays(original, changed);
  }
}

TEST_F(PatchRoundTrip, NoChangesGiveNoPatch) {
  std::mt19937 random(5);
  // The empty file is among the sizes, so equality of two files without bytes is covered as well.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4000}}) {
    SCOPED_TRACE(size);
    const Bytes same = RandomBytes(size, random);
    BothWays(same, same);
  }
}

TEST_F(PatchRoundTrip, RandomFilesWithRandomCorruptions) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // A quarter of the trials use files of 0 to 63 bytes, where edges meet often; the others reach
    // up to 99999 bytes.
    const std::size_t size = random() % 4 == 0 ? random() % 64 : random() % 100000;
    Bytes original = RandomBytes(size, random);
    // Some originals are mostly one value, as padded ROMs are, so that runs and equal bytes meet.
    if (random() % 3 == 0) {
      for (auto& byte : original)
        if (random() % 8 != 0) byte = 0xFF;
    }
    BothWays(original, Corrupt(original, random));
  }
}

TEST_F(PatchRoundTrip, RandomCorruptionsOfFilesOfSeveralBlocks) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Sizes run from 2 MiB to just under 3 MiB. Corrupt edits at most 7 stretches of 3000 bytes,
    // so nearly all of what remains of the file is equal to the original.
    const Bytes original = RandomBytes(2 * kMiB + random() % kMiB, random);
    BothWays(original, Corrupt(original, random));
  }
}

// A large sparse file with a few scattered changes, far past what IPS reaches: the BPS patch says
// the unchanged stretches in a few bytes each, and applies back to the changed file.
TEST_F(PatchRoundTrip, AFewChangesInALargeSparseFileGiveASmallBpsPatch) {
  constexpr std::uint64_t kSize = 48 * kMiB;
  const struct {
    std::uint64_t at;
    const char* bytes;
  } changes[] = {
      {0, "start"}, {kIpsLimit + 1, "past IPS"}, {40 * kMiB, "AAAAAAAAAAAA"}, {kSize - 3, "end"}};
  // The target starts with the same length and zeros as the original and is patched in place,
  // which leaves the other two files as they were for the comparison at the end.
  for (const char* name : {"original.bin", "changed.bin", "target.bin"}) {
    std::ofstream(In(name), std::ios::binary).close();
    std::filesystem::resize_file(In(name), kSize);
  }
  {
    // Opening for both reading and writing keeps the contents. Opening for writing alone would
    // empty the file and lose its length.
    std::fstream changed(In("changed.bin"), std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& change : changes) {
      changed.seekp(static_cast<std::streamoff>(change.at));
      changed.write(change.bytes, static_cast<std::streamsize>(std::strlen(change.bytes)));
    }
  }
  EXPECT_EQ(Quarnel32::ExportPatch(In("original.bin"), In("changed.bin"), In("sparse.ips"),
                                   PatchFormat::Ips)
                .end,
            ExportResult::End::TooLargeForIps);
  const ExportResult exported = Quarnel32::ExportPatch(In("original.bin"), In("changed.bin"),
                                                       In("sparse.bps"), PatchFormat::Bps);
  ASSERT_TRUE(exported) << exported.failure;
  // The shortest unchanged stretch is almost 8 MiB, so a patch that carried even one of them as
  // plain bytes would be far over this bound.
  EXPECT_LT(std::filesystem::file_size(In("sparse.bps")), 100u);
  Quarnel32::ApplyOptions options;
  options.scratchFolder = Folder().string();
  const ApplyResult applied = Quarnel32::ApplyPatch(In("sparse.bps"), In("target.bin"), options);
  ASSERT_TRUE(applied) << applied.problem;
  EXPECT_EQ(applied.length, kSize);
  EXPECT_TRUE(Read("target.bin") == Read("changed.bin"));
}
