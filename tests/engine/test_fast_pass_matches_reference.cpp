// The fast passes against the one-access-at-a-time reference: many random settings over random
// small files, everything compared — the file, the log, the status, the messages, the random
// source, the predefined cursor and the slope state.

#include <functional>
#include <random>
#include <sstream>

#include <cerrno>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/support/reference_pass.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace {

struct Outcome {
  RunOutcome result;
  Bytes file;
  std::string log;
  std::string status;
  std::vector<std::string> statusAtMessages;
  std::vector<std::string> messages;
  std::int32_t cursor;
  std::int32_t slopeValue;
  bool slopeDirection;
  bool slopeCreated;
  std::uint32_t random;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "result " << static_cast<int>(o.result) << " file [";
  for (auto b : o.file) out << int(b) << ' ';
  out << "] status '" << o.status << "' cursor " << o.cursor << " slope " << o.slopeValue << '/'
      << o.slopeDirection << '/' << o.slopeCreated << " random " << o.random << "\nlog:\n"
      << o.log;
  for (const auto& m : o.messages) out << "message: " << m << '\n';
  return out;
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& options) {
    return options[static_cast<std::size_t>(Int(0, static_cast<int>(options.size()) - 1))];
  }
  std::string Hex(int value) {
    std::string text = HexRender(value);
    if (Chance(20))
      for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Chance(15)) text = "0" + text;
    return text;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

class FastPassMatchesReference : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    SetFileFaults(nullptr);
    EngineTest::TearDown();
  }

  // A disk that fills up, or fails to write or read, from a byte offset on: the same fault for
  // both passes, whatever the number of calls each makes. None in most cases. A failing read lies
  // inside the file: past its end the fast pass reads nothing, holding what it wrote there.
  void RandomFaults(Generator& g, int size) {
    faults_ = FileFaults{};
    faults_.path = State().targetPath;
    if (g.Chance(60)) return;
    if (size == 0 || g.Chance(65)) {
      faults_.writeLimit = static_cast<std::uint64_t>(g.Int(0, size + 2));
      faults_.writeError = g.Chance(50) ? ENOSPC : EIO;
    } else {
      faults_.readLimit = static_cast<std::uint64_t>(g.Int(0, size - 1));
    }
  }
  void InstallFaults() {
    faults_.closes = 0;
    SetFileFaults(&faults_);
  }

  FileFaults faults_;
  PassOptions options_;

  void Randomise(Generator& g, int size) {
    settings = RunSettings{};
    settings.txtStart = g.Chance(5) ? "0" : g.Hex(g.Int(1, size + 3));
    settings.txtEnd = g.Hex(g.Int(0, size + 4));
    settings.optSetPower = !g.Chance(15);
    settings.optRanPower = !settings.optSetPower;
    settings.txtPower = g.Pick<std::string>({"1", "1", "2", "3", "0", "5", "2.5", "1.5", "-1",
                                             "-0.5", "1A", "A", "13", "-2", "0.4", "-3", "-7",
                                             "-2.5"});
    const int filter = g.Int(0, 2);
    settings.optAllBytes = filter == 0;
    settings.optSrchSpcfc = filter == 1;
    settings.optRange = filter == 2;
    settings.txtSpecific = std::to_string(g.Int(0, 3) * (g.Chance(50) ? 1 : 257));
    settings.txtRangeFrom = std::to_string(g.Int(-2, 200));
    settings.txtRangeTo = std::to_string(g.Int(0, 600));
    const int mode = g.Int(0, 5);
    settings.optSpecificByte = mode == 0;
    settings.optRandom = mode == 1;
    settings.optIncrease = mode == 2;
    settings.optDecrease = mode == 3;
    settings.optSlope = mode == 4;
    settings.optPredefined = mode == 5;
    settings.txtRVal = std::to_string(g.Int(-300, 70000) / (g.Chance(70) ? 250 : 1));
    settings.optByte = g.Chance(50);
    settings.optLong = !settings.optByte;
    settings.chkLog = !g.Chance(15);

    predefined.entries.clear();
    for (int i = g.Int(0, 4); i > 0; --i)
      predefined.entries.push_back(std::to_string(g.Int(-5, 300)));
    slope.created = g.Chance(70);
    slope.settings.txtSlopeStart = std::to_string(g.Int(-10, 260));
    slope.settings.txtSlopeStop = std::to_string(g.Int(-10, 260));
    slope.settings.optSlopeUp = g.Chance(50);
    slope.settings.optSlopeDown = !slope.settings.optSlopeUp;

    State().predefinedCursor = g.Int(0, 5);
    State().slope.value = g.Int(-20, 270);
    State().slope.direction = g.Chance(50);
    State().random.Restart();
    for (int i = g.Int(0, 50); i > 0; --i) State().random.Next();
    State().log.Clear();
    if (g.Chance(30)) {  // earlier lines in the log, from another run
      State().log.BeginRun("&H3", true);
      State().log.Append(3, 1, 2, true);
    }
  }

  Outcome Run(const std::function<RunOutcome(const PassPlan&, const RunInputs&)>& pass,
              const PassPlan& plan) {
    recorders.messages.clear();
    recorders.statusWhenMessageShown.clear();
    recorders.status.clear();
    Outcome o;
    o.result = pass(plan, Inputs());
    o.file = Target();
    o.log = LogText();
    o.status = recorders.status;
    o.statusAtMessages = recorders.statusWhenMessageShown;
    for (const auto& m : recorders.messages) o.messages.push_back(m.title + "|" + m.text);
    o.cursor = State().predefinedCursor;
    o.slopeValue = State().slope.value;
    o.slopeDirection = State().slope.direction;
    o.slopeCreated = slope.created;
    o.random = State().random.State();
    return o;
  }
};

