// Whole-or-nothing copies and writes, and the copy in place: every byte arrives, holes stay holes,
// a failure or a source that changes leaves the earlier file and no temporary file, and the result
// names the file and the system's reason.

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>
#include <sstream>
#include <utility>

#include "engine/file_copy.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"

using namespace Quarnel32;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Checks copying, hashing and whole-file writing on real files in a folder made for each test. A
// test prepares a source and often an earlier destination, may install faults that make a read,
// write or close fail, runs one operation, and then looks at the result, the bytes on disk and the
// names left in the folder. Faults are withdrawn right after the operation, before the files are
// read back. Checks that depend on holes, a mounted disk or a special file are skipped where the
// system does not provide them.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The copy's block: sizes around it cross from one block to the next.
constexpr std::uint64_t kBlock = 4 * kMiB;

using Pieces = std::vector<std::pair<std::uint64_t, Bytes>>;
using Names = std::vector<std::string>;

// The standard fixes the output of mt19937, so a size and seed give the same bytes everywhere.
// Tests give source and target different seeds, so that old bytes cannot pass for new ones.
Bytes RandomBytes(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  std::mt19937 random(seed);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Adds all the bytes in one call, as the expected value for a print that a copy built up along the
// way.
Fingerprint PrintOf(const Bytes& bytes) {
  Fingerprint print;
  print.Add(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return print;
}

// The names in a folder, sorted: a temporary file left behind shows here.
Names NamesIn(const fs::path& folder) {
  Names names;
  // The iterator gives names in no fixed order and does not enter subfolders. A folder counts as
  // one name, and what it holds has to be checked separately.
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A new file of the given length holding the pieces at their offsets; the rest is holes.
void WriteSparse(const std::string& path, std::uint64_t length, const Pieces& pieces) {
  std::error_code ignored;
  // Rows that reuse a name must start from no file at all, or data of the earlier one could lie
  // where holes are expected.
  fs::remove(path, ignored);
  File file;
  // The ASSERT macros need a function that returns void, and they leave only this helper, not the
  // test that called it.
  ASSERT_TRUE(file.Open(path, File::Mode::CreateNew));
  for (const auto& [offset, bytes] : pieces) {
    std::size_t written = 0;
    ASSERT_TRUE(file.WriteAt(offset, bytes.data(), bytes.size(), written));
  }
  // Sets the length when the last piece ends before it, which leaves a hole at the end of the
  // file.
  ASSERT_TRUE(file.Truncate(length));
  ASSERT_TRUE(file.Close());
}

// Its callers are compiled only on POSIX systems, so elsewhere it would draw a warning as unused.
[[maybe_unused]] Bytes ReadAt(const std::string& path, std::uint64_t offset, std::size_t size) {
  File file;
  Bytes bytes(size);
  std::size_t got = 0;
  EXPECT_TRUE(file.Open(path, File::Mode::Read)) << path;
  EXPECT_TRUE(file.ReadAt(offset, bytes.data(), size, got));
  // A short read gives a shorter vector, so comparing it with the expected bytes fails instead of
  // matching padding.
  bytes.resize(got);
  return bytes;
}

#ifndef _WIN32
// Follows links, so it describes the file a link points to. If the call fails the test is marked
// as failed and the caller gets a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

std::uint64_t AllocatedBytes(const std::string& path) {
  // st_blocks counts units of 512 bytes whatever the block size of the filesystem, so 8 units are
  // 4096 bytes. Holes take no units, which is how a sparse file shows.
  return static_cast<std::uint64_t>(StatOf(path).st_blocks) * 512;
}

#endif

}  // namespace

class FileCopy : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The base comes first, because the folder made here lies inside the one it provides.
    EngineTest::SetUp();
    fs::create_directory(Dir());
  }
  void TearDown() override {
    // Tests install a pointer to faults on their own stack. Clearing it here covers a test that
    // was left before it could do so itself.
    SetFileFaults(nullptr);
    EngineTest::TearDown();
  }
  // The files of a test live in a folder of their own, so that anything left behind shows.
  [[nodiscard]] fs::path Dir() const { return Folder() / "copies"; }
  [[nodiscard]] std::string In(const std::string& name) const { return (Dir() / name).string(); }

  // Differs in length and content from what the tests copy over it. After a one-byte copy, for
  // example, a tail of four old bytes would show.
  const Bytes earlier = {9, 8, 7, 6, 5};
};

