#include "target/file_fingerprint.h"

#include <QIODevice>
#include <cstring>
#include <vector>

namespace target {

namespace {
constexpr qint64 kBlockSize = qint64{1} << 20;
}

// FNV-1a over 64-bit words, folding the high bits down after each multiply so that every bit of
// a word reaches every bit of the hash.
void Fingerprint::Mix(std::uint64_t word) {
  hash_ ^= word;
  hash_ *= kPrime;
  hash_ ^= hash_ >> 29;
}

void Fingerprint::Add(const char* data, std::size_t size) {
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

bool CopyAll(QIODevice& source, QIODevice& destination, Fingerprint& print, QString& error) {
  std::vector<char> block(static_cast<std::size_t>(kBlockSize));
  for (;;) {
    const qint64 got = source.read(block.data(), kBlockSize);
    if (got < 0) {
      error = source.errorString();
      return false;
    }
    if (got == 0) return true;
    print.Add(block.data(), static_cast<std::size_t>(got));
    if (destination.write(block.data(), got) != got) {
      error = destination.errorString();
      return false;
    }
  }
}

}  // namespace target
