// The Erode command: its checks, its refusals, and the backup copy.

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;
using testing_support::Bytes;
using testing_support::ReadFile;

class ErodeCommand : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (int i = 0; i < 2000; ++i) original.push_back(static_cast<std::uint8_t>(i * 7));
    SetTarget(original);
  }
  [[nodiscard]] std::filesystem::path BackupPath() const {
    return Folder() / "Backup" / "target.bin";
  }

  // Runs Erode and expects a refusal: one error box, the target unchanged, no backup taken.
  std::string ExpectRefused() {
    recorders.messages.clear();
    EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
    EXPECT_EQ(Target(), original);
    // This holds only while no backup has been taken, so tests call this helper before their first
    // completed run.
    EXPECT_FALSE(std::filesystem::exists(BackupPath()));
    EXPECT_EQ(State().log.LineCount(), 0u);
    // The ASSERT macros need a function returning void, so the failure is added by hand, and the
    // early return keeps messages[0] from being read when there is none.
    if (recorders.messages.size() != 1u) {
      ADD_FAILURE() << "expected one message box, got " << recorders.messages.size();
      return {};
    }
    EXPECT_EQ(recorders.messages[0].title, "Error:");
    EXPECT_EQ(recorders.messages[0].icon, MessageIcon::Error);
    return recorders.messages[0].text;
  }

  Bytes original;
};

TEST_F(ErodeCommand, StartCheck) {
  settings.txtEnd = "7D0";
  // "0A" is refused though it is hex for 10, while "A0" below is accepted: the check goes by the
  // text as typed, not by the offset it reads as.
  for (const char* start : {"0", "00", "-1", "", "0A"}) {
    SCOPED_TRACE(start);
    settings.txtStart = start;
    EXPECT_EQ(ExpectRefused(),
              "This program starts binary reading at 1.\r\nIf you're used to reading binary from "
              "0,\r\nthen simply add one to the offset you wish\r\nto start from.");
  }
  for (const char* start : {"A0", "a0", "FF", "1"}) {
    SCOPED_TRACE(start);
    settings.txtStart = start;
    recorders.messages.clear();
    EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
  }
}

TEST_F(ErodeCommand, EndCheck) {
  // Hex 7D1 is 2001, one past the last byte; 7D0 below is 2000 and still allowed.
  settings.txtEnd = "7D1";
  EXPECT_EQ(ExpectRefused(), "Ending Offset larger than file size!  The file is 2000 bytes long.");
  // As decimal this would lie inside the file; it is refused because it is read as hex, 4096.
  settings.txtEnd = "1000";
  EXPECT_EQ(ExpectRefused(), "Ending Offset larger than file size!  The file is 2000 bytes long.");
  settings.txtEnd = "7D0";
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
  // All 2000 bytes are written, so the end offset itself belongs to the pass.
  EXPECT_EQ(Target(), Bytes(2000, 63));
}

TEST_F(ErodeCommand, EndThatIsNotHexReadsAsZeroAndWritesNothing) {
  // An end of 0 with a start of 1 gives 0 - 1 + 1 = 0 iterations, so the run completes without a
  // write and is not refused.
  settings.txtEnd = "XYZ";
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(Target(), original);
  EXPECT_EQ(recorders.status, "Finished Corruption!");
}

