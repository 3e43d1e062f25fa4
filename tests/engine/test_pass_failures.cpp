// Passes that the file or the memory fails part way: the file, the log and the box must agree on
// where the pass stopped. Faults are made for real: a full filesystem, failing calls through the
// file layer, and a memory limit in a child process.

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;
using testing_support::Message;

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_NO_ADDRESS_LIMIT 1
#endif
#endif

class PassFailures : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.chkBackup = false;
  }
  void TearDown() override {
    SetFileFaults(nullptr);
#ifndef _WIN32
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
#endif
    EngineTest::TearDown();
  }

  // A sparse target of `size` zeros.
  void SparseTarget(const std::string& path, std::uint64_t size) {
    State().targetPath = path;
    testing_support::WriteFile(path, {});
    fs::resize_file(path, size);
  }

  // How many bytes from the start hold `value`, and whether every byte after them is 0.
  static std::pair<std::size_t, bool> RunOf(const Bytes& bytes, std::uint8_t value) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] == value) ++n;
    for (std::size_t i = n; i < bytes.size(); ++i)
      if (bytes[i] != 0) return {n, false};
    return {n, true};
  }

  const Message& OnlyMessage() {
    EXPECT_EQ(recorders.messages.size(), 1u);
    static const Message none{MessageIcon::Error, "", ""};
    return recorders.messages.empty() ? none : recorders.messages.back();
  }

#ifndef _WIN32
  // In a child process under an address-space limit of 48 MiB more than it uses: a pass whose
  // log needs more than that. Exits 0 when the outcome, the box, the file and the log agree with
  // `expectCompleted` (the log went to its file: every one of the walk's visits written) or with a
  // stop before the memory ran out.
  void RunUnderMemoryLimit(bool expectCompleted, std::size_t visits) { struct rlimit limit { };
    ::getrlimit(RLIMIT_AS, &limit);
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    std::size_t vmKib = 0;
    while (status && std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmSize: %zu kB", &vmKib) == 1) break;
    if (status) std::fclose(status);
    limit.rlim_cur = static_cast<rlim_t>((vmKib << 10) + (std::size_t{48} << 20));
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);

    const RunOutcome outcome = Erode(Inputs(), options_);
    // The checks need memory of their own.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
    const Bytes after = Target();
    // Every line's byte holds 1, and nothing else changed.
    const CorruptionLog& log = State().log;
    std::size_t ones = 0;
    for (const auto b : after) ones += b == 1;
    bool linesMatch = log.LineCount() > 0 && ones == log.LineCount();
    for (std::size_t i = 0; linesMatch && i < log.LineCount(); i += 997)
      linesMatch = after[log.PositionOf(i) - 1] == 1;
    const bool boxed =
        recorders.messages.size() == 1 &&
        recorders.messages[0].text.find(expectCompleted ? "Completed" : "filled the memory") !=
            std::string::npos;
    const bool agrees = outcome == (expectCompleted ? RunOutcome::Completed : RunOutcome::Failed) &&
                        boxed && linesMatch && (expectCompleted ? ones == visits : ones < visits);
    std::fprintf(stderr, "written %zu lines %zu boxed %d: %s\n", ones, log.LineCount(), boxed,
                 recorders.messages.empty() ? "" : recorders.messages.back().text.c_str());
    std::_Exit(agrees ? 0 : 1);
  }
#endif

  std::string mounted_;
  PassOptions options_;
};

#ifndef _WIN32
TEST_F(PassFailures, AFullDiskKeepsTheLinesOfTheBytesThatReachedIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  const fs::path disk = Folder() / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  mounted_ = disk.string();
  const std::string target = (disk / "big.bin").string();
  SparseTarget(target, std::uint64_t{1} << 20);

  // Increase By on zeros: every byte that reaches the disk becomes 1; one record a line.
  settings.txtEnd = "100000";
  settings.optSpecificByte = false;
  settings.optIncrease = true;
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Failed);

  const Bytes after = testing_support::ReadFile(target);
  const auto [written, restIntact] = RunOf(after, 1);
  EXPECT_TRUE(restIntact);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, std::size_t{1} << 20);
  EXPECT_EQ(State().log.LineCount(), written);
  if (written > 0) {
    EXPECT_EQ(State().log.Line(written - 1),
              "Replaced offset &H" + HexRender(static_cast<std::int64_t>(written)) + " with 1");
  }
  const std::string text = OnlyMessage().text;
  EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
  EXPECT_NE(text.find("at position &H" + HexRender(static_cast<std::int64_t>(written + 1)) + ":"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the replacements before it were written and are in the log"),
            std::string::npos)
      << text;
  EXPECT_EQ(recorders.status, "Put Offset: &H" + HexRender(static_cast<std::int64_t>(written)));
}

#endif

