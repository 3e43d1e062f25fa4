#pragma once
// The text and number conversions every part of the program shares. They are written once here so
// that the passes, the dialogs and the tests agree on every rounding and every refusal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quarnel32 {

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
[[nodiscard]] int HexDigitValue(char c);

// Rounds to the nearest whole number; an exact half goes to the even neighbour (2.5 -> 2, 3.5 ->
// 4).
[[nodiscard]] double RoundHalfEven(double value);

// Number reading: the number at the beginning of a text. Blanks, tabs and line feeds anywhere are
// ignored; an optional sign, decimal digits with at most one '.', an optional exponent (E or D).
// A text beginning with "&H" reads hexadecimal digits. No number (empty, a letter first) gives 0.
// Never fails; an exponent too large for a double gives an infinity of the right sign.
[[nodiscard]] double ReadNumber(std::string_view text);

// Integer conversion of a text: the text must be a number as a whole (blanks around it allowed,
// "&H" reads hexadecimal digits), rounded half to even, and inside the target range.
[[nodiscard]] std::optional<std::int16_t> ToInteger16(std::string_view text);
[[nodiscard]] std::optional<std::int32_t> ToInteger32(std::string_view text);

// Integer conversion of a number: rounded half to even; empty outside the range (or not finite).
[[nodiscard]] std::optional<std::int16_t> ToInteger16(double value);
[[nodiscard]] std::optional<std::int32_t> ToInteger32(double value);

// Byte conversion: rounded half to even; empty outside 0 to 255.
[[nodiscard]] std::optional<std::uint8_t> ToByte(double value);

// Hex rendering: uppercase digits without leading zeros, "0" for zero. A negative value inside the
// 16-bit range gives the four digits of its 16-bit two's complement (FFFF for -1); any other
// negative value gives the eight digits of its 32-bit two's complement.
[[nodiscard]] std::string HexRender(std::int64_t value);

}  // namespace Quarnel32
