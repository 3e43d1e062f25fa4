#pragma once
// A patch file read from its start to its end through a buffer, with the CRC-32 of every byte
// taken so far: the parsers of both patch formats take their bytes from here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/crc32.h"
#include "engine/file_io.h"

namespace Quarnel32 {

class PatchReader {
 public:
  // Opens path for reading and measures it; false, with Failure() telling why, when it cannot.
  bool Open(const std::string& path);
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  [[nodiscard]] std::uint64_t Offset() const { return offset_; }
  [[nodiscard]] std::uint64_t Remaining() const { return size_ - offset_; }

  // Takes size bytes into data. False when fewer remain (nothing is taken then) or reading
  // failed (Failure() says why).
  bool Take(void* data, std::size_t size);
  // Takes size bytes without keeping them.
  bool Skip(std::uint64_t size);
  // Back to the start, the CRC-32 afresh.
  void Rewind();

  // The CRC-32 of the bytes taken so far.
  [[nodiscard]] std::uint32_t Crc() const { return crc_.Value(); }
  // Empty while reading works; else what failed: "/x/a.ips could not be read: Input/output error".
  [[nodiscard]] const std::string& Failure() const { return failure_; }

 private:
  bool Fill();

  File file_;
  std::string path_;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  Crc32 crc_;
  std::vector<unsigned char> buffer_;
  std::size_t bufferStart_ = 0;  // the next byte to take from buffer_
  std::size_t bufferEnd_ = 0;
  std::string failure_;
};

}  // namespace Quarnel32
