// Measures exporting the changes of a Random Byte pass over every byte of a target as a patch, and
// applying that patch onto the original: a 64 MiB target (BPS, past what IPS reaches) and a
// 16 MiB one (IPS), at power 1 (every byte) and power 100 (every hundredth). Each case exports and
// applies several times, each apply onto a fresh copy of the original, and prints the times as
// min/median/max with the patch's size.
//
//   bench_patches [--repetitions=N]

#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "engine/file_copy.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/patch_apply.h"
#include "engine/patch_export.h"
#include "engine/quarnel32.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
namespace fs = std::filesystem;

namespace {

int repetitions = 5;
bench::Silent silent;

// The original of random bytes, and the target after a Random Byte pass over all of it at power.
struct Workspace {
  fs::path folder = testing_support::MakeTemporaryFolder("quarnel-bench-patches-");
  std::string original = (folder / "original.bin").string();
  std::string target = (folder / "target.bin").string();
  std::string applied = (folder / "applied.bin").string();
  std::size_t changed = 0;  // bytes the pass changed

  Workspace(std::size_t size, int power) {
    fs::create_directories(folder / "Backup");
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, bytes.size() - i));
    }
    testing_support::WriteFile(original, bytes);
    testing_support::WriteFile(target, bytes);
    ResetState();
    State().programFolder = folder.string();
    MakeTarget(target);
    SetStatusSink(&silent);
    SetMessageSink(&silent);
    RunSettings s;
    s.txtEnd = HexRender(static_cast<std::int64_t>(size));
    s.txtPower = std::to_string(power);
    s.optSpecificByte = false;
    s.optRandom = true;
    s.chkBackup = false;
    s.chkLog = false;
    SlopeSettingsHolder slope;
    PredefinedListHolder predefined;
    Erode({s, slope, predefined});
    const std::vector<std::uint8_t> after = testing_support::ReadFile(target);
    for (std::size_t i = 0; i < size; ++i)
      if (after[i] != bytes[i]) ++changed;
  }
  ~Workspace() {
    SetStatusSink(nullptr);
    SetMessageSink(nullptr);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

double Seconds(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void Spread(benchmark::State& st, const char* name, const std::vector<double>& seconds) {
  st.counters[std::string(name) + "_ms_min"] =
      *std::min_element(seconds.begin(), seconds.end()) * 1000;
  st.counters[std::string(name) + "_ms_median"] = bench::Median(seconds) * 1000;
  st.counters[std::string(name) + "_ms_max"] =
      *std::max_element(seconds.begin(), seconds.end()) * 1000;
}

void ExportAndApply(benchmark::State& st, std::size_t size, int power, PatchFormat format) {
  Workspace w(size, power);
  const std::string patch = (w.folder / (format == PatchFormat::Ips ? "p.ips" : "p.bps")).string();
  ApplyOptions options;
  options.scratchFolder = w.folder.string();
  std::vector<double> exports, applies;
  for (auto _ : st) {
    for (int r = 0; r < repetitions; ++r) {
      ::sync();
      ExportResult exported;
      exports.push_back(
          Seconds([&] { exported = ExportPatch(w.original, w.target, patch, format); }));
      if (!exported) {
        st.SkipWithError(("export: " + exported.failure).c_str());
        return;
      }
      if (!CopyWholeFile(w.original, w.applied)) {
        st.SkipWithError("cannot copy the original");
        return;
      }
      ::sync();
      ApplyResult result;
      applies.push_back(Seconds([&] { result = ApplyPatch(patch, w.applied, options); }));
      if (!result) {
        st.SkipWithError(("apply: " + result.problem).c_str());
        return;
      }
    }
  }
  Spread(st, "export", exports);
  Spread(st, "apply", applies);
  st.counters["patch_MiB"] = static_cast<double>(fs::file_size(patch)) / (1 << 20);
  st.counters["changed_bytes"] = static_cast<double>(w.changed);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::stoi(arg.substr(14)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::printf("%d exports and applies of each; the apply onto a fresh copy of the original.\n",
              repetitions);
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* name;
    std::size_t size;
    int power;
    PatchFormat format;
  } cases[] = {
      {"BPS/64MiB/RandomByte/power1", 64 * kMiB, 1, PatchFormat::Bps},
      {"BPS/64MiB/RandomByte/power100", 64 * kMiB, 100, PatchFormat::Bps},
      {"IPS/16MiB/RandomByte/power1", 16 * kMiB, 1, PatchFormat::Ips},
      {"IPS/16MiB/RandomByte/power100", 16 * kMiB, 100, PatchFormat::Ips},
  };
  for (const auto& c : cases)
    benchmark::RegisterBenchmark(
        c.name, [c](benchmark::State& st) { ExportAndApply(st, c.size, c.power, c.format); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
