#include "engine/file_fingerprint.h"

#include <cstring>

namespace Quarnel32 {

// FNV-1a over 64-bit words, folding the high bits down after each multiply so that every bit of
// a word reaches every bit of the hash.
void Fingerprint::Mix(std::uint64_t word) {
  hash_ ^= word;
  hash_ *= kPrime;
  hash_ ^= hash_ >> 29;
}

void Fingerprint::Add(const char* data, std::size_t size) {
  if (size == 0) return;  // data may be null then
  length_ += size;
  while (size > 0 && pendingCount_ > 0) {
    pending_[pendingCount_++] = static_cast<unsigned char>(*data++);
    --size;
    if (pendingCount_ == sizeof pending_) {
      std::uint64_t word;
      std::memcpy(&word, pending_, sizeof word);
      Mix(word);
      pendingCount_ = 0;
    }
  }
  for (; size >= sizeof(std::uint64_t);
       data += sizeof(std::uint64_t), size -= sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    Mix(word);
  }
  std::memcpy(pending_ + pendingCount_, data, size);
  pendingCount_ += size;
}

std::uint64_t Fingerprint::Hash() const {
  std::uint64_t hash = hash_;
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    hash ^= pending_[i];
    hash *= kPrime;
  }
  return hash ^ length_;
}

}  // namespace Quarnel32
