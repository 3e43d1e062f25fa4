// The journal of a run: what it keeps of the bytes a pass changed, and Undo and Redo over the
// target file, refused when the file changed meanwhile and resumable when stopped part way.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/byte_store.h"
#include "engine/file_io.h"
#include "engine/run_journal.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace {

// The same size and seed give the same bytes again, so a failure can be repeated, and two calls
// with one seed give equal buffers to start from.
Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace

class RunJournalTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    SetFileFaults(nullptr);
    EngineTest::TearDown();
  }
  std::string Path() const { return State().targetPath; }
  // Changes `every` bytes apart, undone and redone whole and with the disk failing part way.
  void UndoAndRedoScattered(std::size_t every);

  // A run that changed `before` into `after` in windows of `window` bytes, the file written as
  // a pass would write it, and its journal finished.
  RunJournal Run(const Bytes& before, const Bytes& after, std::size_t window) {
    SetTarget(before);
    RunJournal journal;
    journal.SetFolder(Folder().string());
    File file;
    EXPECT_TRUE(file.Open(Path(), File::Mode::ReadWrite));
    for (std::size_t at = 0; at < after.size(); at += window) {
      const std::size_t size = std::min(window, after.size() - at);
      // Bytes past the end of `before` count as zero: growing {1, 2, 3} to four bytes in windows
      // of 2 records the second window, at offset 2, as {3, 0} before and {0x34, 0x12} after.
      Bytes old(size, 0);
      for (std::size_t i = 0; i < size && at + i < before.size(); ++i) old[i] = before[at + i];
      std::size_t written = 0;
      EXPECT_TRUE(file.WriteAt(at, after.data() + at, size, written));
      EXPECT_TRUE(journal.Record(at, old.data(), after.data() + at, size));
    }
    // The journal needs the size before the run as well: a zero recorded past the old end does not
    // say that the file was shorter, and Undo must give back 3 bytes there, not 4.
    EXPECT_TRUE(journal.Finish(file, before.size()));
    EXPECT_TRUE(file.Close());
    return journal;
  }
};

TEST_F(RunJournalTest, UndoPutsTheEarlierBytesBackAndRedoTheRunsOnes) {
  const struct {
    const char* name;
    Bytes before;
    Bytes after;
    std::size_t window;
  } rows[] = {
      {"one byte", {1, 2, 3, 4}, {1, 9, 3, 4}, 4},
      {"every byte, windows of 3", {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}, 3},
      {"a word that grew the file", {1, 2, 3}, {1, 2, 0x34, 0x12}, 2},
      {"scattered changes", RandomBytes(5000, 1), RandomBytes(5000, 1), 1000},
      {"random bytes, large", RandomBytes(3 << 20, 2), RandomBytes(3 << 20, 3), 1 << 20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes after = row.after;
    // Both buffers of this row come from seed 1 and start equal; flipping bits at 7, 104, 201 and
    // so on leaves 52 single changed bytes with 96 unchanged ones between them.
    if (std::string(row.name) == "scattered changes")
      for (std::size_t i = 7; i < after.size(); i += 97) after[i] ^= 0x5A;
    RunHistory history;
    history.Push(Run(row.before, after, row.window));
    ASSERT_TRUE(history.CanUndo());

    const HistoryResult undone = history.Undo(Path());
    EXPECT_EQ(undone.outcome, HistoryResult::Outcome::Done) << undone.text;
    EXPECT_EQ(Target(), row.before);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());

    const HistoryResult redone = history.Redo(Path());
    EXPECT_EQ(redone.outcome, HistoryResult::Outcome::Done) << redone.text;
    EXPECT_EQ(Target(), after);
    EXPECT_TRUE(history.CanUndo());
  }
}

