#pragma once
// Export Changes as Patch and Apply Patch as the main window runs them, without windows: what
// they check first, the engine's work, and the message box texts. The changes are those of the
// target since it was loaded: the working copy is the original, the target as it is now the
// changed file. A patch is applied to the target in place, as Restore writes it, so that it stays
// the same file; the working copy stays the restore point. Applying writes no log lines: the log
// records the passes.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/patch_apply.h"
#include "engine/patch_export.h"
#include "targetfile/target_file.h"

namespace patches {

struct ExportPlan {
  bool ready = false;
  std::string error;         // when !ready: the message box text
  std::string proposedPath;  // beside the target, named after it, ".ips" or ".bps"
  Quarnel32::PatchFormat format = Quarnel32::PatchFormat::Ips;
};

// Checks that a target is loaded with a working copy taken for it, and proposes the patch's name
// and format: IPS when the target and its working copy are both at most 16 MiB, BPS beyond.
ExportPlan PlanExport();

// The format a patch named path is written in: as its extension says (".ips", ".bps", in any
// case), otherwise the proposed one.
[[nodiscard]] Quarnel32::PatchFormat FormatFor(const std::string& path,
                                               Quarnel32::PatchFormat proposed);

struct ExportReport {
  bool exported = false;
  bool cancelled = false;  // nothing was written
  std::string error;       // when neither: the message box text
};

// Writes the changes of the target since it was loaded as the patch path, in FormatFor(path)
// with the proposed format of PlanExport, whole or not at all. Refuses what PlanExport refuses, a
// working copy that changed since it was taken, a target without changes, a path that names the
// target or the working copy, and IPS for files it cannot reach.
ExportReport ExportChanges(const std::string& path, const targetfile::CopyProgress& progress = {});

// The message box text when no file is loaded to apply a patch to; empty when one is.
[[nodiscard]] std::string NothingToPatch();

struct ApplyReport {
  bool applied = false;
  bool targetChanged = false;  // applied, or stopped part way without the bytes put back
  std::string error;           // when !applied: the message box text
  std::uint64_t length = 0;    // when applied: the target's length now
};

// Checks the patch at path whole, then applies it to the target in place. A patch that is
// malformed or made for another file changes nothing; a write that fails part way puts back what
// was written, and only when that fails too says the target is partly patched. A target that
// changed leaves no run to undo or redo.
ApplyReport ApplyToTarget(const std::string& path,
                          const std::function<void(Quarnel32::ApplyStep step, std::uint64_t done,
                                                   std::uint64_t total)>& progress = {});

}  // namespace patches
