#pragma once
// The program's random source: single-precision values in [0, 1), never seeded, so every start of
// the program draws the same sequence, on every compiler and platform (xorshift32, fixed seed).

#include <cstdint>

namespace Quarnel32 {

class RandomSource {
 public:
  static constexpr std::uint32_t kInitialState = 0x2545F491u;

  // The next value, uniform in [0, 1): the top 24 bits of the generator over 2^24.
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
  }

  [[nodiscard]] std::uint32_t State() const { return state_; }
  void Restart() { state_ = kInitialState; }

 private:
  std::uint32_t state_ = kInitialState;
};

}  // namespace Quarnel32
