#include "cli/command_line.h"

#include <QCommandLineParser>

namespace cli {
namespace {

constexpr unsigned long long kLargestSeed = 4294967295ull;

constexpr const char* kExitStatus =
    "\nExit status: 0 done, 1 refused (the recipe, or the run as the window refuses it),\n"
    "2 bad usage, 3 a file could not be read, copied or written.\n";

// A whole decimal number from low to kLargestSeed, nothing else.
std::optional<std::uint32_t> WholeNumber(const QString& text, unsigned long long low) {
  bool ok = false;
  const unsigned long long number = text.toULongLong(&ok, 10);
  if (!ok || text.isEmpty() || !text.front().isDigit() || number < low || number > kLargestSeed)
    return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

CommandLine BadUsage(const std::string& text) {
  CommandLine line;
  line.then = CommandLine::Then::BadUsage;
  line.text = text;
  return line;
}

void Declare(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      "Runs a Quarnel recipe over each target: on a copy of it (TARGET's name with .eroded, or\n"
      ".v1, .v2 ... with --variants, before its extension), or on the target itself.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOptions({
      {"recipe", "The recipe to run (made by Tools > Save Settings As...).", "FILE"},
      {"seed", "Starts the random source from seed N instead of the recipe's.", "N"},
      {"variants", "Makes K copies of each target, with seeds N, N+1, ...", "K"},
      {"out", "Puts the copies into the folder DIR instead of beside each target.", "DIR"},
      {"log",
       "Writes the log text to FILE; when FILE is a folder, each copy's log goes into it, "
       "named after the copy.",
       "FILE"},
      {"in-place", "Changes each target itself, after the recipe's backup rule."},
  });
  parser.addPositionalArgument("TARGET", "The files to corrupt.", "TARGET...");
}

// The options' values, checked one by one.
std::optional<std::string> ReadValues(const QCommandLineParser& parser, Options& options) {
  if (!parser.isSet("recipe")) return "--recipe FILE is required";
  options.recipe = parser.value("recipe").toStdString();
  if (parser.isSet("seed")) {
    options.seed = WholeNumber(parser.value("seed"), 0);
    if (!options.seed) return "--seed takes a whole number from 0 to 4294967295";
  }
  if (parser.isSet("variants")) {
    options.variants = WholeNumber(parser.value("variants"), 1);
    if (!options.variants) return "--variants takes a whole number from 1 to 4294967295";
  }
  options.out = parser.value("out").toStdString();
  options.log = parser.value("log").toStdString();
  options.inPlace = parser.isSet("in-place");
  for (const QString& target : parser.positionalArguments())
    options.targets.push_back(target.toStdString());
  if (options.targets.empty()) return "no TARGET given";
  if (options.inPlace && options.variants) return "--in-place and --variants exclude each other";
  if (options.inPlace && parser.isSet("out")) return "--in-place and --out exclude each other";
  if (parser.isSet("out") && options.out.empty()) return "--out takes a folder";
  if (parser.isSet("log") && options.log.empty()) return "--log takes a file or a folder";
  return std::nullopt;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  Declare(parser);
  if (!parser.parse(arguments)) return BadUsage(parser.errorText().toStdString());
  CommandLine line;
  if (parser.isSet("help")) {
    line.then = CommandLine::Then::ShowHelp;
    line.text = parser.helpText().toStdString() + kExitStatus;
    return line;
  }
  if (parser.isSet("version")) {
    line.then = CommandLine::Then::ShowVersion;
    return line;
  }
  if (auto problem = ReadValues(parser, line.options)) return BadUsage(*problem);
  return line;
}

}  // namespace cli
