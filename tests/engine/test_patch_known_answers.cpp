// Patches built by hand from the two formats' definitions: the program applies them as the format
// says, and exports small changes as exactly these bytes.

#include "tests/engine/patch_test_support.h"

using namespace patch_testing;
using Quarnel32::ApplyResult;
using Quarnel32::ExportResult;
using Quarnel32::PatchFormat;

namespace {

// The byte at offset i holds i modulo 256, so an untouched byte in the expected contents shows
// which offset it came from.
Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The bytes of Counting(16) from from on.
Bytes CountingFrom(std::size_t from) {
  // The start may be at most 16, which gives an empty result. A row that replaces bytes 2 to 4
  // goes on with CountingFrom(5).
  const Bytes all = Counting(16);
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

// No end marker is added: the caller puts Text("EOF") in its list, which lets a row place a new
// length after the marker.
Bytes Ips(std::initializer_list<Bytes> records) { return Cat({Text("PATCH"), Cat(records)}); }

// The data must hold 1 to 65535 bytes: the size has two bytes, and a size of 0 marks a run record
// instead.
Bytes Record(std::uint64_t offset, const Bytes& data) {
  return Cat({BigEndian(offset, 3), BigEndian(data.size(), 2), data});
}

// RunRecord(8, 4, 0xEE) becomes 00 00 08 00 00 00 04 EE: a zero where a plain record has its size,
// then the real length and the one value to repeat.
Bytes RunRecord(std::uint64_t offset, std::uint64_t length, std::uint8_t value) {
  return Cat({BigEndian(offset, 3), {0, 0}, BigEndian(length, 2), {value}});
}

// Source "ABCDEFGH", with metadata "m=1", built by every kind of action; the numbers are spelled
// by hand (one byte each: the value with the top bit set).
const Bytes kBpsSource = Text("ABCDEFGH");

// An action's number is (length - 1) * 4 plus its kind: 0x93 without its top bit is 19, or 4 * 4 +
// 3, a TargetCopy of 5 bytes. A copy's move is doubled, with its sign in the lowest bit, and
// counts from where the last copy of the same kind ended: 0x8F is 15, so 7 back. Without the
// optional copy the actions build 2 + 3 + 2 + 4 + 5 = 16 bytes.
Bytes BpsActions(bool copyBackFromSource) {
  Bytes actions = {
      0x84,                  // SourceRead 2: "AB"
      0x89, 'x',  'y', 'z',  // TargetRead 3: "xyz"
      0x86, 0x8C,            // SourceCopy 2 from source offset 0 + 6: "GH"
      0x8F, 0x84,            // TargetCopy 4 from target offset 0 + 2: "xyzG"
      0x93, 0x88,  // TargetCopy 5 from target offset 6 + 4, the byte just written: "GGGGG"
  };
  // SourceCopy 3 from source offset 8 - 7: "BCD", bytes already rewritten in place.
  if (copyBackFromSource) actions.insert(actions.end(), {0x8A, 0x8F});
  return actions;
}

// The target's size is spelled in one byte, so it must stay below 128: 16 becomes 0x90 and 19
// becomes 0x93. The actions are fixed, so the target passed in must be exactly what they build.
Bytes BpsPatch(bool copyBackFromSource, const Bytes& target) {
  const Bytes head = Cat(
      {Text("BPS1"), {0x88, static_cast<std::uint8_t>(0x80 | target.size())}, {0x83}, Text("m=1")});
  return WithBpsChecksums(Cat({head, BpsActions(copyBackFromSource)}), CrcOf(kBpsSource),
                          CrcOf(target));
}

}  // namespace

class PatchKnownAnswers : public PatchTest {};

TEST_F(PatchKnownAnswers, AppliesHandMadeIpsPatches) {
  const struct {
    const char* name;
    Bytes patch;
    Bytes expected;
  } rows[] = {
      {"no records", Ips({Text("EOF")}), Counting(16)},
      {"one record", Ips({Record(2, {0xAA, 0xBB, 0xCC}), Text("EOF")}),
       Cat({{0, 1, 0xAA, 0xBB, 0xCC}, CountingFrom(5)})},
      {"a run record", Ips({RunRecord(8, 4, 0xEE), Text("EOF")}),
       Cat({Counting(8), {0xEE, 0xEE, 0xEE, 0xEE}, {12, 13, 14, 15}})},
      {"a record past the end, the gap zeros", Ips({Record(20, {0x77}), Text("EOF")}),
       Cat({Counting(16), {0, 0, 0, 0, 0x77}})},
      {"a record running over the end", Ips({Record(14, {9, 9, 9, 9}), Text("EOF")}),
       Cat({Counting(14), {9, 9, 9, 9}})},
      {"a later record over an earlier one",
       Ips({Record(0, {1, 1, 1}), Record(1, {2}), Text("EOF")}), Cat({{1, 2, 1}, CountingFrom(3)})},
      {"a shorter length after the end marker", Ips({Text("EOF"), BigEndian(10, 3)}), Counting(10)},
      {"a record and a shorter length",
       Ips({Record(3, {0xFF}), Text("EOF"), BigEndian(4, 3)}),
       {0, 1, 2, 0xFF}},
      {"a length of nothing", Ips({Text("EOF"), BigEndian(0, 3)}), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write("patch.ips", row.patch);
    // The test's own applier reads the patch first, so a slip in the hand-made bytes ends the test
    // here and is not taken for a fault of the program.
    ASSERT_EQ(ReferenceIps(Counting(16), row.patch), row.expected) << "the test's own reading";
    ApplyResult result;
    EXPECT_EQ(Apply("patch.ips", Counting(16), result), row.expected);
    ASSERT_TRUE(result) << result.problem;
    EXPECT_EQ(result.format, PatchFormat::Ips);
    EXPECT_EQ(result.length, row.expected.size());
  }
}

TEST_F(PatchKnownAnswers, AppliesHandMadeBpsPatches) {
  const struct {
    const char* name;
    bool copyBack;  // a SourceCopy reads bytes already rewritten: built apart first
    Bytes expected;
  } rows[] = {
      {"every kind of action, in place", false, Text("ABxyzGHxyzGGGGGG")},
      {"every kind of action, a copy from behind", true, Text("ABxyzGHxyzGGGGGGBCD")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes patch = BpsPatch(row.copyBack, row.expected);
    Write("patch.bps", patch);
    ASSERT_EQ(ReferenceBps(kBpsSource, patch), row.expected) << "the test's own reading";
    ApplyResult result;
    EXPECT_EQ(Apply("patch.bps", kBpsSource, result), row.expected);
    ASSERT_TRUE(result) << result.problem;
    EXPECT_EQ(result.format, PatchFormat::Bps);
    EXPECT_EQ(result.length, row.expected.size());
  }
}

TEST_F(PatchKnownAnswers, AppliesABpsPatchThatShortensTheFile) {
  const Bytes target = Text("ABC");
  // The numbers are source size 8, target size 3, no metadata, and 0x88, a SourceRead of 3 bytes.
  // No action mentions "DEFGH": the target size alone makes the file shorter.
  const Bytes patch = WithBpsChecksums(Cat({Text("BPS1"), {0x88, 0x83, 0x80, 0x88}}),
                                       CrcOf(kBpsSource), CrcOf(target));
  Write("patch.bps", patch);
  ApplyResult result;
  EXPECT_EQ(Apply("patch.bps", kBpsSource, result), target);
  EXPECT_TRUE(result) << result.problem;
}

TEST_F(PatchKnownAnswers, ExportsSmallChangesAsTheseIpsBytes) {
  const Bytes zeros(16, 0);
  // Starts from a fresh copy of the zeros at each call, so rows do not see each other's changes.
  // Positions must be below 16.
  const auto with = [&zeros](std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes changed = zeros;
    for (const auto& [at, value] : bytes) changed[at] = value;
    return changed;
  };
  // Changes at 3 and 6 share a record because the two unchanged bytes between them cost less than
  // another five-byte record head. Between 1 and 12 lie ten unchanged bytes, so splitting is
  // shorter.
  const struct {
    const char* name;
    Bytes original;
    Bytes changed;
    Bytes patch;
  } rows[] = {
      {"one byte", zeros, with({{3, 1}}), Ips({Record(3, {1}), Text("EOF")})},
      {"two changes a few bytes apart share a record", zeros, with({{3, 1}, {6, 2}}),
       Ips({Record(3, {1, 0, 0, 2}), Text("EOF")})},
      {"two changes far apart", zeros, with({{1, 1}, {12, 2}}),
       Ips({Record(1, {1}), Record(12, {2}), Text("EOF")})},
      {"a run of one value", Bytes(20, 0), Bytes(20, 0x55),
       Ips({RunRecord(0, 20, 0x55), Text("EOF")})},
      {"a shorter file", Counting(10), Counting(4), Ips({Text("EOF"), BigEndian(4, 3)})},
      {"a longer file", Counting(2), Counting(4), Ips({Record(2, {2, 3}), Text("EOF")})},
      {"an empty file", Counting(3), {}, Ips({Text("EOF"), BigEndian(0, 3)})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ExportResult result = Export(row.original, row.changed, PatchFormat::Ips, "out.ips");
    ASSERT_TRUE(result) << result.failure;
    EXPECT_EQ(Read("out.ips"), row.patch);
  }
}

TEST_F(PatchKnownAnswers, StartsNoIpsRecordAtTheOffsetThatReadsAsEof) {
  // The file reaches past kEofOffset, so a change can fall exactly there. A record starting at
  // that offset would have its three offset bytes read as the end marker.
  Bytes original(kEofOffset + 10, 0);
  // The exporter must begin one byte early and carry this unchanged byte along. Being nonzero, it
  // shows that the value was taken from the file.
  original[kEofOffset - 1] = 0x42;
  Bytes changed = original;
  changed[kEofOffset] = 0x99;

  const ExportResult result = Export(original, changed, PatchFormat::Ips, "out.ips");

  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(Read("out.ips"), Ips({Record(kEofOffset - 1, {0x42, 0x99}), Text("EOF")}));
}

TEST_F(PatchKnownAnswers, ExportsASmallChangeAsTheseBpsBytes) {
  const Bytes original = Text("ABCDEFGH");
  const Bytes changed = Text("ABxDEFGHij");
  // The sizes are 8 and 10, with no metadata. The actions add up to 2 + 1 + 5 + 2 = 10 bytes.
  // SourceRead takes its bytes from the offset being written, so after the replaced "C" it picks
  // up "DEFGH" without naming an offset.
  const Bytes body = Cat({Text("BPS1"),
                          {0x88, 0x8A, 0x80},
                          {0x84},              // SourceRead 2
                          {0x81, 'x'},         // TargetRead 1
                          {0x90},              // SourceRead 5
                          {0x85, 'i', 'j'}});  // TargetRead 2

  const ExportResult result = Export(original, changed, PatchFormat::Bps, "out.bps");

  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(Read("out.bps"), WithBpsChecksums(body, CrcOf(original), CrcOf(changed)));
}