TEST_F(FileCopy, CopiesEveryByteAndReplacesTheEarlierFile) {
  const struct {
    const char* name;
    std::uint64_t size;
    bool hashed;
  } rows[] = {
      {"empty file", 0, false},
      {"empty file, hashed", 0, true},
      {"one byte", 1, false},
      {"4096 bytes, hashed", 4096, true},
      {"a block and three bytes", kBlock + 3, false},
      {"a block and three bytes, hashed", kBlock + 3, true},
      {"three blocks and a half, hashed", kBlock * 7 / 2, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes bytes = RandomBytes(row.size, static_cast<unsigned>(row.size));
    WriteFile(In("source.bin"), bytes);
    WriteFile(In("copy.bin"), earlier);
    Fingerprint print;
    // Records each amount reported, to check below that the amounts never go down and end at the
    // full size.
    std::vector<std::uint64_t> progress;
    CopyOptions options;
    if (row.hashed) options.print = &print;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
      EXPECT_EQ(total, row.size);
      progress.push_back(done);
      return CopyProgress::Continue;
    };

    const CopyResult result = CopyWholeFile(In("source.bin"), In("copy.bin"), options);

    ASSERT_TRUE(result) << result.Describe();
    EXPECT_EQ(ReadFile(In("copy.bin")), bytes);
    if (row.hashed) {
      EXPECT_TRUE(print == PrintOf(bytes));
    }
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // A copy that reports nothing counts as 0, so only the empty file may finish without a
    // progress call.
    EXPECT_EQ(progress.empty() ? 0 : progress.back(), row.size);
    EXPECT_EQ(NamesIn(Dir()), (Names{"copy.bin", "source.bin"}));
  }
}

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, KeepsTheHolesOfAFiveGigabyteSparseFile) {
  // 5 GiB is 5368709120 bytes, more than 32 bits can count, so an offset cut to 32 bits would put
  // the last piece in the wrong place.
  constexpr std::uint64_t kLength = std::uint64_t{5} << 30;
  const Pieces pieces = {{0, RandomBytes(100, 1)},
                         {(std::uint64_t{1} << 30) + 7, RandomBytes(5000, 2)},
                         {kLength - 3, RandomBytes(3, 3)}};
  WriteSparse(In("sparse.bin"), kLength, pieces);
  // If the source itself got real blocks, its copy cannot be expected to have holes, and 5 GiB
  // would have to be copied in full.
  if (AllocatedBytes(In("sparse.bin")) > kMiB) GTEST_SKIP() << "this filesystem keeps no holes";

  const CopyResult result = CopyWholeFile(In("sparse.bin"), In("copy.bin"));

  ASSERT_TRUE(result) << result.Describe();
  EXPECT_EQ(fs::file_size(In("copy.bin")), kLength);
  // The pieces hold 5103 bytes together, so even with whole filesystem blocks around each of them
  // the copy stays far below 1 MiB.
  EXPECT_LT(AllocatedBytes(In("copy.bin")), kMiB);
  for (const auto& [offset, bytes] : pieces)
    EXPECT_EQ(ReadAt(In("copy.bin"), offset, bytes.size()), bytes) << "at " << offset;
  // A stretch far from any piece must read as zeros, so the hole is part of the contents and not a
  // gap in the copy.
  EXPECT_EQ(ReadAt(In("copy.bin"), std::uint64_t{3} << 30, 4096), Bytes(4096, 0));
}
#endif

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AHashedCopyOfASparseFileHashesItsHolesAsZeros) {
  // The last data is a single byte at 20 MiB, and the length is 24 MiB and 5 bytes.
  const std::uint64_t length = 6 * kBlock + 5;  // ends in a hole
  WriteSparse(In("sparse.bin"), length,
              {{3, RandomBytes(100, 4)},
               {5 * kMiB + 3, RandomBytes(70000, 5)},
               {2 * kBlock - 10, RandomBytes(20, 6)},  // across a block's end
               {5 * kBlock, RandomBytes(1, 7)}});
  // An ordinary read gives holes as zeros, so these bytes are the reference for both prints and
  // for the copy.
  const Bytes bytes = ReadFile(In("sparse.bin"));
  ASSERT_EQ(bytes.size(), length);
  Fingerprint copied;
  Fingerprint hashed;
  CopyOptions options;
  options.print = &copied;

  const CopyResult result = CopyWholeFile(In("sparse.bin"), In("copy.bin"), options);

  ASSERT_TRUE(result) << result.Describe();
  ASSERT_TRUE(HashFile(In("sparse.bin"), hashed));
  EXPECT_TRUE(copied == PrintOf(bytes));
  EXPECT_TRUE(hashed == PrintOf(bytes));
  EXPECT_EQ(ReadFile(In("copy.bin")), bytes);
  // The prints and contents must match on any filesystem. Only the saving of space depends on one
  // that keeps holes.
  if (AllocatedBytes(In("sparse.bin")) < kMiB) {
    EXPECT_LT(AllocatedBytes(In("copy.bin")), kMiB);
  }
}
#endif

