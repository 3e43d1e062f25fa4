#pragma once
// Which files a call of quarnel-cli makes, worked out whole before anything is read or written:
// the copies and their names, each one's seed, log and recipe.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

struct CopyJob {
  std::string path;  // the file the pass changes: a copy, or the target itself
  std::optional<std::uint32_t> seed;
  std::string log;     // where its log goes; empty: no log
  std::string recipe;  // where the recipe with its seed goes (variants); empty: none
};

struct TargetJob {
  std::string target;
  bool inPlace = false;
  std::vector<CopyJob> copies;  // one, or one per variant
};

struct BatchPlan {
  std::vector<TargetJob> targets;
  std::string problem;  // when not empty: the bad usage; nothing is to be done
};

// The seed is --seed, else the recipe's; variants need one.
[[nodiscard]] BatchPlan PlanBatch(const Options& options, std::optional<std::uint32_t> recipeSeed);

// "game.bin" and "v1" give "game.v1.bin": the tag goes before the last extension.
[[nodiscard]] std::string TaggedName(const std::string& fileName, const std::string& tag);
// "game.v1.bin" gives "game.v1" + suffix: a log or recipe named after its copy.
[[nodiscard]] std::string NamedAfter(const std::string& fileName, const std::string& suffix);

inline constexpr const char* kCopyTag = "eroded";
inline constexpr const char* kLogSuffix = ".log.txt";
inline constexpr const char* kRecipeSuffix = ".recipe.json";

}  // namespace cli