TEST_F(RunJournalTest, RunsAreUndoneLastFirstBackToTheLoad) {
  const Bytes first = RandomBytes(4096, 4);
  Bytes second = first;
  for (std::size_t i = 0; i < second.size(); i += 3) second[i] = 63;
  Bytes third = second;
  // The two runs overlap: offset 6 is a multiple of 3 and also one more than a multiple of 5, so
  // it becomes 63 and then 7. Undoing in the wrong order would put back the wrong byte.
  for (std::size_t i = 1; i < third.size(); i += 5) third[i] = 7;
  RunHistory history;
  history.Push(Run(first, second, 1000));
  // The second run starts from the file as the first left it.
  RunJournal next;
  next.SetFolder(Folder().string());
  File file;
  ASSERT_TRUE(file.Open(Path(), File::Mode::ReadWrite));
  std::size_t written = 0;
  ASSERT_TRUE(file.WriteAt(0, third.data(), third.size(), written));
  ASSERT_TRUE(next.Record(0, second.data(), third.data(), third.size()));
  ASSERT_TRUE(next.Finish(file, second.size()));
  ASSERT_TRUE(file.Close());
  history.Push(std::move(next));

  EXPECT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Done);
  EXPECT_EQ(Target(), second);
  EXPECT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Done);
  EXPECT_EQ(Target(), first);
  // With both runs undone there is nothing left to undo; the refusal must not disturb the two runs
  // waiting for Redo.
  EXPECT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Refused);
  EXPECT_EQ(history.Redo(Path()).outcome, HistoryResult::Outcome::Done);
  EXPECT_EQ(Target(), second);
  EXPECT_EQ(history.Redo(Path()).outcome, HistoryResult::Outcome::Done);
  EXPECT_EQ(Target(), third);
}

TEST_F(RunJournalTest, AFileChangedByAnythingElseIsNotUndoneNorRedone) {
  const Bytes before = {1, 2, 3, 4, 5, 6};
  const Bytes after = {1, 9, 9, 4, 5, 6};
  RunHistory history;
  history.Push(Run(before, after, 6));
  Bytes changed = after;
  changed[2] = 42;  // another program wrote here
  testing_support::WriteFile(Path(), changed);
  // A refused Undo keeps the run in the history, so it works once the expected bytes are back in
  // the file, as the second half shows before it tries Redo.
  const HistoryResult undo = history.Undo(Path());
  EXPECT_EQ(undo.outcome, HistoryResult::Outcome::Refused);
  EXPECT_NE(undo.text.find("has changed since the last run"), std::string::npos) << undo.text;
  EXPECT_NE(undo.text.find("&H2"), std::string::npos) << undo.text;
  EXPECT_NE(undo.text.find("Nothing was changed."), std::string::npos) << undo.text;
  EXPECT_EQ(Target(), changed);
  EXPECT_TRUE(history.CanUndo());

  testing_support::WriteFile(Path(), after);
  ASSERT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Done);
  // After the Undo, Redo expects the earlier bytes; offset 2 should hold 3 but holds 7.
  testing_support::WriteFile(Path(), {1, 2, 7, 4, 5, 6});
  EXPECT_EQ(history.Redo(Path()).outcome, HistoryResult::Outcome::Refused);
  EXPECT_EQ(Target(), (Bytes{1, 2, 7, 4, 5, 6}));
}

TEST_F(RunJournalTest, AnUndoStoppedPartWayCompletesWhenPressedAgain) {
  const Bytes before = RandomBytes(1 << 20, 5);
  const Bytes after = RandomBytes(1 << 20, 6);
  RunHistory history;
  history.Push(Run(before, after, 64 << 10));
  FileFaults faults;
  faults.path = Path();
  // The limit is below the 1048576 bytes that Undo has to put back, so the write error comes while
  // work remains.
  faults.writeLimit = 300000;
  faults.writeError = EIO;
  SetFileFaults(&faults);
  const HistoryResult stopped = history.Undo(Path());
  SetFileFaults(nullptr);
  EXPECT_EQ(stopped.outcome, HistoryResult::Outcome::PartWay);
  EXPECT_NE(stopped.text.find("Input/output error"), std::string::npos) << stopped.text;
  EXPECT_NE(Target(), before);
  EXPECT_TRUE(history.CanUndo());

  // The file now holds earlier bytes in one part and the run's bytes in the rest, so this Undo
  // must accept both when it checks for outside changes.
  EXPECT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Done);
  EXPECT_EQ(Target(), before);
}

TEST_F(RunJournalTest, KeepsAboutOneByteForEachByteChanged) {
  const Bytes before = RandomBytes(4 << 20, 7);
  const Bytes after = RandomBytes(4 << 20, 8);
  const RunJournal journal = Run(before, after, 1 << 20);
  // Two random bytes are equal about once in 256, some 16384 times here, yet the count must come
  // within 64 of 4 MiB; equal bytes lying between changed ones are therefore counted with them.
  EXPECT_GT(journal.ChangedBytes(), (4u << 20) - 64);
  // The earlier bytes themselves, in whole chunks, and little besides.
  EXPECT_LE(journal.JournalBytes(), (4u << 20) + ByteStore::kChunkBytes + 4096);
}

