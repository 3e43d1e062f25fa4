#include <windows.h>

#include <algorithm>

#include "engine/available_memory.h"

namespace Quarnel32 {

// The physical memory free for use, and what is left of the process's own address space.
std::optional<std::size_t> AvailableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return std::nullopt;
  return static_cast<std::size_t>(std::min(status.ullAvailPhys, status.ullAvailVirtual));
}

}  // namespace Quarnel32
