#pragma once
// How much memory the system can still give the program, for the log's limit.

#include <cstddef>
#include <optional>

namespace Quarnel32 {

// The system's estimate of the memory available without swapping; empty where it cannot be read.
[[nodiscard]] std::optional<std::size_t> AvailableMemoryBytes();

}  // namespace Quarnel32
