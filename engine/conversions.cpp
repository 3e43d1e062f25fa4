#include "engine/conversions.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace Quarnel32 {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithHexPrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h');
}

struct ScannedNumber {
  double value = 0;
  std::size_t length = 0;  // characters taken; 0 when no number begins the text
};

// Beyond these decimal exponents a double is an infinity or zero whatever the digits are.
constexpr std::int64_t kLargestExponent = 400;
constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;

// The decimal number at the beginning of a text that holds no blanks: an optional sign, digits with
// at most one '.', and an optional exponent (E or D, either case, an optional sign and digits). An
// exponent letter without digits after it is not part of the number.
ScannedNumber ScanDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;

  std::string significant;  // the digits from the first non-zero one on
  std::int64_t integerSignificant = 0;
  std::int64_t fractionLeadingZeros = 0;
  bool anyDigit = false;
  bool seenPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    anyDigit = true;
    if (significant.empty() && c == '0') {
      if (seenPoint) ++fractionLeadingZeros;
      continue;
    }
    significant += c;
    if (!seenPoint) ++integerSignificant;
  }
  if (!anyDigit) return {};

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    const bool negativeExponent = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
      }
      if (negativeExponent) exponent = -exponent;
      i = j;
    }
  }

  ScannedNumber scanned{0, i};
  if (significant.empty()) return scanned;  // all zeros

  // The decimal exponent of the first significant digit decides overflow and underflow; what
  // lies between goes to the exact conversion in the form d.ddde±x.
  const std::int64_t leadExponent =
      (integerSignificant > 0 ? integerSignificant - 1 : -(fractionLeadingZeros + 1)) + exponent;
  double magnitude = 0;
  if (leadExponent > kLargestExponent) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (leadExponent >= -kLargestExponent) {
    std::string normal(1, significant[0]);
    if (significant.size() > 1) normal.append(".").append(significant, 1);
    normal.append("e").append(std::to_string(leadExponent));
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
      magnitude = leadExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  scanned.value = negative ? -magnitude : magnitude;
  return scanned;
}

// Hexadecimal digits from the beginning of a text up to the first other character.
struct ScannedHex {
  double value = 0;
  std::size_t length = 0;
};

ScannedHex ScanHex(std::string_view digits) {
  ScannedHex scanned;
  while (scanned.length < digits.size()) {
    const int digit = HexDigitValue(digits[scanned.length]);
    if (digit < 0) break;
    scanned.value = scanned.value * 16 + digit;
    ++scanned.length;
  }
  return scanned;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The number a whole text spells (blanks around it allowed), or nothing.
std::optional<double> WholeTextNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (StartsWithHexPrefix(text)) {
    const std::string_view digits = text.substr(2);
    const ScannedHex hex = ScanHex(digits);
    if (hex.length == 0 || hex.length != digits.size()) return std::nullopt;
    return hex.value;
  }
  const ScannedNumber scanned = ScanDecimal(text);
  if (scanned.length == 0 || scanned.length != text.size()) return std::nullopt;
  return scanned.value;
}

template <typename Integer>
std::optional<Integer> RoundInto(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = RoundHalfEven(value);
  if (rounded < static_cast<double>(std::numeric_limits<Integer>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Integer>::max())) {
    return std::nullopt;
  }
  return static_cast<Integer>(rounded);
}

// Uppercase hexadecimal digits of a value, padded with zeros to at least minDigits.
std::string HexDigits(std::uint64_t value, int minDigits) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::string text(static_cast<std::size_t>(count < minDigits ? minDigits - count : 0), '0');
  while (count > 0) text += digits[--count];
  return text;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

double RoundHalfEven(double value) {
  // The default floating-point environment rounds to nearest with ties to even; nothing in the
  // program changes it.
  return std::nearbyint(value);
}

double ReadNumber(std::string_view text) {
  std::string packed;
  packed.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  }
  const double value = StartsWithHexPrefix(packed)
                           ? ScanHex(std::string_view(packed).substr(2)).value
                           : ScanDecimal(packed).value;
  return value == 0 ? 0.0 : value;  // no "-0" from a text such as "-0"
}

std::optional<std::int16_t> ToInteger16(std::string_view text) {
  const std::optional<double> number = WholeTextNumber(text);
  if (!number) return std::nullopt;
  return ToInteger16(*number);
}

std::optional<std::int32_t> ToInteger32(std::string_view text) {
  const std::optional<double> number = WholeTextNumber(text);
  if (!number) return std::nullopt;
  return ToInteger32(*number);
}

std::optional<std::int16_t> ToInteger16(double value) { return RoundInto<std::int16_t>(value); }
std::optional<std::int32_t> ToInteger32(double value) { return RoundInto<std::int32_t>(value); }
std::optional<std::uint8_t> ToByte(double value) { return RoundInto<std::uint8_t>(value); }

std::string HexRender(std::int64_t value) {
  if (value >= 0) return HexDigits(static_cast<std::uint64_t>(value), 1);
  if (value >= std::numeric_limits<std::int16_t>::min()) {
    return HexDigits(static_cast<std::uint16_t>(value), 4);
  }
  return HexDigits(static_cast<std::uint32_t>(value), 8);
}

}  // namespace Quarnel32
