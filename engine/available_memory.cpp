/*
 * Scans /proc/meminfo for the MemAvailable entry and converts its kibibytes to bytes, giving
 * nothing if the scan ends without it.
 */
#include "engine/available_memory.h"

#include <fstream>
#include <string>

namespace Quarnel32 {

std::optional<std::size_t> AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::size_t kibibytes = 0;
  std::string unit;
  while (meminfo >> key >> kibibytes >> unit) {
    if (key == "MemAvailable:") return kibibytes * 1024;
  }
  return std::nullopt;
}

}  // namespace Quarnel32
