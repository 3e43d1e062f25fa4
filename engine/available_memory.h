#pragma once
// How much more memory the program can still take, for the log's limit.

#include <cstddef>
#include <optional>

namespace Quarnel32 {

// The least of what limits the program: the memory the system has available without swapping,
// what the process's own limits (address space, data) leave above what it uses now, and what its
// control group's memory limit leaves. Empty where none of them can be read.
[[nodiscard]] std::optional<std::size_t> AvailableMemoryBytes();

}  // namespace Quarnel32
