#include "preview/hex_rows.h"

#include <algorithm>
#include <utility>

#include "engine/file_io.h"

namespace preview {

namespace {

// Reads up to size bytes at offset from the file at path into bytes, which gets what was read.
Quarnel32::IoStatus ReadSpan(const std::string& path, std::uint64_t offset, std::size_t size,
                             std::vector<unsigned char>& bytes) {
  Quarnel32::File file;
  bytes.assign(size, 0);
  std::size_t got = 0;
  Quarnel32::IoStatus status = file.Open(path, Quarnel32::File::Mode::Read);
  if (status) status = file.ReadAt(offset, bytes.data(), size, got);
  bytes.resize(got);
  file.Close();
  return status;
}

}  // namespace

RowReader::RowReader(std::string target, std::string copy)
    : target_(std::move(target)), copy_(std::move(copy)) {}

RowBytes RowReader::Read(std::uint64_t offset, std::size_t size) {
  RowBytes rows;
  rows.offset = offset;
  if (target_.empty()) return rows;
  if (const auto status = ReadSpan(target_, offset, size, rows.bytes); !status)
    rows.error = target_ + ": " + status.Reason();
  bytesRead_ += rows.bytes.size();
  rows.changed.assign(rows.bytes.size(), false);
  if (copy_.empty() || rows.bytes.empty()) return rows;

  std::vector<unsigned char> copied;
  if (const auto status = ReadSpan(copy_, offset, rows.bytes.size(), copied); !status) {
    rows.error = copy_ + ": " + status.Reason();
    return rows;
  }
  bytesRead_ += copied.size();
  for (std::size_t i = 0; i < rows.bytes.size(); ++i)
    rows.changed[i] = i >= copied.size() || copied[i] != rows.bytes[i];
  return rows;
}

int OffsetDigits(std::uint64_t fileSize) {
  int digits = 1;
  for (std::uint64_t last = fileSize > 0 ? fileSize - 1 : 0; last >= 16; last /= 16) ++digits;
  return std::max(digits, 8);
}

std::string HexText(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

char ShownCharacter(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

int ScrollMap::Maximum() const {
  return lastTop_ > static_cast<std::uint64_t>(kMaxSteps) ? kMaxSteps : static_cast<int>(lastTop_);
}

int ScrollMap::ToValue(std::uint64_t topRow) const {
  topRow = std::min(topRow, lastTop_);
  if (lastTop_ <= static_cast<std::uint64_t>(kMaxSteps)) return static_cast<int>(topRow);
  return static_cast<int>(static_cast<long double>(topRow) * kMaxSteps /
                          static_cast<long double>(lastTop_));
}

std::uint64_t ScrollMap::ToRow(int value) const {
  if (value <= 0) return 0;
  if (lastTop_ <= static_cast<std::uint64_t>(kMaxSteps))
    return std::min(static_cast<std::uint64_t>(value), lastTop_);
  if (value >= kMaxSteps) return lastTop_;
  return static_cast<std::uint64_t>(static_cast<long double>(value) *
                                    static_cast<long double>(lastTop_) / kMaxSteps);
}

}  // namespace preview
