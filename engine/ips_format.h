#pragma once
// The IPS patch format: "PATCH", then records of a 3-byte big-endian offset, a 2-byte big-endian
// length and that many bytes to write there (a length of 0 instead gives a 2-byte run length and
// one byte to write that many times), then "EOF", then, when the patched file is to be shorter,
// its length in 3 bytes.

#include <cstddef>
#include <cstdint>

namespace Quarnel32 {

inline constexpr char kIpsMagic[] = "PATCH";
inline constexpr std::size_t kIpsMagicSize = 5;
inline constexpr char kIpsEnd[] = "EOF";
// A record offset reading as "EOF" would end the patch instead.
inline constexpr std::uint64_t kIpsEndOffset = 0x454F46;
inline constexpr std::uint64_t kIpsMaxOffset = 0xFFFFFF;
inline constexpr std::size_t kIpsMaxRecord = 0xFFFF;

// Whether IPS can take a file of originalSize bytes to changedSize bytes: every changed byte's
// offset and the new length must fit in 3 bytes.
[[nodiscard]] constexpr bool IpsCanExpress(std::uint64_t originalSize, std::uint64_t changedSize) {
  return originalSize <= kIpsMaxOffset + 1 && changedSize <= kIpsMaxOffset + 1;
}

}  // namespace Quarnel32
