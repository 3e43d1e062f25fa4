#include <malloc.h>

#include "engine/large_memory.h"

namespace Quarnel32 {

// Windows gives large pages only to accounts holding a privilege; plain aligned memory here.
void* AllocateLarge(std::size_t bytes) { return ::_aligned_malloc(bytes, kLargePageBytes); }

void FreeLarge(void* memory, std::size_t) { ::_aligned_free(memory); }

}  // namespace Quarnel32
