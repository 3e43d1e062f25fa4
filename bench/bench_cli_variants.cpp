// Measures quarnel-cli making K variants of a file in one call against K calls that make one copy
// each, seeds N to N + K - 1 either way, so that both sides make the same files. The one call reads
// the target once and starts once; the K calls each start, read the recipe and copy the target.
// Each side runs in turn, several times, and the times and the ratio variants / singles are
// printed as min/median/max. The first round checks that both sides made the same bytes.
//
//   bench_cli_variants [--big] [--variants=K] [--repetitions=N]
//   --big: 256 MiB instead of 64 MiB; K is 16 unless told.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/conversions.h"
#include "recipe/recipe.h"
#include "recipe/recipe_file.h"
#include "tests/engine/engine_test_support.h"

namespace fs = std::filesystem;

namespace {

std::size_t fileBytes = std::size_t{64} << 20;
int variants = 16;
int repetitions = 5;
constexpr std::uint32_t kFirstSeed = 100;

// A target of random bytes and a recipe, in a folder of their own.
struct Workspace {
  fs::path folder = testing_support::MakeTemporaryFolder("quarnel-bench-cli-");
  std::string target = (folder / "game.bin").string();
  std::string recipe = (folder / "recipe.json").string();

  explicit Workspace(const recipe::Recipe& made) {
    std::vector<std::uint8_t> bytes(fileBytes);
    std::mt19937_64 rng(11);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, bytes.size() - i));
    }
    testing_support::WriteFile(target, bytes);
    if (const std::string error = recipe::WriteRecipeFile(recipe, made); !error.empty())
      throw std::runtime_error(error);
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // An empty folder for one side's files.
  [[nodiscard]] fs::path Fresh(const std::string& name) const {
    const fs::path out = folder / name;
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
  }
};

void RunTool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral(QUARNEL_CLI), arguments);
  if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit ||
      tool.exitCode() != 0)
    throw std::runtime_error("quarnel-cli failed: " + tool.readAllStandardError().toStdString());
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

double Seconds(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void MinMedianMax(benchmark::State& st, const std::string& name, const std::vector<double>& v) {
  st.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
  st.counters[name + "_median"] = bench::Median(v);
  st.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
}

void VariantsAgainstSingles(benchmark::State& st, const recipe::Recipe& made) {
  const Workspace w(made);
  std::vector<double> ratios, variantMs, singleMs;
  for (auto _ : st) {
    for (int r = 0; r < repetitions; ++r) {
      const fs::path many = w.Fresh("variants");
      const fs::path one = w.Fresh("singles");
      // Each side starts with nothing waiting to be written back.
      ::sync();
      const double a = Seconds([&] {
        RunTool({"--recipe", Q(w.recipe), "--seed", QString::number(kFirstSeed), "--variants",
                 QString::number(variants), "--out", Q(many), "--log", Q(many), Q(w.target)});
      });
      ::sync();
      const double b = Seconds([&] {
        for (int i = 0; i < variants; ++i) {
          const fs::path own = one / std::to_string(i);
          fs::create_directory(own);
          RunTool({"--recipe", Q(w.recipe), "--seed",
                   QString::number(kFirstSeed + static_cast<std::uint32_t>(i)), "--out", Q(own),
                   "--log", Q(own), Q(w.target)});
        }
      });
      if (r == 0) {
        for (int i = 0; i < variants; ++i) {
          const std::string tag = "game.v" + std::to_string(i + 1);
          const fs::path single = one / std::to_string(i);
          if (testing_support::ReadFile((many / (tag + ".bin")).string()) !=
                  testing_support::ReadFile((single / "game.eroded.bin").string()) ||
              testing_support::ReadFile((many / (tag + ".log.txt")).string()) !=
                  testing_support::ReadFile((single / "game.eroded.log.txt").string())) {
            st.SkipWithError(("variant " + std::to_string(i + 1) + " differs").c_str());
            return;
          }
        }
      }
      ratios.push_back(a / b);
      variantMs.push_back(a * 1000);
      singleMs.push_back(b * 1000);
    }
  }
  MinMedianMax(st, "ratio", ratios);
  MinMedianMax(st, "variants_ms", variantMs);
  MinMedianMax(st, "singles_ms", singleMs);
}

// Random Byte over the whole file, every 4 KiB, logged: the copies are most of the work.
recipe::Recipe Sparse() {
  recipe::Recipe made;
  made.main.optSpecificByte = false;
  made.main.optRandom = true;
  made.main.txtEnd = Quarnel32::HexRender(static_cast<std::int64_t>(fileBytes));
  made.main.txtPower = "1000";
  made.main.chkBackup = false;
  return made;
}

// Random Byte at every byte of the file, not logged: the passes are most of the work.
recipe::Recipe EveryByte() {
  recipe::Recipe made = Sparse();
  made.main.txtPower.assign(1, '1');
  made.main.chkLog = false;
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--big") {
      fileBytes = std::size_t{256} << 20;
    } else if (arg.rfind("--variants=", 0) == 0) {
      variants = std::max(1, std::stoi(arg.substr(11)));
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::stoi(arg.substr(14)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::printf(
      "File: %zu MiB; %d variants in one call against %d calls; %d runs of each side in turn; "
      "ratio = variants / singles.\n",
      fileBytes >> 20, variants, variants, repetitions);
  benchmark::RegisterBenchmark("Sparse/LogOn",
                               [](benchmark::State& st) { VariantsAgainstSingles(st, Sparse()); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "EveryByte/LogOff", [](benchmark::State& st) { VariantsAgainstSingles(st, EveryByte()); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
