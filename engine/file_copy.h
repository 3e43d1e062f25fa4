#pragma once
// Copies and writes that replace a file whole or not at all: the new bytes go into a temporary
// file beside the destination, which takes the destination's name only when complete, so a
// failure never leaves half a file where a good one stood, nor a temporary file behind. Copies
// keep holes, stop when the source changes length while being copied, can hash what they copy
// and report progress. Also the copy that writes a file's bytes over another file in place.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "engine/file_fingerprint.h"
#include "engine/file_io.h"

namespace Quarnel32 {

// What a copy was doing when it stopped.
enum class CopyStep {
  Done,
  NotAFile,            // the file is a folder, a device, a pipe or a socket
  ReadSource,          // opening, measuring or reading the source
  SourceGrew,          // the source grew while it was being copied
  SourceShrank,        // the source became shorter while it was being copied
  WriteDestination,    // creating, opening, writing, sizing, syncing or closing the destination
  ReplaceDestination,  // giving the complete temporary file the destination's name
  Cancelled,           // the progress callback asked to stop
};

struct CopyResult {
  CopyStep step = CopyStep::Done;
  std::string file;  // the file the step failed on; for a temporary file, the destination's name
  IoStatus status;   // the system's error, for the steps that have one
  FileKind kind = FileKind::Regular;  // NotAFile: what the file is
  // In-place copies: whether any byte of the destination may have been changed.
  bool destinationTouched = false;

  explicit operator bool() const { return step == CopyStep::Done; }
  // The failure lies with the source file (reading it, or its length changing).
  [[nodiscard]] bool OnSource() const;
  // The system's reason ("No space left on device") or what happened ("it grew while it was
  // being copied").
  [[nodiscard]] std::string Reason() const;
  // The file and the reason: "/games/quarnel.dat could not be written: No space left on device".
  [[nodiscard]] std::string Describe() const;
};

enum class CopyProgress { Continue, Cancel };

struct CopyOptions {
  // Receives every byte copied, holes as zeros. The bytes are then read, never cloned.
  Fingerprint* print = nullptr;
  // Called after every block with the bytes done and the bytes in all; Cancel stops the copy.
  std::function<CopyProgress(std::uint64_t done, std::uint64_t total)> progress;
};

// Copies the regular file source to destination (through a link, to the file it names), whole or
// not at all. Cloned where the filesystem can; holes stay holes.
CopyResult CopyWholeFile(const std::string& source, const std::string& destination,
                         const CopyOptions& options = {});

// Writes the bytes of source over those of the existing regular file destination, which keeps
// its identity, owner, permissions and links, and gives it source's length; then syncs it. A
// failure part way leaves the destination partly written (destinationTouched).
CopyResult CopyInPlace(const std::string& source, const std::string& destination,
                       const CopyOptions& options = {});

// Adds every byte of the regular file path to print, holes as zeros.
CopyResult HashFile(const std::string& path, Fingerprint& print);

// Writes what write puts into its stream as the file path (through a link, to the file it
// names), whole or not at all. The stream is written out block by block as it fills.
CopyResult WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace Quarnel32
