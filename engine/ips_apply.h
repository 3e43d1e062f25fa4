#pragma once
// Applying an IPS patch: read whole once to check it, then again to write its records in place.

#include <string>

#include "engine/patch_apply.h"
#include "engine/patch_reader.h"

namespace Quarnel32 {

// reader: the patch, opened. target: a regular file.
ApplyResult ApplyIps(PatchReader& reader, const std::string& target, const ApplyOptions& options);

}  // namespace Quarnel32
