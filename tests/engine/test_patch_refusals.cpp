// A bad patch changes nothing and says what is wrong: every truncation, every damaged byte of a
// BPS patch, a bad start, malformed records and actions, a patch made for another file. A write
// that fails part way puts back the bytes written before it; an export that fails or is stopped
// leaves no patch.

#include <cerrno>

#include "engine/bps_number.h"
#include "engine/file_io.h"
#include "tests/engine/patch_test_support.h"

using namespace patch_testing;
using Quarnel32::ApplyResult;
using Quarnel32::ExportResult;
using Quarnel32::PatchFormat;
using End = Quarnel32::ApplyResult::End;

namespace {

// Neighbouring bytes differ by 7 (modulo 256), so the content has no runs of its own, and a run in
// an exported patch comes from the change made to it. Offset 3, for example, holds 22.
Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// The size must not exceed that of the bytes; a size of 0 gives an empty patch.
Bytes Prefix(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// A BPS patch from "ABCDEFGH" with the given head numbers and actions, its checksums right.
Bytes Bps(const Bytes& numbersAndActions, const Bytes& target) {
  // The source checksum is that of "ABCDEFGH" whatever size the numbers claim, and the target
  // checksum is that of the given target, whether or not the actions build it. The patch's own
  // checksum therefore holds, and a refusal must come from something else.
  return WithBpsChecksums(Cat({Text("BPS1"), numbersAndActions}), CrcOf(Text("ABCDEFGH")),
                          CrcOf(target));
}

}  // namespace

// SetUp leaves one change exported in both formats, good.ips and good.bps. The tests cut, damage
// or misapply these, or build bad patches by hand, and pass them through Refused, which checks
// that the target kept its bytes.
class PatchRefusal : public PatchTest {
 protected:
  void SetUp() override {
    PatchTest::SetUp();
    // A change with records, a run and truncation in IPS, and the same change in BPS.
    original = Counting(300);
    // The program's own exporter makes the good patches, so these tests depend on it. A failed
    // export here is fatal, and the test body is then not run.
    changed = original;
    changed[3] ^= 1;
    // None of these 40 bytes held 0x33 before, so the whole stretch from 100 to 139 differs from
    // the original.
    for (std::size_t i = 100; i < 140; ++i) changed[i] = 0x33;
    changed.resize(250);
    ASSERT_TRUE(Export(original, changed, PatchFormat::Ips, "good.ips"));
    ASSERT_TRUE(Export(original, changed, PatchFormat::Bps, "good.bps"));
  }

  // Applies patch bytes saved as name to the original: must be refused with nothing changed.
  ApplyResult Refused(const std::string& name, const Bytes& patch,
                      const Bytes& target = Counting(300)) {
    // The checks do not stop the test, so a loop over many patches reports each failing one under
    // its own trace. The result is returned for callers that compare the exact problem text.
    Write(name, patch);
    ApplyResult result;
    EXPECT_EQ(Apply(name, target, result), target) << "the file was changed";
    EXPECT_EQ(result.end, End::Refused) << result.problem;
    EXPECT_FALSE(result.targetTouched);
    EXPECT_FALSE(result.problem.empty());
    return result;
  }

  Bytes original;
  Bytes changed;
};

TEST_F(PatchRefusal, EveryTruncationOfAnIpsPatchButAtItsEndMarker) {
  const Bytes good = Read("good.ips");
  // Cut right after "EOF" the patch is whole but for its new length: well formed, so applied.
  const std::size_t endOfMarker = good.size() - 3;
  // The sizes run from the empty file to one byte short of whole. Cuts that leave one or two bytes
  // of the new length are among them and must be refused too.
  for (std::size_t size = 0; size < good.size(); ++size) {
    if (size == endOfMarker) continue;
    SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
    Refused("cut.ips", Prefix(good, size));
  }
  ApplyResult result;
  Write("cut.ips", Prefix(good, endOfMarker));
  // Without the length the file is not shortened: the first 250 bytes are the changed ones, and
  // the original's last 50 stay.
  Bytes expected = changed;
  expected.insert(expected.end(), original.begin() + 250, original.end());
  EXPECT_EQ(Apply("cut.ips", original, result), expected);
  EXPECT_TRUE(result);
}

TEST_F(PatchRefusal, EveryTruncationOfABpsPatch) {
  const Bytes good = Read("good.bps");
  for (std::size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
    Refused("cut.bps", Prefix(good, size));
  }
}

TEST_F(PatchRefusal, EveryDamagedByteOfABpsPatch) {
  const Bytes good = Read("good.bps");
  // Covers the start, the numbers, the actions and the checksums at the end. Flipping one bit is
  // enough, since the patch carries a checksum of its own contents.
  for (std::size_t at = 0; at < good.size(); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at) + " damaged");
    Bytes damaged = good;
    damaged[at] ^= 0x01;
    Refused("damaged.bps", damaged);
  }
}

