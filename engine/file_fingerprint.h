#pragma once
// A file's length and a fast hash of its bytes, computed while the file is copied, so that a
// working copy can be recognised later as the one taken.

#include <cstddef>
#include <cstdint>

namespace Quarnel32 {

class Fingerprint {
 public:
  void Add(const char* data, std::size_t size);
  [[nodiscard]] std::uint64_t Length() const { return length_; }
  [[nodiscard]] std::uint64_t Hash() const;
  bool operator==(const Fingerprint& other) const {
    return length_ == other.length_ && Hash() == other.Hash();
  }

 private:
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  static constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  static constexpr std::size_t kLanes = 4;
  static constexpr std::size_t kStripe = kLanes * sizeof(std::uint64_t);
  void MixStripe(const unsigned char* stripe);

  // Four lanes, one for each word of a 32-byte stripe, so that the multiplies overlap.
  std::uint64_t lanes_[kLanes] = {kOffsetBasis, kOffsetBasis ^ 1, kOffsetBasis ^ 2,
                                  kOffsetBasis ^ 3};
  std::uint64_t length_ = 0;
  // Bytes not yet making up a whole stripe, so that the hash does not depend on block sizes.
  unsigned char pending_[kStripe] = {};
  std::size_t pendingCount_ = 0;
};

}  // namespace Quarnel32
