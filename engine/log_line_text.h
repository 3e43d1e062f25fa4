#pragma once
// The text of one log line, rendered straight into a caller's buffer: saving a log of a billion
// lines makes no string per line or per number.
//   long form:  Replaced offset &H1A(0) with 63
//   short form: Replaced offset &H1A with 63

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Quarnel32::log_text {

// The longest line a run can make: "&H" and sixteen hex digits (or the start text as typed),
// "(65535)", and a value of the passes ("-32768"), or any 32-bit one when wideValues is set.
[[nodiscard]] std::size_t LongestLine(std::size_t typedStartLength, bool longForm, bool wideValues);
// Whether a value is outside what the passes write, and so may need the longer bound.
[[nodiscard]] inline bool IsWideValue(std::int32_t value) {
  return value < -32768 || value > 65535;
}

// The digits of 0 to 999 (left-aligned in four bytes, with their count) and of 0x00 to 0xFF (two
// characters each): most numbers of a line are one look-up, without a branch on their length.
struct DigitTables {
  char decimal[1000][4];
  std::uint8_t decimalLength[1000];
  char hex[512];
};
constexpr DigitTables MakeDigitTables() {
  DigitTables tables{};
  for (int i = 0; i < 1000; ++i) {
    const int length = i < 10 ? 1 : i < 100 ? 2 : 3;
    for (int k = 0, rest = i; k < length; ++k, rest /= 10)
      tables.decimal[i][length - 1 - k] = static_cast<char>('0' + rest % 10);
    tables.decimalLength[i] = static_cast<std::uint8_t>(length);
  }
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    tables.hex[2 * i] = kHexDigits[i >> 4];
    tables.hex[2 * i + 1] = kHexDigits[i & 15];
  }
  return tables;
}
inline constexpr DigitTables kDigits = MakeDigitTables();

// Writes the digits of value at out, which has room for them and for four bytes at least.
inline char* PutDecimal(char* out, std::uint32_t value) {
  if (value < 1000) {
    std::memcpy(out, kDigits.decimal[value], 4);
    return out + kDigits.decimalLength[value];
  }
  char digits[10];
  char* p = digits + sizeof digits;
  while (value >= 1000) {
    const std::uint32_t group = value % 1000;
    value /= 1000;
    p -= 3;
    p[0] = static_cast<char>('0' + group / 100);
    p[1] = static_cast<char>('0' + group / 10 % 10);
    p[2] = static_cast<char>('0' + group % 10);
  }
  const std::size_t lead = kDigits.decimalLength[value];
  p -= lead;
  std::memcpy(p, kDigits.decimal[value], lead);
  const auto length = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, length);
  return out + length;
}

inline char* PutSigned(char* out, std::int32_t value) {
  if (value >= 0) return PutDecimal(out, static_cast<std::uint32_t>(value));
  *out++ = '-';
  return PutDecimal(out, 0u - static_cast<std::uint32_t>(value));
}

// Uppercase hex digits without leading zeros, as the position texts after a run's first line.
inline char* PutHex(char* out, std::uint64_t value) {
  const unsigned digits = std::max(1u, (static_cast<unsigned>(std::bit_width(value)) + 3) / 4);
  char* p = out + digits;
  while (value >= 0x100) {
    p -= 2;
    std::memcpy(p, kDigits.hex + (value & 0xFF) * 2, 2);
    value >>= 8;
  }
  if (value >= 0x10) {
    std::memcpy(p - 2, kDigits.hex + value * 2, 2);
  } else {
    p[-1] = kDigits.hex[value * 2 + 1];
  }
  return out + digits;
}

// Positions past the signed 64-bit range, which no pass reaches, go the way the program's hex
// rendering takes negative numbers.
char* PutOddPosition(char* out, std::uint64_t position);

// Writes the line (without CR LF) at out, which has room for LongestLine; gives its end.
// typedStart: the run's start text when the line shows it, else null.
inline char* PutLine(char* out, std::uint64_t position, const std::string* typedStart,
                     bool longForm, std::uint16_t oldValue, std::int32_t value) {
  std::memcpy(out, "Replaced offset &H", 18);
  if (typedStart) {
    out += 16;
    std::memcpy(out, typedStart->data(), typedStart->size());
    out += typedStart->size();
  } else if (static_cast<std::int64_t>(position) >= 0) {
    out = PutHex(out + 18, position);
  } else {
    out = PutOddPosition(out + 16, position);
  }
  if (longForm) {
    *out++ = '(';
    out = PutDecimal(out, oldValue);
    *out++ = ')';
  }
  std::memcpy(out, " with ", 6);
  return PutSigned(out + 6, value);
}

}  // namespace Quarnel32::log_text