TEST_F(PatchRefusal, SaysWhatIsWrong) {
  const Bytes good = Read("good.ips");
  // The file's ending decides which format is expected; with another ending the first bytes do, so
  // "PATCH" in bad.txt is read as IPS. Byte positions count from 0: the start fills bytes 0 to 4,
  // the first record is at 5, and after a record of 3 + 2 + 1 bytes the second is at 11.
  const struct {
    const char* name;
    std::string file;
    Bytes patch;
    const char* problem;
  } rows[] = {
      {"an empty file named .ips",
       "bad.ips",
       {},
       "it is not an IPS patch: it does not begin with \"PATCH\""},
      {"a text named .bps", "bad.bps", Text("hello, world"),
       "it is not a BPS patch: it does not begin with \"BPS1\""},
      {"a text named otherwise", "bad.txt", Text("PATCH"),
       "it ends at byte 5 without its end marker \"EOF\""},
      {"a bad start named otherwise", "bad.dat", Text("PATCX EOF"),
       "it is neither an IPS nor a BPS patch: it begins with neither \"PATCH\" nor \"BPS1\""},
      {"a record cut short", "bad.ips", Cat({Text("PATCH"), {0, 0, 1, 0, 4, 9, 9}}),
       "the record at byte 5 runs past the end of the patch"},
      {"a second record cut short", "bad.ips",
       Cat({Text("PATCH"), {0, 0, 1, 0, 1, 9}, {0, 0, 9, 0}}),
       "the record at byte 11 runs past the end of the patch"},
      {"a run record cut short", "bad.ips", Cat({Text("PATCH"), {0, 0, 1, 0, 0, 0, 4}}),
       "the record at byte 5 runs past the end of the patch"},
      {"a run of no bytes", "bad.ips", Cat({Text("PATCH"), {0, 0, 1, 0, 0, 0, 0, 7}, Text("EOF")}),
       "the run record at byte 5 has a length of 0"},
      {"bytes after the new length", "bad.ips", Cat({good, {0}}),
       "it has 4 bytes after its end marker \"EOF\", where only a 3-byte length may follow"},
      {"two bytes after the end marker", "bad.ips", Cat({Text("PATCH"), Text("EOF"), {0, 1}}),
       "it has 2 bytes after its end marker \"EOF\", where only a 3-byte length may follow"},
      {"a BPS patch too short", "bad.bps", Text("BPS1"),
       "it is too short to be a BPS patch (4 bytes)"},
      {"a damaged BPS patch", "bad.bps",
       [] {
         // 0x9C is a SourceRead of 8 bytes, so before the flip the patch simply rebuilds its
         // source.
         Bytes p = Bps({0x88, 0x88, 0x80, 0x9C}, Text("ABCDEFGH"));
         // Changes the target size after the checksums were made. The 300-byte target is also of
         // the wrong size for this patch, so the expected message shows that the patch's own
         // checksum is looked at first.
         p[5] ^= 1;
         return p;
       }(),
       "it is damaged: its own checksum differs from its contents"},
      {"a BPS patch for a file of another size", "bad.bps", Bps({0x89, 0x80, 0x80}, {}),
       "it was made for another file: one of 9 bytes, and this one has 300"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Refused(row.file, row.patch).problem, row.problem);
  }
}

