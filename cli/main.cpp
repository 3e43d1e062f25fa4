// quarnel-cli: runs a recipe saved by Quarnel's window over files, without the window.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <iostream>

#include "cli/batch_plan.h"
#include "cli/batch_run.h"
#include "cli/command_line.h"
#include "cli/console_sinks.h"
#include "cli/exit_codes.h"
#include "cli/program_folder.h"
#include "recipe/recipe_file.h"

namespace {

int BadUsage(const std::string& problem) {
  std::cerr << "quarnel-cli: " << problem << "\nTry 'quarnel-cli --help' for more.\n";
  return cli::kBadUsage;
}

// The per-user cache folder the window uses too (~/.cache/Quarnel on Linux), made when missing;
// empty when it cannot be, and the system's temporary folder serves.
std::string CacheFolder() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty() || !QDir().mkpath(cache)) return {};
  return QDir::toNativeSeparators(cache).toStdString();
}

int Run(const cli::Options& options) {
  cli::ConsoleMessages messages(std::cout, std::cerr);
  messages.SetFile(options.recipe);
  const recipe::RecipeRead read = recipe::ReadRecipeFile(options.recipe);
  if (!read.recipe) {
    messages.ShowError(read.error);
    return read.unreadable ? cli::kIoFailure : cli::kRefused;
  }
  const cli::BatchPlan plan = cli::PlanBatch(options, read.recipe->seed);
  if (!plan.problem.empty()) return BadUsage(plan.problem);
  cli::ConsoleStatus status(std::cerr, cli::IsTerminal(2));
  const std::string programFolder =
      cli::ProgramFolder(QCoreApplication::applicationDirPath().toStdString());
  return cli::RunBatch(plan, {*read.recipe, programFolder, CacheFolder(), messages, status});
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("Quarnel");
  QCoreApplication::setApplicationVersion(QUARNEL_VERSION);
  const cli::CommandLine line = cli::ReadCommandLine(QCoreApplication::arguments());
  switch (line.then) {
    case cli::CommandLine::Then::ShowHelp: std::cout << line.text; return cli::kDone;
    case cli::CommandLine::Then::ShowVersion:
      std::cout << "quarnel-cli " << QUARNEL_VERSION << '\n';
      return cli::kDone;
    case cli::CommandLine::Then::BadUsage: return BadUsage(line.text);
    case cli::CommandLine::Then::Run: break;
  }
  return Run(line.options);
}
