// The conversions on any text and any number, each against a plain model of what it is said to
// do: number reading (blanks, tabs and line feeds anywhere ignored), integer and byte conversion
// (rounded half to even, inside their range or refused), hex rendering read back through the
// offset reading, the offset reading's own rule, and the refusal of offsets with too many digits.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/conversions.h"
#include "engine/quarnel32.h"
#include "tests/fuzz/fuzz_support.h"

using namespace Quarnel32;
using fuzz::Check;

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int HexValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool HasHexPrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h');
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string Shown(std::string_view text) {
  std::string shown;
  for (const char character : text) {
    const auto c = static_cast<unsigned char>(character);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += character;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return "\"" + shown + "\"";
}

// Rounding to the nearest whole number, halves to the even one, by hand.
double HalfEven(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 0x1p52) return value;
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2) == 0 ? below : below + 1;
}

// The decimal number at the start of a text without blanks: its length (0: none) and its value
// by the C library. An exponent letter without digits after it is not part of the number.
struct Decimal {
  std::size_t length = 0;
  double value = 0;
};

Decimal ModelDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
    } else if (IsDecimalDigit(text[i])) {
      ++digits;
    } else {
      break;
    }
  }
  if (digits == 0) return {};
  std::string number(text.substr(0, i));
  if (i < text.size() && IsExponentLetter(text[i])) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentDigits = j;
    while (j < text.size() && IsDecimalDigit(text[j])) ++j;
    if (j > exponentDigits) {
      number += 'e';
      number.append(text.substr(i + 1, j - i - 1));
      i = j;
    }
  }
  return {i, std::strtod(number.c_str(), nullptr)};
}

// Up to 13 hexadecimal digits, and leading zeros, hold exactly in a double.
std::optional<double> ExactHex(std::string_view digits) {
  while (!digits.empty() && digits[0] == '0') digits.remove_prefix(1);
  if (digits.size() > 13) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 16 + static_cast<std::uint64_t>(HexValue(c));
  return static_cast<double>(value);
}

void CheckReadNumber(std::string_view text) {
  const double value = ReadNumber(text);
  std::string packed, spread;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
    spread += c;
    spread += " \t\n"[spread.size() % 3];
  }
  Check(Same(ReadNumber(packed), value), "number reading minds the blanks of " + Shown(text));
  Check(Same(ReadNumber(spread), value), "number reading minds blanks put into " + Shown(text));
  Check(!(value == 0 && std::signbit(value)), "number reading gives -0 for " + Shown(text));

  if (HasHexPrefix(packed)) {
    std::string_view digits = std::string_view(packed).substr(2);
    std::size_t n = 0;
    while (n < digits.size() && IsHexDigit(digits[n])) ++n;
    if (const auto exact = ExactHex(digits.substr(0, n)))
      Check(value == *exact, "number reading of the hexadecimal " + Shown(text));
    return;
  }
  const Decimal model = ModelDecimal(packed);
  Check(Same(value, model.value == 0 ? 0.0 : model.value), "number reading of " + Shown(text));
}

// The number a whole text spells, blanks and tabs around it allowed.
std::optional<double> ModelWholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (HasHexPrefix(text)) {
    const std::string_view digits = text.substr(2);
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
      if (!IsHexDigit(c)) return std::nullopt;
    // Too many digits for the model is also too many for any integer.
    return ExactHex(digits).value_or(std::numeric_limits<double>::infinity());
  }
  const Decimal model = ModelDecimal(text);
  if (model.length == 0 || model.length != text.size()) return std::nullopt;
  return model.value;
}

template <typename Integer>
std::optional<Integer> ModelInteger(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double rounded = HalfEven(*value);
  if (rounded < std::numeric_limits<Integer>::min() ||
      rounded > std::numeric_limits<Integer>::max())
    return std::nullopt;
  return static_cast<Integer>(rounded);
}

template <typename Integer>
std::string Show(std::optional<Integer> value) {
  return value ? std::to_string(*value) : "nothing";
}

void CheckIntegers(std::string_view text) {
  const std::optional<double> whole = ModelWholeNumber(text);
  const auto i16 = ToInteger16(text);
  const auto i32 = ToInteger32(text);
  Check(i16 == ModelInteger<std::int16_t>(whole),
        "16-bit conversion of " + Shown(text) + " gives " + Show(i16));
  Check(i32 == ModelInteger<std::int32_t>(whole),
        "32-bit conversion of " + Shown(text) + " gives " + Show(i32));
  if (i16) Check(i32 && *i32 == *i16, "16- and 32-bit conversions disagree on " + Shown(text));
  // A whole number reads the same either way.
  if (i16)
    Check(ToInteger16(ReadNumber(text)) == i16,
          "conversion of the text and of its reading differ: " + Shown(text));
}

