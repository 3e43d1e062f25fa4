/*
 * Gives the upper bound callers need to size a line's buffer, and renders the rare positions that
 * PutHex does not take.
 */
#include "engine/log_line_text.h"

#include <algorithm>

#include "engine/conversions.h"

namespace Quarnel32::log_text {
namespace {

constexpr std::size_t kLineStart = 16;             // "Replaced offset "
constexpr std::size_t kRenderedPosition = 2 + 16;  // "&H" and sixteen hex digits
constexpr std::size_t kOldValue = 2 + 5;           // "(65535)"
constexpr std::size_t kWith = 6;                   // " with "
constexpr std::size_t kValue = 6;                  // "-32768"
constexpr std::size_t kWideValue = 11;             // "-2147483648"

}  // namespace

std::size_t LongestLine(std::size_t typedStartLength, bool longForm, bool wideValues) {
  // An untyped long-form line without wide values needs at most 16 + 18 + 7 + 6 + 6 = 53
  // characters.
  return kLineStart + std::max(typedStartLength, kRenderedPosition) + (longForm ? kOldValue : 0) +
         kWith + (wideValues ? kWideValue : kValue);
}

char* PutOddPosition(char* out, std::uint64_t position) {
  // Positions from 2^63 up turn negative in this cast; no terminating null is written after the
  // digits.
  const std::string digits = HexRender(static_cast<std::int64_t>(position));
  std::memcpy(out, "&H", 2);
  std::memcpy(out + 2, digits.data(), digits.size());
  return out + 2 + digits.size();
}

}  // namespace Quarnel32::log_text