TEST_F(PatchRefusal, SaysWhatIsWrongWithTheActionsOfAWellSummedBpsPatch) {
  const Bytes source = Text("ABCDEFGH");
  // "BPS1" fills bytes 0 to 3 and three one-byte numbers follow, so the first action is at byte 7.
  // 0xA4 is 36, a SourceRead of 10 bytes where the source has 8. After a SourceCopy, 0x90 moves 8
  // forward, to the source's end, and 0x83 moves 1 back from 0. 0x87 with 0x80 copies from target
  // offset 0 before anything is written there. 0x04 lacks the top bit that ends a number, so
  // reading runs on.
  const struct {
    const char* name;
    Bytes numbersAndActions;  // after "BPS1": sizes, metadata and actions
    const char* problem;
  } rows[] = {
      {"metadata past the end", {0x88, 0x88, 0x8F}, "its metadata runs past the end of the patch"},
      {"too few bytes built",
       {0x88, 0x88, 0x80, 0x84},
       "its actions build 2 of the target's 8 bytes"},
      {"writing past the target",
       {0x88, 0x82, 0x80, 0x88},
       "the action at byte 7 writes past the end of the target (2 bytes)"},
      {"reading past the source",
       {0x88, 0x8A, 0x80, 0xA4},
       "the action at byte 7 reads past the end of the source (8 bytes)"},
      {"a copy from past the source",
       {0x88, 0x82, 0x80, 0x86, 0x90},
       "the action at byte 7 reads past the end of the source (8 bytes)"},
      {"a copy from before the source",
       {0x88, 0x82, 0x80, 0x86, 0x83},
       "the action at byte 7 copies from before the start"},
      {"a copy from target bytes not yet written",
       {0x88, 0x82, 0x80, 0x87, 0x80},
       "the action at byte 7 copies from a part of the target not yet written"},
      {"target bytes past the actions",
       {0x88, 0x82, 0x80, 0x85, 'x'},
       "the action at byte 7 runs past the end of the actions into the checksums"},
      {"a number into the checksums",
       {0x88, 0x82, 0x80, 0x04},
       "the number at byte 7 runs past the end of the actions into the checksums"},
      {"a number too large", Cat({{0x88, 0x82, 0x80}, Bytes(10, 0x7F), {0xFF}}),
       "the number at byte 7 is too large"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The source is also the target here, in place of the default 300 bytes, so that size and
    // checksum match and the actions are reached. Its checksum also stands for the result, which
    // does not matter because these patches fail before a result is complete.
    EXPECT_EQ(Refused("bad.bps", Bps(row.numbersAndActions, source), source).problem, row.problem);
  }
}

TEST_F(PatchRefusal, ABpsPatchMadeForAnotherFile) {
  Bytes other = original;
  // The length stays 300, so only the checksum can tell the two files apart.
  other[299] ^= 1;
  EXPECT_EQ(Refused("good.bps", Read("good.bps"), other).problem,
            "it was made for another file (checksum differs)");
}

// A patch that builds something else than its own checksum says is refused before anything is
// written: on a target every write to which fails, the refusal is the same and the file as it was.
// The large one changes bytes farther apart than the writes gathered before they go out.
TEST_F(PatchRefusal, ABpsPatchWithAWrongResultChecksumWritesNothing) {
  // Sizes in the mebibytes need more than one byte, so the program's own speller is used here in
  // place of hand-written ones.
  const auto number = [](std::uint64_t value) {
    std::string spelling;
    Quarnel32::AppendBpsNumber(spelling, value);
    return Bytes(spelling.begin(), spelling.end());
  };
  // The length must be at least 1, or the subtraction would wrap around. The kinds are 0
  // SourceRead, 1 TargetRead, 2 SourceCopy and 3 TargetCopy.
  const auto action = [&](std::uint64_t length, int kind) {
    return number((length - 1) << 2 | static_cast<std::uint64_t>(kind));
  };
  const Bytes small = Text("ABCDEFGH");
  const Bytes large(3 * kMiB, 0x41);
  // The target size equals the source size, so the actions of each row must add up to exactly the
  // size of its source.
  const auto head = [&](const Bytes& source) {
    return Cat({Text("BPS1"), number(source.size()), number(source.size()), number(0)});
  };
  // The first row builds "ABABCDEF": number(1) is a move of 0 with the sign bit set, so the copy
  // starts at source offset 0. The second builds "ABCDEFGX", the third "ABCDEFAB". In the last, 1
  // + (3 MiB - 2) + 1 bytes fill the file.
  const struct {
    const char* name;
    Bytes source;
    Bytes actions;
  } rows[] = {
      {"copying back", small, Cat({action(2, 0), action(6, 2), number(1)})},
      {"reading the file and the patch", small, Cat({action(7, 0), action(1, 1), Text("X")})},
      {"copying what it built", small, Cat({action(6, 0), action(2, 3), number(0)})},
      {"changing both ends of a large file", large,
       Cat({action(1, 1), Text("X"), action(large.size() - 2, 0), action(1, 1), Text("Y")})},
  };
  for (const auto& row : rows) {
    for (const bool writesFail : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (writesFail ? ", every write failing" : ""));
      Bytes wrongResult = row.source;
      // Turns "AB" into "Ab", which no row builds, so the checksum given for the result cannot
      // fit, while the source and the patch's own checksums are right.
      wrongResult[1] ^= 0x20;
      const Bytes patch = WithBpsChecksums(Cat({head(row.source), row.actions}), CrcOf(row.source),
                                           CrcOf(wrongResult));
      Quarnel32::FileFaults faults;
      faults.path = In("target.bin");
      // With a limit of 0 even the first byte of the target cannot be written. An applier that
      // wrote before checking would end as failed with the system's error, not as refused with the
      // message below.
      faults.writeLimit = 0;
      faults.writeError = EIO;
      if (writesFail) Quarnel32::SetFileFaults(&faults);
      const std::string problem = Refused("wrong.bps", patch, row.source).problem;
      // The faults are handed over by address and live only for this round, so they are taken away
      // before the round ends.
      Quarnel32::SetFileFaults(nullptr);
      EXPECT_EQ(problem,
                "the patch was made wrongly: what it builds has another checksum than the one it "
                "gives for its result");
    }
  }
}

