// quarnel-cli's command line: what it runs with, and every way it is refused as bad usage.

#include <gtest/gtest.h>

#include <QStringList>

#include <string>

#include "cli/command_line.h"

namespace cli {
namespace {

CommandLine Read(const QStringList& arguments) {
  return ReadCommandLine(QStringList{"quarnel-cli"} + arguments);
}

TEST(CommandLine, TakesEveryOption) {
  const CommandLine line = Read({"--recipe", "r.json", "--seed", "4294967295", "--variants", "16",
                                 "--out", "made", "--log", "logs", "a.bin", "b.bin"});
  ASSERT_EQ(line.then, CommandLine::Then::Run) << line.text;
  EXPECT_EQ(line.options.recipe, "r.json");
  EXPECT_EQ(line.options.seed, std::optional<std::uint32_t>(4294967295u));
  EXPECT_EQ(line.options.variants, std::optional<std::uint32_t>(16));
  EXPECT_EQ(line.options.out, "made");
  EXPECT_EQ(line.options.log, "logs");
  EXPECT_FALSE(line.options.inPlace);
  EXPECT_EQ(line.options.targets, (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST(CommandLine, InPlaceAndNothingElse) {
  const CommandLine line = Read({"--in-place", "--recipe=r.json", "a.bin"});
  ASSERT_EQ(line.then, CommandLine::Then::Run) << line.text;
  EXPECT_TRUE(line.options.inPlace);
  EXPECT_FALSE(line.options.seed);
  EXPECT_FALSE(line.options.variants);
  EXPECT_EQ(line.options.out, "");
  EXPECT_EQ(line.options.log, "");
}

TEST(CommandLine, HelpAndVersion) {
  const CommandLine help = Read({"--help"});
  EXPECT_EQ(help.then, CommandLine::Then::ShowHelp);
  for (const char* option : {"--recipe", "--seed", "--variants", "--out", "--log", "--in-place"})
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  EXPECT_EQ(Read({"--version"}).then, CommandLine::Then::ShowVersion);
}

struct Bad {
  const char* name;
  QStringList arguments;
  const char* says;
};

// A row is named by its name in test output, not by its bytes.
void PrintTo(const Bad& row, std::ostream* out) { *out << row.name; }

class BadUsage : public testing::TestWithParam<Bad> {};

TEST_P(BadUsage, IsRefusedSayingWhy) {
  const CommandLine line = Read(GetParam().arguments);
  EXPECT_EQ(line.then, CommandLine::Then::BadUsage);
  EXPECT_NE(line.text.find(GetParam().says), std::string::npos) << line.text;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadUsage,
    testing::Values(
        Bad{"nothing", {}, "--recipe FILE is required"},
        Bad{"no_recipe", {"a.bin"}, "--recipe FILE is required"},
        Bad{"no_target", {"--recipe", "r.json"}, "no TARGET"},
        Bad{"recipe_without_value", {"a.bin", "--recipe"}, "Missing value"},
        Bad{"unknown_option", {"--recipe", "r.json", "--fast", "a.bin"}, "Unknown option 'fast'"},
        Bad{"seed_as_word", {"--recipe", "r", "--seed", "ten", "a"}, "--seed takes"},
        Bad{"seed_negative", {"--recipe", "r", "--seed", "-1", "a"}, "--seed takes"},
        Bad{"seed_signed", {"--recipe", "r", "--seed", "+1", "a"}, "--seed takes"},
        Bad{"seed_too_large", {"--recipe", "r", "--seed", "4294967296", "a"}, "--seed takes"},
        Bad{"seed_hexadecimal", {"--recipe", "r", "--seed", "0x10", "a"}, "--seed takes"},
        Bad{"variants_zero", {"--recipe", "r", "--variants", "0", "a"}, "--variants takes"},
        Bad{"variants_fraction", {"--recipe", "r", "--variants", "1.5", "a"}, "--variants takes"},
        Bad{"in_place_variants",
            {"--recipe", "r", "--in-place", "--variants", "2", "a"},
            "exclude each other"},
        Bad{"in_place_out",
            {"--recipe", "r", "--in-place", "--out", "d", "a"},
            "exclude each other"},
        Bad{"empty_out", {"--recipe", "r", "--out", "", "a"}, "--out takes a folder"},
        Bad{"empty_log", {"--recipe", "r", "--log", "", "a"}, "--log takes"}),
    [](const testing::TestParamInfo<Bad>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cli
