/*
 * Checks the engine's small helpers: reading hex text, widening words, cutting file names from
 * paths, reporting status and errors, and reading and writing bytes and words of the target file.
 * Much of this rests on state shared by the whole process, reached through State(), and on sinks
 * installed by pointer. Tests that install a recording sink therefore remove it again before the
 * recorder is destroyed. The TargetFile fixture creates a temporary file and stores its path in
 * that state, which is how access functions that take no path find it. It resets the state before
 * and after each of its tests.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "tests/engine/engine_test_support.h"

namespace Quarnel32 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Text that cannot be read gives 0, the same as empty text, so a caller cannot tell the two from
// the result.
TEST(HexTextToNumber, ReadsUpToSixteenHexDigits) {
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  // Nine digits show the wide reading: 100000000 is 16 to the power of 8, or 4294967296. With
  // xx0000001F the last eight characters are 0000001F, which gives 16 + 15 = 31, while 12345678G
  // still has the G among its last eight and gives 0.
  const Case cases[] = {
      {"", 0},
      {"&H", 0},
      {"&h", 0},
      {"1", 1},
      {"1F", 31},
      {"1f", 31},
      {"&H1F", 31},
      {"&h1f", 31},
      {"0000001F", 31},
      {"FFFFFFFF", 4294967295},
      {"&HFFFFFFFF", 4294967295},
      {"7fffffff", 2147483647},
      // Nine to sixteen digits are read whole, so offsets past 4 GiB can be named.
      {"123456789", 4886718345},
      {"100000000", 4294967296},
      {"&H100000010", 4294967312},
      {"7FFFFFFFFFFFFFFF", 9223372036854775807},
      {"FFFFFFFFFFFFFFFF", 9223372036854775807},  // no file is that long: the largest offset
      {"10000000000000000", 0},  // seventeen digits are refused before this reading
      {"12345678G", 0},
      {"1234567890123456Z", 0},
      {"-1", 0},
      {"G", 0},
      {" 1F", 0},
      {"1F ", 0},
      {"&H&H1", 0},
      {"H1F", 0},
      {"xx0000001F", 31},  // with other characters, only the last eight count
  };
  for (const Case& c : cases)
    EXPECT_EQ(HexTextToNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(WordToUnsigned, ReadsTheSameSixteenBitsUnsigned) {
  struct Case {
    std::int16_t value;
    std::int32_t expected;
  };
  // A negative value gains 65536: -1 becomes 65535 and -256 becomes 65280. Values from 0 up stay
  // as they are.
  const Case cases[] = {{-1, 65535}, {-32768, 32768}, {255, 255},
                        {0, 0},      {32767, 32767},  {-256, 65280}};
  for (const Case& c : cases) EXPECT_EQ(WordToUnsigned(c.value), c.expected) << c.value;
}

TEST(IsStrictlyBetween, ExcludesBothBounds) {
  struct Case {
    double value;
    std::int16_t low, high;
    bool expected;
  };
  // The value is a double, so 9.5 lies inside 5..10 though the bounds are whole numbers. Bounds
  // given in the wrong order are not swapped: 7 is not between 10 and 5.
  const Case cases[] = {
      {5, 5, 10, false},  {6, 5, 10, true},   {10, 5, 10, false}, {9.5, 5, 10, true},
      {5.5, 5, 10, true}, {7, 10, 5, false},  {0, 0, 0, false},   {-1, -2, 0, true},
      {-2, -2, 0, false}, {11, 5, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStrictlyBetween(c.value, c.low, c.high), c.expected)
        << c.value << " in " << c.low << ".." << c.high;
  }
}

#ifdef _WIN32
// On Windows the separator is the backslash, and the program's own examples hold as they are.
TEST(FileNameFromPath, TakesTheTextAfterTheLastBackslash) {
  struct Case {
    std::string path, expected;
  };
  // A forward slash does not separate here, so a path written with it comes back whole.
  const Case cases[] = {
      {"C:\\roms\\game.bin", "game.bin"},
      {"game.bin", "game.bin"},
      {"C:\\roms\\", ""},
      {"", ""},
      {"C:/roms/game.bin", "C:/roms/game.bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileNameFromPath(c.path), c.expected) << '"' << c.path << '"';
}
#endif

TEST(FileNameFromPath, TakesTheTextAfterTheLastSeparator) {
  const std::string s(1, kPathSeparator);
  // The slash that this platform does not use as its separator must stay part of the name.
  // Building the paths from kPathSeparator lets the same cases run on each platform.
  const char other = kPathSeparator == '/' ? '\\' : '/';
  struct Case {
    std::string path, expected;
  };
  // A path that ends in the separator has an empty file name, and a drive letter with its colon is
  // not cut off.
  const Case cases[] = {
      {"roms" + s + "game.bin", "game.bin"},
      {s + "home" + s + "roms" + s + "game.bin", "game.bin"},
      {"game.bin", "game.bin"},
      {"roms" + s, ""},
      {s, ""},
      {"", ""},
      {"roms" + std::string(1, other) + "game.bin", "roms" + std::string(1, other) + "game.bin"},
      {"C:game.bin", "C:game.bin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileNameFromPath(c.path), c.expected) << '"' << c.path << '"';
}

// A status sink that keeps what it was given.
class RecordingStatus final : public StatusSink {
 public:
  std::vector<std::string> texts;
  // ShowPutOffset is not overridden in this class, yet its text is expected in texts, so the base
  // class has to pass it on through this method.
  void SetStatus(const std::string& text) override { texts.push_back(text); }
};

// Keeps each message by value, so a test can look at them after the sink has been removed.
class RecordingMessages final : public MessageSink {
 public:
  struct Shown {
    MessageIcon icon;
    std::string title, text;
  };
  std::vector<Shown> shown;
  void ShowMessage(MessageIcon icon, const std::string& title, const std::string& text) override {
    shown.push_back({icon, title, text});
  }
};

TEST(SetStatus, GoesToTheMemoryTextUntilASinkIsInstalled) {
  SetStatus("Ready...");
  EXPECT_EQ(MemoryStatusText(), "Ready...");

  RecordingStatus recorder;
  // The sink is a plain pointer to a local object, so it has to be taken out before the test
  // returns. The checks come after that, and as EXPECT does not leave the test, the removal is
  // reached in any case.
  SetStatusSink(&recorder);
  SetStatus("File Restored");
  SetStatusSink(nullptr);
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"File Restored"});
  // The text sent to the recorder did not touch the one in memory, which still holds what was set
  // before the sink came in.
  EXPECT_EQ(MemoryStatusText(), "Ready...");

  SetStatus("Finished Corruption!");
  EXPECT_EQ(MemoryStatusText(), "Finished Corruption!");
}

TEST(PutOffset, ShowsTheTypedStartTextOrTheRenderedPosition) {
  // The small letter and the leading zero are there to show that typed text is repeated as it
  // stands. Rendered from the number 10 it would read &HA.
  const std::string typed = "&H0a";
  EXPECT_EQ((PutOffset{10, &typed}).Text(), "Put Offset: &H0a");
  EXPECT_EQ((PutOffset{11, nullptr}).Text(), "Put Offset: &HB");
  EXPECT_EQ((PutOffset{0xFFFFFFFF, nullptr}).PositionText(), "&HFFFFFFFF");

  RecordingStatus recorder;
  // The flag differs between these two calls, and this sink is expected to get a text for both.
  recorder.ShowPutOffset(PutOffset{0x1A, nullptr}, false);
  recorder.ShowPutOffset(PutOffset{0x1B, nullptr}, true);
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"Put Offset: &H1A", "Put Offset: &H1B"}));
}

TEST(ShowError, ShowsAnErrorBoxTitledError) {
  RecordingMessages recorder;
  SetMessageSink(&recorder);
  ShowError("Something went wrong.");
  // This comes before the ASSERT below, which may leave the test early and would otherwise leave a
  // pointer to a destroyed recorder installed.
  SetMessageSink(nullptr);
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(recorder.shown[0].title, "Error:");
  EXPECT_EQ(recorder.shown[0].text, "Something went wrong.");
}

TEST(MakeTarget, SetsTheTargetPathAndThePredefinedCursorAtOne) {
  ResetState();
  // A value other than 0 or 1 shows that MakeTarget sets the cursor outright and does not count on
  // from it.
  State().predefinedCursor = 4;
  MakeTarget("game.bin");
  EXPECT_EQ(State().targetPath, "game.bin");
  EXPECT_EQ(State().predefinedCursor, 1);
  ResetState();
}

// The fields are listed by hand: each is first given a value unlike its default and then checked.
// A field added to the state is covered once it appears in both halves.
TEST(ResetState, PutsEveryFieldBackAndKeepsReferencesValid) {
  ProcessState& state = State();
  state.targetPath = "somewhere";
  state.programFolder = "elsewhere";
  state.predefinedCursor = 3;
  state.slope = SlopeState{42, true};
  state.log.BeginRun("&H1", false);
  state.log.Append(1, 0, 63, true);
  // One draw moves the generator away from its initial state, so the last check can tell whether
  // the reset put it back.
  state.random.Next();
  state.workingCopy.taken = true;
  state.workingCopy.targetPath = "somewhere";
  SetStatus("Ready...");  // no sink installed: the status held in memory

  ResetState();
  // The reset must work on the object in place. Code that holds a reference to the state, as this
  // test does, would otherwise go on using the old one.
  EXPECT_EQ(&State(), &state);
  EXPECT_FALSE(state.workingCopy.taken);
  EXPECT_EQ(state.workingCopy.targetPath, "");
  EXPECT_EQ(MemoryStatusText(), "");
  EXPECT_EQ(state.targetPath, "");
  EXPECT_EQ(state.programFolder, "");
  EXPECT_EQ(state.predefinedCursor, 0);
  EXPECT_EQ(state.slope.value, 0);
  EXPECT_FALSE(state.slope.direction);
  EXPECT_EQ(state.log.LineCount(), 0u);
  EXPECT_EQ(state.random.State(), RandomSource::kInitialState);
}

// A temporary file made the target; removed again after the test.
class TargetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, since it clears targetPath as well and would undo the assignment
    // below if it came later.
    ResetState();
    folder_ = testing_support::MakeTemporaryFolder("quarnel-target-");
    path_ = (folder_ / "target.bin").string();
    testing_support::WriteFile(path_, {});
    State().targetPath = path_;
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    ResetState();
  }

  void SetContents(const Bytes& bytes) const {
    // The old contents are dropped whole. The stream closes at the end of this method, so the
    // bytes have been handed to the system before an access function opens the file.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  [[nodiscard]] Bytes Contents() const {
    std::ifstream in(path_, std::ios::binary);
    // These iterators take the raw bytes and do not skip white space. A file that cannot be opened
    // gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  std::string path_;
};

TEST_F(TargetFile, ReadByteAtReadsOneBasedPositionsAndZeroPastTheEnd) {
  SetContents({0x10, 0x20, 0xFF});
  const struct {
    std::int64_t position;
    std::int32_t expected;
  } cases[] = {{1, 0x10}, {2, 0x20}, {3, 0xFF}, {4, 0}, {1000, 0}, {kMaxPosition, 0}};
  for (const auto& c : cases) {
    // The odd start value shows that a read past the end stores a 0 and does not merely leave the
    // variable alone.
    std::int32_t value = -7;
    EXPECT_TRUE(ReadByteAt(c.position, value)) << c.position;
    EXPECT_EQ(value, c.expected) << c.position;
  }
  EXPECT_EQ(Contents(), (Bytes{0x10, 0x20, 0xFF}));
}

TEST_F(TargetFile, ReadWordAtReadsLittleEndianUnsigned) {
  SetContents({0x34, 0x12, 0xFF, 0xFF, 0x7F});
  const struct {
    std::int64_t position;
    std::int32_t expected;
  } cases[] = {{1, 4660}, {3, 65535}, {2, 0xFF12}, {5, 0x7F}, {6, 0}};
  // At position 2 the low byte is 0x12 and the high byte 0xFF, giving 0xFF12. At position 5 just
  // the low byte exists, so the missing high byte counts as 0 and the result is 0x7F.
  for (const auto& c : cases) {
    std::int32_t value = -7;
    EXPECT_TRUE(ReadWordAt(c.position, value)) << c.position;
    EXPECT_EQ(value, c.expected) << c.position;
  }
}

TEST_F(TargetFile, WriteWordAtWritesLowByteFirstAndLimitsTheValue) {
  const struct {
    std::int32_t value;
    Bytes bytes;
    std::int32_t leftInVariable;
  } cases[] = {
      {4660, {0x34, 0x12}, 4660}, {300, {0x2C, 0x01}, 300},       {-1, {0xFF, 0xFF}, -1},
      {-256, {0x00, 0xFF}, -256}, {70000, {0xFF, 0xFF}, 65535},   {65535, {0xFF, 0xFF}, 65535},
      {0, {0x00, 0x00}, 0},       {-32768, {0x00, 0x80}, -32768},
  };
  for (const auto& c : cases) {
    SetContents({0xAA, 0xAA, 0xAA, 0xAA});
    std::int32_t value = c.value;
    EXPECT_TRUE(WriteWordAt(2, value)) << c.value;
    EXPECT_EQ(value, c.leftInVariable) << c.value;
    // The untouched 0xAA on either side shows that exactly two bytes were written, starting at the
    // second.
    EXPECT_EQ(Contents(), (Bytes{0xAA, c.bytes[0], c.bytes[1], 0xAA})) << c.value;
  }
}

// Unlike a word, a negative byte is raised to 0 and not wrapped, and 256 becomes 255 rather than
// 0. The limited value is left in the caller's variable.
TEST_F(TargetFile, WriteByteAtLimitsTheValueToZeroTo255) {
  const struct {
    std::int32_t value;
    unsigned char byte;
    std::int32_t leftInVariable;
  } cases[] = {{300, 0xFF, 255}, {255, 0xFF, 255}, {256, 0xFF, 255}, {63, 63, 63},
               {0, 0, 0},        {-1, 0, 0},       {-300, 0, 0}};
  for (const auto& c : cases) {
    SetContents({0xAA, 0xAA, 0xAA});
    std::int32_t value = c.value;
    EXPECT_TRUE(WriteByteAt(2, value)) << c.value;
    EXPECT_EQ(value, c.leftInVariable) << c.value;
    EXPECT_EQ(Contents(), (Bytes{0xAA, c.byte, 0xAA})) << c.value;
  }
}

TEST_F(TargetFile, WritesPastTheEndExtendTheFileWithZeros) {
  SetContents({1, 2, 3});
  std::int32_t word = 0x0504;
  ASSERT_TRUE(WriteWordAt(3, word));  // the high byte lands past the end
  EXPECT_EQ(Contents(), (Bytes{1, 2, 4, 5}));

  std::int32_t byte = 9;
  // Position 7 in a file of four bytes leaves positions 5 and 6 unwritten, and these must read as
  // zeros.
  ASSERT_TRUE(WriteByteAt(4 + 3, byte));  // n + 3 for a file of n = 4 bytes
  EXPECT_EQ(Contents(), (Bytes{1, 2, 4, 5, 0, 0, 9}));

  std::int32_t read = -1;
  ASSERT_TRUE(ReadByteAt(5, read));
  EXPECT_EQ(read, 0);
  ASSERT_TRUE(ReadWordAt(7, read));
  EXPECT_EQ(read, 9);
}

TEST_F(TargetFile, ReachesPositionsPast4GiB) {
  // A sparse file: the positions around 4 GiB cost no disk space.
  for (const std::int64_t position : {std::int64_t{0xFFFFFFFF}, std::int64_t{0x100000001}}) {
    SCOPED_TRACE(position);
    SetContents({});
    std::int32_t value = 0xAB;
    ASSERT_TRUE(WriteByteAt(position, value));
    // Positions count from one, so after a write at the new end the file's size equals the
    // position.
    EXPECT_EQ(fs::file_size(path_), static_cast<std::uintmax_t>(position));
    std::int32_t read = 0;
    ASSERT_TRUE(ReadByteAt(position, read));
    EXPECT_EQ(read, 0xAB);
    ASSERT_TRUE(ReadByteAt(position - 1, read));
    EXPECT_EQ(read, 0);

    std::int32_t word = 0x1234;
    ASSERT_TRUE(WriteWordAt(position, word));
    // The word replaces the byte written before and adds one more. Starting at 0xFFFFFFFF, its
    // high byte lands at position 0x100000000, so the word itself crosses the 4 GiB line.
    EXPECT_EQ(fs::file_size(path_), static_cast<std::uintmax_t>(position) + 1);
    ASSERT_TRUE(ReadWordAt(position, read));
    EXPECT_EQ(read, 0x1234);
  }
}

TEST_F(TargetFile, RefusesPositionsBelowOne) {
  SetContents({1, 2});
  // The smallest 64-bit number is included because taking 1 from it to get an offset would
  // overflow, so the refusal has to come before that step.
  for (const std::int64_t position : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
    std::int32_t value = 5;
    const AccessResult readByte = ReadByteAt(position, value);
    const AccessResult readWord = ReadWordAt(position, value);
    // Refused reads must leave the caller's variable as it was, with no 0 stored as there is for
    // positions past the end.
    EXPECT_EQ(value, 5) << position;
    const AccessResult writeByte = WriteByteAt(position, value);
    const AccessResult writeWord = WriteWordAt(position, value);
    for (const AccessResult& result : {readByte, readWord, writeByte, writeWord}) {
      EXPECT_FALSE(result) << position;
      EXPECT_FALSE(result.reason.empty()) << position;
    }
  }
  EXPECT_EQ(Contents(), (Bytes{1, 2}));
}

TEST_F(TargetFile, AMissingTargetFailsWithTheSystemsReasonAndIsNotCreated) {
  fs::remove(path_);
  const std::string reason = std::generic_category().message(ENOENT);
  std::int32_t value = 7;
  // Each of the four functions has to open the file itself, so each must report the same reason,
  // and the writes must not create the file.
  const AccessResult results[] = {ReadByteAt(1, value), ReadWordAt(1, value), WriteByteAt(1, value),
                                  WriteWordAt(1, value)};
  EXPECT_EQ(value, 7);
  for (const AccessResult& result : results) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, reason);
  }
  EXPECT_FALSE(fs::exists(path_));
}

#ifndef _WIN32
TEST_F(TargetFile, ATargetThatCannotBeOpenedForWritingFails) {
  fs::remove(path_);
  // The folder takes the file's path, so the target exists but cannot be written. Reading from it
  // fails with EISDIR, a reason other than that of a missing file.
  fs::create_directory(path_);  // a folder opens for reading only
  std::int32_t value = 7;
  const AccessResult read = ReadByteAt(1, value);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.reason, std::generic_category().message(EISDIR));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(WriteByteAt(1, value));
  fs::remove(path_);
}
#endif

TEST_F(TargetFile, EveryAccessSeesTheFileAsItIsOnDisk) {
  SetContents({1});
  std::int32_t value = 0;
  ASSERT_TRUE(ReadByteAt(1, value));
  EXPECT_EQ(value, 1);
  // The read that follows would still give 1 if the contents or an open buffer were kept between
  // calls.
  SetContents({2});  // changed behind the helpers' back
  ASSERT_TRUE(ReadByteAt(1, value));
  EXPECT_EQ(value, 2);
}

}  // namespace
}  // namespace Quarnel32
