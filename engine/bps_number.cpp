#include "engine/bps_number.h"

namespace Quarnel32 {

void AppendBpsNumber(std::string& out, std::uint64_t value) {
  for (;;) {
    const auto low = static_cast<char>(value & 0x7Fu);
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<char>(low | '\x80'));
      return;
    }
    out.push_back(low);
    --value;
  }
}

BpsNumberReader::Step BpsNumberReader::Add(std::uint8_t byte) {
  const std::uint64_t digit = byte & 0x7Fu;
  // The byte adds digit << shift_, and, when more follow, 1 << (shift_ + 7) for the one taken off.
  if (digit > (UINT64_MAX >> shift_)) return Step::TooLarge;
  const std::uint64_t part = digit << shift_;
  if (part > UINT64_MAX - value_) return Step::TooLarge;
  value_ += part;
  if (byte & 0x80u) return Step::Done;
  shift_ += 7;
  if (shift_ >= 64) return Step::TooLarge;
  const std::uint64_t taken = std::uint64_t{1} << shift_;
  if (taken > UINT64_MAX - value_) return Step::TooLarge;
  value_ += taken;
  return Step::More;
}

}  // namespace Quarnel32
