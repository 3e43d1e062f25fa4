#pragma once
// Applying a BPS patch: its own checksum, its form and the file's checksum are checked first;
// then the target is built in place, where every copy from the file reads bytes not yet
// rewritten, or else in a temporary file first, which is then written over the file.

#include <string>

#include "engine/patch_apply.h"
#include "engine/patch_reader.h"

namespace Quarnel32 {

// reader: the patch, opened. target: a regular file.
ApplyResult ApplyBps(PatchReader& reader, const std::string& target, const ApplyOptions& options);

}  // namespace Quarnel32
