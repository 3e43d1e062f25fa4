// The Erode command: its checks, its refusals, and the backup copy.

#include <filesystem>
#include <functional>

#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"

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
  [[nodiscard]] std::filesystem::path BackupPath() const { return Folder() / "Backup" / "target.bin"; }

  // Runs Erode and expects a refusal: one error box, the target unchanged, no backup taken.
  std::string ExpectRefused() {
    recorders.messages.clear();
    EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
    EXPECT_EQ(Target(), original);
    EXPECT_FALSE(std::filesystem::exists(BackupPath()));
    EXPECT_EQ(State().log.LineCount(), 0u);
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
  settings.txtEnd = "7D1";
  EXPECT_EQ(ExpectRefused(), "Ending Offset larger than file size!  The file is 2000 bytes long.");
  settings.txtEnd = "1000";
  EXPECT_EQ(ExpectRefused(), "Ending Offset larger than file size!  The file is 2000 bytes long.");
  settings.txtEnd = "7D0";
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(Target(), Bytes(2000, 63));
}

TEST_F(ErodeCommand, EndThatIsNotHexReadsAsZeroAndWritesNothing) {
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
      {"start reading as offset 0", [](ErodeCommand& t) { t.settings.txtStart = "Ax"; }, "below 1"},
      {"negative power",
       [](ErodeCommand& t) {
         t.settings.txtStart = "5";
         t.settings.txtPower = "-1";
       },
       "below 1"},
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
  settings.txtStart = "10";
  settings.txtEnd = "12";
  settings.txtPower = "-1";  // three iterations: 16, 15, 14
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(LogText(),
            "Replaced offset &H10 with 63\r\nReplaced offset &HF with 63\r\n"
            "Replaced offset &HE with 63\r\n");
}

TEST_F(ErodeCommand, BackupHoldsTheFileAsItWasBeforeTheLastRun) {
  settings.txtEnd = "2";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(ReadFile(BackupPath()), original);
  const Bytes afterFirst = Target();
  settings.txtRVal = "1";
  ASSERT_EQ(Erode(Inputs()), RunOutcome::Completed);
  EXPECT_EQ(ReadFile(BackupPath()), afterFirst);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "Backup"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ErodeCommand, BackupFailuresRefuseTheRun) {
  settings.txtEnd = "2";
  std::filesystem::remove_all(Folder() / "Backup");
  std::string text = ExpectRefused();
  EXPECT_NE(text.find("Backup"), std::string::npos) << text;

  // A folder where the backup file should go: the copy fails and names the backup path.
  std::filesystem::create_directories(BackupPath());
  recorders.messages.clear();
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Refused);
  EXPECT_EQ(Target(), original);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_NE(recorders.messages[0].text.find(BackupPath().string()), std::string::npos);

  settings.chkBackup = false;
  recorders.messages.clear();
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Completed);
}

TEST_F(ErodeCommand, BackupThatFailsGivesTheSystemsReasonAndKeepsTheEarlierBackup) {
  const Bytes earlier{1, 2, 3};
  const struct {
    const char* name;
    bool onTarget;  // the fault is the target's; else every file's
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
    testing_support::WriteFile(BackupPath(), earlier);
    FileFaults faults;
    if (row.onTarget) faults.path = State().targetPath;
    faults.writeLimit = row.writeLimit;
    faults.readLimit = row.readLimit;
    faults.closeFailsAt = row.closeFailsAt;
    SetFileFaults(&faults);
    recorders.messages.clear();

    const RunOutcome outcome = Erode(Inputs());
    SetFileFaults(nullptr);

    EXPECT_EQ(outcome, RunOutcome::Refused);
    ASSERT_EQ(recorders.messages.size(), 1u);
    const std::string& text = recorders.messages[0].text;
    EXPECT_EQ(
        text.rfind("Could not copy the target file to the backup " + BackupPath().string(), 0), 0u)
        << text;
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
    EXPECT_EQ(ReadFile(BackupPath()), earlier);
    EXPECT_EQ(Target(), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "Backup"),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(ErodeCommand, BackupOnAFullDiskSaysSoAndKeepsTheEarlierBackup) {
  const testing_support::SmallTmpfs disk((Folder() / "Backup").string());
  if (!disk.Mounted()) GTEST_SKIP() << disk.SkipReason();
  const Bytes earlier(10'000, 5);
  testing_support::WriteFile(BackupPath(), earlier);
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
  EXPECT_FALSE(std::filesystem::exists(State().targetPath));
}

TEST_F(ErodeCommand, AccessFailureIsReportedAndNeverCompletes) {
  PassPlan plan;
  settings.txtEnd = "4";
  ASSERT_FALSE(PlanPass(Inputs(), false, plan).has_value());
  std::filesystem::remove(State().targetPath);
  std::filesystem::create_directory(State().targetPath);  // cannot be opened for writing
  for (auto run : {&RunPass, &RunReferencePass}) {
    recorders.messages.clear();
    EXPECT_EQ(run(plan, Inputs()), RunOutcome::Failed);
    ASSERT_EQ(recorders.messages.size(), 1u);
    EXPECT_EQ(recorders.messages[0].title, "Error:");
    EXPECT_NE(recorders.messages[0].text.find(State().targetPath), std::string::npos);
    EXPECT_NE(recorders.status, "Finished Corruption!");
  }
}
