#include <sys/mman.h>

#include <cstdint>

#include "engine/large_memory.h"

namespace Quarnel32 {

// Mapped from the system directly, not through malloc: malloc serves a large request from its
// own heap once a mapping of that size has been freed, and there the memory is neither in large
// pages for certain nor given back when freed.
void* AllocateLarge(std::size_t bytes) {
  // A large page's more than asked for, so that an aligned start lies inside; the ends are cut.
  const std::size_t span = bytes + kLargePageBytes;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned =
      (start + kLargePageBytes - 1) & ~std::uintptr_t{kLargePageBytes - 1};
  if (aligned > start) (void)::munmap(mapped, aligned - start);
  if (const std::uintptr_t end = start + span; end > aligned + bytes)
    (void)::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  auto* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: where large pages are off or spent, the memory comes in small pages.
  (void)::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory, std::size_t bytes) {
  if (memory != nullptr) (void)::munmap(memory, bytes);
}

}  // namespace Quarnel32