TEST_F(FileCopy, AFailedCopyKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
  const struct {
    const char* name;
    std::function<void(FileFaults&)> fault;
    bool endsInAHole;
    CopyStep step;
    const char* failingFile;
    const char* reason;
  } rows[] = {
      {"the disk fills part way", [](FileFaults& f) { f.writeLimit = 3 * kMiB; }, false,
       CopyStep::WriteDestination, "copy.bin", "No space left on device"},
      {"a read fails part way", [](FileFaults& f) { f.readLimit = 5 * kMiB; }, false,
       CopyStep::ReadSource, "source.bin", "Input/output error"},
      {"closing the copy fails", [](FileFaults& f) { f.closeFailsAt = 1; }, false,
       CopyStep::WriteDestination, "copy.bin", "Input/output error"},
      {"the length past the last data cannot be set",
       [](FileFaults& f) { f.writeLimit = 4 * kMiB; }, true, CopyStep::WriteDestination, "copy.bin",
       "No space left on device"},
  };
  for (const auto& row : rows) {
    for (const bool hashed : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (hashed ? ", hashed" : ""));
      // Here the 1000 bytes of data fit below the write limit of 4 MiB. Only setting the length to
      // 8 MiB goes past it, so the failure comes after all data is written.
      if (row.endsInAHole) {
        WriteSparse(In("source.bin"), 8 * kMiB, {{0, RandomBytes(1000, 8)}});
      } else {
        WriteFile(In("source.bin"), RandomBytes(8 * kMiB, 9));
      }
      // Each round needs the earlier file afresh, since the check is that a failed copy leaves
      // exactly these bytes.
      WriteFile(In("copy.bin"), earlier);
      FileFaults faults;
      row.fault(faults);
      SetFileFaults(&faults);
      Fingerprint print;
      CopyOptions options;
      if (hashed) options.print = &print;

      const CopyResult result = CopyWholeFile(In("source.bin"), In("copy.bin"), options);
      SetFileFaults(nullptr);

      EXPECT_FALSE(result);
      EXPECT_EQ(result.step, row.step);
      // A failed write is reported under the name the caller gave, not under that of a temporary
      // file.
      EXPECT_EQ(result.file, In(row.failingFile));
      EXPECT_EQ(result.Reason(), row.reason);
      EXPECT_NE(result.Describe().find(In(row.failingFile)), std::string::npos);
      // The new contents may take the place of the earlier file only once they are complete, so
      // after any of these failures it is still whole.
      EXPECT_EQ(ReadFile(In("copy.bin")), earlier);
      EXPECT_EQ(NamesIn(Dir()), (Names{"copy.bin", "source.bin"}));
    }
  }
}

