// The working copy's fingerprint: every byte counts, the blocks it is fed in do not.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/file_fingerprint.h"

using Quarnel32::Fingerprint;

namespace {

Fingerprint PrintInBlocks(const std::vector<char>& data, std::size_t block) {
  Fingerprint print;
  for (std::size_t at = 0; at < data.size(); at += block)
    print.Add(data.data() + at, std::min(block, data.size() - at));
  return print;
}

}  // namespace

TEST(FileFingerprint, SeesEveryByteAndNotTheBlocks) {
  std::vector<char> bytes(1000);
  std::mt19937 random(17);
  for (char& byte : bytes) byte = static_cast<char>(random());
  const Fingerprint whole = PrintInBlocks(bytes, bytes.size());
  EXPECT_EQ(whole.Length(), 1000u);
  for (const std::size_t block : {1u, 3u, 7u, 8u, 13u, 64u, 999u})
    EXPECT_TRUE(PrintInBlocks(bytes, block) == whole) << "block " << block;
  for (const std::size_t at : {0u, 1u, 7u, 8u, 500u, 991u, 992u, 999u}) {
    for (const int bit : {0, 7}) {
      std::vector<char> changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      EXPECT_FALSE(PrintInBlocks(changed, 64) == whole) << "byte " << at << " bit " << bit;
    }
  }
  // Same bytes with one more zero byte: a different length, and a different hash too.
  std::vector<char> longer = bytes;
  longer.push_back('\0');
  EXPECT_NE(PrintInBlocks(longer, 64).Hash(), whole.Hash());
}
