// Measures the log. Appending: the lines of a power-1 Random Byte pass over 64 MiB (and over 1 GiB
// with --big), each position drawn and stored into a window as the pass does, with the log on and
// off. Saving: WriteText of a pass's log against one fwrite of the same text, to a temporary file
// and to /dev/null, with the log in memory and moved to its temporary file. Reading: the forty
// lines a view of the log panel paints, at random places. New memory: what the system takes to hand
// out as much memory as the log's blocks fill, in the large pieces they come in, each page touched
// once. Prints min / median / max over the repetitions after the usual table.
//
//   bench_log [--big] [--text-folder=FOLDER] [Google Benchmark flags]
//
// The saved text goes to the system's temporary folder unless FOLDER is given: a folder in memory
// (/dev/shm) keeps the disk's write-back, which the repetitions soon run into, out of the figures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corruption_log.h"
#include "engine/large_memory.h"
#include "engine/pass_values.h"
#include "engine/random_source.h"

using namespace Quarnel32;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kSmallPass = 64 * kMiB;
constexpr std::size_t kBigPass = 1024 * kMiB;
constexpr std::size_t kSavedLines = 16 * kMiB;  // a 16 MiB pass: over half a gigabyte of text
constexpr int kRepetitions = 5;

// The pass's inner loop over a window of the file: a random byte at each position, logged or not.
template <bool Log>
void RandomBytePass(CorruptionLog& log, std::size_t lines, std::vector<std::uint8_t>& window) {
  RandomSource random;
  if constexpr (Log) log.BeginRun("&H1", false);
  const std::size_t mask = window.size() - 1;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::int32_t value = RandomByteValue(random);
    window[i & mask] = static_cast<std::uint8_t>(value);
    if constexpr (Log) log.Append(i + 1, 0, value, i == 0);
  }
}

template <bool Log>
void Pass(benchmark::State& st, std::size_t lines) {
  std::vector<std::uint8_t> window(kMiB);
  CorruptionLog log;
  double bytesPerLine = 0, inMemory = 0, spilled = 0;
  for (auto _ : st) {
    RandomBytePass<Log>(log, lines, window);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
    st.PauseTiming();
    inMemory = static_cast<double>(log.MemoryBytes());
    spilled = static_cast<double>(log.SpilledBytes());
    bytesPerLine = (inMemory + spilled) / static_cast<double>(lines);
    log.Clear();
    st.ResumeTiming();
  }
  st.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  if (Log) {
    st.counters["bytes_per_line"] = bytesPerLine;
    st.counters["memory_MiB"] = inMemory / kMiB;
    st.counters["spilled_MiB"] = spilled / kMiB;
  }
}

// New memory as the log's blocks take it: large pieces, each of their pages written once. Given
// back outside the timing.
void NewMemory(benchmark::State& st, std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  std::vector<void*> pieces;
  pieces.reserve(bytes / kLargePageBytes);
  for (auto _ : st) {
    for (std::size_t taken = 0; taken < bytes; taken += kLargePageBytes) {
      auto* piece = static_cast<std::uint8_t*>(AllocateLarge(kLargePageBytes));
      if (piece == nullptr) {
        st.SkipWithError("no memory");
        break;
      }
      for (std::size_t at = 0; at < kLargePageBytes; at += kPage) piece[at] = 1;
      pieces.push_back(piece);
    }
    benchmark::ClobberMemory();
    st.PauseTiming();
    for (void* piece : pieces) FreeLarge(piece, kLargePageBytes);
    pieces.clear();
    st.ResumeTiming();
  }
  st.counters["s_per_GiB"] = benchmark::Counter(
      static_cast<double>(bytes) / static_cast<double>(kMiB * 1024),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The log a 16 MiB pass makes, in memory or moved to its temporary file, and its text.
std::size_t savedTextBytes = 0;
struct SavedLog {
  CorruptionLog inMemory, spilled;
  std::string text;
  SavedLog() {
    std::vector<std::uint8_t> window(kMiB);
    spilled.SetMemoryBudget(1);
    RandomBytePass<true>(inMemory, kSavedLines, window);
    RandomBytePass<true>(spilled, kSavedLines, window);
    text = inMemory.Text();
    savedTextBytes = text.size();
  }
};
SavedLog& Saved() {
  static SavedLog saved;
  return saved;
}

// Each save starts from the same state of the disk: no file of that name (a truncated file's pages
// are freed, or written back first, inside the timed open) and no dirty pages of an earlier save.
void StartFromCleanDisk(const std::string& path) {
  if (path == "/dev/null") return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  ::sync();
}

void WriteTextTo(benchmark::State& st, const CorruptionLog& log, const std::string& path) {
  StartFromCleanDisk(path);
  for (auto _ : st) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (log.WriteText(out).end != CorruptionLog::WriteEnd::Written) st.SkipWithError("not written");
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(Saved().text.size()));
}

void FwriteTo(benchmark::State& st, const std::string& path) {
  const std::string& text = Saved().text;
  StartFromCleanDisk(path);
  for (auto _ : st) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size())
      st.SkipWithError("not written");
    if (file) std::fclose(file);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(text.size()));
}