TEST(ByteStore, BytesBeyondTheBudgetGoToTheFileAndReadBackTheSame) {
  const std::filesystem::path folder = testing_support::MakeTemporaryFolder("quarnel-store-");
  ByteStore store;
  store.SetFolder(folder.string());
  store.SetBudget(2 * ByteStore::kChunkBytes);
  const Bytes bytes = RandomBytes(5 * ByteStore::kChunkBytes + 12345, 9);
  for (std::size_t at = 0; at < bytes.size(); at += 777777)
    ASSERT_TRUE(store.Append(bytes.data() + at, std::min<std::size_t>(777777, bytes.size() - at)));
  EXPECT_LE(store.MemoryBytes(), 2 * ByteStore::kChunkBytes);
  EXPECT_GE(store.FileBytes(), 3 * ByteStore::kChunkBytes);
  for (const std::size_t at : {std::size_t{0}, ByteStore::kChunkBytes - 3,
                               3 * ByteStore::kChunkBytes + 5, bytes.size() - 100}) {
    Bytes back(100);
    ASSERT_TRUE(store.Read(at, back.data(), back.size()));
    EXPECT_EQ(back, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 100)))
        << at;
  }
  store.Clear();
  std::filesystem::remove_all(folder);
}

// Undo and Redo gather a run's small pieces block by block: changes far apart, pieces on both
// sides of a block's edge, and a write that fails in the middle of a block, after which each byte
// holds one value or the other and pressing again completes it.
// Changed bytes with gaps of equal bytes between them about the size that ends a piece, in
// windows that split them at odd places: every changed byte is kept and put back, and a long gap
// never rides along.
TEST_F(RunJournalTest, ChangesWithGapsAroundThePieceLimitAreKeptExactly) {
  for (const std::size_t gap : {1u, 7u, 31u, 32u, 33u, 40u, 63u, 64u, 65u, 200u}) {
    for (const std::size_t window : {97u, 4096u}) {
      SCOPED_TRACE("gap " + std::to_string(gap) + ", window " + std::to_string(window));
      const Bytes before = RandomBytes(20000, 3);
      Bytes after = before;
      std::size_t changed = 0;
      for (std::size_t i = 3; i < after.size(); i += gap + 1 + (i % 3)) {
        after[i] ^= 0xA5;
        ++changed;
      }
      after.back() ^= 0x01;
      ++changed;
      RunHistory history;
      history.Push(Run(before, after, window));
      const RunJournal* run = history.LastRun();
      ASSERT_NE(run, nullptr);
      EXPECT_GE(run->ChangedBytes(), changed);
      // A gap of twice the limit or more never rides along.
      if (gap >= 64) {
        EXPECT_EQ(run->ChangedBytes(), changed);
      }
      EXPECT_EQ(history.Undo(Path()).outcome, HistoryResult::Outcome::Done);
      EXPECT_EQ(Target(), before);
      EXPECT_EQ(history.Redo(Path()).outcome, HistoryResult::Outcome::Done);
      EXPECT_EQ(Target(), after);
    }
  }
}

// A window whose changes are few gives the journal the ranges around them one group at a time:
// groups at least kApartBytes apart keep the same pieces as the window's whole range would.
TEST(RunJournal, GroupsFarEnoughApartKeepThePiecesOfTheWholeRange) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Bytes before = RandomBytes(3000, static_cast<unsigned>(round));
    Bytes after = before;
    // Positions written, clustered or spread; some get the byte they held.
    std::vector<std::size_t> written;
    for (std::size_t i = random() % 50; i < after.size();
         i += 1 + random() % (round % 2 ? 9 : 150)) {
      written.push_back(i);
      if (random() % 4 != 0) after[i] = static_cast<std::uint8_t>(before[i] + 1 + random() % 255);
    }
    RunJournal whole;
    ASSERT_TRUE(whole.Record(0, before.data(), after.data(), after.size()));
    RunJournal grouped;
    for (std::size_t k = 0; k < written.size();) {
      const std::size_t first = written[k];
      std::size_t end = first + 1;
      for (++k; k < written.size() && written[k] - end < RunJournal::kApartBytes; ++k)
        end = written[k] + 1;
      ASSERT_TRUE(grouped.Record(first, before.data() + first, after.data() + first, end - first));
    }
    EXPECT_EQ(grouped.ChangedBytes(), whole.ChangedBytes());
    EXPECT_EQ(grouped.JournalBytes(), whole.JournalBytes());
  }
}

