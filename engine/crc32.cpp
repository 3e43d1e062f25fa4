#include "engine/crc32.h"

#include <array>

namespace Quarnel32 {
namespace {

using Table = std::array<std::uint32_t, 256>;

// Eight tables, so that eight bytes cost eight lookups with no step waiting on the one before
// ("slicing by eight"): tables[0] is the remainder of every byte value, and tables[k] that of a
// byte followed by k zero bytes. Patches are checked over whole files of gigabytes.
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> tables{};
  for (std::uint32_t value = 0; value < 256; ++value) {
    std::uint32_t remainder = value;
    for (int bit = 0; bit < 8; ++bit)
      remainder = (remainder & 1u) ? (remainder >> 1) ^ 0xEDB88320u : remainder >> 1;
    tables[0][value] = remainder;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t value = 0; value < 256; ++value) {
      const std::uint32_t previous = tables[k - 1][value];
      tables[k][value] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr std::array<Table, 8> kTables = MakeTables();

std::uint32_t Word(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

void Crc32::Add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t state = state_;
  for (; size >= 8; bytes += 8, size -= 8) {
    const std::uint32_t low = state ^ Word(bytes);
    const std::uint32_t high = Word(bytes + 4);
    state = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
            kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^
            kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^
            kTables[0][high >> 24];
  }
  for (; size > 0; ++bytes, --size) state = kTables[0][(state ^ *bytes) & 0xFFu] ^ (state >> 8);
  state_ = state;
}

}  // namespace Quarnel32
