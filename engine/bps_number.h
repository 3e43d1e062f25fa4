#pragma once
// The variable-length numbers of the BPS patch format: seven bits a byte, lowest first, the top
// bit marking the last byte, and one taken off after each byte so that every number has exactly
// one spelling.

#include <cstdint>
#include <string>

namespace Quarnel32 {

// Appends the spelling of value to out.
void AppendBpsNumber(std::string& out, std::uint64_t value);

// Reads a number byte by byte.
class BpsNumberReader {
 public:
  enum class Step { More, Done, TooLarge };
  // Takes the next byte: More until the last byte of the number; TooLarge when the number does
  // not fit in 64 bits.
  Step Add(std::uint8_t byte);
  [[nodiscard]] std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0;
  int shift_ = 0;  // bits already taken; the weight of the next byte is 1 << shift_
};

}  // namespace Quarnel32
