// A pass whose log fills part way, at any visit of a block: random settings over random files,
// the log's open block already nearly full of an earlier run's lines, and its spill folder one
// that cannot be made. The pass must stop after the last visit whose line the log took, and the
// file, its lines, the status line and the random source, the slope and the predefined cursor must
// be what one access at a time makes when it stops after that visit (for the values, after the
// next visit, whose value was produced before its line found no room).

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace {

// How many lines the log holds after each visit of the reference (it sets the status at each),
// the status going on to the sink after it.
class LinesAtEachVisit final : public StatusSink {
 public:
  explicit LinesAtEachVisit(StatusSink& next) : next_(next) {}
  void SetStatus(const std::string& text) override {
    lines.push_back(State().log.LineCount());
    next_.SetStatus(text);
  }
  std::vector<std::size_t> lines;

 private:
  StatusSink& next_;
};

// What a run leaves.
struct Outcome {
  Bytes file;
  std::string lines;   // the lines of this run
  std::string status;  // when the first message came
  std::int32_t cursor = 0;
  SlopeState slope;
  bool slopeCreated = false;
  std::uint32_t random = 0;
};

void ExpectSameFile(const Outcome& fast, const Outcome& reference) {
  EXPECT_EQ(fast.file, reference.file);
  EXPECT_EQ(fast.lines, reference.lines);
  EXPECT_EQ(fast.status, reference.status);
}

void ExpectSameValues(const Outcome& fast, const Outcome& reference) {
  EXPECT_EQ(fast.cursor, reference.cursor);
  EXPECT_EQ(fast.slope.value, reference.slope.value);
  EXPECT_EQ(fast.slope.direction, reference.slope.direction);
  EXPECT_EQ(fast.slopeCreated, reference.slopeCreated);
  EXPECT_EQ(fast.random, reference.random);
}

class PassWhoseLogFills : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::filesystem::path notAFolder = Folder() / "file";
    std::ofstream(notAFolder) << "x";
    noSpillFolder_ = (notAFolder / "spill").string();
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <typename T>
  T Pick(const std::vector<T>& options) {
    return options[static_cast<std::size_t>(Below(static_cast<int>(options.size())))];
  }

  void Randomise(int size) {
    settings = RunSettings{};
    settings.chkLog = true;
    settings.chkBackup = false;
    const std::string power = Pick<std::string>({"1", "1", "2", "3", "5", "0", "-1", "-2", "-3"});
    settings.txtPower = power;
    const bool backward = power[0] == '-';
    settings.txtStart = HexRender(backward ? size - Below(8) : 1 + Below(8));
    settings.txtEnd = HexRender(size);
    const int filter = Below(3);
    settings.optAllBytes = filter == 0;
    settings.optSrchSpcfc = filter == 1;
    settings.optRange = filter == 2;
    settings.txtSpecific = std::to_string(Below(2) * (Below(2) ? 1 : 257));
    settings.txtRangeFrom = std::to_string(Below(3) - 1);
    settings.txtRangeTo = std::to_string(Below(2) ? 3 : 600);
    const int mode = Below(6);
    settings.optSpecificByte = mode == 0;
    settings.optRandom = mode == 1;
    settings.optIncrease = mode == 2;
    settings.optDecrease = mode == 3;
    settings.optSlope = mode == 4;
    settings.optPredefined = mode == 5;
    settings.txtRVal = std::to_string(Below(300));
    settings.optByte = Below(2) == 0;
    settings.optLong = !settings.optByte;
    predefined.entries.clear();
    for (int i = 1 + Below(4); i > 0; --i) predefined.entries.push_back(std::to_string(Below(300)));
    slope.created = Below(2) == 0;
    slope.settings.txtSlopeStart = std::to_string(Below(100));
    slope.settings.txtSlopeStop = std::to_string(100 + Below(200));
    slope.settings.optSlopeUp = Below(2) == 0;
    slope.settings.optSlopeDown = !slope.settings.optSlopeUp;
    State().predefinedCursor = Below(5);
    State().slope.value = Below(200);
    State().slope.direction = Below(2) == 0;
  }

  // Runs pass from the state the case began with; the log holds `earlierLines` lines first.
  Outcome Run(const std::function<RunOutcome(const PassPlan&)>& pass, const PassPlan& plan,
              std::size_t earlierLines) {
    SetTarget(file_);
    State().predefinedCursor = cursor_;
    State().slope = slope_;
    slope.created = created_;
    State().random.Restart();
    recorders.status.clear();
    recorders.statusWhenMessageShown.clear();
    recorders.messages.clear();
    outcome_ = pass(plan);
    Outcome o;
    o.file = Target();
    const CorruptionLog& log = State().log;
    for (std::size_t i = earlierLines; i < log.LineCount(); ++i) o.lines += log.Line(i) + "\r\n";
    o.status = recorders.statusWhenMessageShown.empty() ? "" : recorders.statusWhenMessageShown[0];
    o.cursor = State().predefinedCursor;
    o.slope = State().slope;
    o.slopeCreated = slope.created;
    o.random = State().random.State();
    return o;
  }

  // One access at a time, with a log that has room for everything, over the first `visits`
  // visits of the walk (all of them when negative); lines[v] is then the log's lines after visit v.
  Outcome Reference(int visits, std::vector<std::size_t>* lines = nullptr) {
    const RunSettings all = settings;
    if (visits >= 0) {
      // The walk's end, or its iteration cap, where the visit count runs out.
      const std::int64_t start = HexTextToNumber("&H" + settings.txtStart);
      const auto power = static_cast<std::int64_t>(ReadNumber(settings.txtPower));
      settings.txtEnd =
          HexRender(power > 0 && visits > 0 ? start + (visits - 1) * power : start + visits - 1);
    }
    PassPlan plan;
    EXPECT_FALSE(PlanPass(Inputs(), settings.optLong, plan));
    State().log.Clear();
    State().log.SetSpillFolder("");
    State().log.SetMemoryBudget(0);
    LinesAtEachVisit recorder(recorders);
    if (lines) SetStatusSink(&recorder);
    const Outcome o =
        Run([this](const PassPlan& p) { return RunReferencePass(p, Inputs()); }, plan, 0);
    SetStatusSink(&recorders);
    if (lines) *lines = recorder.lines;
    settings = all;
    return o;
  }

  // A word pass at power 2 over the words between 10 and rangeTo (both left out), with Random or
  // Slope.
  void SetWordRange(bool random, const std::string& rangeTo) {
    settings = RunSettings{};
    settings.chkLog = true;
    settings.chkBackup = false;
    settings.txtPower = std::string(1, '2');
    settings.txtStart = std::string(1, '1');
    settings.txtEnd = HexRender(static_cast<std::int64_t>(file_.size()));
    settings.optAllBytes = false;
    settings.optRange = true;
    settings.txtRangeFrom = std::string("10");
    settings.txtRangeTo = rangeTo;
    settings.optSpecificByte = false;
    settings.optRandom = random;
    settings.optSlope = !random;
    settings.optByte = false;
    settings.optLong = true;
    slope.created = false;
    slope.settings.txtSlopeStart = std::string("20");
    slope.settings.txtSlopeStop = std::string("250");
    slope.settings.optSlopeUp = true;
    slope.settings.optSlopeDown = false;
    State().slope.value = 30;
    State().slope.direction = true;
  }

  // Runs the pass set up (file_, settings) with the log's open block holding `earlier` lines of an
  // earlier run and nowhere to spill, and holds what it leaves against one access at a time:
  // everything, or when the log filled (stopped) what the reference leaves after the last visit
  // whose line was kept. False when the settings plan no pass.
  bool Check(int c, std::size_t earlier, PassOptions options, bool& stopped) {
    cursor_ = State().predefinedCursor;
    slope_ = State().slope;
    created_ = slope.created;
    PassPlan plan;
    if (PlanPass(Inputs(), settings.optLong, plan)) return false;
    std::ostringstream trace;
    trace << "case " << c << ": power " << settings.txtPower << " start " << settings.txtStart
          << " word " << settings.optLong << " filter " << static_cast<int>(plan.filter) << " mode "
          << static_cast<int>(plan.mode);
    SCOPED_TRACE(trace.str());

    // The earlier lines leave the open block a little room, so that it fills during the pass.
    CorruptionLog& log = State().log;
    log.Clear();
    log.SetSpillFolder(noSpillFolder_);
    log.SetMemoryBudget(1);
    log.BeginRun("&H1", false);
    for (std::size_t p = 1; p <= earlier; ++p)
      log.Append(p, 0, static_cast<std::int32_t>(p % 256), p == 1);
    options.logMemoryLimit = SIZE_MAX;
    const Outcome fast =
        Run([&](const PassPlan& p) { return RunPass(p, Inputs(), State().targetPath, options); },
            plan, earlier);
    const RunOutcome fastEnd = outcome_;
    stopped = fastEnd == RunOutcome::Failed;
    if (stopped) {
      EXPECT_EQ(recorders.messages.size(), 1u);
      if (recorders.messages.size() != 1) return true;
      EXPECT_NE(recorders.messages[0].text.find("could not be written to its file"),
                std::string::npos)
          << recorders.messages[0].text;
    }
    const std::size_t kept = log.LineCount() - earlier;

    std::vector<std::size_t> lines;
    const Outcome all = Reference(-1, &lines);
    if (!stopped) {
      EXPECT_EQ(fastEnd, RunOutcome::Completed);
      ExpectSameFile(fast, all);
      ExpectSameValues(fast, all);
      return true;
    }
    // The visits made: those after which the reference held no more lines than were kept.
    int visits = 0;
    while (static_cast<std::size_t>(visits) < lines.size() &&
           lines[static_cast<std::size_t>(visits)] <= kept)
      ++visits;
    EXPECT_LT(static_cast<std::size_t>(visits), lines.size())
        << "the pass stopped with every line kept";
    ExpectSameFile(fast, Reference(visits));
    ExpectSameValues(fast, Reference(visits + 1));
    return true;
  }

  std::mt19937 random_{testing_support::FromEnvironmentOr("QUARNEL_TEST_SEED", 20261222u)};
  std::string noSpillFolder_;
  Bytes file_;
  std::int32_t cursor_ = 0;
  SlopeState slope_;
  bool created_ = false;
  RunOutcome outcome_ = RunOutcome::Refused;
};

}  // namespace

