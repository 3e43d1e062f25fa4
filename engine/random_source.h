#pragma once
// The program's random source: single-precision values in [0, 1), never seeded, so every start of
// the program draws the same sequence, on every compiler and platform (xorshift32, fixed seed).
// A chosen seed can start it elsewhere, for a run that is to be repeated.

#include <cstdint>

namespace Quarnel32 {

class RandomSource {
 public:
  static constexpr std::uint32_t kInitialState = 0x2545F491u;

  RandomSource() = default;
  explicit RandomSource(std::uint32_t seed) : state_(StateForSeed(seed)) {}

  // The next value, uniform in [0, 1): the top 24 bits of the generator over 2^24.
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
  }

  [[nodiscard]] std::uint32_t State() const { return state_; }
  // Back to the fixed start.
  void Restart() { state_ = kInitialState; }
  // To the start of a chosen seed.
  void Restart(std::uint32_t seed) { state_ = StateForSeed(seed); }

  // The generator's state for a seed: the seed plus the golden-ratio constant, through the
  // MurmurHash3 finaliser. Neighbouring seeds then start far apart (raw xorshift32 states 1 and 2
  // draw values near 0 at first), and no seed leaves the state at 0, where xorshift32 would stay:
  // the one seed that mixes to 0 (0x61C88647) takes the fixed start instead.
  [[nodiscard]] static constexpr std::uint32_t StateForSeed(std::uint32_t seed) {
    std::uint32_t h = seed + 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h != 0 ? h : kInitialState;
  }

 private:
  std::uint32_t state_ = kInitialState;
};

}  // namespace Quarnel32
