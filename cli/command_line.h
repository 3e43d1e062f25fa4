#pragma once
// quarnel-cli's command line:
//   quarnel-cli --recipe FILE [--seed N] [--variants K] [--out DIR] [--log FILE] [--in-place]
//               TARGET...

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
  std::string recipe;
  std::optional<std::uint32_t> seed;      // overrides the recipe's
  std::optional<std::uint32_t> variants;  // K copies with seeds N, N + 1, ...
  std::string out;                        // folder of the copies; empty: beside each target
  std::string log;                        // log file, or folder of the logs; empty: no log
  bool inPlace = false;
  std::vector<std::string> targets;
};

struct CommandLine {
  enum class Then { Run, ShowHelp, ShowVersion, BadUsage };
  Then then = Then::Run;
  Options options;
  std::string text;  // ShowHelp: the help; BadUsage: what is wrong
};

// arguments as the program got them, its own name first.
[[nodiscard]] CommandLine ReadCommandLine(const QStringList& arguments);

}  // namespace cli
