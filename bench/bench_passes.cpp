// Measures the passes over a 64 MiB file against a plain loop over the mapped file that makes the
// same change, and the one-access-at-a-time path against the fast one over 1 MiB. Prints the
// ratios and the log's bytes per replacement after the usual table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/pass_values.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

using namespace Quarnel32;

namespace {

constexpr std::size_t kBigFile = std::size_t{64} << 20;
constexpr std::size_t kSmallFile = std::size_t{1} << 20;

class Silent final : public StatusSink, public MessageSink {
 public:
  void SetStatus(const std::string&) override {}
  void ShowPutOffset(const PutOffset&, bool) override {}
  void ShowMessage(MessageIcon, const std::string&, const std::string&) override {}
};
Silent silent;

std::string FilePath(std::size_t size) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("quarnel-bench-" + std::to_string(size) + ".bin");
  if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != size) {
    std::vector<char> bytes(size);
    std::mt19937 rng(7);
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  }
  return path.string();
}

// A plain loop over the mapped file: the limit a pass can approach.
template <typename Change>
void MappedLoop(benchmark::State& st, std::size_t size, Change change) {
  const std::string path = FilePath(size);
  for (auto _ : st) {
    const int fd = ::open(path.c_str(), O_RDWR);
    auto* data = static_cast<std::uint8_t*>(
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    change(data, size);
    benchmark::DoNotOptimize(data[size - 1]);
    ::munmap(data, size);
    ::close(fd);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * size));
}

void LoopSpecific(benchmark::State& st) {
  MappedLoop(st, kBigFile, [](std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) d[i] = 63;
  });
}
void LoopRandom(benchmark::State& st) {
  MappedLoop(st, kBigFile, [](std::uint8_t* d, std::size_t n) {
    RandomSource random;
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(RandomByteValue(random));
  });
}
void LoopWordPower2(benchmark::State& st) {
  MappedLoop(st, kBigFile, [](std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      d[i] = 63;
      d[i + 1] = 0;
    }
  });
}

struct Settings {
  bool random = false;
  bool word = false;
  bool log = false;
};

void Pass(benchmark::State& st, std::size_t size, Settings s, bool reference) {
  SetStatusSink(&silent);
  SetMessageSink(&silent);
  RunSettings settings;
  settings.txtStart = "1";
  settings.txtEnd = HexRender(static_cast<std::int64_t>(size));
  settings.txtPower = s.word ? "2" : "1";
  settings.optSpecificByte = !s.random;
  settings.optRandom = s.random;
  settings.optByte = !s.word;
  settings.optLong = s.word;
  settings.chkLog = s.log;
  SlopeSettingsHolder slope;
  PredefinedListHolder predefined;
  RunInputs inputs{settings, slope, predefined};
  State().targetPath = FilePath(size);
  PassPlan plan;
  if (PlanPass(inputs, s.word, plan)) {
    st.SkipWithError("refused");
    return;
  }
  double bytesPerLine = 0;
  for (auto _ : st) {
    State().log.Clear();
    (reference ? RunReferencePass : RunPass)(plan, inputs);
    if (s.log && State().log.LineCount() > 0)
      bytesPerLine = static_cast<double>(State().log.MemoryBytes()) /
                     static_cast<double>(State().log.LineCount());
  }
  State().log.Clear();
  if (s.log) st.counters["log_bytes_per_line"] = bytesPerLine;
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * size));
}

void ByteSpecificLogOff(benchmark::State& st) { Pass(st, kBigFile, {false, false, false}, false); }
void ByteSpecificLogOn(benchmark::State& st) { Pass(st, kBigFile, {false, false, true}, false); }
void ByteRandomLogOff(benchmark::State& st) { Pass(st, kBigFile, {true, false, false}, false); }
void ByteRandomLogOn(benchmark::State& st) { Pass(st, kBigFile, {true, false, true}, false); }
void WordPower2LogOff(benchmark::State& st) { Pass(st, kBigFile, {false, true, false}, false); }
void WordPower2LogOn(benchmark::State& st) { Pass(st, kBigFile, {false, true, true}, false); }
void FastOneMiB(benchmark::State& st) { Pass(st, kSmallFile, {false, false, false}, false); }
void ReferenceOneMiB(benchmark::State& st) { Pass(st, kSmallFile, {false, false, false}, true); }

BENCHMARK(LoopSpecific)->Unit(benchmark::kMillisecond);
BENCHMARK(ByteSpecificLogOff)->Unit(benchmark::kMillisecond);
BENCHMARK(ByteSpecificLogOn)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(ByteRandomLogOff)->Unit(benchmark::kMillisecond);
BENCHMARK(ByteRandomLogOn)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopWordPower2)->Unit(benchmark::kMillisecond);
BENCHMARK(WordPower2LogOff)->Unit(benchmark::kMillisecond);
BENCHMARK(WordPower2LogOn)->Unit(benchmark::kMillisecond);
BENCHMARK(FastOneMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceOneMiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
      if (auto it = run.counters.find("log_bytes_per_line"); it != run.counters.end())
        logBytes[run.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> seconds;
  std::map<std::string, double> logBytes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* pass, const char* loop) {
    if (!reporter.seconds.count(pass) || !reporter.seconds.count(loop)) return;
    std::printf("%-22s %6.2fx the plain loop", pass, reporter.seconds[pass] / reporter.seconds[loop]);
    if (reporter.logBytes.count(pass)) std::printf(", %.1f bytes of log a replacement", reporter.logBytes[pass]);
    std::printf("\n");
  };
  std::printf("\nRatios (targets: log off at most 3x, log on at most 10x and 16 bytes a line):\n");
  ratio("ByteSpecificLogOff", "LoopSpecific");
  ratio("ByteSpecificLogOn", "LoopSpecific");
  ratio("ByteRandomLogOff", "LoopRandom");
  ratio("ByteRandomLogOn", "LoopRandom");
  ratio("WordPower2LogOff", "LoopWordPower2");
  ratio("WordPower2LogOn", "LoopWordPower2");
  if (reporter.seconds.count("ReferenceOneMiB") && reporter.seconds.count("FastOneMiB"))
    std::printf("One access at a time over 1 MiB: the fast pass is %.0fx faster\n",
                reporter.seconds["ReferenceOneMiB"] / reporter.seconds["FastOneMiB"]);
  benchmark::Shutdown();
  return 0;
}