void CheckNumber(double value) {
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.17g", value);
  const double rounded = RoundHalfEven(value);
  Check(Same(rounded, HalfEven(value)), std::string("rounding of ") + shown);
  Check(ToInteger16(value) == ModelInteger<std::int16_t>(value),
        std::string("16-bit conversion of ") + shown);
  Check(ToInteger32(value) == ModelInteger<std::int32_t>(value),
        std::string("32-bit conversion of ") + shown);
  Check(ToByte(value) == ModelInteger<std::uint8_t>(value),
        std::string("byte conversion of ") + shown);
}

// The offset reading's rule: "&H" dropped; 9 to 16 hexadecimal digits read whole (past
// 7FFFFFFFFFFFFFFF as that); otherwise the last eight characters, zeros put before a shorter
// text, must all be hexadecimal digits, or the result is 0.
std::int64_t ModelOffset(std::string_view text) {
  if (HasHexPrefix(text)) text.remove_prefix(2);
  bool allHex = true;
  for (const char c : text) allHex = allHex && IsHexDigit(c);
  if (allHex && text.size() >= 9 && text.size() <= 16) {
    unsigned __int128 value = 0;
    for (const char c : text) value = value * 16 + static_cast<unsigned>(HexValue(c));
    return value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value);
  }
  const std::string padded = std::string(text.size() < 8 ? 8 - text.size() : 0, '0') +
                             std::string(text.substr(text.size() > 8 ? text.size() - 8 : 0));
  std::int64_t value = 0;
  for (const char c : padded) {
    if (!IsHexDigit(c)) return 0;
    value = value * 16 + HexValue(c);
  }
  return value;
}

void CheckOffsets(std::string_view text) {
  const std::int64_t offset = HexTextToNumber(text);
  Check(offset == ModelOffset(text),
        "offset reading of " + Shown(text) + " gives " + std::to_string(offset));
  Check(HexTextToNumber("&H" + std::string(text)) == ModelOffset("&H" + std::string(text)),
        "offset reading of \"&H\" and " + Shown(text));
  bool allHex = true;
  for (const char c : text) allHex = allHex && IsHexDigit(c);
  Check(HasTooManyOffsetDigits(text) == (allHex && text.size() > kMaxOffsetDigits),
        "too many offset digits in " + Shown(text));
}

// The model of hex rendering: no leading zeros for 0 and up; the 16-bit two's complement of a
// negative 16-bit value, the 32-bit one of any other.
std::string ModelHex(std::int64_t value) {
  char text[24];
  if (value >= 0) {
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  } else if (value >= INT16_MIN) {
    std::snprintf(text, sizeof text, "%04X",
                  static_cast<unsigned>(static_cast<std::uint16_t>(value)));
  } else {
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  }
  return text;
}

void CheckHexRender(std::int64_t value) {
  const std::string text = HexRender(value);
  Check(text == ModelHex(value), "hex rendering of " + std::to_string(value) + " gives " + text);
  if (value >= 0) {
    Check(HexTextToNumber("&H" + text) == value,
          "the hex rendering of " + std::to_string(value) + " reads back otherwise");
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Check(HexTextToNumber("&h" + lower) == value,
          "the small-letter hex rendering of " + std::to_string(value) + " reads back otherwise");
    if (value < (std::int64_t{1} << 52))
      Check(ReadNumber("&H" + text) == static_cast<double>(value),
            "number reading of the hex rendering of " + std::to_string(value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckReadNumber(text);
  CheckIntegers(text);
  CheckOffsets(text);
  CheckNumber(ReadNumber(text));

  // The first eight bytes as a number of each kind.
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, std::min<std::size_t>(size, sizeof bits));
  double number;
  std::memcpy(&number, &bits, sizeof number);
  CheckNumber(number);
  CheckNumber(static_cast<double>(static_cast<std::int64_t>(bits)) / 4);  // quarters: exact halves
  CheckHexRender(static_cast<std::int64_t>(bits));
  CheckHexRender(static_cast<std::int64_t>(bits >> (bits & 63)));
  CheckHexRender(static_cast<std::int16_t>(bits));
  return 0;
}
