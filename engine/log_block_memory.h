#pragma once
// The memory of the log's blocks. A whole block's comes from slabs of large pages shared by every
// log (a log of millions of lines fills thousands of blocks, and taking each on its own costs a
// page fault every 4 KiB); a slab goes back to the system when none of its blocks is in use. The
// small first blocks of a new log are taken on their own.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quarnel32 {

struct LogBlockRelease {
  bool fromSlab = false;
  void operator()(std::uint8_t* bytes) const;
};
using LogBlockBytes = std::unique_ptr<std::uint8_t[], LogBlockRelease>;

// The bytes of a block of size bytes (a whole block is log_block::kBlockBytes plus the slack).
// Throws std::bad_alloc when the memory cannot be had.
[[nodiscard]] LogBlockBytes NewLogBlockBytes(std::size_t size);

// How many slabs are held, for the tests.
[[nodiscard]] std::size_t LogBlockSlabs();

}  // namespace Quarnel32
