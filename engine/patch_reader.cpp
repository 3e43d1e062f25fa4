#include "engine/patch_reader.h"

#include <algorithm>
#include <cstring>

namespace Quarnel32 {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

bool PatchReader::Open(const std::string& path) {
  path_ = path;
  IoStatus status = file_.Open(path, File::Mode::Read);
  if (status) status = file_.Size(size_);
  if (!status) failure_ = path_ + " could not be read: " + status.Reason();
  Rewind();
  return static_cast<bool>(status);
}

void PatchReader::Rewind() {
  offset_ = 0;
  crc_ = Crc32();
  bufferStart_ = bufferEnd_ = 0;
}

// Reads the next block after what the buffer holds.
bool PatchReader::Fill() {
  if (!failure_.empty()) return false;
  if (buffer_.empty()) buffer_.resize(kBlock);
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(Remaining(), kBlock));
  std::size_t got = 0;
  if (IoStatus status = file_.ReadAt(offset_, buffer_.data(), size, got); !status) {
    failure_ = path_ + " could not be read: " + status.Reason();
    return false;
  }
  if (got < size) {
    failure_ = path_ + " became shorter while it was being read";
    return false;
  }
  bufferStart_ = 0;
  bufferEnd_ = got;
  return true;
}

bool PatchReader::Take(void* data, std::size_t size) {
  if (size > Remaining() || !failure_.empty()) return false;
  auto* to = static_cast<unsigned char*>(data);
  while (size > 0) {
    if (bufferStart_ == bufferEnd_ && !Fill()) return false;
    const std::size_t part = std::min(size, bufferEnd_ - bufferStart_);
    const unsigned char* from = buffer_.data() + bufferStart_;
    crc_.Add(from, part);
    if (to != nullptr) {
      std::memcpy(to, from, part);
      to += part;
    }
    bufferStart_ += part;
    offset_ += part;
    size -= part;
  }
  return true;
}

bool PatchReader::Skip(std::uint64_t size) {
  if (size > Remaining()) return false;
  while (size > 0) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock));
    if (!Take(nullptr, part)) return false;
    size -= part;
  }
  return true;
}

}  // namespace Quarnel32
