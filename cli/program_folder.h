#pragma once
// The tool's program folder, which holds the Backup folder for --in-place: the folder of the
// tool's executable, as the window's is the folder of its own (both are built and installed side
// by side, so they share it). Where that folder cannot be written, the same per-user folder the
// window then uses (~/.local/share/Quarnel on Linux), with its Backup folder made when missing.

#include <string>

namespace cli {

// exeFolder: the folder of the executable. Needs the application name "Quarnel" set.
[[nodiscard]] std::string ProgramFolder(const std::string& exeFolder);

}  // namespace cli
