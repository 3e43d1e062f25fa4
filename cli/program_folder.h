#pragma once
// The tool's program folder, which holds the Backup folder for --in-place, by the window's rule
// (both are built and installed side by side, so they share it): the folder of the executable,
// unless the copy is installed or that folder cannot be written; then the per-user data folder
// (~/.local/share/Quarnel on Linux), with its Backup folder made when missing.

#include <string>

namespace cli {

// Whether exeFolder belongs to an installation: its data folder holds the desktop entry.
[[nodiscard]] bool IsInstalledCopy(const std::string& exeFolder);

// exeFolder: the folder of the executable. Needs the application name "Quarnel" set.
[[nodiscard]] std::string ProgramFolder(const std::string& exeFolder);

}  // namespace cli
