#include <sys/mman.h>

#include <cstdlib>

#include "engine/large_memory.h"

namespace Quarnel32 {

void* AllocateLarge(std::size_t bytes) {
  void* memory = nullptr;
  if (::posix_memalign(&memory, kLargePageBytes, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only advice: where large pages are off or spent, the memory comes in small pages.
  (void)::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory) { std::free(memory); }

}  // namespace Quarnel32
