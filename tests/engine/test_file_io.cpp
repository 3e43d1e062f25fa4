// The file layer: transfers that report what got through, and the faults tests make happen.

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "engine/file_io.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

// Test fixture over the engine fixture, whose target file is the one opened by most of these
// tests. Offsets passed to ReadAt, WriteAt and CopyRangeTo count from zero, unlike the one-based
// positions of the position helpers.
class FileIo : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    // Runs even when an ASSERT leaves a test early, so no fault carries over into the base
    // teardown or the next test.
    SetFileFaults(nullptr);
    EngineTest::TearDown();
  }
  std::string Path() const { return State().targetPath; }
};

TEST_F(FileIo, ReadsStopAtTheEndAndWritesGrowTheFile) {
  SetTarget({1, 2, 3});
  File file;
  ASSERT_TRUE(file.Open(Path(), File::Mode::ReadWrite));
  unsigned char data[8] = {};
  std::size_t got = 99;
  // Eight bytes are asked for at offset 1 of a three-byte file: two remain, and a short read at
  // the end counts as success. The starting 99 shows that the call sets the count itself.
  ASSERT_TRUE(file.ReadAt(1, data, sizeof data, got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(data[0], 2);
  const unsigned char more[2] = {7, 8};
  std::size_t written = 0;
  // The file ends at offset 3, so offsets 3 and 4 become a gap that reads as zeros, and the size
  // becomes 5 + 2 = 7.
  ASSERT_TRUE(file.WriteAt(5, more, 2, written));
  EXPECT_EQ(written, 2u);
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(size));
  EXPECT_EQ(size, 7u);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(Target(), (Bytes{1, 2, 3, 0, 0, 7, 8}));
}

TEST_F(FileIo, OpeningNeverCreatesExceptForANewFile) {
  File file;
  const std::string missing = (Folder() / "missing.bin").string();
  EXPECT_EQ(file.Open(missing, File::Mode::ReadWrite).error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(missing));
  ASSERT_TRUE(file.Open(missing, File::Mode::CreateNew));
  ASSERT_TRUE(file.Close());
  // CreateNew refuses a path that exists, so it cannot overwrite a file.
  EXPECT_EQ(file.Open(missing, File::Mode::CreateNew).error, EEXIST);
}

TEST_F(FileIo, AWriteReachingTheLimitWritesTheBytesBeforeItThenFails) {
  SetTarget(Bytes(4, 0));
  FileFaults faults;
  faults.path = Path();
  // The limit is a file offset, not a number of bytes: a five-byte write at offset 3 gets 6 - 3 =
  // 3 bytes through before ENOSPC.
  faults.writeLimit = 6;
  SetFileFaults(&faults);
  File file;
  ASSERT_TRUE(file.Open(Path(), File::Mode::ReadWrite));
  const Bytes data(5, 9);
  std::size_t written = 0;
  const IoStatus status = file.WriteAt(3, data.data(), data.size(), written);
  EXPECT_EQ(status.error, ENOSPC);
  EXPECT_EQ(status.Reason(), "No space left on device");
  EXPECT_EQ(written, 3u);
  // A write that starts at the limit gets nothing through, and the count must drop from the
  // earlier 3 to 0.
  EXPECT_EQ(file.WriteAt(6, data.data(), 1, written).error, ENOSPC);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Target(), (Bytes{0, 0, 0, 9, 9, 9}));
}

TEST_F(FileIo, AReadReachingTheLimitCountsTheBytesBeforeIt) {
  SetTarget({1, 2, 3, 4, 5});
  FileFaults faults;
  // The fault's path stays at its default here, and the limit still applies to the target. Offsets
  // 0 to 2 are delivered along with the error.
  faults.readLimit = 3;
  SetFileFaults(&faults);
  File file;
  ASSERT_TRUE(file.Open(Path(), File::Mode::Read));
  unsigned char data[5] = {};
  std::size_t got = 0;
  EXPECT_EQ(file.ReadAt(0, data, 5, got).error, EIO);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(data[2], 3);
}

TEST_F(FileIo, TheChosenCloseFailsAndOtherFilesAreLeftAlone) {
  SetTarget({1});
  const std::string other = (Folder() / "other.bin").string();
  testing_support::WriteFile(other, {2});
  FileFaults faults;
  faults.path = Path();
  // Closes are counted from 1 across reopenings of the file. Only the second fails; the third
  // succeeds, and a failed close must leave the object fit to be opened again.
  faults.closeFailsAt = 2;
  // This would stop a write to the target at its first byte, so the write to the other file
  // succeeds only because the path confines the faults.
  faults.writeLimit = 0;
  SetFileFaults(&faults);
  File file;
  for (int close = 1; close <= 3; ++close) {
    ASSERT_TRUE(file.Open(Path(), File::Mode::Read));
    EXPECT_EQ(file.Close().error, close == 2 ? EIO : 0) << "close " << close;
  }
  ASSERT_TRUE(file.Open(other, File::Mode::ReadWrite));
  std::size_t written = 0;
  EXPECT_TRUE(file.WriteAt(0, "x", 1, written));
  EXPECT_TRUE(file.Close());
}

#ifndef _WIN32
TEST_F(FileIo, InspectNamesWhatAPathIs) {
  SetTarget({1, 2});
  const std::string fifo = (Folder() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (Folder() / "zero").string();
  ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
  const struct {
    std::string path;
    FileKind kind;
  } rows[] = {
      {Path(), FileKind::Regular},
      {Folder().string(), FileKind::Directory},
      {fifo, FileKind::Other},
      {link, FileKind::Other},
      {(Folder() / "none").string(), FileKind::Missing},
  };
  for (const auto& row : rows) {
    FileInfo info;
    // A path that does not exist is an answer, not an error: Inspect succeeds and reports the kind
    // Missing.
    EXPECT_TRUE(Inspect(row.path, info)) << row.path;
    EXPECT_EQ(info.kind, row.kind) << row.path;
  }
  FileInfo info;
  ASSERT_TRUE(Inspect(Path(), info));
  EXPECT_EQ(info.size, 2u);
}

#endif

TEST_F(FileIo, CopyRangeMovesBytesOrSaysTheCallerMustCopy) {
  SetTarget({1, 2, 3, 4});
  const std::string copy = (Folder() / "copy.bin").string();
  File from, to;
  ASSERT_TRUE(from.Open(Path(), File::Mode::Read));
  ASSERT_TRUE(to.Open(copy, File::Mode::CreateNew));
  std::size_t copied = 0;
  // Ten bytes are requested but only three follow offset 1, so the copy succeeds with a short
  // count. ENOSYS means the caller has to read and write the bytes itself.
  const IoStatus status = from.CopyRangeTo(1, to, 0, 10, copied);
  if (status.error == ENOSYS) GTEST_SKIP() << "this filesystem cannot copy ranges";
  ASSERT_TRUE(status) << status.Reason();
  EXPECT_EQ(copied, 3u);
  ASSERT_TRUE(to.Close());
  EXPECT_EQ(testing_support::ReadFile(copy), (Bytes{2, 3, 4}));
}