TEST_F(PatchRefusal, ABpsPatchCopyingBackNeedsAFolderToBuildIn) {
  const Bytes source = Text("ABCDEFGH");
  const Bytes target = Text("ABAB");
  // After "AB" the copy goes back to source offset 0, which patching in place has already passed.
  // The result must be built apart, and that takes a folder.
  const Bytes patch = Bps({0x88, 0x84, 0x80, 0x84, 0x86, 0x80}, target);  // SourceCopy 2 from 0
  Write("back.bps", patch);
  Write("target.bin", source);

  // No options are given, hence no scratch folder. The patch itself is sound, as the second
  // application, through Apply, shows.
  const ApplyResult withoutFolder = Quarnel32::ApplyPatch(In("back.bps"), In("target.bin"));

  EXPECT_EQ(withoutFolder.end, End::Refused);
  EXPECT_EQ(Read("target.bin"), source);
  ApplyResult withFolder;
  EXPECT_EQ(Apply("back.bps", source, withFolder), target);
  EXPECT_TRUE(withFolder) << withFolder.problem;
}

TEST_F(PatchRefusal, AFolderIsNoPatch) {
  std::filesystem::create_directory(In("folder.ips"));
  ApplyResult result;
  EXPECT_EQ(Apply("folder.ips", original, result), original);
  EXPECT_EQ(result.end, End::Refused);
  EXPECT_EQ(result.problem, In("folder.ips") + " is a folder, not a file");
}

// The file is put back as it was, whichever write fails: the first, one in the middle, one that
// grows the file, the shortening at the end, or the close after every write.
TEST_F(PatchRefusal, AWriteFailingPartWayPutsTheFileBack) {
  // One changed byte inside the old length and 120 new ones after it, so the patch both rewrites
  // and lengthens the file.
  Bytes grown = original;
  grown[7] ^= 0xFF;
  grown.resize(420, 0x5C);
  ASSERT_TRUE(Export(original, grown, PatchFormat::Ips, "grows.ips"));
  ASSERT_TRUE(Export(original, grown, PatchFormat::Bps, "grows.bps"));
  // A limit of 120 lies inside the run from 100 to 139, so byte 3 has already been replaced and
  // must be restored. 200 lies past the last replaced byte but below the new length of 250, so the
  // change of length is what fails. 350 lies between the old end at 300 and the new one at 420.
  // UINT64_MAX lets every write through and leaves the failure to the close.
  const struct {
    const char* name;
    const char* patch;
    std::uint64_t writeLimit;
    int closeFailsAt;
    int error;
  } rows[] = {
      {"IPS, at the first record", "good.ips", 0, 0, ENOSPC},
      {"IPS, in the run", "good.ips", 120, 0, ENOSPC},
      {"IPS, at the shortening", "good.ips", 200, 0, ENOSPC},
      {"IPS, growing", "grows.ips", 350, 0, ENOSPC},
      {"IPS, at the close", "good.ips", UINT64_MAX, 1, EIO},
      {"BPS, at the first change", "good.bps", 3, 0, ENOSPC},
      {"BPS, in the run", "good.bps", 120, 0, ENOSPC},
      {"BPS, growing", "grows.bps", 350, 0, ENOSPC},
      {"BPS, at the close", "good.bps", UINT64_MAX, 1, EIO},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write("target.bin", original);
    Quarnel32::FileFaults faults;
    faults.path = In("target.bin");
    // The error codes in the faults stay at their defaults, so the row's error must name the
    // default for the kind of failure it sets up.
    faults.writeLimit = row.writeLimit;
    faults.closeFailsAt = row.closeFailsAt;
    Quarnel32::SetFileFaults(&faults);
    Quarnel32::ApplyOptions options;
    options.scratchFolder = Folder().string();
    const ApplyResult result = Quarnel32::ApplyPatch(In(row.patch), In("target.bin"), options);
    Quarnel32::SetFileFaults(nullptr);

    EXPECT_EQ(result.end, End::Failed);
    EXPECT_FALSE(result.targetTouched);
    // The shortening row is recognised by its limit alone; another row with a limit of 200 would
    // be given this message too.
    const std::string what =
        row.writeLimit == 200 ? " could not be given its new length: " : " could not be written: ";
    EXPECT_EQ(result.problem, In("target.bin") + what + Quarnel32::IoStatus{row.error}.Reason());
    EXPECT_EQ(Read("target.bin"), original);
  }
}

