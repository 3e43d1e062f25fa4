#include "engine/file_fingerprint.h"

#include <algorithm>
#include <cstring>

namespace Quarnel32 {
namespace {

// FNV-1a over a 64-bit word, folding the high bits down after the multiply so that every bit of
// a word reaches every bit of the lane.
constexpr std::uint64_t Mix(std::uint64_t lane, std::uint64_t word, std::uint64_t prime) {
  lane ^= word;
  lane *= prime;
  return lane ^ (lane >> 29);
}

}  // namespace

void Fingerprint::MixStripe(const unsigned char* stripe) {
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    std::uint64_t word;
    std::memcpy(&word, stripe + lane * sizeof word, sizeof word);
    lanes_[lane] = Mix(lanes_[lane], word, kPrime);
  }
}

void Fingerprint::Add(const char* data, std::size_t size) {
  if (size == 0) return;  // data may be null then
  length_ += size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  if (pendingCount_ > 0) {
    const std::size_t take = std::min(size, kStripe - pendingCount_);
    std::memcpy(pending_ + pendingCount_, bytes, take);
    pendingCount_ += take;
    bytes += take;
    size -= take;
    if (pendingCount_ < kStripe) return;
    MixStripe(pending_);
    pendingCount_ = 0;
  }
  for (; size >= kStripe; bytes += kStripe, size -= kStripe) MixStripe(bytes);
  std::memcpy(pending_, bytes, size);
  pendingCount_ = size;
}

std::uint64_t Fingerprint::Hash() const {
  // Fewer bytes than a stripe (most of a journal's pieces) left the lanes as they began.
  static constexpr std::uint64_t kUntouchedLanes =
      Mix(Mix(Mix(Mix(kOffsetBasis, kOffsetBasis, kPrime), kOffsetBasis ^ 1, kPrime),
              kOffsetBasis ^ 2, kPrime),
          kOffsetBasis ^ 3, kPrime);
  std::uint64_t hash = kOffsetBasis;
  if (length_ < kStripe) {
    hash = kUntouchedLanes;
  } else {
    for (const std::uint64_t lane : lanes_) hash = Mix(hash, lane, kPrime);
  }
  for (std::size_t i = 0; i < pendingCount_; ++i) hash = Mix(hash, pending_[i], kPrime);
  return hash ^ length_;
}

}  // namespace Quarnel32
