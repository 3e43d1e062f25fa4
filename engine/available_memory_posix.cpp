#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/available_memory.h"

namespace Quarnel32 {
namespace {

// A "Key:  value kB" line of a /proc file, in bytes.
std::optional<std::size_t> ProcKibibytes(const char* file, const std::string& wanted) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    std::size_t kibibytes = 0;
    if (fields >> key >> kibibytes && key == wanted) return kibibytes * 1024;
  }
  return std::nullopt;
}

// What a process limit leaves above the amount in use.
std::optional<std::size_t> LeftUnderLimit(int resource, std::optional<std::size_t> used) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !used)
    return std::nullopt;
  const auto cap = static_cast<std::size_t>(limit.rlim_cur);
  return cap > *used ? cap - *used : 0;
}

std::optional<std::size_t> ReadNumberFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text == "max") return std::nullopt;
  try {
    return static_cast<std::size_t>(std::stoull(text));
  } catch (...) {
    return std::nullopt;
  }
}

// What a control group's memory limit leaves, from its limit and usage files. Limits near the
// largest number are no limit.
std::optional<std::size_t> LeftUnder(const std::string& limitFile, const std::string& usageFile) {
  const auto limit = ReadNumberFile(limitFile);
  const auto usage = ReadNumberFile(usageFile);
  if (!limit || !usage || *limit >= (std::size_t{1} << 62)) return std::nullopt;
  return *limit > *usage ? *limit - *usage : 0;
}

// What the control group the process runs in leaves under its memory limit (version 2, or the
// memory controller of version 1).
std::optional<std::size_t> LeftInControlGroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  std::optional<std::size_t> least;
  while (std::getline(in, line)) {
    std::optional<std::size_t> left;
    if (line.rfind("0::", 0) == 0) {
      const std::string folder = "/sys/fs/cgroup" + line.substr(3);
      left = LeftUnder(folder + "/memory.max", folder + "/memory.current");
    } else if (const auto at = line.find(":memory:"); at != std::string::npos) {
      const std::string folder = "/sys/fs/cgroup/memory" + line.substr(at + 8);
      left = LeftUnder(folder + "/memory.limit_in_bytes", folder + "/memory.usage_in_bytes");
    }
    if (left) least = least ? std::min(*least, *left) : *left;
  }
  return least;
}

}  // namespace

std::optional<std::size_t> AvailableMemoryBytes() {
  std::optional<std::size_t> least;
  for (const auto& left :
       {ProcKibibytes("/proc/meminfo", "MemAvailable:"),
        LeftUnderLimit(RLIMIT_AS, ProcKibibytes("/proc/self/status", "VmSize:")),
        LeftUnderLimit(RLIMIT_DATA, ProcKibibytes("/proc/self/status", "VmData:")),
        LeftInControlGroup()}) {
    if (left) least = least ? std::min(*least, *left) : *left;
  }
  return least;
}

}  // namespace Quarnel32
