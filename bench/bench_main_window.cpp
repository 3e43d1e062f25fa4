// Measures a 64 MiB byte pass with the log on, started from the main window's Erode button
// (offscreen), against the same pass through the engine alone, and prints the ratio.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "mainwin/frmMain.h"

using namespace Quarnel32;

namespace {

constexpr std::size_t kFileBytes = std::size_t{64} << 20;
// The end offset as hexadecimal text: 4000000 is 67,108,864, equal to kFileBytes, so the two must
// change together.
constexpr const char* kEnd = "4000000";

bench::Silent silent;

// Borrowed from main, which must set it before a benchmark runs because TargetPath dereferences
// it.
QTemporaryDir* folder = nullptr;

std::string TargetPath() {
  const std::string path = QDir(folder->path()).filePath("target.bin").toStdString();
  if (!std::filesystem::exists(path)) {
    std::vector<char> bytes(kFileBytes);
    std::mt19937 rng(3);
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(kFileBytes));
  }
  return path;
}

void EngineAlone(benchmark::State& st) {
  SetMessageSink(&silent);
  RunSettings settings;
  settings.txtEnd = kEnd;
  settings.chkBackup = false;
  SlopeSettingsHolder slope;
  PredefinedListHolder predefined;
  State().targetPath = TargetPath();
  for (auto _ : st) {
    // Cleared within the timed loop here and in ThroughMainWindow, so each pass starts with an
    // empty log and both sides bear the cost.
    State().log.Clear();
    Erode(RunInputs{settings, slope, predefined});
  }
  State().log.Clear();
}

void ThroughMainWindow(benchmark::State& st) {
  frmMain window;
  window.show();
  SetMessageSink(&silent);
  if (!window.LoadTargetFile(TargetPath())) {
    st.SkipWithError("could not load the target");
    return;
  }
  // The widgets are found by object name, and findChild gives null for an unknown one, so these
  // strings must match the form.
  window.findChild<QLineEdit*>("txtEnd")->setText(kEnd);
  window.findChild<QCheckBox*>("chkBackup")->setChecked(false);
  auto* erode = window.findChild<QPushButton*>("cmdErode");
  for (auto _ : st) {
    State().log.Clear();
    // click() emits its signal before returning, so directly connected slots run inside the timed
    // iteration.
    erode->click();
  }
  State().log.Clear();
}

BENCHMARK(EngineAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughMainWindow)->Unit(benchmark::kMillisecond);

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Both benchmarks report in milliseconds, so the unit cancels out in main's ratio.
    for (const Run& run : runs) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first; a
  // value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  folder = &dir;
  State().programFolder = dir.path().toStdString();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark filter may leave out either side, and then no ratio is printed.
  if (reporter.seconds.count("EngineAlone") && reporter.seconds.count("ThroughMainWindow"))
    std::printf("\nThrough the main window: %.2fx the engine alone (target: at most 1.5x)\n",
                reporter.seconds["ThroughMainWindow"] / reporter.seconds["EngineAlone"]);
  benchmark::Shutdown();
  return 0;
}
