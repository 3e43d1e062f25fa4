#include "engine/ips_writer.h"

#include <algorithm>

#include "engine/ips_format.h"

namespace Quarnel32 {
namespace {

// Equal bytes between two changes cost less inside one record than a second record's 5-byte head.
constexpr std::size_t kMergeGap = 5;
// A run record takes 8 bytes, and one amid plain bytes costs the head of the record after it too.
constexpr std::size_t kMinRun = 14;
// Changed bytes held before they are written, which bounds memory on large changes.
constexpr std::size_t kHold = std::size_t{1} << 20;

}  // namespace

IpsWriter::IpsWriter(std::ostream& out, std::uint64_t originalSize, std::uint64_t changedSize)
    : out_(out), originalSize_(originalSize), changedSize_(changedSize) {
  out_.write(kIpsMagic, kIpsMagicSize);
}

void IpsWriter::Same(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return;
  if (!record_.empty()) {
    if (held_.size() + size <= kMergeGap) {
      held_.insert(held_.end(), bytes, bytes + size);
    } else {
      WriteRecords();
      held_.clear();
    }
  }
  position_ += size;
  last_ = bytes[size - 1];
}

void IpsWriter::Changed(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return;
  if (record_.empty()) {
    Start(position_, last_);
  } else {
    Add(held_.data(), held_.size());
    held_.clear();
  }
  Add(bytes, size);
  position_ += size;
  last_ = bytes[size - 1];
}

void IpsWriter::Finish() {
  if (!record_.empty()) WriteRecords();
  out_.write(kIpsEnd, 3);
  if (changedSize_ < originalSize_) WriteOffset(changedSize_);
}

void IpsWriter::Start(std::uint64_t offset, unsigned char before) {
  recordStart_ = offset;
  before_ = before;
}

void IpsWriter::Add(const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    if (record_.size() >= kHold) {
      const std::uint64_t next = recordStart_ + record_.size();
      const unsigned char before = record_.back();
      WriteRecords();
      Start(next, before);
    }
    const std::size_t part = std::min(size, kHold - record_.size());
    record_.insert(record_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
  }
}

// The length of the run of one value at index, up to limit.
std::size_t IpsWriter::RunAt(std::size_t index, std::size_t limit) const {
  const std::size_t end = std::min(record_.size(), index + limit);
  std::size_t at = index + 1;
  while (at < end && record_[at] == record_[index]) ++at;
  return at - index;
}

// Writes the held changes as records: runs of one value as run records, the rest plain.
void IpsWriter::WriteRecords() {
  const std::size_t size = record_.size();
  for (std::size_t i = 0; i < size;) {
    const std::uint64_t at = recordStart_ + i;
    if (at == kIpsEndOffset) {
      // No record may start here: this one starts a byte earlier, with the byte there.
      const unsigned char pair[2] = {i > 0 ? record_[i - 1] : before_, record_[i]};
      WritePlain(at - 1, pair, 2);
      i += 1;
      continue;
    }
    if (const std::size_t run = RunAt(i, kIpsMaxRecord); run >= kMinRun) {
      WriteRun(at, record_[i], run);
      i += run;
      continue;
    }
    std::size_t end = i + 1;
    while (end < size && end - i < kIpsMaxRecord && RunAt(end, kMinRun) < kMinRun) ++end;
    WritePlain(at, record_.data() + i, end - i);
    i = end;
  }
  record_.clear();
}

void IpsWriter::WriteOffset(std::uint64_t offset) {
  const char bytes[3] = {static_cast<char>(offset >> 16), static_cast<char>(offset >> 8),
                         static_cast<char>(offset)};
  out_.write(bytes, 3);
}

void IpsWriter::WritePlain(std::uint64_t offset, const unsigned char* bytes, std::size_t size) {
  WriteOffset(offset);
  const char length[2] = {static_cast<char>(size >> 8), static_cast<char>(size)};
  out_.write(length, 2);
  out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void IpsWriter::WriteRun(std::uint64_t offset, unsigned char value, std::size_t size) {
  WriteOffset(offset);
  const char run[5] = {0, 0, static_cast<char>(size >> 8), static_cast<char>(size),
                       static_cast<char>(value)};
  out_.write(run, 5);
}

}  // namespace Quarnel32
