#pragma once
// Applying an IPS or BPS patch to a file in place, so that the file keeps its identity. The patch
// is read and checked whole first (its format, and for BPS its own checksum and the file's), so a
// bad patch, or one made for another file, changes nothing. The bytes each write replaces are
// kept, so that a write that fails part way is followed by putting them back.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/patch_export.h"

namespace Quarnel32 {

enum class ApplyStep {
  Checking,  // reading the patch, and for BPS the file's checksum
  Patching,  // rewriting the file
};

struct ApplyOptions {
  // Where a BPS patch that copies from parts of the file it has already rewritten builds the
  // result before it is written over the file (in a nameless temporary file); such a patch is
  // refused when this is empty. The bytes the writes replace go here too beyond 64 MiB (the
  // system's temporary folder when empty).
  std::string scratchFolder;
  // Told the bytes done of all in each step, now and then.
  std::function<void(ApplyStep step, std::uint64_t done, std::uint64_t total)> progress;
};

struct ApplyResult {
  enum class End {
    Applied,
    Refused,  // the patch is not well formed or not for this file: nothing was changed
    // Reading or writing failed; targetTouched tells whether the file may have changed (when
    // what was written could not be put back).
    Failed,
  };
  End end = End::Refused;
  PatchFormat format = PatchFormat::Ips;  // when the patch was recognised
  // Refused: what is wrong ("the record at byte 12 runs past the end of the patch"); Failed: the
  // file and the system's reason.
  std::string problem;
  bool targetTouched = false;
  std::uint64_t length = 0;  // Applied: the file's length now
  explicit operator bool() const { return end == End::Applied; }
};

// Applies the patch at patchPath, recognised by its first bytes, to the regular file target.
ApplyResult ApplyPatch(const std::string& patchPath, const std::string& target,
                       const ApplyOptions& options = {});

}  // namespace Quarnel32
