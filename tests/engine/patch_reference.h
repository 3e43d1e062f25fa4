#pragma once
// The two patch formats applied in the plainest way, the whole file in memory, written straight
// from the formats, and the bytes they are checked with. Shared by the patch tests and the patch
// fuzz target, so it needs no test framework.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/crc32.h"

namespace patch_testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kEofOffset = 0x454F46;  // the offset that reads as "EOF"

// Bytes from a text, without its terminating zero.
inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::uint32_t CrcOf(const Bytes& bytes) {
  Quarnel32::Crc32 crc;
  crc.Add(bytes.data(), bytes.size());
  return crc.Value();
}

// An IPS patch applied in memory, the way the format reads; nothing when it is malformed. starts,
// when given, receives the offset of every record.
std::optional<Bytes> ReferenceIps(Bytes file, const Bytes& patch,
                                  std::vector<std::uint64_t>* starts = nullptr);
// A BPS patch applied in memory to source; nothing when it is malformed or for another source.
// Without targetCrcChecked, a wrong checksum of the result is let pass (to make one right).
std::optional<Bytes> ReferenceBps(const Bytes& source, const Bytes& patch,
                                  bool targetCrcChecked = true);

}  // namespace patch_testing
