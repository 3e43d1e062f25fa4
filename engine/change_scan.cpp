#include "engine/change_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Quarnel32 {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::size_t PartAt(std::uint64_t size, std::uint64_t at) {
  return at >= size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kBlock));
}

// The length of the run at the start of a and b in which they are all equal, or all differ.
std::size_t RunLength(const unsigned char* a, const unsigned char* b, std::size_t size) {
  const bool same = a[0] == b[0];
  std::size_t length = 1;
  while (length < size && (a[length] == b[length]) == same) ++length;
  return length;
}

}  // namespace

bool ChangeScan::OpenSide(Side& side, const std::string& path) {
  side.path = path;
  IoStatus status = side.file.Open(path, File::Mode::Read);
  if (status) status = side.file.Size(side.size);
  if (!status) failure_ = path + " could not be read: " + status.Reason();
  return static_cast<bool>(status);
}

bool ChangeScan::Open(const std::string& original, const std::string& changed) {
  return OpenSide(original_, original) && OpenSide(changed_, changed);
}

bool ChangeScan::ReadBlock(Side& side, std::uint64_t at, unsigned char* data, std::size_t size) {
  std::size_t got = 0;
  if (IoStatus status = side.file.ReadAt(at, data, size, got); !status) {
    failure_ = side.path + " could not be read: " + status.Reason();
    return false;
  }
  if (got < size) {
    failure_ = side.path + " became shorter while it was being read";
    return false;
  }
  side.crc.Add(data, size);
  return true;
}

// A byte past the length measured at the start, or another length now, means the file changed.
bool ChangeScan::CheckEnded(Side& side) {
  unsigned char byte = 0;
  std::size_t got = 0;
  std::uint64_t now = 0;
  IoStatus status = side.file.ReadAt(side.size, &byte, 1, got);
  if (status) status = side.file.Size(now);
  if (!status) {
    failure_ = side.path + " could not be read: " + status.Reason();
    return false;
  }
  if (got > 0 || now != side.size) {
    failure_ = side.path + " changed length while it was being read";
    return false;
  }
  return true;
}

void ChangeScan::Compare(const unsigned char* original, const unsigned char* changed,
                         std::size_t size, ChangeSink& sink) {
  if (size == 0) return;
  if (std::memcmp(original, changed, size) == 0) {
    sink.Same(changed, size);
    return;
  }
  foundChanges_ = true;
  for (std::size_t at = 0; at < size;) {
    const std::size_t run = RunLength(original + at, changed + at, size - at);
    if (original[at] == changed[at]) {
      sink.Same(changed + at, run);
    } else {
      sink.Changed(changed + at, run);
    }
    at += run;
  }
}

bool ChangeScan::Run(ChangeSink& sink, const Progress& progress) {
  std::vector<unsigned char> original(kBlock);
  std::vector<unsigned char> changed(kBlock);
  const std::uint64_t total = std::max(original_.size, changed_.size);
  foundChanges_ = original_.size != changed_.size;
  for (std::uint64_t at = 0; at < total; at += kBlock) {
    const std::size_t originalPart = PartAt(original_.size, at);
    const std::size_t changedPart = PartAt(changed_.size, at);
    if (!ReadBlock(original_, at, original.data(), originalPart)) return false;
    if (!ReadBlock(changed_, at, changed.data(), changedPart)) return false;
    originalPrint_.Add(reinterpret_cast<const char*>(original.data()), originalPart);
    const std::size_t common = std::min(originalPart, changedPart);
    Compare(original.data(), changed.data(), common, sink);
    if (changedPart > common) sink.Changed(changed.data() + common, changedPart - common);
    const std::uint64_t done = std::min(at + kBlock, total);
    if (progress && progress(done, total) == CopyProgress::Cancel) {
      cancelled_ = true;
      return false;
    }
  }
  return CheckEnded(original_) && CheckEnded(changed_);
}

}  // namespace Quarnel32
