#pragma once
// The target file and its working copy: loading a file as the target, putting it back from the
// working copy, and writing the log to a text file. The working copy and the log are written
// whole or not at all; the target is written in place, so that it stays the same file.

#include <cstdint>
#include <string>

#include "engine/corruption_log.h"

namespace targetfile {

struct LoadReport {
  bool loaded = false;       // false: nothing changed (target path, working copy untouched)
  std::string error;         // when !loaded: the message box text
  std::uint64_t length = 0;  // the target's length in bytes
  bool workingCopyTaken = false;
  std::string workingCopyError;  // when loaded && !workingCopyTaken: the message box text
};

// Refuses anything but a regular file (links followed) before opening it; checks that it opens
// for reading and writing and measures it; then makes it the target path, sets the predefined
// cursor to 1 and takes the working copy.
LoadReport LoadTarget(const std::string& path);

struct RestoreReport {
  bool restored = false;
  std::string error;  // when !restored: the message box text, which says what became of the target
};

// Writes the working copy's bytes back into the target in place, with the working copy's length.
// Refuses, changing nothing, when no working copy was taken for the current target or the working
// copy has changed since: it is read and checked whole before the target is touched. A write that
// fails part way leaves the target partly restored and the working copy intact, so that Restore
// can be pressed again.
RestoreReport RestoreTarget();

// The program folder, a separator and "quarnel.dat".
[[nodiscard]] std::string WorkingCopyPath();

// Writes the log's text and one more CR LF to path, whole or not at all. Gives false, with the
// message box text in error, when the file cannot be written.
bool WriteTextFile(const Quarnel32::CorruptionLog& log, const std::string& path,
                   std::string& error);

// The program folder: exeDir when files can be written in it, else the per-user application data
// folder (created, with its Backup folder, when needed).
std::string ResolveProgramFolder(const std::string& exeDir);

}  // namespace targetfile
