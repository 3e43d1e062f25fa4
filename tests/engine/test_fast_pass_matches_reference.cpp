// The fast passes against the one-access-at-a-time reference: many random settings over random
// small files, everything compared — the file, the log, the status, the messages, the random
// source, the predefined cursor and the slope state.

#include <functional>
#include <random>
#include <sstream>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/pass_cases.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace {

// Draws thousands of random settings and small files, and runs each through the reference pass and
// then the fast pass from the same starting state. What a run leaves behind is gathered into one
// value, so a single equality check covers the file, the log, the messages and the state carried
// into a next run. Both passes work on shared state, so it is saved before the first run and put
// back before the second. Undo and redo of the fast pass are checked against the original and the
// changed bytes.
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

// Bytes go out as ints, since a uint8_t would print as a character. statusAtMessages counts in the
// comparison but is not part of this text.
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

 private:
  std::mt19937 rng_;
};

}  // namespace

class FastPassMatchesReference : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    // The installed pointer leads into this fixture, so it has to be withdrawn before the fixture
    // is destroyed.
    SetFileFaults(nullptr);
    EngineTest::TearDown();
  }

  void InstallFaults() {
    faults_.closes = 0;
    SetFileFaults(&faults_);
  }

  FileFaults faults_;
  PassOptions options_;

  void Randomise(Generator& g, int size) {
    pass_cases::RandomSettings(g, size, settings, slope, predefined);
    pass_cases::RandomState(g);
  }

  Outcome Run(const std::function<RunOutcome(const PassPlan&, const RunInputs&)>& pass,
              const PassPlan& plan) {
    // Only the recorders are cleared here. The log, cursor, slope and random source carry over, so
    // the caller must put them back between two runs.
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
  const auto cases =
      static_cast<int>(testing_support::FromEnvironmentOr("QUARNEL_TEST_CASES", 4000));
  int ran = 0;
  for (int c = 0; c < cases; ++c) {
    const Bytes file = pass_cases::RandomFile(g);
    const int size = static_cast<int>(file.size());
    Randomise(g, size);
    options_.windowBytes = pass_cases::RandomWindowBytes(g);
    options_.keepJournal = g.Int(0, 3) != 0;

    PassPlan plan;
    if (PlanPass(Inputs(), settings.optLong, plan)) continue;  // refused: nothing to compare
    ++ran;

    const auto cursor = State().predefinedCursor;
    const auto slopeState = State().slope;
    const bool created = slope.created;
    const auto random = State().random;
    const std::string earlierLog = LogText();

    faults_ = pass_cases::RandomFaults(g, size, State().targetPath);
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
    if (!earlierLog.empty()) pass_cases::AddEarlierRun(State().log);
    State().history.Clear();
    InstallFaults();
    const Outcome fast =
        Run([this](const PassPlan& p,
                   const RunInputs& in) { return RunPass(p, in, State().targetPath, options_); },
            plan);
    SetFileFaults(nullptr);

    // Undo puts back the bytes the pass changed, Redo writes them again; only a window whose
    // bytes could not be read leaves a run that cannot be undone. A pass without a journal
    // (which need not read what it overwrites whole) leaves none.
    if (!options_.keepJournal) {
      ASSERT_FALSE(State().history.CanUndo()) << "case " << c << ": a run kept without a journal";
    } else if (State().history.CanUndo() && faults_.readLimit == UINT64_MAX) {
      const HistoryResult undone = State().history.Undo(State().targetPath);
      ASSERT_EQ(undone.outcome, HistoryResult::Outcome::Done)
          << "case " << c << ": " << undone.text;
      ASSERT_EQ(Target(), file) << "case " << c << ": undo; start " << settings.txtStart << " end "
                                << settings.txtEnd << " power " << settings.txtPower << " word "
                                << settings.optLong << " filter " << static_cast<int>(plan.filter)
                                << " mode " << static_cast<int>(plan.mode) << " window "
                                << options_.windowBytes << " write limit " << faults_.writeLimit;
      ASSERT_EQ(State().history.Redo(State().targetPath).outcome, HistoryResult::Outcome::Done);
      ASSERT_EQ(Target(), fast.file) << "case " << c << ": redo";
    } else if (!State().history.CanUndo()) {
      ASSERT_EQ(fast.file, file) << "case " << c << ": a pass that changed the file left no run";
    }
    ASSERT_EQ(fast, reference) << "case " << c << ": start " << settings.txtStart << " end "
                               << settings.txtEnd << " power " << settings.txtPower
                               << (settings.optRanPower ? " (random)" : "") << " word "
                               << settings.optLong << " filter " << static_cast<int>(plan.filter)
                               << " mode " << static_cast<int>(plan.mode) << " log " << plan.log
                               << " write limit " << faults_.writeLimit << " read limit "
                               << faults_.readLimit;
  }
  EXPECT_GT(ran, cases * 5 / 8);
}
