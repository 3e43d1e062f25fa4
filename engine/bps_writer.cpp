#include "engine/bps_writer.h"

#include <algorithm>

#include "engine/bps_number.h"

namespace Quarnel32 {
namespace {

// Changed bytes held before they are written as one action, which bounds memory.
constexpr std::size_t kHold = std::size_t{1} << 20;

}  // namespace

BpsWriter::BpsWriter(std::ostream& out, std::uint64_t sourceSize, std::uint64_t targetSize)
    : out_(out) {
  std::string head(kBpsMagic, kBpsMagicSize);
  AppendBpsNumber(head, sourceSize);
  AppendBpsNumber(head, targetSize);
  AppendBpsNumber(head, 0);  // no metadata
  Put(head.data(), head.size());
}

void BpsWriter::Same(const unsigned char*, std::size_t size) {
  if (size == 0) return;
  WriteTargetRead();
  sourceRead_ += size;
}

void BpsWriter::Changed(const unsigned char* bytes, std::size_t size) {
  WriteSourceRead();
  while (size > 0) {
    if (targetRead_.size() >= kHold) WriteTargetRead();
    const std::size_t part = std::min(size, kHold - targetRead_.size());
    targetRead_.insert(targetRead_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
  }
}

void BpsWriter::Finish(std::uint32_t sourceCrc, std::uint32_t targetCrc) {
  WriteSourceRead();
  WriteTargetRead();
  WriteCrc(sourceCrc);
  WriteCrc(targetCrc);
  const std::uint32_t patchCrc = patchCrc_.Value();
  WriteCrc(patchCrc);
}

void BpsWriter::WriteSourceRead() {
  if (sourceRead_ == 0) return;
  WriteAction(BpsAction::SourceRead, sourceRead_);
  sourceRead_ = 0;
}

void BpsWriter::WriteTargetRead() {
  if (targetRead_.empty()) return;
  WriteAction(BpsAction::TargetRead, targetRead_.size());
  Put(targetRead_.data(), targetRead_.size());
  targetRead_.clear();
}

void BpsWriter::WriteAction(BpsAction kind, std::uint64_t length) {
  std::string number;
  AppendBpsNumber(number, ((length - 1) << 2) | static_cast<std::uint64_t>(kind));
  Put(number.data(), number.size());
}

void BpsWriter::WriteCrc(std::uint32_t crc) {
  const char bytes[4] = {static_cast<char>(crc), static_cast<char>(crc >> 8),
                         static_cast<char>(crc >> 16), static_cast<char>(crc >> 24)};
  Put(bytes, sizeof bytes);
}

void BpsWriter::Put(const void* data, std::size_t size) {
  patchCrc_.Add(data, size);
  out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace Quarnel32