TEST_F(ErodeCommand, RefusesValuesThePassCannotConvert) {
  settings.txtEnd = "10";
  struct Case {
    const char* name;
    std::function<void(ErodeCommand&)> set;
    const char* mentions;
  };
  const Case cases[] = {
      {"replace value text", [](ErodeCommand& t) { t.settings.txtRVal = "abc"; }, "\"abc\""},
      {"replace value range", [](ErodeCommand& t) { t.settings.txtRVal = "40000"; }, "\"40000\""},
      {"range bound",
       [](ErodeCommand& t) {
         t.settings.optAllBytes = false;
         t.settings.optRange = true;
         t.settings.txtRangeTo = "99999";
       },
       "\"99999\""},
      {"empty list",
       [](ErodeCommand& t) {
         t.settings.optSpecificByte = false;
         t.settings.optPredefined = true;
       },
       "empty"},
      {"bad entry",
       [](ErodeCommand& t) {
         t.settings.optSpecificByte = false;
         t.settings.optPredefined = true;
         t.predefined.entries = {"1", "x2"};
       },
       "\"x2\""},
      {"start reading as offset 0", [](ErodeCommand& t) { t.settings.txtStart = "Ax"; },
       "position 0"},
      {"start reading as offset 0, random power",
       [](ErodeCommand& t) {
         t.settings.txtStart = "Ax";
         t.settings.optSetPower = false;
         t.settings.optRanPower = true;
       },
       "position 0"},
      {"start of seventeen digits",
       [](ErodeCommand& t) { t.settings.txtStart = "10000000000000001"; },
       "\"10000000000000001\" has more than 16"},
      {"end of seventeen digits", [](ErodeCommand& t) { t.settings.txtEnd = "00000000000000010"; },
       "Ending Offset \"00000000000000010\" has more than 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings = RunSettings{};
    settings.txtEnd = "10";
    predefined.entries.clear();
    c.set(*this);
    const std::string text = ExpectRefused();
    EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was changed."), std::string::npos) << text;
  }
}

TEST_F(ErodeCommand, NegativePowerThatStaysAboveZeroRuns) {
  // The end only sets the count: 18 - 16 + 1 = 3 iterations, walked downwards from 16, although
  // the end lies above the start.
  settings.txtStart = "10";
  settings.txtEnd = "12";
  settings.txtPower = "-1";  // three iterations: 16, 15, 14
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(LogText(),
            "Replaced offset &H10 with 63\r\nReplaced offset &HF with 63\r\n"
            "Replaced offset &HE with 63\r\n");
}

TEST_F(ErodeCommand, BackwardWalksEndAtTheFirstByte) {
  struct Case {
    const char* start;
    const char* power;
    const char* word;
    std::vector<int> positions;  // written, in order
  };
  const Case cases[] = {
      {"5", "-2", "", {5, 3, 1}},     {"1", "-0.5", "", {1}},  // 0.5 rounds to 0: the walk ends
      {"2", "-1", "", {2, 1}},        {"7", "-3", "", {7, 4, 1}},
      {"6", "-2.5", "", {6, 4, 2}},  // 3.5 and 1.5 round to the even 4 and 2; -0.5 ends it
      {"5", "-2", "word", {5, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " by " + c.power + " " + c.word);
    SetTarget(Bytes(9, 0));
    State().log.Clear();
    recorders.messages.clear();
    settings = RunSettings{};
    settings.txtStart = c.start;
    settings.txtEnd = "9";
    settings.txtPower = c.power;
    settings.optByte = std::string(c.word).empty();
    settings.optLong = !settings.optByte;
    settings.chkBackup = false;
    ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
    ASSERT_EQ(recorders.messages.size(), 1u);
    EXPECT_EQ(recorders.messages[0].text, "Corruption Process Completed!");
    EXPECT_EQ(recorders.status, "Finished Corruption!");
    Bytes expected(9, 0);
    std::string log;
    for (const int p : c.positions) {
      expected[static_cast<std::size_t>(p - 1)] = 63;
      log += "Replaced offset &H" + std::to_string(p) + " with 63\r\n";
    }
    EXPECT_EQ(Target(), expected);
    EXPECT_EQ(LogText(), log);
  }
}

TEST_F(ErodeCommand, OffsetsPast4GiBAreReachedAndShownWithAllTheirDigits) {
  // A sparse file of 5 GiB: only the bytes written take space.
  const std::uintmax_t size = std::uintmax_t{5} << 30;
  std::filesystem::resize_file(State().targetPath, size);
  // This is 4 GiB + 16, inside the 5 GiB file and too large for 32 bits.
  settings.txtStart = "100000010";
  settings.txtEnd = "100000012";
  // With the backup on, the run would copy all 5 GiB first.
  settings.chkBackup = false;
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(LogText(),
            "Replaced offset &H100000010 with 63\r\nReplaced offset &H100000011 with 63\r\n"
            "Replaced offset &H100000012 with 63\r\n");
  // When the box appears the status still names the last offset written; the finishing text comes
  // later.
  EXPECT_EQ(recorders.statusWhenMessageShown.back(), "Put Offset: &H100000012");
  std::ifstream in(State().targetPath, std::ios::binary);
  // Positions count from 1 and stream offsets from 0, hence the - 1.
  const auto byteAt = [&](std::uint64_t position) {
    in.seekg(static_cast<std::streamoff>(position - 1));
    return in.get();
  };
  EXPECT_EQ(byteAt(0x10000000F), 0);
  EXPECT_EQ(byteAt(0x100000010), 63);
  EXPECT_EQ(byteAt(0x100000012), 63);
  EXPECT_EQ(byteAt(0x100000013), 0);
  // Hex 100000010 cut to 32 bits is 10, so a truncated offset would have written here.
  EXPECT_EQ(byteAt(0x10), 7 * 15 % 256);  // the start of the file is left alone
  EXPECT_EQ(std::filesystem::file_size(State().targetPath), size);
}

TEST(IterationCap, IsEndLessStartPlusOneOrTheLargestNumber) {
  EXPECT_EQ(IterationCap(1, 4), 4);
  EXPECT_EQ(IterationCap(5, 4), 0);
  // A start well past the end gives 4 - 9 + 1 = -4, passed on as it is and not raised to 0.
  EXPECT_EQ(IterationCap(9, 4), -4);
  EXPECT_EQ(IterationCap(1, INT64_MAX), INT64_MAX);
  // Sixteen F's read as the largest offset; a start that reads as 0 would overflow the sum.
  EXPECT_EQ(IterationCap(0, INT64_MAX), INT64_MAX);
  EXPECT_EQ(IterationCap(INT64_MAX, 0), -INT64_MAX + 1);
}

TEST_F(ErodeCommand, APlanFromOffsetZeroToTheLargestOffsetIsRefusedWithoutOverflowing) {
  settings.txtStart = "Ax";  // passes the start check, reads as offset 0
  settings.txtEnd = "FFFFFFFFFFFFFFFF";
  PassPlan plan;
  const auto refusal = PlanPass(Inputs(), false, plan);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("reads as position 0"), std::string::npos) << *refusal;
  // The cap is filled in even though the plan is refused, which lets the test see that 0 to the
  // largest offset did not wrap.
  EXPECT_EQ(plan.iterationCap, INT64_MAX);
}

TEST_F(ErodeCommand, BackupHoldsTheFileAsItWasBeforeTheLastRun) {
  settings.txtEnd = "2";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(ReadFile(BackupPath()), original);
  const Bytes afterFirst = Target();
  // Another value makes the second run change the file again, so a backup taken after the writing
  // would not equal afterFirst.
  settings.txtRVal = "1";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(ReadFile(BackupPath()), afterFirst);
  // A single entry means the second backup replaced the first and no working file stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "Backup"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ErodeCommand, BackupFailuresRefuseTheRun) {
  settings.txtEnd = "2";
  // The command does not make a missing Backup folder; it refuses the run.
  std::filesystem::remove_all(Folder() / "Backup");
  std::string text = ExpectRefused();
  EXPECT_NE(text.find("Backup"), std::string::npos) << text;

  // A folder where the backup file should go: the copy fails and names the backup path.
  std::filesystem::create_directories(BackupPath());
  recorders.messages.clear();
  // ExpectRefused cannot be used here, since it demands that nothing exists at the backup path and
  // a folder now does.
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
  EXPECT_EQ(Target(), original);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_NE(recorders.messages[0].text.find(BackupPath().string()), std::string::npos);

  // The folder is still in the way, but with the backup off nothing is copied and the run goes
  // through.
  settings.chkBackup = false;
  recorders.messages.clear();
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
}

TEST_F(ErodeCommand, BackupThatFailsGivesTheSystemsReasonAndKeepsTheEarlierBackup) {
  const Bytes earlier{1, 2, 3};
  const struct {
    const char* name;
    bool onTarget;  // the fault is the target's; else every file's
    // UINT64_MAX leaves a limit out of play; 1000 stops the 2000-byte copy halfway.
    std::uint64_t writeLimit;
    std::uint64_t readLimit;
    int closeFailsAt;
    std::string says;
  } rows[] = {
      {"the disk fills", false, 1000, UINT64_MAX, 0,
       ": No space left on device.\r\nNothing was changed."},
      {"the target cannot be read", true, UINT64_MAX, 1000, 0,
       ": " + State().targetPath + " could not be read: Input/output error.\r\n"},
      {"closing the backup fails", false, UINT64_MAX, UINT64_MAX, 1,
       ": Input/output error.\r\nNothing was changed."},
  };
  settings.txtEnd = "2";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Written anew for each row, so every fault meets an earlier backup it could damage.
    testing_support::WriteFile(BackupPath(), earlier);
    FileFaults faults;
    if (row.onTarget) faults.path = State().targetPath;
    faults.writeLimit = row.writeLimit;
    faults.readLimit = row.readLimit;
    faults.closeFailsAt = row.closeFailsAt;
    SetFileFaults(&faults);
    recorders.messages.clear();

    const RunOutcome outcome = Erode(Inputs());
    // Taken back before the checks: faults is local to this round, and a failing ASSERT would
    // leave the test with the pointer still set.
    SetFileFaults(nullptr);

    EXPECT_EQ(outcome, RunOutcome::Refused);
    ASSERT_EQ(recorders.messages.size(), 1u);
    const std::string& text = recorders.messages[0].text;
    // Searching backwards from 0 can only match at the very start, so this tests the beginning of
    // the message.
    EXPECT_EQ(
        text.rfind("Could not copy the target file to the backup " + BackupPath().string(), 0), 0u)
        << text;
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
    // A failed copy must leave the old backup whole, and the count below shows that the partial
    // copy is gone too.
    EXPECT_EQ(ReadFile(BackupPath()), earlier);
    EXPECT_EQ(Target(), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "Backup"),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(ErodeCommand, BackupOnAFullDiskSaysSoAndKeepsTheEarlierBackup) {
  // Mounted over the Backup folder for as long as disk lives. The mount hides what the folder
  // held, so the earlier backup is written after it.
  const testing_support::SmallTmpfs disk((Folder() / "Backup").string());
  if (!disk.Mounted()) GTEST_SKIP() << disk.SkipReason();
  const Bytes earlier(10'000, 5);
  testing_support::WriteFile(BackupPath(), earlier);
  // The target has to be larger than the room left on the small disk, and original changes with it
  // so the last comparison still holds.
  original.assign(400 * 1024, 7);
  SetTarget(original);
  settings.txtEnd = "2";
  recorders.messages.clear();

  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);

  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_EQ(recorders.messages[0].text, "Could not copy the target file to the backup " +
                                            BackupPath().string() +
                                            ": No space left on device.\r\nNothing was changed.");
  EXPECT_EQ(ReadFile(BackupPath()), earlier);
  EXPECT_EQ(Target(), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "Backup"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ErodeCommand, TargetThatCannotBeOpenedForWritingIsRefusedBeforeTheBackup) {
  // A file that even root cannot open for writing.
  const std::filesystem::path readOnly = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";
  if (!std::filesystem::exists(readOnly)) GTEST_SKIP() << "no read-only system file here";
  const Bytes earlier{1, 2, 3};
  // The backup takes the target's file name, so this is the file a backup of the system file would
  // overwrite; finding it unchanged shows the refusal came first.
  testing_support::WriteFile(Folder() / "Backup" / readOnly.filename(), earlier);
  State().targetPath = readOnly.string();
  settings.txtEnd = "1";
  recorders.messages.clear();
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_NE(recorders.messages[0].text.find(readOnly.string()), std::string::npos);
  EXPECT_EQ(ReadFile(Folder() / "Backup" / readOnly.filename()), earlier);
}

TEST_F(ErodeCommand, TargetThatCannotBeMeasuredIsRefused) {
  std::filesystem::remove(State().targetPath);
  recorders.messages.clear();
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_NE(recorders.messages[0].text.find(State().targetPath), std::string::npos);
  // Opening the missing target in a mode that creates files would leave an empty one here.
  EXPECT_FALSE(std::filesystem::exists(State().targetPath));
}

TEST_F(ErodeCommand, AccessFailureIsReportedAndNeverCompletes) {
  PassPlan plan;
  settings.txtEnd = "4";
  // The plan is made while the target is still a good file; swapping it for a folder afterwards
  // makes the run itself fail, hence Failed and not Refused.
  ASSERT_FALSE(PlanPass(Inputs(), false, plan).has_value());
  std::filesystem::remove(State().targetPath);
  std::filesystem::create_directory(State().targetPath);  // cannot be opened for writing
  // Both runners take the same plan and must report the failure alike.
  const std::function<RunOutcome()> runs[] = {
      [&] { return RunPass(plan, Inputs(), State().targetPath); },
      [&] { return RunReferencePass(plan, Inputs()); },
  };
  for (const auto& run : runs) {
    recorders.messages.clear();
    EXPECT_EQ(run(), RunOutcome::Failed);
    ASSERT_EQ(recorders.messages.size(), 1u);
    EXPECT_EQ(recorders.messages[0].title, "Error:");
    EXPECT_NE(recorders.messages[0].text.find(State().targetPath), std::string::npos);
    EXPECT_NE(recorders.status, "Finished Corruption!");
  }
}
