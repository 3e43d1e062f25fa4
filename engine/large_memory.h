#pragma once
// Memory taken a few mebibytes at a time for the log's blocks and the journal's chunks: aligned
// to the large page size and, where the system gives large pages on request (Linux's transparent
// huge pages), asked for in them, so that filling it costs one page fault for 2 MiB instead of
// one for every 4 KiB.

#include <cstddef>

namespace Quarnel32 {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// bytes: a multiple of kLargePageBytes. Null when the memory cannot be had.
[[nodiscard]] void* AllocateLarge(std::size_t bytes);
// Gives back memory AllocateLarge gave for the same bytes.
void FreeLarge(void* memory, std::size_t bytes);

}  // namespace Quarnel32