// Forty consecutive lines at a random place, as a repaint of the log panel reads them.
void PaintLines(benchmark::State& st, const CorruptionLog& log) {
  std::mt19937_64 random(7);
  std::size_t characters = 0;
  for (auto _ : st) {
    const std::size_t first = random() % (log.LineCount() - 40);
    for (std::size_t i = first; i < first + 40; ++i) characters += log.Line(i).size();
  }
  benchmark::DoNotOptimize(characters);
}

void RegisterAll(bool big, const std::string& file) {
  const auto pass = [](const char* name, auto function, std::size_t lines) {
    benchmark::RegisterBenchmark(name, function, lines)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions);
  };
  pass("PassLogOff/64MiB", Pass<false>, kSmallPass);
  pass("PassLogOn/64MiB", Pass<true>, kSmallPass);
  if (big) {
    pass("PassLogOff/1GiB", Pass<false>, kBigPass);
    pass("PassLogOn/1GiB", Pass<true>, kBigPass);
  }
  // As much as the log holds at 64 MiB, and as it takes in all at 1 GiB (in memory and in the
  // file's cache).
  pass("NewMemory/64MiB", NewMemory, kSmallPass);
  if (big) pass("NewMemory/1GiB", NewMemory, kBigPass);
  const auto save = [](const char* name, auto function) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions);
  };
  save("WriteText/file", [file](benchmark::State& st) { WriteTextTo(st, Saved().inMemory, file); });
  save("WriteTextSpilled/file",
       [file](benchmark::State& st) { WriteTextTo(st, Saved().spilled, file); });
  save("Fwrite/file", [file](benchmark::State& st) { FwriteTo(st, file); });
  save("WriteText/devnull",
       [](benchmark::State& st) { WriteTextTo(st, Saved().inMemory, "/dev/null"); });
  save("Fwrite/devnull", [](benchmark::State& st) { FwriteTo(st, "/dev/null"); });
  benchmark::RegisterBenchmark("Paint40Lines/memory", [](benchmark::State& st) {
    PaintLines(st, Saved().inMemory);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Paint40Lines/spilled", [](benchmark::State& st) {
    PaintLines(st, Saved().spilled);
  })->Unit(benchmark::kMicrosecond);
}

// Keeps every repetition's time and the last counters of each benchmark for the summary.
class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      seconds[name].push_back(run.GetAdjustedRealTime() / 1e3);  // reported in milliseconds
      for (const auto& [key, counter] : run.counters) counters[name][key] = counter.value;
    }
  }
  std::map<std::string, std::vector<double>> seconds;
  std::map<std::string, std::map<std::string, double>> counters;
};

struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