TEST_F(PassFailures, FailingWritesStopAtTheFirstReplacementNotWritten) {
  struct Case {
    const char* name;
    bool word;
    const char* power;
    std::uint64_t limit;  // the first byte offset that cannot be written
    int error;
    std::size_t lines;     // lines kept
    const char* position;  // named by the box
    const char* tail;      // how the box ends
  };
  const Case cases[] = {
      {"bytes, disk full", false, "1", 5000, ENOSPC, 5000, "&H1389", "nothing was written"},
      {"bytes, failing disk", false, "1", 70000, EIO, 70000, "&H11171", "nothing was written"},
      {"words, half a word", true, "2", 5001, ENOSPC, 2500, "&H1389", "only its low byte"},
      {"bytes, every third", false, "3", 30000, ENOSPC, 10000, "&H7531", "nothing was written"},
      // Downwards from 50001: the first position lies past the limit already.
      {"bytes, backwards", false, "-1", 30000, ENOSPC, 0, "&HC351", "nothing was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().log.Clear();
    recorders.messages.clear();
    SparseTarget((Folder() / "target.bin").string(), 100000);
    settings.txtStart = c.power[0] == '-' ? "C351" : "1";
    settings.txtEnd = "186A0";
    settings.txtPower = c.power;
    settings.optByte = !c.word;
    settings.optLong = c.word;
    settings.optSpecificByte = false;
    settings.optIncrease = true;
    FileFaults faults;
    faults.path = State().targetPath;
    faults.writeLimit = c.limit;
    faults.writeError = c.error;
    SetFileFaults(&faults);
    EXPECT_EQ(Erode(Inputs()), RunOutcome::Failed);
    SetFileFaults(nullptr);
    EXPECT_EQ(State().log.LineCount(), c.lines);
    const std::string text = OnlyMessage().text;
    EXPECT_NE(text.find(std::string("at position ") + c.position + ": " + std::strerror(c.error)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.tail), std::string::npos) << text;
    // Nothing past the first replacement not written has changed, and what changed is logged.
    const Bytes after = Target();
    std::size_t changed = 0;
    for (const auto b : after) changed += b != 0;
    EXPECT_EQ(changed, c.word && c.lines > 0 ? c.lines + 1 : c.lines);
  }
}

TEST_F(PassFailures, AFailingCloseIsReportedAsWhatItIs) {
  SetTarget(Bytes(100, 0));
  settings.txtEnd = "64";
  FileFaults faults;
  faults.path = State().targetPath;
  faults.closeError = EIO;
  faults.closeFailsAt = 1;
  SetFileFaults(&faults);
  EXPECT_EQ(Erode(Inputs()), RunOutcome::Failed);
  SetFileFaults(nullptr);
  EXPECT_EQ(Target(), Bytes(100, 63));
  EXPECT_EQ(State().log.LineCount(), 100u);
  EXPECT_EQ(OnlyMessage().text,
            "Closing the target file " + State().targetPath +
                " failed: Input/output error.\r\nEvery replacement of the pass was written and is "
                "in the log, but the system could not confirm that they reached the disk.");
  EXPECT_EQ(recorders.status, "Put Offset: &H64");
}

#ifndef _WIN32
TEST_F(PassFailures, ALogLargerThanTheMemoryGoesToItsFileOrStopsThePassInTime) {
#ifdef QUARNEL_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
  const struct {
    const char* name;
    bool spill;  // the log may put its lines in its file
    bool guard;  // the pass stops before the log fills the memory
    bool completed;
  } rows[] = {
      {"the log goes to its file", true, true, true},
      {"kept in memory, the guard stops it", false, true, false},
      {"kept in memory, the allocation fails", false, false, false},
  };
  // Each child starts afresh from the program, so that the memory it holds does not depend on
  // what the tests before it left free in the allocator.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Power 1 runs in blocks of positions, power 1.5 one position at a time.
  for (const char* power : {"1", "1.5"}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", power " + power);
      // Searching for 0 makes long lines of about two bytes each: 128 MB of log.
      SparseTarget((Folder() / "target.bin").string(), std::size_t{64} << 20);
      State().log.Clear();
      State().log.SetSpillFolder(Folder().string());
      State().log.SetMemoryBudget(row.spill ? 0 : SIZE_MAX);
      options_.logMemoryLimit = row.guard ? 0 : SIZE_MAX;
      settings.txtEnd = "4000000";
      settings.txtPower = power;
      settings.optAllBytes = false;
      settings.optSrchSpcfc = true;
      settings.txtSpecific = "0";
      settings.optSpecificByte = false;
      settings.optIncrease = true;
      // Power 1.5 visits 1, then 2, 4, 6 and so on.
      const std::size_t size = std::size_t{64} << 20;
      const std::size_t visits = std::string(power) == "1" ? size : 1 + size / 2;
      EXPECT_EXIT(RunUnderMemoryLimit(row.completed, visits), ::testing::ExitedWithCode(0),
                  "written");
    }
  }
}
#endif