TEST_F(FastPassMatchesReference, ThousandsOfRandomCases) {
  Generator g(testing_support::FromEnvironmentOr("QUARNEL_TEST_SEED", 20261221));
  const auto cases = static_cast<int>(testing_support::FromEnvironmentOr("QUARNEL_TEST_CASES", 4000));
  int ran = 0;
  for (int c = 0; c < cases; ++c) {
    const int size = g.Chance(10) ? 0 : g.Int(1, g.Chance(20) ? 300 : 40);
    Bytes file(static_cast<std::size_t>(size));
    const int spread = g.Pick<int>({2, 4, 256});
    for (auto& b : file) b = static_cast<std::uint8_t>(g.Int(0, spread - 1) * (spread == 2 ? 255 : 1));
    Randomise(g, size);
    options_.windowBytes = static_cast<std::size_t>(g.Pick<int>({0, 0, 1, 2, 3, 7, 16}));

    PassPlan plan;
    if (PlanPass(Inputs(), settings.optLong, plan)) continue;  // refused: nothing to compare
    ++ran;

    const auto cursor = State().predefinedCursor;
    const auto slopeState = State().slope;
    const bool created = slope.created;
    const auto random = State().random;
    const std::string earlierLog = LogText();

    RandomFaults(g, size);
    SetTarget(file);
    InstallFaults();
    const Outcome reference = Run(&RunReferencePass, plan);
    SetFileFaults(nullptr);

    SetTarget(file);
    State().predefinedCursor = cursor;
    State().slope = slopeState;
    slope.created = created;
    State().random = random;
    State().log.Clear();
    if (!earlierLog.empty()) {
      State().log.BeginRun("&H3", true);
      State().log.Append(3, 1, 2, true);
    }
    InstallFaults();
    const Outcome fast = Run(
        [this](const PassPlan& p, const RunInputs& in) {
          return RunPass(p, in, State().targetPath, options_);
        },
        plan);
    SetFileFaults(nullptr);

    ASSERT_EQ(fast, reference) << "case " << c << ": start " << settings.txtStart << " end "
                               << settings.txtEnd << " power " << settings.txtPower
                               << (settings.optRanPower ? " (random)" : "") << " word "
                               << settings.optLong << " filter " << static_cast<int>(plan.filter)
                               << " mode " << static_cast<int>(plan.mode) << " log " << plan.log
                               << " write limit " << faults_.writeLimit
                               << " read limit " << faults_.readLimit;
  }
  EXPECT_GT(ran, cases * 5 / 8);
}
