// The log beyond its memory budget: older blocks in an unnamed temporary file, lines read and
// cut across it, and a full disk (a small tmpfs, for real) stopping it with nothing appended.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corruption_log.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"

namespace Quarnel32 {
namespace {

namespace fs = std::filesystem;

static_assert(std::is_base_of_v<std::bad_alloc, CorruptionLog::Full>,
              "a pass that stops for want of memory stops for a full log too");

constexpr std::size_t kBudget = 128 << 10;
// What the log holds in memory besides its budget: the open block, the index, the runs and the
// two decoded blocks kept for reading.
constexpr std::size_t kBeyondBudget = 1 << 20;

// The lines of a power-1 Random Byte pass, appended and kept as text for comparing.
class BytePassLines {
 public:
  explicit BytePassLines(std::uint32_t seed) : random_(seed) {}

  // Appends the next count lines; the first begins the run, its start typed as &H1.
  void Append(CorruptionLog& log, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::int32_t>(random_() % 256);
      const std::uint64_t position = lines_.size() + 1;
      if (position == 1) log.BeginRun("&H1", false);
      log.Append(position, 0, value, position == 1);
      lines_.push_back(Line(position, value));
    }
  }
  void TruncateTo(std::size_t count) { lines_.resize(std::min(count, lines_.size())); }

  [[nodiscard]] std::size_t Size() const { return lines_.size(); }
  [[nodiscard]] const std::string& operator[](std::size_t i) const { return lines_[i]; }
  [[nodiscard]] std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
  }

 private:
  static std::string Line(std::uint64_t position, std::int32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "Replaced offset &H%llX with %d",
                  static_cast<unsigned long long>(position), value);
    return text;
  }

  std::mt19937 random_;
  std::vector<std::string> lines_;
};

std::string Streamed(const CorruptionLog& log) {
  std::ostringstream out;
  EXPECT_EQ(log.WriteText(out).end, CorruptionLog::WriteEnd::Written);
  return out.str();
}

#ifndef _WIN32
// How many of the process's open files lie in folder (an unnamed file shows as deleted there).
int OpenFilesIn(const fs::path& folder) {
  int open = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && target.string().rfind(folder.string() + "/", 0) == 0) ++open;
  }
  return open;
}
#endif

class CorruptionLogSpill : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTemporaryFolder("quarnel-spill-");
    log_.SetSpillFolder(folder_.string());
    log_.SetMemoryBudget(kBudget);
  }
  void TearDown() override {
    log_.Clear();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void ExpectMemoryWithinBudget() { EXPECT_LE(log_.MemoryBytes(), kBudget + kBeyondBudget); }

  fs::path folder_;
  CorruptionLog log_;
};

