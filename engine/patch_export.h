#pragma once
// Exporting the changes made to a file as a patch that any patcher can apply to the original:
// IPS where it can say them, BPS otherwise. Both files are read in blocks, so files of any size
// take little memory, and the patch is written whole or not at all.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/file_copy.h"
#include "engine/file_fingerprint.h"

namespace Quarnel32 {

enum class PatchFormat { Ips, Bps };

// IPS, which every patcher reads, while both files are at most 16 MiB (the most its 3-byte
// offsets reach); BPS beyond.
[[nodiscard]] PatchFormat ProposedFormat(std::uint64_t originalSize, std::uint64_t changedSize);

struct ExportOptions {
  // When given, the original must hold the bytes of this fingerprint (the working copy as it was
  // taken), or nothing is written.
  const Fingerprint* originalPrint = nullptr;
  // Told the bytes compared of all after every block; Cancel stops the export.
  std::function<CopyProgress(std::uint64_t done, std::uint64_t total)> progress;
};

struct ExportResult {
  enum class End {
    Written,
    NoChanges,        // the files are the same: nothing to write
    OriginalChanged,  // the original does not hold the fingerprint's bytes
    TooLargeForIps,   // IPS was asked for files it cannot address
    Cancelled,
    Failed,
  };
  End end = End::Failed;
  std::string failure;  // Failed: the file and the reason
  explicit operator bool() const { return end == End::Written; }
};

// Writes what turns original into changed as a patch of format at patchPath, whole or not at
// all: whatever stops it leaves no patch, and an earlier file of that name as it was.
ExportResult ExportPatch(const std::string& original, const std::string& changed,
                         const std::string& patchPath, PatchFormat format,
                         const ExportOptions& options = {});

}  // namespace Quarnel32
