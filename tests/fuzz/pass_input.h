#pragma once
// A pass that the fuzzer's input describes: the random settings the engine tests use, some of
// their texts replaced by whatever the input holds, the state earlier runs left and the fast
// pass's window; and everything a run leaves behind, for comparing two runs.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/run_settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/pass_cases.h"

namespace fuzz {

struct StartState {
  std::int32_t cursor = 0;
  Quarnel32::SlopeState slope;
  Quarnel32::RandomSource random;
  bool earlierRun = false;  // the log holds a line of an earlier run
};

struct PassInput {
  Bytes file;
  Quarnel32::RunSettings settings;
  Quarnel32::SlopeSettingsHolder slope;
  Quarnel32::PredefinedListHolder predefined;
  StartState start;
  Quarnel32::PassOptions options = OwnOptions();

  // The pass's own choices, but no limit on the log's memory, so that no run depends on what the
  // machine has free.
  static Quarnel32::PassOptions OwnOptions() {
    Quarnel32::PassOptions options;
    options.logMemoryLimit = SIZE_MAX;
    return options;
  }
};

// Texts no generator would think of: whatever the input holds, or one of the texts where
// conversions change their minds.
inline std::string WildText(Choices& g) {
  switch (g.Int(0, 2)) {
    case 0: return g.Text(24);
    case 1:
      return std::to_string(g.Int(-70000, 70000)) +
             pass_cases::Pick<std::string>(g, {"", ".5", "e0", " "});
    default:
      return pass_cases::Pick<std::string>(g, {"",
                                               " ",
                                               "&H",
                                               "&h1f",
                                               "-0",
                                               "1E3",
                                               "1D2",
                                               "0.5",
                                               "2.5",
                                               "-2.5",
                                               "32767",
                                               "-32768",
                                               "32768",
                                               "65535",
                                               "65536",
                                               "-1e999",
                                               "1e999",
                                               "FFFFFFFF",
                                               "100000000",
                                               "7FFFFFFFFFFFFFFF",
                                               "FFFFFFFFFFFFFFFF",
                                               "10000000000000000",
                                               " 1",
                                               "1 ",
                                               "\t2",
                                               "1\n",
                                               "+1",
                                               ".5",
                                               "5.",
                                               "1e",
                                               "A",
                                               "Ax",
                                               "0A",
                                               "&H&H1",
                                               "00000001",
                                               "0000000000000001",
                                               "1e-300",
                                               "-1e-300",
                                               "4000",
                                               "-4000",
                                               "1.5e1"});
  }
}

// Replaces, now and then, each text a pass reads.
inline void MakeTextsWild(Choices& g, PassInput& in) {
  Quarnel32::RunSettings& s = in.settings;
  for (std::string* text :
       {&s.txtStart, &s.txtEnd, &s.txtPower, &s.txtSpecific, &s.txtRangeFrom, &s.txtRangeTo,
        &s.txtRVal, &in.slope.settings.txtSlopeStart, &in.slope.settings.txtSlopeStop}) {
    if (g.Chance(12)) *text = WildText(g);
  }
  for (std::string& entry : in.predefined.entries)
    if (g.Chance(12)) entry = WildText(g);
}

// Reads a pass from the input: the settings first, so that a short input still makes a pass of
// its own, and the file's bytes last. Leaves the process state as FreshStart makes it.
inline PassInput DecodePass(Choices& g) {
  PassInput in;
  const int size = pass_cases::RandomFileSize(g);
  pass_cases::RandomSettings(g, size, in.settings, in.slope, in.predefined);
  MakeTextsWild(g, in);
  FreshStart();
  pass_cases::RandomState(g);
  const Quarnel32::ProcessState& state = Quarnel32::State();
  in.start =
      StartState{state.predefinedCursor, state.slope, state.random, state.log.LineCount() > 0};
  FreshStart();
  in.options.windowBytes = pass_cases::RandomWindowBytes(g);
  // The pass's own window holds a whole small file, as this one does, but clearing its megabyte
  // at every run would take most of the fuzzer's time.
  if (in.options.windowBytes == 0 && !g.Chance(20)) in.options.windowBytes = 4096;
  in.file =
      g.Chance(15) ? g.Data(static_cast<std::size_t>(size)) : pass_cases::RandomFileBytes(g, size);
  return in;
}

// One run of a pass: the target and the process state as the input says, with settings of its
// own (a run may create the slope source).
class Session {
 public:
  explicit Session(const PassInput& in)
      : settings(in.settings), slope(in.slope), predefined(in.predefined) {
    FreshStart();
    WriteFile(Scratch::Get().Target(), in.file);
    Quarnel32::ProcessState& state = Quarnel32::State();
    state.predefinedCursor = in.start.cursor;
    state.slope = in.start.slope;
    state.random = in.start.random;
    if (in.start.earlierRun) pass_cases::AddEarlierRun(state.log);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  [[nodiscard]] Quarnel32::RunInputs Inputs() { return {settings, slope, predefined}; }

  Quarnel32::RunSettings settings;
  Quarnel32::SlopeSettingsHolder slope;
  Quarnel32::PredefinedListHolder predefined;
};

// Everything a run leaves behind.
struct PassOutcome {
  Quarnel32::RunOutcome result = Quarnel32::RunOutcome::Refused;
  Bytes file;
  std::string log;
  std::string status;
  std::vector<std::string> statusAtMessages;
  std::vector<Message> messages;
  std::int32_t cursor = 0;
  std::int32_t slopeValue = 0;
  bool slopeDirection = false;
  bool slopeCreated = false;
  std::uint32_t random = 0;
  bool operator==(const PassOutcome&) const = default;
};

inline PassOutcome Capture(Quarnel32::RunOutcome result, const Session& session) {
  const Quarnel32::ProcessState& state = Quarnel32::State();
  return PassOutcome{result,
                     ReadFile(Scratch::Get().Target()),
                     state.log.Text(),
                     Recorded().status,
                     Recorded().statusAtMessages,
                     Recorded().messages,
                     state.predefinedCursor,
                     state.slope.value,
                     state.slope.direction,
                     session.slope.created,
                     state.random.State()};
}

// The first of the ways two outcomes differ, for the report.
inline std::string Difference(const PassOutcome& a, const PassOutcome& b) {
  if (a.result != b.result) return "outcome";
  if (a.file != b.file) return "the file, at " + FirstDifference(a.file, b.file);
  if (a.log != b.log) return "log:\n" + a.log + "---- against ----\n" + b.log;
  if (a.status != b.status) return "status '" + a.status + "' against '" + b.status + "'";
  if (a.statusAtMessages != b.statusAtMessages) return "status at the message boxes";
  if (a.messages != b.messages) {
    std::string text = "messages:";
    for (const auto& m : a.messages) text += "\n  " + m.text;
    text += "\n---- against ----";
    for (const auto& m : b.messages) text += "\n  " + m.text;
    return text;
  }
  if (a.cursor != b.cursor) return "predefined cursor";
  if (a.slopeValue != b.slopeValue || a.slopeDirection != b.slopeDirection) return "slope state";
  if (a.slopeCreated != b.slopeCreated) return "slope source created";
  if (a.random != b.random) return "random source";
  return "nothing";
}

}  // namespace fuzz
