// The parts of the file layer that are the same on every system: names of kinds, and faults.

#include "engine/file_io.h"

#include <cstring>

#include "engine/file_faults.h"

namespace Quarnel32 {
namespace {

FileFaults* installedFaults = nullptr;

// The faults that apply to a file opened while they were installed, if they still are.
FileFaults* FaultsFor(bool faulted) { return faulted ? installedFaults : nullptr; }

}  // namespace

std::string IoStatus::Reason() const { return error == 0 ? "Success" : std::strerror(error); }

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a file";
    case FileKind::Directory: return "a folder";
    case FileKind::Other: break;
  }
  return "a device, pipe or socket";
}

void SetFileFaults(FileFaults* faults) { installedFaults = faults; }

namespace file_faults {

bool Names(const std::string& path) {
  return installedFaults != nullptr &&
         (installedFaults->path.empty() || installedFaults->path == path);
}

Allowance Allow(bool faulted, bool write, std::uint64_t offset, std::size_t size) {
  const FileFaults* faults = FaultsFor(faulted);
  if (faults == nullptr) return {size, 0};
  const std::uint64_t limit = write ? faults->writeLimit : faults->readLimit;
  if (limit == UINT64_MAX || offset + size <= limit) return {size, 0};
  if (offset >= limit) return {0, write ? faults->writeError : faults->readError};
  return {static_cast<std::size_t>(limit - offset), 0};
}

int TruncateError(bool faulted, std::uint64_t size) {
  const FileFaults* faults = FaultsFor(faulted);
  return faults != nullptr && size > faults->writeLimit ? faults->writeError : 0;
}

int CloseError(bool faulted) {
  FileFaults* faults = FaultsFor(faulted);
  if (faults == nullptr) return 0;
  return ++faults->closes == faults->closeFailsAt ? faults->closeError : 0;
}

bool Active(bool faulted) { return FaultsFor(faulted) != nullptr; }

}  // namespace file_faults
}  // namespace Quarnel32
