#pragma once
// A file's length and a fast hash of its bytes, computed while the file is copied, so that a
// working copy can be recognised later as the one taken.

#include <QString>
#include <cstddef>
#include <cstdint>

class QIODevice;

namespace target {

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
  void Mix(std::uint64_t word);

  std::uint64_t hash_ = kOffsetBasis;
  std::uint64_t length_ = 0;
  // Bytes not yet making up a whole 8-byte word, so that the hash does not depend on block sizes.
  unsigned char pending_[8] = {};
  std::size_t pendingCount_ = 0;
};

// Copies everything from source to destination (both open) in large blocks, adding every byte to
// print. Gives false with the system's reason in error when a read or a write fails.
bool CopyAll(QIODevice& source, QIODevice& destination, Fingerprint& print, QString& error);

}  // namespace target