void PrintSummary(SummaryReporter& r, const std::string& file) {
  const auto has = [&](const std::string& name) { return r.seconds.count(name) != 0; };
  const auto row = [&](const std::string& name, const char* what) {
    if (!has(name)) return;
    const Spread s = SpreadOf(r.seconds[name]);
    std::printf("  %-26s %8.1f / %8.1f / %8.1f ms", what, s.min * 1e3, s.median * 1e3, s.max * 1e3);
    auto& c = r.counters[name];
    if (c.count("ns_per_line")) std::printf("  %5.2f ns a line", c["ns_per_line"] * 1e9);
    if (c.count("s_per_GiB")) std::printf("  %6.1f ms a GiB", c["s_per_GiB"] * 1e3);
    if (c.count("bytes_per_line"))
      std::printf(", %.3f bytes a line (%.0f MiB in memory, %.0f MiB in the file)",
                  c["bytes_per_line"], c["memory_MiB"], c["spilled_MiB"]);
    std::printf("\n");
  };
  const auto ratio = [&](const std::string& a, const std::string& b, const char* what) {
    if (!has(a) || !has(b)) return;
    std::printf("  %-26s %.2fx (medians)\n", what,
                SpreadOf(r.seconds[a]).median / SpreadOf(r.seconds[b]).median);
  };
  std::printf("\nmin / median / max over %d repetitions\n", kRepetitions);
  std::printf("Appending the lines of a power-1 Random Byte pass:\n");
  row("PassLogOff/64MiB", "64 MiB, log off");
  row("PassLogOn/64MiB", "64 MiB, log on");
  ratio("PassLogOn/64MiB", "PassLogOff/64MiB", "log on / log off, 64 MiB");
  row("PassLogOff/1GiB", "1 GiB, log off");
  row("PassLogOn/1GiB", "1 GiB, log on");
  ratio("PassLogOn/1GiB", "PassLogOff/1GiB", "log on / log off, 1 GiB");
  ratio("PassLogOn/1GiB", "PassLogOn/64MiB", "1 GiB / 64 MiB, log on");
  if (!has("PassLogOn/1GiB")) std::printf("  (1 GiB and the growth ratio: run with --big)\n");
  // The log's part of a line's time, which is what grows with the log.
  const auto logShare = [&](const std::string& on, const std::string& off, std::size_t lines) {
    return (SpreadOf(r.seconds[on]).median - SpreadOf(r.seconds[off]).median) * 1e9 /
           static_cast<double>(lines);
  };
  if (has("PassLogOn/64MiB") && has("PassLogOff/64MiB")) {
    std::printf("  the log's own time a line  %.2f ns at 64 MiB",
                logShare("PassLogOn/64MiB", "PassLogOff/64MiB", kSmallPass));
    if (has("PassLogOn/1GiB") && has("PassLogOff/1GiB"))
      std::printf(", %.2f ns at 1 GiB", logShare("PassLogOn/1GiB", "PassLogOff/1GiB", kBigPass));
    std::printf(" (medians, log on - log off)\n");
  }
  if (has("NewMemory/64MiB"))
    std::printf("New memory, taken 2 MiB at a time and each page touched once:\n");
  row("NewMemory/64MiB", "64 MiB");
  row("NewMemory/1GiB", "1 GiB");
  if (savedTextBytes == 0) return;
  std::printf("Saving %zu lines (%.0f MiB of text) to %s:\n", kSavedLines,
              static_cast<double>(savedTextBytes) / kMiB, file.c_str());
  row("WriteText/file", "WriteText to a file");
  row("WriteTextSpilled/file", "WriteText, log in its file");
  row("Fwrite/file", "one fwrite to a file");
  ratio("WriteText/file", "Fwrite/file", "WriteText / fwrite, file");
  ratio("WriteTextSpilled/file", "Fwrite/file", "spilled WriteText / fwrite");
  row("WriteText/devnull", "WriteText to /dev/null");
  row("Fwrite/devnull", "one fwrite to /dev/null");
}

}  // namespace

int main(int argc, char** argv) {
  bool big = false;
  std::filesystem::path folder = std::filesystem::temp_directory_path();
  constexpr std::string_view kFolderFlag = "--text-folder=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--big") {
      big = true;
    } else if (arg.starts_with(kFolderFlag)) {
      folder = arg.substr(kFolderFlag.size());
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  const std::string file = (folder / "quarnel-bench-log.txt").string();
  RegisterAll(big, file);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter, file);
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  benchmark::Shutdown();
  return 0;
}
