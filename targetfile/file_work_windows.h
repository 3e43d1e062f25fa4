#pragma once
// Loading, restoring and saving the log as the windows run them: off the UI thread, so that the
// windows stay painted, with a progress window when a copy or the saving takes long.

#include <QString>

#include <string>

#include "engine/corruption_log.h"
#include "targetfile/target_file.h"
#include "ui/WorkProgress.h"

namespace targetfile {

// A copy's progress as progress shows it: Cancel there cancels the copy.
[[nodiscard]] CopyProgress CopyProgressTo(ui::WorkProgress& progress);

// The progress window's text for copying the file at path to where: "Copying game.bin to the
// working copy:" and the MiB done of all.
[[nodiscard]] ui::WorkProgress::Describe DescribeCopy(const std::string& path, const QString& to);

// LoadTarget; Cancel in the progress window of the working copy leaves none.
LoadReport LoadTargetShowingProgress(const std::string& path);
// RestoreTarget; its progress window has no Cancel.
RestoreReport RestoreTargetShowingProgress();
// WriteTextFile; Cancel in its progress window leaves no file.
WriteReport WriteTextFileShowingProgress(const Quarnel32::CorruptionLog& log,
                                         const std::string& path);

}  // namespace targetfile
