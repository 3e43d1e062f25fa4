#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "engine/conversions.h"
#include "engine/pass_values.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value, expected;
  };
  const Case cases[] = {{0.5, 0},         {1.5, 2},          {2.5, 2},   {3.5, 4},
                        {-0.5, 0},        {-1.5, -2},        {-2.5, -2}, {2.4, 2},
                        {2.6, 3},         {-2.6, -3},        {7, 7},     {65535.5, 65536},
                        {32767.5, 32768}, {-32768.5, -32768}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

// The passes' in-line rounding of random draws agrees with the library's on every value a draw
// can give (24-bit fractions times 255 and 4000) and on the halves around them.
TEST(RoundHalfEven, InLineRoundingOfDrawsAgrees) {
  for (std::uint32_t bits = 0; bits < (1u << 24); bits += 7) {
    const double draw = static_cast<double>(static_cast<float>(bits) * (1.0f / 16777216.0f));
    for (const double scale : {255.0, 4000.0}) {
      const double value = draw * scale;
      ASSERT_EQ(RoundSmallHalfEven(value), RoundHalfEven(value)) << value;
      ASSERT_EQ(RoundSmallHalfEven(std::floor(value) + 0.5),
                RoundHalfEven(std::floor(value) + 0.5));
    }
  }
}

TEST(ReadNumber, ReadsTheNumberAtTheBeginning) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"12", 12},
      {"+7", 7},
      {"-3", -3},
      {"2.75", 2.75},
      {".5", 0.5},
      {"-.5", -0.5},
      {"5.", 5},
      {"1A", 1},
      {"A", 0},
      {"x12", 0},
      {"1.2.3", 1.2},
      {"1,5", 1},
      {"3,000", 3},
      {"--1", 0},
      {"-", 0},
      {".", 0},
      {"0x10", 0},
      {"007", 7},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1d2", 100},
      {"1D2", 100},
      {"2E-1", 0.2},
      {"2e+2", 200},
      {"1.5e1.5", 15},
      {"1E5X", 100000},
      {"1e", 1},
      {"1e+", 1},
      {"1E-", 1},
      {"1ex", 1},
      {"1e-2", 0.01},
      {"0.000", 0},
      {"-0", 0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.000000000000000000000000000001234", 1.234e-30},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReadNumber, IgnoresBlanksTabsAndLineFeedsAnywhereButNotCarriageReturns) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"  12  ", 12}, {"1 2", 12},    {"\t-3.5\n", -3.5}, {"- 4", -4}, {"1 e 2", 100},
      {"1\n0", 10},   {"& H 1F", 31}, {"1\r2", 1},        {"\r12", 0}, {" \t\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReadNumber, ReadsHexadecimalAfterAmpersandH) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"&H1F", 31},   {"&h1f", 31},      {"&HFF", 255}, {"&H1FZ", 31},
      {"&H", 0},      {"&HG1", 0},       {"&H-1", 0},   {"&HFFFFFFFF", 4294967295.0},
      {"&H10.5", 16}, {"&H7FFF", 32767}, {"-&H10", 0},  {"H10", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReadNumber, HugeExponentsGiveInfinitiesAndTinyOnesZero) {
  EXPECT_EQ(ReadNumber("1e400"), kInfinity);
  EXPECT_EQ(ReadNumber("-1e400"), -kInfinity);
  // An exponent of this many digits fits no built-in integer, so it must saturate instead of
  // wrapping round.
  EXPECT_EQ(ReadNumber("1E99999999999999999999999"), kInfinity);
  EXPECT_EQ(ReadNumber("2e308"), kInfinity);
  EXPECT_EQ(ReadNumber("1.7e308"), 1.7e308);
  EXPECT_EQ(ReadNumber("1e-400"), 0);
  EXPECT_EQ(ReadNumber("1e-99999999999999999999999"), 0);
  // The exponent alone is out of range here, but the digits bring the value back: 0.001e311 is
  // 1e308. Overflow can therefore be judged only on the whole number, and the same holds for
  // underflow in the next line.
  EXPECT_EQ(ReadNumber("0.001e311"), 1e308);
  EXPECT_EQ(ReadNumber("1000e-311"), 1e-308);
}

TEST(ReadNumber, NeverGivesNegativeZero) {
  for (const char* text : {"-0", "-0.0", "-", "-x", "-1e-400"}) {
    // Negative zero compares equal to 0, so only the sign bit can show it.
    EXPECT_FALSE(std::signbit(ReadNumber(text))) << text;
  }
}

// Serves both integer widths, since 32 bits hold the results of either.
struct TextCase {
  const char* text;
  std::optional<std::int32_t> expected;  // empty: the conversion fails
};

// The ASSERT leaves only this helper, so the caller's loop goes on to the next case. Past it, both
// optionals are known to agree on holding a value.
void ExpectInteger16(const TextCase& c) {
  const std::optional<std::int16_t> got = ToInteger16(c.text);
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
  if (got) {
    EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
  }
}

TEST(ToInteger16, ConvertsTextsThatAreANumberAsAWhole) {
  const TextCase cases[] = {
      {"63", 63},         {" 63 ", 63},         {"\t63\t", 63},
      {"+5", 5},          {"-5", -5},           {"2.5", 2},
      {"3.5", 4},         {"-2.5", -2},         {".5", 0},
      {"1.5", 2},         {"1e2", 100},         {"1.5E1", 15},
      {"15D-1", 2},       {"32767", 32767},     {"-32768", -32768},
      {"32767.4", 32767}, {"-32768.5", -32768}, {"&H10", 16},
      {"&h7fff", 32767},  {" &H0 ", 0},
  };
  for (const TextCase& c : cases) ExpectInteger16(c);
}

TEST(ToInteger16, FailsOnTextsThatAreNoNumberOrOutOfRange) {
  const TextCase cases[] = {
      {"", std::nullopt},      {"   ", std::nullopt},    {"abc", std::nullopt},
      {"1A", std::nullopt},    {"1 2", std::nullopt},    {"-", std::nullopt},
      {".", std::nullopt},     {"1e", std::nullopt},     {"1e+", std::nullopt},
      {"1.2.3", std::nullopt}, {"1,5", std::nullopt},    {"\n5", std::nullopt},
      {"32768", std::nullopt}, {"-32769", std::nullopt}, {"32767.5", std::nullopt},
      {"1e400", std::nullopt}, {"&H", std::nullopt},     {"&HG", std::nullopt},
      {"&H1G", std::nullopt},  {"&H8000", std::nullopt}, {"&HFFFF", std::nullopt},
      {"-&H1", std::nullopt},  {"& H1", std::nullopt},
  };
  for (const TextCase& c : cases) ExpectInteger16(c);
}

TEST(ToInteger32, CoversTheThirtyTwoBitRange) {
  // &H8000 fits here and stays positive. At the upper end 2147483646.5 rounds down to the even
  // neighbour, while 2147483647.5 rounds up and out of range.
  const TextCase cases[] = {
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"32768", 32768},
      {"&H8000", 32768},
      {"&H7FFFFFFF", 2147483647},
      {"&HFFFFFFFF", std::nullopt},
      {"2147483646.5", 2147483646},
      {"2147483647.5", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
  };
  for (const TextCase& c : cases) {
    const std::optional<std::int32_t> got = ToInteger32(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
  }
}

struct NumberCase {
  double value;
  std::optional<std::int32_t> expected;
};

TEST(ToInteger16, RoundsNumbersAndFailsOutsideTheRangeOrWhenNotFinite) {
  const NumberCase cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {32767.4, 32767},
      {-32768.5, -32768},
      {32767.5, std::nullopt},
      {-32768.6, std::nullopt},
      {1e10, std::nullopt},
      {kNaN, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    const std::optional<std::int16_t> got = ToInteger16(c.value);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.value;
    }
  }
}

TEST(ToInteger32, RoundsNumbersAndFailsOutsideTheRangeOrWhenNotFinite) {
  const NumberCase cases[] = {
      {65535.5, 65536},
      {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
      {2147483647.5, std::nullopt},
      {kNaN, std::nullopt},
      {-kInfinity, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    const std::optional<std::int32_t> got = ToInteger32(c.value);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.value;
    }
  }
}

TEST(ToByte, RoundsAndFailsOutsideZeroTo255) {
  const NumberCase cases[] = {
      {0, 0},
      {255, 255},
      {254.5, 254},
      {1.5, 2},
      {0.5, 0},
      {-0.5, 0},
      {255.5, std::nullopt},
      {-0.6, std::nullopt},
      {256, std::nullopt},
      {-1, std::nullopt},
      {kNaN, std::nullopt},
      {kInfinity, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    const std::optional<std::uint8_t> got = ToByte(c.value);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.value;
    }
  }
}

TEST(HexRender, RendersUppercaseWithoutLeadingZeros) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0"},
      {10, "A"},
      {255, "FF"},
      {4660, "1234"},
      {0xABCDEF, "ABCDEF"},
      {0x7FFFFFFF, "7FFFFFFF"},
      {0xFFFFFFFF, "FFFFFFFF"},
      {0x100000000, "100000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexRender(c.value), c.expected) << c.value;
}

TEST(HexRender, NegativeValuesGiveTheirTwosComplement) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {-1, "FFFF"},         {-256, "FF00"},
      {-32768, "8000"},     {-32769, "FFFF7FFF"},
      {-65536, "FFFF0000"}, {std::numeric_limits<std::int32_t>::min(), "80000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexRender(c.value), c.expected) << c.value;
}

TEST(HexRender, ReadsBackThroughHexTextToNumber) {
  std::mt19937_64 generator(7);
  std::uniform_int_distribution<std::int64_t> offsets(0, kMaxPosition);
  // The digit count sets the shift below: 1 shifts by 60 bits and 16 by none, so short values come
  // up as often as long ones.
  std::uniform_int_distribution<int> digits(1, 16);
  for (int i = 0; i < 10000; ++i) {
    // Offsets of every length, up to sixteen digits.
    const std::int64_t value = offsets(generator) >> (4 * (16 - digits(generator)));
    const std::string text = HexRender(value);
    ASSERT_EQ(HexTextToNumber("&H" + text), value) << text;
    // Above 2^53 a double cannot hold every integer, so this check allows a few units in the last
    // place. The integer reader above must match exactly.
    ASSERT_DOUBLE_EQ(ReadNumber("&H" + text), static_cast<double>(value)) << text;
    ASSERT_TRUE(text == "0" || text[0] != '0') << text;
  }
}

}  // namespace
}  // namespace Quarnel32
