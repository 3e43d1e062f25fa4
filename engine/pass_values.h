#pragma once
// Values both passes draw the same way: the random replacement byte and the random step.

#include <cstdint>

#include "engine/random_source.h"

namespace Quarnel32 {

// Rounds a value from 0 to 2^52 to the nearest whole number, a half to the even neighbour, in
// line: adding and taking away 2^52 leaves no fraction bits, and the rounding that drops them is
// the default one, ties to even (nothing in the program changes it).
inline double RoundSmallHalfEven(double value) {
  constexpr double kBig = 0x1p52;
  return (value + kBig) - kBig;
}

// A draw times 255, rounded half to even: 0 to 255, the two ends half as often as the rest.
inline std::int32_t RandomByteValue(RandomSource& random) {
  return static_cast<std::int32_t>(RoundSmallHalfEven(static_cast<double>(random.Next()) * 255.0));
}

// A draw times 4000, rounded half to even: a step of 0 to 4000 bytes.
inline std::int64_t RandomStep(RandomSource& random) {
  return static_cast<std::int64_t>(RoundSmallHalfEven(static_cast<double>(random.Next()) * 4000.0));
}

// The byte a replacement value is written as: above 255 as 255, below 0 as 0.
inline std::int32_t ClampToByte(std::int32_t value) {
  return value > 255 ? 255 : (value < 0 ? 0 : value);
}

// The value a word replacement is logged as: above 65535 as 65535; negatives stay and are written
// as their 16-bit two's complement.
inline std::int32_t ClampWord(std::int32_t value) { return value > 65535 ? 65535 : value; }

}  // namespace Quarnel32
