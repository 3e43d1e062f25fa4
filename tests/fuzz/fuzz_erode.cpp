// Whole runs over a small target: the Erode command (checks, backup, fast pass) or a planned fast
// pass, from settings, file contents, window size and disk faults that the input gives. A refused
// run changes nothing; a run changes no byte outside the stretch its walk can reach; the file is
// the old file with the writes its log names made over it; and one access at a time, from the
// same start with the same faults, gives the same file, log, status, boxes and state.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/log_replay.h"
#include "tests/fuzz/pass_input.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;
using namespace fuzz;

namespace {

// A planned pass may reach this far past the end of the file; Erode stops at its end.
constexpr std::int64_t kPastTheEnd = 8;

bool IsCompletion(const Message& m) {
  return m.icon == MessageIcon::Information && m.title == kCompletionTitle &&
         m.text == kCompletionText;
}

// The positions the plan's walk can write, the high byte of a word included: from the start to
// the end, or for a backward walk from the start down to the first byte. Empty: lo > hi.
struct Reach {
  std::int64_t lo = 1, hi = 0;
};

Reach ReachOf(const PassPlan& plan) {
  if (plan.iterationCap <= 0) return {};
  const bool backward = !plan.randomPower && plan.presetPower < 0;
  Reach reach{backward ? 1 : plan.start, backward ? plan.start : plan.end};
  if (plan.word) ++reach.hi;
  return reach;
}

void CheckReach(const Bytes& before, const Bytes& after, const Reach& reach) {
  const auto touchable = [&](std::size_t index) {
    const auto position = static_cast<std::int64_t>(index) + 1;
    return position >= reach.lo && position <= reach.hi;
  };
  const std::size_t longest = std::max(before.size(), after.size());
  for (std::size_t i = 0; i < longest; ++i) {
    if (touchable(i)) continue;
    Check(i < after.size(),
          "the file lost a byte outside the walk at position " + std::to_string(i + 1));
    // Past the old end only the gap before a written byte can appear, and it holds 0.
    const std::uint8_t was = i < before.size() ? before[i] : 0;
    Check(after[i] == was, "a byte outside the walk changed at position " + std::to_string(i + 1));
  }
  if (after.size() > before.size())
    Check(static_cast<std::int64_t>(after.size()) <= reach.hi, "the file grew past the walk");
}

// The file must be the old file with the pass's logged writes made over it. A word write that
// failed part way leaves its low byte without a line, and the box says so.
void CheckReplay(const Bytes& before, const PassOutcome& run, const PassPlan& plan,
                 std::size_t firstLine) {
  Bytes replayed = before;
  ReplayLog(State().log, firstLine, plan.word, plan.filter != SearchFilter::AllBytes, replayed);
  if (run.result == RunOutcome::Failed && run.messages.size() == 1 &&
      run.messages[0].text.find("only its low byte was written") != std::string::npos) {
    const std::string& text = run.messages[0].text;
    const std::size_t at = text.find("at position &H");
    Check(at != std::string::npos, "a failed word write whose box names no position");
    const std::int64_t position =
        HexTextToNumber(text.substr(at + 12, text.find(':', at) - at - 12));
    Check(position >= 1 && static_cast<std::size_t>(position) <= run.file.size(),
          "the low byte the box names is not in the file");
    Put(replayed, position, run.file[static_cast<std::size_t>(position - 1)]);
  }
  Check(replayed == run.file, "the file is not the old file with the logged writes made, at " +
                                  FirstDifference(run.file, replayed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SplitInput input(data, size, 8);
  const bool erode = input.head.Chance(60);
  const bool noBackupFolder = input.head.Chance(10);
  const bool backup = input.head.Chance(50);
  PassInput in = DecodePass(input.rest);
  in.settings.chkBackup = backup;
  FileFaults faults = pass_cases::RandomFaults(input.head, static_cast<int>(in.file.size()),
                                               Scratch::Get().Target());
  const auto fileSize = static_cast<std::int64_t>(in.file.size());

  Session fast(in);
  PassPlan plan;
  const auto planned = [&] { return !PlanPass(fast.Inputs(), !fast.settings.optByte, plan); };
  if (!erode) {
    // A planned pass reaches a little past the end of the file, no further.
    if (!planned() || plan.end > fileSize + kPastTheEnd) return 0;
  }

  const std::string logBefore = State().log.Text();
  const std::size_t firstLine = State().log.LineCount();
  const StartState start{State().predefinedCursor, State().slope, State().random,
                         in.start.earlierRun};
  if (noBackupFolder) std::filesystem::remove_all(Scratch::Get().Backups());

  SetFileFaults(&faults);
  const RunOutcome result = erode
                                ? Erode(fast.Inputs(), in.options)
                                : RunPass(plan, fast.Inputs(), Scratch::Get().Target(), in.options);
  SetFileFaults(nullptr);
  const PassOutcome run = Capture(result, fast);
  const bool backupTaken = std::filesystem::exists(Scratch::Get().Backup());

  if (result == RunOutcome::Refused) {
    Check(erode, "a planned pass says it was refused");
    Check(run.file == in.file, "a refused run changed the file");
    Check(!backupTaken, "a refused run took a backup");
    Check(run.log == logBefore, "a refused run changed the log");
    Check(run.status == "Ready...", "a refused run changed the status line");
    Check(run.messages.size() == 1 && run.messages[0].icon == MessageIcon::Error &&
              run.messages[0].title == kErrorTitle,
          "a refused run did not show one error box");
    Check(run.cursor == start.cursor && run.slopeValue == start.slope.value &&
              run.slopeDirection == start.slope.direction && run.slopeCreated == in.slope.created &&
              run.random == start.random.State(),
          "a refused run changed the process state");
    return 0;
  }

  // The plan is worked out from the settings alone; Erode's end check has bounded the end.
  Check(!erode || planned(), "Erode ran a pass that its plan refuses");
  if (erode) {
    Check(!(fast.settings.chkBackup && noBackupFolder), "a run went ahead without its backup");
    Check(backupTaken == fast.settings.chkBackup, "a backup was taken unasked, or not when asked");
    if (backupTaken)
      Check(ReadFile(Scratch::Get().Backup()) == in.file,
            "the backup is not the file before the run");
  }
  if (result == RunOutcome::Completed)
    Check(
        run.messages.size() == 1 && IsCompletion(run.messages[0]) && run.status == kFinishedStatus,
        "a completed pass did not end with its box and status");
  else
    Check(run.messages.size() == 1 && run.messages[0].icon == MessageIcon::Error,
          "a failed pass did not show one error box");

  CheckReach(in.file, run.file, ReachOf(plan));
  if (plan.log) CheckReplay(in.file, run, plan, firstLine);

  // The same pass one access at a time, from the same start, over the same faults.
  Session reference(in);
  faults.closes = 0;
  SetFileFaults(&faults);
  const RunOutcome referenceResult = RunReferencePass(plan, reference.Inputs());
  SetFileFaults(nullptr);
  const PassOutcome slow = Capture(referenceResult, reference);
  if (!(run == slow))
    Broken("the fast pass and one access at a time differ in " + Difference(run, slow));
  return 0;
}