TEST_F(FileCopy, StopsWhenTheSourceChangesLengthWhileBeingCopied) {
  const struct {
    const char* name;
    bool grows;
    bool hashed;
    CopyStep step;
    const char* says;
  } rows[] = {
      {"grows", true, false, CopyStep::SourceGrew, "grew while it was being copied"},
      {"grows, hashed", true, true, CopyStep::SourceGrew, "grew while it was being copied"},
      {"shrinks", false, false, CopyStep::SourceShrank, "became shorter"},
      {"shrinks, hashed", false, true, CopyStep::SourceShrank, "became shorter"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string source = In("source.bin");
    // Three blocks leave more to copy after the first progress call, so the change of length falls
    // in the middle of the copy.
    WriteFile(source, RandomBytes(3 * kBlock, 10));
    WriteFile(In("copy.bin"), earlier);
    Fingerprint print;
    CopyOptions options;
    if (row.hashed) options.print = &print;
    int calls = 0;
    // Another program writes to the source while the first block is copied.
    options.progress = [&](std::uint64_t, std::uint64_t) {
      // Only the first call changes the file. It grows by 10 bytes past its 12 MiB, or is cut 5
      // bytes into its second block, so that the block there can be read only in part.
      if (++calls == 1) fs::resize_file(source, row.grows ? 3 * kBlock + 10 : kBlock + 5);
      return CopyProgress::Continue;
    };

    const CopyResult result = CopyWholeFile(source, In("copy.bin"), options);

    EXPECT_EQ(result.step, row.step);
    // The fault lies with the source here, so the result names it and not the destination.
    EXPECT_EQ(result.file, source);
    EXPECT_NE(result.Describe().find(row.says), std::string::npos) << result.Describe();
    EXPECT_EQ(ReadFile(In("copy.bin")), earlier);
    EXPECT_EQ(NamesIn(Dir()), (Names{"copy.bin", "source.bin"}));
  }
}

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AFileWhoseLengthSaysNothingOfItsContentsIsNotCopied) {
  // A regular file that says it holds 0 bytes and still reads as the program's name.
  const std::string saysEmpty = "/proc/self/comm";
  FileInfo info;
  // Not every system has this file or gives its size as 0, and without both there is nothing to
  // test.
  if (!Inspect(saysEmpty, info) || info.kind != FileKind::Regular || info.size != 0)
    GTEST_SKIP() << "no " << saysEmpty << " here";
  WriteFile(In("copy.bin"), earlier);

  const CopyResult result = CopyWholeFile(saysEmpty, In("copy.bin"));

  // A length of 0 with bytes still to read counts as growth. A copy that relied on the length
  // alone would replace the earlier file with an empty one and report success.
  EXPECT_EQ(result.step, CopyStep::SourceGrew);
  EXPECT_EQ(ReadFile(In("copy.bin")), earlier);
  EXPECT_EQ(NamesIn(Dir()), (Names{"copy.bin"}));
}
#endif

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, RefusesWhatIsNotAFileWithoutOpeningIt) {
  // Opening a pipe for reading waits until someone opens it for writing. Nobody does here, so a
  // copy that opened before checking the kind would hang the test.
  ASSERT_EQ(::mkfifo(In("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", In("link-to-pipe"));
  // Reading this device never reaches an end, so it too must be refused before any reading starts.
  fs::create_symlink("/dev/zero", In("link-to-zero"));
  fs::create_directory(In("folder"));
  const Bytes plain = {1, 2, 3};
  WriteFile(In("plain.bin"), plain);
  const struct {
    const char* name;
    std::string path;
    FileKind kind;
  } rows[] = {
      {"a folder", In("folder"), FileKind::Directory},
      {"a pipe", In("pipe"), FileKind::Other},
      {"a link to a pipe", In("link-to-pipe"), FileKind::Other},
      {"a link to a device that never ends", In("link-to-zero"), FileKind::Other},
      {"a device", "/dev/null", FileKind::Other},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CopyResult copied = CopyWholeFile(row.path, In("copy.bin"));
    EXPECT_EQ(copied.step, CopyStep::NotAFile);
    // The kind is that of the link's target, so a link to a pipe is refused just as the pipe is.
    EXPECT_EQ(copied.kind, row.kind);
    EXPECT_EQ(copied.Describe(), row.path + " is " + KindName(row.kind) + ", not a file");
    Fingerprint print;
    EXPECT_EQ(HashFile(row.path, print).step, CopyStep::NotAFile);
    // Nor is anything written into one in place.
    const CopyResult inPlace = CopyInPlace(In("plain.bin"), row.path);
    EXPECT_EQ(inPlace.step, CopyStep::NotAFile);
    EXPECT_EQ(inPlace.file, row.path);
    EXPECT_FALSE(inPlace.destinationTouched);
  }
  EXPECT_EQ(ReadFile(In("plain.bin")), plain);
  // The list has no copy.bin, so no refused copy created its destination, and the pipe and links
  // are still in place.
  EXPECT_EQ(NamesIn(Dir()), (Names{"folder", "link-to-pipe", "link-to-zero", "pipe", "plain.bin"}));
  EXPECT_TRUE(fs::is_empty(In("folder")));
}
#endif

TEST_F(FileCopy, ACancelledCopyLeavesNothingBehind) {
  for (const bool hashed : {false, true}) {
    SCOPED_TRACE(hashed ? "hashed" : "not hashed");
    WriteFile(In("source.bin"), RandomBytes(3 * kBlock, 11));
    WriteFile(In("copy.bin"), earlier);
    Fingerprint print;
    CopyOptions options;
    if (hashed) options.print = &print;
    int calls = 0;
    options.progress = [&](std::uint64_t, std::uint64_t) {
      // The first call lets the copy go on, so the cancel arrives after it has started.
      return ++calls == 2 ? CopyProgress::Cancel : CopyProgress::Continue;
    };

    const CopyResult result = CopyWholeFile(In("source.bin"), In("copy.bin"), options);

    EXPECT_EQ(result.step, CopyStep::Cancelled);
    // Progress must not be called again once it has answered Cancel.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadFile(In("copy.bin")), earlier);
    EXPECT_EQ(NamesIn(Dir()), (Names{"copy.bin", "source.bin"}));
  }
}

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AFileNamedThroughALinkIsReplacedWhereTheLinkPoints) {
  fs::create_directory(Dir() / "elsewhere");
  WriteFile(In("elsewhere/real.bin"), earlier);
  // A relative target is resolved from the folder that holds the link, so this one leads to
  // elsewhere/real.bin beneath it.
  fs::create_symlink("elsewhere/real.bin", In("link.bin"));
  const Bytes bytes = RandomBytes(1000, 12);
  WriteFile(In("source.bin"), bytes);

  ASSERT_TRUE(CopyWholeFile(In("source.bin"), In("link.bin")));
  // Putting the new file in place under the link's own name would turn the link into a plain file
  // and leave the real one with its old contents.
  EXPECT_TRUE(fs::is_symlink(In("link.bin")));
  EXPECT_EQ(ReadFile(In("elsewhere/real.bin")), bytes);

  ASSERT_TRUE(WriteWholeFile(In("link.bin"), [](std::ostream& out) { out << "text"; }));
  EXPECT_TRUE(fs::is_symlink(In("link.bin")));
  EXPECT_EQ(ReadFile(In("elsewhere/real.bin")), (Bytes{'t', 'e', 'x', 't'}));
  // Both folders are looked at, since a temporary file could be left beside the link or beside the
  // real file.
  EXPECT_EQ(NamesIn(Dir() / "elsewhere"), (Names{"real.bin"}));
  EXPECT_EQ(NamesIn(Dir()), (Names{"elsewhere", "link.bin", "source.bin"}));
}
#endif

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheSources) {
  // The umask belongs to the whole process. Up to the line that restores it only EXPECT checks are
  // used, which do not leave the test, so it is put back even when one of them fails.
  const mode_t umask = ::umask(022);
  using fs::perms;
  WriteFile(In("source.bin"), RandomBytes(100, 13));
  fs::permissions(In("source.bin"), perms::owner_read | perms::owner_write);
  WriteFile(In("kept.bin"), earlier);
  // 0640 differs from the source's 0600 and from the 0644 a new file gets under this umask, so
  // each result below shows where its permissions came from.
  const perms kept = perms::owner_read | perms::owner_write | perms::group_read;
  fs::permissions(In("kept.bin"), kept);
  WriteFile(In("kept.txt"), earlier);
  fs::permissions(In("kept.txt"), kept);

  EXPECT_TRUE(CopyWholeFile(In("source.bin"), In("new.bin")));
  EXPECT_TRUE(CopyWholeFile(In("source.bin"), In("kept.bin")));
  EXPECT_TRUE(WriteWholeFile(In("kept.txt"), [](std::ostream& out) { out << "log"; }));
  EXPECT_TRUE(WriteWholeFile(In("new.txt"), [](std::ostream& out) { out << "log"; }));
  ::umask(umask);

  EXPECT_EQ(fs::status(In("new.bin")).permissions(), perms::owner_read | perms::owner_write);
  EXPECT_EQ(fs::status(In("kept.bin")).permissions(), kept);
  EXPECT_EQ(fs::status(In("kept.txt")).permissions(), kept);
  // A written text has no source to take permissions from, so a new one gets 0666 less the umask
  // 022, which is 0644.
  EXPECT_EQ(fs::status(In("new.txt")).permissions(),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}
#endif

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AnInPlaceCopyRewritesTheSameFile) {
  // 5 MiB and 3 bytes, so the copy takes more than one block and ends inside the second.
  const std::uint64_t length = kBlock + kMiB + 3;
  const struct {
    const char* name;
    Bytes target;
    bool sparseSource;
    bool hashed;
  } rows[] = {
      {"a longer target is cut", RandomBytes(2 * kBlock, 14), false, false},
      {"a shorter target grows", RandomBytes(10, 15), false, true},
      {"an empty target", {}, false, false},
      {"the holes of a sparse source become zeros", RandomBytes(length, 16), true, false},
      {"the holes of a sparse source become zeros, hashed", RandomBytes(length, 17), true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.sparseSource) {
      WriteSparse(In("source.bin"), length,
                  {{10, RandomBytes(50, 18)}, {kBlock, RandomBytes(99, 19)}});
    } else {
      WriteFile(In("source.bin"), RandomBytes(length, 20));
    }
    const Bytes bytes = ReadFile(In("source.bin"));
    const std::string target = In("target.bin");
    WriteFile(target, row.target);
    std::error_code ignored;
    // The earlier link has to go first, because a hard link cannot be created over an existing
    // name.
    fs::remove(In("hard-link.bin"), ignored);
    fs::create_hard_link(target, In("hard-link.bin"));
    // The same inode afterwards means the file was rewritten and not replaced, so hard links and
    // programs that hold it open see the new contents.
    const ino_t inode = StatOf(target).st_ino;
    File held;  // as another program holding the file open
    ASSERT_TRUE(held.Open(target, File::Mode::Read));
    Fingerprint print;
    CopyOptions options;
    if (row.hashed) options.print = &print;

    const CopyResult result = CopyInPlace(In("source.bin"), target, options);

    ASSERT_TRUE(result) << result.Describe();
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_EQ(ReadFile(In("hard-link.bin")), bytes);
    EXPECT_EQ(StatOf(target).st_ino, inode);
    // One byte more than expected, so that a tail left over from a longer target would be read as
    // well and fail the comparison.
    Bytes seen(bytes.size() + 1);
    std::size_t got = 0;
    ASSERT_TRUE(held.ReadAt(0, seen.data(), seen.size(), got));
    seen.resize(got);
    EXPECT_EQ(seen, bytes);
    if (row.hashed) {
      EXPECT_TRUE(print == PrintOf(bytes));
    }
    EXPECT_EQ(NamesIn(Dir()), (Names{"hard-link.bin", "source.bin", "target.bin"}));
  }
}
#endif

