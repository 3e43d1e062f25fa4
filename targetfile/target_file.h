#pragma once
// The target file and its working copy: loading a file as the target, putting it back from the
// working copy, and writing the log to a text file. The working copy and the log are written
// whole or not at all; the target is written in place, so that it stays the same file.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/corruption_log.h"
#include "engine/file_copy.h"

namespace targetfile {

// Told after every block of a copy: bytes done, bytes in all; Cancel stops the copy.
using CopyProgress =
    std::function<Quarnel32::CopyProgress(std::uint64_t done, std::uint64_t total)>;

struct LoadReport {
  bool loaded = false;       // false: nothing changed (target path, working copy untouched)
  std::string error;         // when !loaded: the message box text
  std::uint64_t length = 0;  // the target's length in bytes
  bool workingCopyTaken = false;
  std::string workingCopyError;  // when loaded && !workingCopyTaken: the message box text
};

// Refuses anything but a regular file (links followed) before opening it; checks that it opens
// for reading and writing and measures it; then makes it the target path, sets the predefined
// cursor to 1 and takes the working copy, whose progress goes to progress. A working copy
// cancelled there is none, as one that failed.
LoadReport LoadTarget(const std::string& path, const CopyProgress& progress = {});

struct RestoreReport {
  bool restored = false;
  std::string error;  // when !restored: the message box text, which says what became of the target
};

// Writes the working copy's bytes back into the target in place, with the working copy's length.
// Refuses, changing nothing, when no working copy was taken for the current target or the working
// copy has changed since: it is read and checked whole before the target is touched. A write that
// fails part way leaves the target partly restored and the working copy intact, so that Restore
// can be pressed again. The progress of writing the target goes to progress, which is not to
// cancel it: a target stopped part way is only partly restored.
RestoreReport RestoreTarget(const CopyProgress& progress = {});

// The program folder, a separator and "quarnel.dat".
[[nodiscard]] std::string WorkingCopyPath();

struct WriteReport {
  bool written = false;
  bool cancelled = false;  // by progress; nothing was written
  std::string error;       // when neither: the message box text
};

// Writes the log's text and one more CR LF to path, whole or not at all: a write that fails or is
// cancelled leaves no file, and an earlier file of that name as it was. progress is told the lines
// written of all now and then, and cancels by giving false.
WriteReport WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                          const Quarnel32::CorruptionLog::Progress& progress);
// The same without progress: false, with the message box text in error, when it failed.
bool WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                   std::string& error);

// Whether exeDir is the executable's folder of an installed copy: the data folder of the
// installation, reached from exeDir as the build was configured to install ("../share" as a rule),
// holds the program's desktop entry. A build folder has none.
[[nodiscard]] bool IsInstalledCopy(const std::string& exeDir);

// The program folder: exeDir when it is not an installed copy's and files can be written in it,
// else the per-user application data folder (created, with its Backup folder, when needed).
std::string ResolveProgramFolder(const std::string& exeDir);

}  // namespace targetfile