TEST_F(CorruptionLogSpill, OlderBlocksMoveToTheFileAndReadBackAsTheyWere) {
  BytePassLines lines(1);
  lines.Append(log_, 1'000'000);
  EXPECT_GT(log_.SpilledBytes(), 700'000u);  // about a byte a line, all but the budget's
  ExpectMemoryWithinBudget();

  EXPECT_EQ(Streamed(log_), lines.Text());
  std::mt19937 random(5);
  for (int k = 0; k < 200; ++k) {
    const std::size_t i = random() % lines.Size();
    ASSERT_EQ(log_.Line(i), lines[i]) << i;
    ASSERT_EQ(log_.PositionOf(i), i + 1) << i;
  }
  ExpectMemoryWithinBudget();  // reading keeps no more than a few blocks
}

// Unnamed files, and the process's open files, as POSIX systems show them.
#ifndef _WIN32
TEST_F(CorruptionLogSpill, TheFileHasNoNameAndGoesWhenTheLogIsCleared) {
  BytePassLines lines(2);
  lines.Append(log_, 300'000);
  ASSERT_GT(log_.SpilledBytes(), 0u);
  EXPECT_TRUE(fs::is_empty(folder_)) << "the spill file has a name";
  EXPECT_EQ(OpenFilesIn(folder_), 1);

  log_.Clear();
  EXPECT_EQ(log_.SpilledBytes(), 0u);
  EXPECT_EQ(OpenFilesIn(folder_), 0);
  EXPECT_LT(log_.MemoryBytes(), 1024u);
}
#endif

TEST_F(CorruptionLogSpill, AMissingFolderIsMade) {
  const fs::path folder = folder_ / "cache" / "quarnel";
  log_.SetSpillFolder(folder.string());
  BytePassLines lines(3);
  lines.Append(log_, 300'000);
  EXPECT_GT(log_.SpilledBytes(), 0u);
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  EXPECT_TRUE(fs::is_empty(folder));  // Windows shows the file, unnamed only once closed
#endif
}

// Cuts anywhere (in spilled blocks, at and around block boundaries, in memory) leave exactly the
// lines before the cut, and appending goes on from there.
TEST_F(CorruptionLogSpill, CutsAcrossTheFileKeepTheLinesBeforeThem) {
  BytePassLines lines(4);
  lines.Append(log_, 200'000);
  ASSERT_GT(log_.SpilledBytes(), 0u);
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 8'000; cut < 8'300; cut += 7) cuts.push_back(cut);  // the first boundary
  for (const std::size_t cut :
       {std::size_t{199'999}, std::size_t{150'000}, std::size_t{1}, std::size_t{64'321}})
    cuts.push_back(cut);

  for (const std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::uint64_t spilledBefore = log_.SpilledBytes();
    log_.TruncateTo(cut);
    lines.TruncateTo(cut);
    ASSERT_EQ(log_.LineCount(), cut);
    EXPECT_LE(log_.SpilledBytes(), spilledBefore);
    EXPECT_EQ(log_.Line(cut - 1), lines[cut - 1]);
    if (cut >= 2) {
      EXPECT_EQ(log_.Line(cut - 2), lines[cut - 2]);
    }
    EXPECT_THROW((void)log_.Line(cut), std::out_of_range);

    lines.Append(log_, 200'000 - cut);  // back to where it was
    ASSERT_EQ(log_.LineCount(), 200'000u);
    EXPECT_EQ(log_.Line(cut), lines[cut]);
    ExpectMemoryWithinBudget();  // blocks made again move to the file again
  }
  EXPECT_EQ(Streamed(log_), lines.Text());
}

// Blocks made after a cut deep into the file move to it as the ones before did: the memory stays
// within the budget however much of the file the cut gave back.
TEST_F(CorruptionLogSpill, BlocksMadeAfterADeepCutMoveToTheFileAgain) {
  BytePassLines lines(7);
  lines.Append(log_, 2'000'000);
  const std::uint64_t spilled = log_.SpilledBytes();
  log_.TruncateTo(1000);
  lines.TruncateTo(1000);
  EXPECT_LT(log_.SpilledBytes(), 2000u);
  lines.Append(log_, 2'000'000 - 1000);
  ExpectMemoryWithinBudget();
  EXPECT_GT(log_.SpilledBytes(), spilled * 9 / 10);
  for (const std::size_t i : {0u, 999u, 1000u, 1'000'000u, 1'999'999u})
    EXPECT_EQ(log_.Line(i), lines[i]);
}

TEST_F(CorruptionLogSpill, AFolderThatCannotHoldTheFileMakesTheLogFull) {
  const fs::path notAFolder = folder_ / "file";
  std::ofstream(notAFolder) << "x";
  log_.SetSpillFolder((notAFolder / "spill").string());
  BytePassLines lines(5);
  std::size_t before = 0;
  try {
    for (before = 0; before < 1'000'000; before = lines.Size()) lines.Append(log_, 1);
    FAIL() << "a log of a million lines over a budget of " << kBudget << " bytes had room";
  } catch (const CorruptionLog::Full& full) {
#ifdef _WIN32
    EXPECT_STREQ(full.what(), std::strerror(ENOENT));  // the reason that system gives
#else
    EXPECT_STREQ(full.what(), std::strerror(ENOTDIR));
#endif
    EXPECT_EQ(full.Folder(), (notAFolder / "spill").string());
  }
  // Nothing of the line that did not fit; everything before it.
  EXPECT_EQ(log_.LineCount(), before);
  lines.TruncateTo(before);
  EXPECT_THROW(log_.AppendProgression(before + 1, 1, 1000, 0, 63), CorruptionLog::Full);
  EXPECT_THROW(log_.Append(before + 1, 0, 63, false), std::bad_alloc);
  EXPECT_EQ(log_.LineCount(), before);
  EXPECT_EQ(Streamed(log_), lines.Text());
}

// The spill folder on a tmpfs of 1 MiB: the log fills it and then throws, with nothing appended;
// a cut gives the space back. With each memory budget the spill file is written in pieces of
// another size (a sixteenth of the budget): one block, or several, of which the one the disk
// cuts short counts none as moved.
struct FullDiskCase {
  const char* name;
  std::size_t budget;
};

class CorruptionLogOnAFullDisk : public CorruptionLogSpill,
                                 public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void SetUp() override {
    CorruptionLogSpill::SetUp();
    log_.SetMemoryBudget(GetParam().budget);
    disk_ = folder_ / "disk";
    fs::create_directories(disk_);
    tmpfs_ = std::make_unique<testing_support::SmallTmpfs>(disk_.string(), "1m");
    if (!tmpfs_->Mounted()) GTEST_SKIP() << tmpfs_->SkipReason();
    log_.SetSpillFolder(disk_.string());
  }
  void TearDown() override {
    log_.Clear();  // closes the spill file, so the tmpfs can go
    tmpfs_.reset();
    CorruptionLogSpill::TearDown();
  }

  fs::path disk_;
  std::unique_ptr<testing_support::SmallTmpfs> tmpfs_;
};

TEST_P(CorruptionLogOnAFullDisk, TheLogThrowsFullWithNothingAppended) {
  BytePassLines lines(6);
  std::size_t before = 0;
  try {
    for (before = 0; before < 10'000'000; before = lines.Size()) lines.Append(log_, 1);
    FAIL() << "ten million lines fitted a 1 MiB disk";
  } catch (const CorruptionLog::Full& full) {
    EXPECT_STREQ(full.what(), std::strerror(ENOSPC));
    EXPECT_EQ(full.Folder(), disk_.string());
  }
  EXPECT_EQ(log_.LineCount(), before);
  lines.TruncateTo(before);
  EXPECT_GT(log_.SpilledBytes(), 900'000u);  // after a write cut short, blocks go one by one
  EXPECT_LE(log_.SpilledBytes(), 1u << 20);
  EXPECT_LE(log_.MemoryBytes(), GetParam().budget + kBeyondBudget);

  EXPECT_THROW(log_.AppendProgression(before + 1, 1, 5, 0, 63), CorruptionLog::Full);
  EXPECT_EQ(log_.LineCount(), before);
  EXPECT_EQ(log_.Line(before - 1), lines[before - 1]);
  EXPECT_EQ(Streamed(log_), lines.Text());

  // Cutting into the file frees its space: lines fit again.
  log_.TruncateTo(before / 2);
  lines.TruncateTo(before / 2);
  lines.Append(log_, before / 4);
  EXPECT_EQ(Streamed(log_), lines.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, CorruptionLogOnAFullDisk,
    ::testing::Values(FullDiskCase{"BlockAtATime", kBudget},
                      FullDiskCase{"EightBlocksAtATime", std::size_t{1} << 20}),
    [](const ::testing::TestParamInfo<FullDiskCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace Quarnel32