// Links, permissions, inodes, holes, pipes and devices as POSIX systems have them.
#ifndef _WIN32
TEST_F(FileCopy, AnInPlaceCopyThroughALinkKeepsTheLink) {
  WriteFile(In("real.bin"), earlier);
  fs::create_symlink("real.bin", In("link.bin"));
  const Bytes bytes = RandomBytes(3000, 21);
  WriteFile(In("source.bin"), bytes);

  // The link is followed for writing, so the new bytes land in real.bin and the link itself is not
  // touched.
  ASSERT_TRUE(CopyInPlace(In("source.bin"), In("link.bin")));

  EXPECT_TRUE(fs::is_symlink(In("link.bin")));
  EXPECT_EQ(ReadFile(In("real.bin")), bytes);
}
#endif

TEST_F(FileCopy, AnInPlaceCopyThatFailsPartWayCompletesWhenRunAgain) {
  const Bytes bytes = RandomBytes(3 * kMiB, 22);
  const Bytes old = RandomBytes(3 * kMiB, 23);
  WriteFile(In("source.bin"), bytes);
  WriteFile(In("target.bin"), old);
  FileFaults faults;
  // Limits the faults to the target, so the source can still be read and the failure comes from
  // writing.
  faults.path = In("target.bin");
  faults.writeLimit = kMiB;
  SetFileFaults(&faults);

  const CopyResult failed = CopyInPlace(In("source.bin"), In("target.bin"));
  SetFileFaults(nullptr);

  EXPECT_EQ(failed.step, CopyStep::WriteDestination);
  EXPECT_EQ(failed.file, In("target.bin"));
  EXPECT_EQ(failed.Reason(), "No space left on device");
  // Tells the caller that the destination may now be a mix of old and new. A copy in place has no
  // earlier file to fall back on.
  EXPECT_TRUE(failed.destinationTouched);
  const Bytes partly = ReadFile(In("target.bin"));
  // The comparisons below run over the full old length, so a shorter file has to stop the test
  // here.
  ASSERT_EQ(partly.size(), old.size());
  // The first MiB is new and the other two are still old, so writing stopped exactly at the limit
  // and nothing was cut off.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kMiB, partly.begin()));
  EXPECT_TRUE(std::equal(old.begin() + kMiB, old.end(), partly.begin() + kMiB));

  // Nothing is kept from the failed run. Copying again with the same source overwrites the mix
  // from the start.
  const CopyResult again = CopyInPlace(In("source.bin"), In("target.bin"));

  ASSERT_TRUE(again) << again.Describe();
  EXPECT_EQ(ReadFile(In("target.bin")), bytes);
  EXPECT_EQ(ReadFile(In("source.bin")), bytes);
}

