#pragma once
// The CRC-32 that zip and the BPS patch format use (polynomial 0xEDB88320, reflected, starting
// from and finished with all ones), fed block by block.

#include <cstddef>
#include <cstdint>

namespace Quarnel32 {

class Crc32 {
 public:
  void Add(const void* data, std::size_t size);
  [[nodiscard]] std::uint32_t Value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace Quarnel32
