// The variable-length numbers of BPS: known spellings, round trips, and numbers too large.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/bps_number.h"

using Quarnel32::AppendBpsNumber;
using Quarnel32::BpsNumberReader;

namespace {

std::string Spelling(std::uint64_t value) {
  std::string out;
  AppendBpsNumber(out, value);
  return out;
}

// Reads a number from the start of text; counts the bytes it took.
BpsNumberReader::Step Read(const std::string& text, std::uint64_t& value, std::size_t& used) {
  BpsNumberReader reader;
  for (used = 0; used < text.size();) {
    const BpsNumberReader::Step step = reader.Add(static_cast<std::uint8_t>(text[used++]));
    if (step != BpsNumberReader::Step::More) {
      value = reader.Value();
      return step;
    }
  }
  return BpsNumberReader::Step::More;
}

}  // namespace

TEST(BpsNumber, SpellsNumbersAsTheFormatDoes) {
  const struct {
    const char* name;
    std::uint64_t value;
    std::string spelling;
  } rows[] = {
      {"zero", 0, "\x80"},
      {"the largest of one byte", 127, "\xFF"},
      {"the smallest of two bytes", 128, std::string("\x00\x80", 2)},
      {"129", 129, "\x01\x80"},
      {"the largest of two bytes", 16511, "\x7F\xFF"},
      {"the smallest of three bytes", 16512, std::string("\x00\x00\x80", 3)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Spelling(row.value), row.spelling);
    std::uint64_t value = 0;
    std::size_t used = 0;
    EXPECT_EQ(Read(row.spelling, value, used), BpsNumberReader::Step::Done);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(used, row.spelling.size());
  }
}

TEST(BpsNumber, ReadsBackEveryNumberItSpells) {
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::uint64_t value = random() >> (random() % 64);
    std::uint64_t read = 0;
    std::size_t used = 0;
    const std::string spelling = Spelling(value) + "\x01";  // a byte after it stays unread
    ASSERT_EQ(Read(spelling, read, used), BpsNumberReader::Step::Done) << value;
    EXPECT_EQ(read, value);
    EXPECT_EQ(used, spelling.size() - 1);
  }
  std::uint64_t read = 0;
  std::size_t used = 0;
  EXPECT_EQ(Read(Spelling(UINT64_MAX), read, used), BpsNumberReader::Step::Done);
  EXPECT_EQ(read, UINT64_MAX);
}

TEST(BpsNumber, RefusesNumbersPastSixtyFourBits) {
  const struct {
    const char* name;
    std::string spelling;
  } rows[] = {
      {"one past the largest",
       [] {
         std::string s = Spelling(UINT64_MAX);
         s.back() = static_cast<char>(s.back() + 1);
         return s;
       }()},
      {"eleven bytes", std::string(10, '\x00') + "\x80"},
      {"a last byte too large", std::string(9, '\x7F') + "\xFF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::uint64_t value = 0;
    std::size_t used = 0;
    EXPECT_EQ(Read(row.spelling, value, used), BpsNumberReader::Step::TooLarge);
  }
}