// The cases prove the pass's logic, the same on every system. Under wine each read or write of
// the one-access reference costs a round trip to the wine server, so fewer cases run there.
#ifdef _WIN32
constexpr int kCases = 40;
#else
constexpr int kCases = 200;
#endif

TEST_F(PassWhoseLogFills, ItStopsAfterTheLastVisitWhoseLineWasKept) {
  int ran = 0, filled = 0;
  for (int c = 0; c < kCases; ++c) {
    const int size = 200 + Below(16000);
    file_.assign(static_cast<std::size_t>(size), 0);
    const int spread = Pick<int>({2, 4, 256});
    for (auto& b : file_) b = static_cast<std::uint8_t>(Below(spread) * (spread == 2 ? 255 : 1));
    Randomise(size);
    PassOptions options;
    options.windowBytes = Pick<std::size_t>({0, 0, 7, 64, 1000});
    const auto earlier = static_cast<std::size_t>(8100 - Below(1500));
    bool stopped = false;
    if (!Check(c, earlier, options, stopped)) continue;
    if (HasFailure()) return;
    ++ran;
    filled += stopped ? 1 : 0;
  }
  EXPECT_GT(ran, kCases * 3 / 4);
  EXPECT_GT(filled, ran / 4) << ran << " cases";
}

// A word pass whose filter few positions pass, with values from a state, logs most of its lines
// as its visits meet them rather than a chunk of visits at a time; the log fills there too.
TEST_F(PassWhoseLogFills, AWordPassWithFewLinesStopsAfterTheLastVisitWhoseLineWasKept) {
  std::mt19937 bytes(5);
  int filled = 0;
  for (const bool random : {true, false}) {
    for (const char* rangeTo : {"200", "2000"}) {  // about 3 and 30 lines in a thousand words
      for (const std::size_t earlier : {7990u, 8040u, 8090u}) {
        file_.assign(40000, 0);
        for (auto& b : file_) b = static_cast<std::uint8_t>(bytes());
        SetWordRange(random, rangeTo);
        bool stopped = false;
        ASSERT_TRUE(Check(static_cast<int>(earlier), earlier, PassOptions{}, stopped));
        if (HasFailure()) return;
        filled += stopped ? 1 : 0;
      }
    }
  }
  EXPECT_GT(filled, 6);
}