TEST_F(RunJournalTest, ScatteredChangesAreUndoneAndRedoneWholeOrPartWay) {
  // A change every 4099 bytes, and every 67: enough pieces that their list grows past a large
  // page and moves to large memory.
  for (const std::size_t every : {4099u, 67u}) {
    SCOPED_TRACE("a change every " + std::to_string(every) + " bytes");
    UndoAndRedoScattered(every);
  }
}

void RunJournalTest::UndoAndRedoScattered(std::size_t every) {
  const Bytes before = RandomBytes((3 << 20) + 123, 11);
  Bytes after = before;
  for (std::size_t i = 5; i < after.size(); i += every) after[i] ^= 0x5A;
  for (const std::size_t edge : {std::size_t{1} << 20, std::size_t{2} << 20}) {
    after[edge - 1] ^= 0x33;
    after[edge] ^= 0x33;
  }
  const auto eachByteIsOneOrTheOther = [&] {
    const Bytes now = Target();
    if (now.size() != before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
      if (now[i] != before[i] && now[i] != after[i]) return false;
    return true;
  };
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{(1 << 20) + 500000}}) {
    SCOPED_TRACE(limit);
    RunHistory history;
    history.Push(Run(before, after, 64 << 10));
    for (const bool undo : {true, false}) {
      FileFaults faults;
      faults.path = Path();
      faults.writeLimit = limit;
      faults.writeError = EIO;
      if (limit != 0) SetFileFaults(&faults);
      const HistoryResult first = undo ? history.Undo(Path()) : history.Redo(Path());
      SetFileFaults(nullptr);
      if (limit != 0) {
        EXPECT_EQ(first.outcome, HistoryResult::Outcome::PartWay) << first.text;
        EXPECT_NE(first.text.find("Input/output error"), std::string::npos) << first.text;
        EXPECT_TRUE(eachByteIsOneOrTheOther());
        EXPECT_NE(Target(), undo ? before : after);
        const HistoryResult again = undo ? history.Undo(Path()) : history.Redo(Path());
        EXPECT_EQ(again.outcome, HistoryResult::Outcome::Done) << again.text;
      } else {
        EXPECT_EQ(first.outcome, HistoryResult::Outcome::Done) << first.text;
      }
      EXPECT_EQ(Target(), undo ? before : after);
    }
  }
}

TEST(ByteStore, BytesBeyondTheBudgetGoToAFolderMadeWhenFirstNeeded) {
  const std::filesystem::path parent = testing_support::MakeTemporaryFolder("quarnel-store-");
  const std::filesystem::path folder = parent / "cache" / "Quarnel";
  ByteStore store;
  store.SetFolder(folder.string());
  store.SetBudget(ByteStore::kChunkBytes);
  const Bytes bytes = RandomBytes(3 * ByteStore::kChunkBytes, 10);
  ASSERT_TRUE(store.Append(bytes.data(), bytes.size()));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_GE(store.FileBytes(), 2 * ByteStore::kChunkBytes);
  Bytes back(bytes.size());
  ASSERT_TRUE(store.Read(0, back.data(), back.size()));
  EXPECT_EQ(back, bytes);
  store.Clear();
  std::filesystem::remove_all(parent);
}

// The process state holds stores and lives until exit, so its stores are destroyed after
// anything first used later, such as the pool of spare chunks.
TEST(ByteStoreDeathTest, AStoreDestroyedAtExitAfterThePoolWasFirstUsedEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing made before
  EXPECT_EXIT(
      {
        static ByteStore store;
        const Bytes bytes = RandomBytes(3 * ByteStore::kChunkBytes, 4);
        store.SetBudget(8 * ByteStore::kChunkBytes);
        if (store.Append(bytes.data(), bytes.size())) {
          ByteStore gone;
          (void)gone.Append(bytes.data(), ByteStore::kChunkBytes);  // gives a chunk back
        }
        std::fprintf(stderr, "appended\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "appended");
}
