// The CRC-32 of the BPS format: known answers, and the same value whatever the pieces.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/crc32.h"

using Quarnel32::Crc32;

namespace {

std::uint32_t CrcOf(const std::string& text) {
  Crc32 crc;
  crc.Add(text.data(), text.size());
  return crc.Value();
}

}  // namespace

TEST(Crc32, GivesTheKnownAnswers) {
  const struct {
    const char* name;
    std::string text;
    std::uint32_t crc;
  } rows[] = {
      {"nothing", "", 0x00000000u},
      {"one letter", "a", 0xE8B7BE43u},
      {"the check string", "123456789", 0xCBF43926u},
      {"a sentence", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"one zero byte", std::string(1, '\0'), 0xD202EF8Du},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CrcOf(row.text), row.crc);
  }
}

TEST(Crc32, IsTheSameFedInAnyPieces) {
  std::mt19937 random(7);
  std::string text(5000, '\0');
  for (char& c : text) c = static_cast<char>(random());
  const std::uint32_t whole = CrcOf(text);
  for (int trial = 0; trial < 50; ++trial) {
    Crc32 crc;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t part = std::min<std::size_t>(random() % 300, text.size() - at);
      crc.Add(text.data() + at, part);
      at += part;
    }
    EXPECT_EQ(crc.Value(), whole);
  }
}
