#include "cli/batch_run.h"

#include <algorithm>
#include <ostream>

#include "cli/exit_codes.h"
#include "engine/file_copy.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/run_settings.h"
#include "engine/slope.h"
#include "recipe/recipe_file.h"

namespace cli {
namespace {

using Quarnel32::State;

const std::string kNothingChangedLine = std::string("\r\n") + Quarnel32::kNothingChanged;

// Writes the log's text and one more CR LF, as Save Log as Text does, whole or not at all.
std::string WriteLog(const Quarnel32::CorruptionLog& log, const std::string& path) {
  struct StoppedShort {
    std::string reason;
  };
  std::string reason;
  try {
    const Quarnel32::CopyResult written = Quarnel32::WriteWholeFile(path, [&](std::ostream& out) {
      const auto result = log.WriteText(out);
      if (result.end == Quarnel32::CorruptionLog::WriteEnd::ReadFailed)
        throw StoppedShort{"the log's own file could not be read back: " + result.reason};
      out.write("\r\n", 2);
    });
    if (written) return {};
    reason = written.Reason();
  } catch (const StoppedShort& stopped) {
    reason = stopped.reason;
  }
  return "Could not write the log to the file " + path + ":\r\n" + reason +
         ".\r\nNothing was written; an earlier file of that name was left as it was.";
}

// The slope dialog as a window started afresh has it once the recipe is opened: made, its load
// step run on its initial start text, then the recipe's start typed into it.
void PrepareSlope(const Quarnel32::SlopeSettings& slope, Quarnel32::SlopeSettingsHolder& holder) {
  const std::string initialStart = Quarnel32::SlopeSettings{}.txtSlopeStart;
  holder.settings = slope;
  holder.created = true;
  Quarnel32::SlopeLoadStep(initialStart);
  if (slope.txtSlopeStart != initialStart) Quarnel32::SlopeStartChanged(slope.txtSlopeStart);
}

// The state of a window started afresh, the recipe opened and the file loaded, then Erode.
Quarnel32::RunOutcome ErodeAfresh(const CopyJob& copy, bool inPlace, const BatchSetup& setup) {
  Quarnel32::ResetState();
  State().programFolder = setup.programFolder;
  State().cacheFolder = setup.cacheFolder;
  if (!setup.cacheFolder.empty()) State().log.SetSpillFolder(setup.cacheFolder);
  Quarnel32::MakeTarget(copy.path);
  if (copy.seed) {
    State().random.Restart(*copy.seed);
  } else {
    State().random.Restart();
  }
  Quarnel32::SlopeSettingsHolder slope;
  PrepareSlope(setup.recipe.slope, slope);
  Quarnel32::PredefinedListHolder list;
  list.entries = setup.recipe.predefined;
  Quarnel32::RunSettings settings = setup.recipe.main;
  // A copy's original is untouched: the copy needs no backup.
  if (!inPlace) settings.chkBackup = false;

  setup.messages.SetFile(copy.path);
  setup.status.BeginPass(copy.path, Quarnel32::HexTextToNumber("&H" + settings.txtStart),
                         Quarnel32::HexTextToNumber("&H" + settings.txtEnd));
  // Nothing is ever undone here, so the pass keeps no journal of what it replaced.
  Quarnel32::PassOptions options;
  options.keepJournal = false;
  const Quarnel32::RunOutcome outcome = Quarnel32::Erode({settings, slope, list}, options);
  setup.status.EndPass();
  return outcome;
}

// What a completed copy leaves beside it: its log and, for a variant, its recipe with its seed.
int WriteWhatGoesWithIt(const CopyJob& copy, const BatchSetup& setup) {
  int code = kDone;
  if (!copy.log.empty()) {
    if (std::string error = WriteLog(State().log, copy.log); !error.empty()) {
      setup.messages.ShowError(error);
      code = kIoFailure;
    }
  }
  if (!copy.recipe.empty()) {
    recipe::Recipe own = setup.recipe;
    own.seed = copy.seed;
    if (std::string error = recipe::WriteRecipeFile(copy.recipe, own); !error.empty()) {
      setup.messages.ShowError(error);
      code = kIoFailure;
    }
  }
  return code;
}

int CodeOf(Quarnel32::RunOutcome outcome) {
  switch (outcome) {
    case Quarnel32::RunOutcome::Completed: return kDone;
    case Quarnel32::RunOutcome::Refused: return kRefused;
    case Quarnel32::RunOutcome::Failed: return kIoFailure;
  }
  return kIoFailure;
}

void RemoveCopies(const TargetJob& job) {
  for (const CopyJob& copy : job.copies) (void)Quarnel32::RemoveFile(copy.path);
}

// The first copy is taken from the target and the others from the first, so that the target,
// which may lie on slow media, is read once however many variants are made.
int MakeCopies(const TargetJob& job, const BatchSetup& setup) {
  for (std::size_t i = 0; i < job.copies.size(); ++i) {
    const std::string& from = i == 0 ? job.target : job.copies[0].path;
    const Quarnel32::CopyResult copied = Quarnel32::CopyWholeFile(from, job.copies[i].path);
    if (copied) continue;
    setup.messages.SetFile(job.target);
    setup.messages.ShowError("Could not make the copy " + job.copies[i].path + " of " + job.target +
                             ":\r\n" + copied.Describe() + "." + kNothingChangedLine);
    RemoveCopies(job);
    return kIoFailure;
  }
  return kDone;
}

int RunCopies(const TargetJob& job, const BatchSetup& setup) {
  if (int code = MakeCopies(job, setup); code != kDone) return code;
  int worst = kDone;
  for (const CopyJob& copy : job.copies) {
    const int code = CodeOf(ErodeAfresh(copy, false, setup));
    if (code == kRefused) {
      // The same settings on the same bytes: every other copy would be refused alike.
      RemoveCopies(job);
      return kRefused;
    }
    if (code != kDone) {
      (void)Quarnel32::RemoveFile(copy.path);
      worst = std::max(worst, code);
      continue;
    }
    worst = std::max(worst, WriteWhatGoesWithIt(copy, setup));
  }
  return worst;
}

int RunInPlace(const TargetJob& job, const BatchSetup& setup) {
  Quarnel32::FileInfo info;
  const Quarnel32::IoStatus looked = Quarnel32::Inspect(job.target, info);
  if (!looked || info.kind != Quarnel32::FileKind::Regular) {
    const std::string reason =
        !looked ? looked.Reason()
        : info.kind == Quarnel32::FileKind::Missing
            ? std::string("There is no such file")
            : std::string("It is ") + Quarnel32::KindName(info.kind) + ", not a file";
    setup.messages.SetFile(job.target);
    setup.messages.ShowError("Could not use the target " + job.target + ":\r\n" + reason + "." +
                             kNothingChangedLine);
    return kIoFailure;
  }
  const int code = CodeOf(ErodeAfresh(job.copies[0], true, setup));
  if (code != kDone) return code;
  return WriteWhatGoesWithIt(job.copies[0], setup);
}

}  // namespace

int RunBatch(const BatchPlan& plan, const BatchSetup& setup) {
  Quarnel32::SetMessageSink(&setup.messages);
  Quarnel32::SetStatusSink(&setup.status);
  int worst = kDone;
  for (const TargetJob& job : plan.targets)
    worst = std::max(worst, job.inPlace ? RunInPlace(job, setup) : RunCopies(job, setup));
  Quarnel32::SetMessageSink(nullptr);
  Quarnel32::SetStatusSink(nullptr);
  return worst;
}

}  // namespace cli