TEST_F(FileCopy, AnInPlaceCopyThatFailsBeforeWritingLeavesTheDestinationAlone) {
  const Bytes old = RandomBytes(5000, 24);
  WriteFile(In("source.bin"), RandomBytes(5000, 25));
  const struct {
    const char* name;
    const char* destination;
    std::uint64_t readLimit;
    CopyStep step;
    const char* failingFile;
    const char* reason;
  } rows[] = {
      {"the source cannot be read", "target.bin", 0, CopyStep::ReadSource, "source.bin",
       "Input/output error"},
      {"the destination is missing", "missing.bin", UINT64_MAX, CopyStep::WriteDestination,
       "missing.bin", "No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(In("target.bin"), old);
    FileFaults faults;
    faults.path = In("source.bin");
    // UINT64_MAX lies beyond any file here, so that row has no read fault and fails only because
    // the destination is missing.
    faults.readLimit = row.readLimit;
    SetFileFaults(&faults);

    const CopyResult result = CopyInPlace(In("source.bin"), In(row.destination));
    SetFileFaults(nullptr);

    EXPECT_EQ(result.step, row.step);
    EXPECT_EQ(result.file, In(row.failingFile));
    EXPECT_EQ(result.Reason(), row.reason);
    // The first read fails at offset 0, so the target must not have been cut or written before the
    // source has given its bytes.
    EXPECT_FALSE(result.destinationTouched);
    EXPECT_EQ(ReadFile(In("target.bin")), old);
    // A copy in place needs an existing file and does not create missing.bin.
    EXPECT_EQ(NamesIn(Dir()), (Names{"source.bin", "target.bin"}));
  }
}

TEST_F(FileCopy, AWholeFileWriteWritesWhatTheStreamGotAndReplacesTheEarlierFile) {
  WriteFile(In("log.txt"), RandomBytes(3 * kBlock, 26));
  // Many small pieces that fill several blocks and end inside one.
  const auto write = [](std::ostream& out) {
    for (int i = 0; i < 1'000'000; ++i)
      out << "Replaced offset &H" << std::hex << i << " with 63\r\n";
  };
  // The same function fills a stream in memory, so both texts come from identical calls, including
  // the line ends.
  std::ostringstream expected;
  write(expected);
  // Makes sure the text spans several blocks. It comes to 32930096 bytes, which ends inside the
  // eighth block of 4 MiB.
  ASSERT_GT(expected.str().size(), 2 * kBlock);

  ASSERT_TRUE(WriteWholeFile(In("log.txt"), write));
  const Bytes written = ReadFile(In("log.txt"));
  EXPECT_EQ(std::string(written.begin(), written.end()), expected.str());

  // A writer that puts out nothing still replaces the file, so the result is empty and the earlier
  // text does not stay.
  ASSERT_TRUE(WriteWholeFile(In("log.txt"), [](std::ostream&) {}));
  EXPECT_TRUE(ReadFile(In("log.txt")).empty());
  EXPECT_EQ(NamesIn(Dir()), (Names{"log.txt"}));
}

TEST_F(FileCopy, AFailedWholeFileWriteKeepsTheEarlierFile) {
  fs::create_directory(In("folder"));
  const struct {
    const char* name;
    const char* path;
    std::function<void(FileFaults&)> fault;
    CopyStep step;
    const char* reason;
  } rows[] = {
      {"the disk fills part way", "log.txt", [](FileFaults& f) { f.writeLimit = kMiB; },
       CopyStep::WriteDestination, "No space left on device"},
      {"closing fails", "log.txt", [](FileFaults& f) { f.closeFailsAt = 1; },
       CopyStep::WriteDestination, "Input/output error"},
  // Each system gives its own reason for these two.
#ifdef _WIN32
      {"the name is a folder's", "folder", [](FileFaults&) {}, CopyStep::ReplaceDestination,
       "Permission denied"},
      {"beneath a plain file", "log.txt/log.txt", [](FileFaults&) {}, CopyStep::WriteDestination,
       "No such file or directory"},
#else
      {"the name is a folder's", "folder", [](FileFaults&) {}, CopyStep::ReplaceDestination,
       "Is a directory"},
      {"beneath a plain file", "log.txt/log.txt", [](FileFaults&) {}, CopyStep::WriteDestination,
       "Not a directory"},
#endif
  };
  // In the folder row the text is written in full and only the final replacing fails. Beneath a
  // plain file there is no folder to write in, so that row already fails while writing.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(In("log.txt"), earlier);
    FileFaults faults;
    row.fault(faults);
    SetFileFaults(&faults);

    const CopyResult result = WriteWholeFile(In(row.path), [](std::ostream& out) {
      // About 2.4 MiB of text, enough to go past the write limit of 1 MiB in the first row.
      for (int i = 0; i < 200'000; ++i) out << "line " << i << "\r\n";
    });
    SetFileFaults(nullptr);

    EXPECT_EQ(result.step, row.step);
    EXPECT_EQ(result.file, In(row.path));
    EXPECT_EQ(result.Reason(), row.reason);
    EXPECT_EQ(ReadFile(In("log.txt")), earlier);
    EXPECT_TRUE(fs::is_empty(In("folder")));
    EXPECT_EQ(NamesIn(Dir()), (Names{"folder", "log.txt"}));
  }
}

TEST_F(FileCopy, ARealFullDiskGivesTheSystemsReasonAndKeepsTheEarlierFile) {
  const fs::path small = Folder() / "small";
  fs::create_directory(small);
  const testing_support::SmallTmpfs disk(small.string());
  // Not every system lets the test mount a disk of its own, and without one there is nothing real
  // to fill.
  if (!disk.Mounted()) GTEST_SKIP() << disk.SkipReason();
  const std::string destination = (small / "copy.bin").string();
  // These 400 KiB, like the 3 MiB or so of text in the third row, must be more than the small disk
  // can hold, since every row expects it to run out of room.
  WriteFile(In("source.bin"), RandomBytes(400 * 1024, 27));
  Fingerprint print;
  CopyOptions hashed;
  hashed.print = &print;
  const struct {
    const char* name;
    std::function<CopyResult()> run;
    bool inPlace;
  } rows[] = {
      {"a copy", [&] { return CopyWholeFile(In("source.bin"), destination); }, false},
      {"a hashed copy", [&] { return CopyWholeFile(In("source.bin"), destination, hashed); },
       false},
      {"a text",
       [&] {
         return WriteWholeFile(destination, [](std::ostream& out) {
           for (int i = 0; i < 100'000; ++i) out << "Replaced offset &H" << i << " with 63\r\n";
         });
       },
       false},
      {"a copy in place", [&] { return CopyInPlace(In("source.bin"), destination); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Writing this again also needs free room, which a large temporary file left by the row before
    // would have used up.
    WriteFile(destination, earlier);

    const CopyResult result = row.run();

    EXPECT_EQ(result.step, CopyStep::WriteDestination);
    EXPECT_EQ(result.file, destination);
    EXPECT_EQ(result.Reason(), "No space left on device");
    // A copy in place overwrites the earlier bytes before the disk is full, so their loss is
    // expected and only the report of it is checked.
    if (row.inPlace) {
      EXPECT_TRUE(result.destinationTouched);
    } else {
      EXPECT_EQ(ReadFile(destination), earlier);
    }
    EXPECT_EQ(NamesIn(small), (Names{"copy.bin"}));
  }
}
