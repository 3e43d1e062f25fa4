// A pass whose log cannot be kept: the log's spill folder on a 1 MiB tmpfs, a memory budget far
// below the pass's lines. The pass stops with an error box, and the file and the log agree on
// where: every line names a byte that holds its value, and no byte after the last line changed.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/conversions.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace fs = std::filesystem;

class LogFullPass : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    disk_ = Folder() / "disk";
    fs::create_directories(disk_);
    tmpfs_ = std::make_unique<testing_support::SmallTmpfs>(disk_.string(), "1m");
    if (!tmpfs_->Mounted()) GTEST_SKIP() << tmpfs_->SkipReason();
    State().log.SetSpillFolder(disk_.string());
    State().log.SetMemoryBudget(64 << 10);
  }
  void TearDown() override {
    State().log.Clear();  // closes the spill file, so the tmpfs can go
    tmpfs_.reset();
    EngineTest::TearDown();
  }

  fs::path disk_;
  std::unique_ptr<testing_support::SmallTmpfs> tmpfs_;
};

TEST_F(LogFullPass, APassStopsWhereItsLogCouldNotBeKept) {
  const std::size_t size = std::size_t{4} << 20;  // four lines for each byte the disk holds
  SetTarget(Bytes(size, 0));
  settings.chkBackup = false;
  settings.optSpecificByte = false;
  settings.optRandom = true;
  settings.txtStart = "1";
  settings.txtEnd = HexRender(static_cast<std::int64_t>(size));
  const RunOutcome outcome = Erode(Inputs());

  EXPECT_EQ(outcome, RunOutcome::Failed);
  ASSERT_EQ(recorders.messages.size(), 1u);
  EXPECT_EQ(recorders.messages[0].icon, MessageIcon::Error);
  const std::string& text = recorders.messages[0].text;
  EXPECT_NE(text.find("could not be written to its file in " + disk_.string() +
                      ": No space left on device."),
            std::string::npos)
      << text;
  EXPECT_NE(recorders.status, "Finished Corruption!");

  const CorruptionLog& log = State().log;
  const std::size_t lines = log.LineCount();
  ASSERT_GT(lines, 100'000u);
  ASSERT_LT(lines, size);
  const Bytes after = Target();
  for (std::size_t i = 0; i < lines; i += 997) {
    ASSERT_EQ(log.PositionOf(i), i + 1);
    EXPECT_EQ(log.Line(i), "Replaced offset &H" + HexRender(static_cast<std::int64_t>(i + 1)) +
                               " with " + std::to_string(after[i]));
  }
  EXPECT_EQ(log.Line(lines - 1), "Replaced offset &H" +
                                     HexRender(static_cast<std::int64_t>(lines)) + " with " +
                                     std::to_string(after[lines - 1]));
  EXPECT_EQ(std::count(after.begin() + static_cast<std::ptrdiff_t>(lines), after.end(), 0),
            static_cast<std::ptrdiff_t>(size - lines));
}