// When the bytes cannot be put back either (the file went away), the result says the file was
// touched, and why it could not be put back.
TEST_F(PatchRefusal, AFileThatCannotBePutBackIsSaidToBeTouched) {
  Write("target.bin", original);
  Quarnel32::FileFaults faults;
  faults.path = In("target.bin");
  faults.closeFailsAt = 1;
  Quarnel32::SetFileFaults(&faults);
  Quarnel32::ApplyOptions options;
  options.scratchFolder = Folder().string();
  // The close fails; the file is then gone when it is opened again to be put back.
  options.progress = [this](Quarnel32::ApplyStep step, std::uint64_t done, std::uint64_t total) {
    // Acts only on the report that patching is complete, so the first failure is still the close,
    // and the missing file is met when the bytes are to be put back.
    if (step == Quarnel32::ApplyStep::Patching && done == total)
      std::filesystem::remove(In("target.bin"));
  };
  const ApplyResult result = Quarnel32::ApplyPatch(In("good.ips"), In("target.bin"), options);
  Quarnel32::SetFileFaults(nullptr);
  EXPECT_EQ(result.end, End::Failed);
  EXPECT_TRUE(result.targetTouched);
  // The problem gives both reasons in order: EIO from the close, then ENOENT from opening the
  // removed file again.
  EXPECT_EQ(result.problem, In("target.bin") +
                                " could not be written: " + Quarnel32::IoStatus{EIO}.Reason() +
                                "; putting back the bytes it replaced failed too: " +
                                Quarnel32::IoStatus{ENOENT}.Reason());
}

TEST_F(PatchRefusal, AnExportThatFailsOrStopsLeavesNoPatch) {
  // The export is aimed at a file that already exists. Its three bytes must survive however the
  // export ends, so a new patch may not replace it before it is complete.
  Write("earlier.ips", {1, 2, 3});
  Write("original.bin", original);
  Write("changed.bin", changed);
  Quarnel32::Fingerprint otherPrint;
  // A fingerprint of the single byte "x", which the 300-byte original cannot match.
  otherPrint.Add("x", 1);
  const struct {
    const char* name;
    bool fault;
    bool cancel;
    const Quarnel32::Fingerprint* print;
    ExportResult::End end;
  } rows[] = {
      {"the patch cannot be written", true, false, nullptr, ExportResult::End::Failed},
      {"cancelled", false, true, nullptr, ExportResult::End::Cancelled},
      {"the original is not the working copy taken", false, false, &otherPrint,
       ExportResult::End::OriginalChanged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Quarnel32::FileFaults faults;  // every file: only the patch is written
    // "PATCH" alone is five bytes, so the export fails before even its start is written.
    faults.writeLimit = 4;
    if (row.fault) Quarnel32::SetFileFaults(&faults);
    Quarnel32::ExportOptions options;
    options.originalPrint = row.print;
    if (row.cancel)
      options.progress = [](std::uint64_t, std::uint64_t) {
        // Cancels at the first report of progress.
        return Quarnel32::CopyProgress::Cancel;
      };
    const ExportResult result = Quarnel32::ExportPatch(
        In("original.bin"), In("changed.bin"), In("earlier.ips"), PatchFormat::Ips, options);
    Quarnel32::SetFileFaults(nullptr);

    EXPECT_EQ(result.end, row.end);
    EXPECT_EQ(Read("earlier.ips"), (Bytes{1, 2, 3}));
    // Counts the folder's direct entries. The rows share the folder, so a file left by one row
    // would also fail the rows after it, and a file added to SetUp or to this test changes the
    // expected number.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder()))
      ++files;
    EXPECT_EQ(files, 6u) << "a temporary file was left";  // Backup, the five files written here
  }
}
