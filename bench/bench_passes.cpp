// Measures every kind of pass against a plain loop over the memory-mapped file that makes the same
// change: each replacement mode with each search filter, bytes and words, preset and random
// power, the log on and off. Each case runs the loop and the pass in turn, several times, from the
// same file contents, and prints the pass's time over the loop's as min/median/max, with the
// log's bytes per line. The one-access path is measured against the fast pass over 1 MiB.
//
//   bench_passes [--big] [--no-journal] [--repetitions=N] [--benchmark_filter=...]
//   --big: 1 GiB instead of 64 MiB.
//   --no-journal: the passes keep no journal for Undo, as the command-line tool runs them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/conversions.h"
#include "engine/outlets.h"
#include "engine/pass_values.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/slope.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;

namespace {

std::size_t fileBytes = std::size_t{64} << 20;
int repetitions = 5;
bool keepJournal = true;
constexpr std::size_t kSmallFile = std::size_t{1} << 20;

bench::Silent silent;

// One file of random bytes per size, and its first contents, put back before every run.
struct TestFile {
  std::string path;
  std::vector<std::uint8_t> pristine;

  explicit TestFile(std::size_t size)
      : path((std::filesystem::temp_directory_path() /
              ("quarnel-bench-" + std::to_string(size) + ".bin"))
                 .string()),
        pristine(size) {
    std::mt19937_64 rng(7);
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(pristine.data() + i, &r, std::min<std::size_t>(8, size - i));
    }
    Reset();
  }
  ~TestFile() { std::filesystem::remove(path); }
  // Written over through a mapping, not truncated: the file's pages stay in the page cache,
  // written and mapped before, as they are for a file in use.
  void Reset() const {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ::ftruncate(fd, static_cast<off_t>(pristine.size()));
    void* data = ::mmap(nullptr, pristine.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memcpy(data, pristine.data(), pristine.size());
    ::munmap(data, pristine.size());
    ::close(fd);
  }
};

TestFile& FileOf(std::size_t size) {
  static TestFile big(fileBytes);
  static TestFile small(kSmallFile);
  return size == kSmallFile ? small : big;
}

struct Case {
  ReplacementMode mode;
  SearchFilter filter;
  bool word;
  bool randomPower;
};

const char* ModeName(ReplacementMode m) {
  switch (m) {
    case ReplacementMode::SpecificValue: return "Specific";
    case ReplacementMode::Random: return "Random";
    case ReplacementMode::Increase: return "Increase";
    case ReplacementMode::Decrease: return "Decrease";
    case ReplacementMode::Slope: return "Slope";
    case ReplacementMode::Predefined: return "Predefined";
  }
  return "?";
}

const char* FilterName(SearchFilter f) {
  switch (f) {
    case SearchFilter::AllBytes: return "All";
    case SearchFilter::SpecificValue: return "Search7";
    case SearchFilter::Range: return "Range10to200";
  }
  return "?";
}

// The settings of a case: Specific Byte 63, searching for 7 or inside 10..200, the slope 0..255
// Up Only, five predefined values; power 1 (2 for words) or random.
RunSettings SettingsOf(const Case& c, std::size_t size, bool log) {
  RunSettings s;
  s.txtEnd = HexRender(static_cast<std::int64_t>(size));
  s.txtPower.assign(1, c.word ? '2' : '1');
  s.optSetPower = !c.randomPower;
  s.optRanPower = c.randomPower;
  s.optAllBytes = c.filter == SearchFilter::AllBytes;
  s.optSrchSpcfc = c.filter == SearchFilter::SpecificValue;
  s.txtSpecific.assign(1, '7');
  s.optRange = c.filter == SearchFilter::Range;
  s.txtRangeFrom = "10";
  s.txtRangeTo = "200";
  s.optSpecificByte = c.mode == ReplacementMode::SpecificValue;
  s.optRandom = c.mode == ReplacementMode::Random;
  s.optIncrease = c.mode == ReplacementMode::Increase;
  s.optDecrease = c.mode == ReplacementMode::Decrease;
  s.optSlope = c.mode == ReplacementMode::Slope;
  s.optPredefined = c.mode == ReplacementMode::Predefined;
  s.optByte = !c.word;
  s.optLong = c.word;
  s.chkBackup = false;
  s.chkLog = log;
  return s;
}

const std::vector<std::int32_t> kPredefined = {5, 60, 120, 180, 250};

// The same change written as plainly as it can be, over the mapped file: one loop for each kind
// of case, its choices made when it is compiled, as a hand-written loop would have them.
template <ReplacementMode Mode, SearchFilter Filter, bool Word, bool RandomPower>
void PlainLoop(std::uint8_t* d, std::size_t size) {
  RandomSource random;
  SlopeState slope{0, true};
  const SlopeBounds bounds = SlopeBoundsOf(SlopeLimits{0, 255, true});
  const std::int32_t* values = kPredefined.data();
  const std::size_t count = kPredefined.size();
  std::size_t cursor = 1;
  for (std::size_t i = 0; i < size;) {
    std::int32_t old = d[i];
    if constexpr (Word) old |= i + 1 < size ? d[i + 1] << 8 : 0;
    std::int32_t value = 63;
    if constexpr (Mode == ReplacementMode::Random) value = RandomByteValue(random);
    if constexpr (Mode == ReplacementMode::Increase) value = old + 1;
    if constexpr (Mode == ReplacementMode::Decrease) value = old - 1;
    if constexpr (Mode == ReplacementMode::Slope) {
      SlopeStep(slope, bounds);
      value = slope.value;
    }
    if constexpr (Mode == ReplacementMode::Predefined) {
      if (cursor >= count) cursor = 0;
      value = values[cursor++];
    }
    bool write = true;
    if constexpr (Filter == SearchFilter::SpecificValue) write = old == 7;
    if constexpr (Filter == SearchFilter::Range) write = 10 < old && old < 200;
    if (write) {
      if constexpr (Word) {
        d[i] = static_cast<std::uint8_t>(value);
        if (i + 1 < size) d[i + 1] = static_cast<std::uint8_t>(value >> 8);
      } else {
        d[i] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
      }
    }
    if constexpr (RandomPower) {
      i += static_cast<std::size_t>(RandomStep(random));
    } else {
      i += Word ? 2 : 1;
    }
  }
}

template <int Stage = 0, ReplacementMode Mode = ReplacementMode::SpecificValue,
          SearchFilter Filter = SearchFilter::AllBytes, bool Word = false>
void PlainLoopFor(const Case& c, std::uint8_t* d, std::size_t size) {
  using M = ReplacementMode;
  using F = SearchFilter;
  if constexpr (Stage == 0) {
    switch (c.mode) {
      case M::Random: return PlainLoopFor<1, M::Random>(c, d, size);
      case M::Increase: return PlainLoopFor<1, M::Increase>(c, d, size);
      case M::Decrease: return PlainLoopFor<1, M::Decrease>(c, d, size);
      case M::Slope: return PlainLoopFor<1, M::Slope>(c, d, size);
      case M::Predefined: return PlainLoopFor<1, M::Predefined>(c, d, size);
      default: return PlainLoopFor<1, M::SpecificValue>(c, d, size);
    }
  } else if constexpr (Stage == 1) {
    switch (c.filter) {
      case F::SpecificValue: return PlainLoopFor<2, Mode, F::SpecificValue>(c, d, size);
      case F::Range: return PlainLoopFor<2, Mode, F::Range>(c, d, size);
      default: return PlainLoopFor<2, Mode, F::AllBytes>(c, d, size);
    }
  } else if constexpr (Stage == 2) {
    return c.word ? PlainLoopFor<3, Mode, Filter, true>(c, d, size)
                  : PlainLoopFor<3, Mode, Filter, false>(c, d, size);
  } else {
    return c.randomPower ? PlainLoop<Mode, Filter, Word, true>(d, size)
                         : PlainLoop<Mode, Filter, Word, false>(d, size);
  }
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A plain program's time: it opens the file, maps it, makes the change and lets it go.
double TimeLoop(const Case& c, const TestFile& file) {
  file.Reset();
  const std::size_t size = file.pristine.size();
  const auto started = std::chrono::steady_clock::now();
  const int fd = ::open(file.path.c_str(), O_RDWR);
  auto* data =
      static_cast<std::uint8_t*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  PlainLoopFor(c, data, size);
  ::munmap(data, size);
  ::close(fd);
  return Seconds(std::chrono::steady_clock::now() - started);
}

struct PassTiming {
  double seconds = 0;
  double bytesPerLine = 0;
};

PassTiming TimePass(const Case& c, const TestFile& file, bool log, bool reference = false) {
  file.Reset();
  ResetState();
  State().targetPath = file.path;
  State().predefinedCursor = 1;
  const RunSettings settings = SettingsOf(c, file.pristine.size(), log);
  SlopeSettingsHolder slope;
  PredefinedListHolder predefined;
  for (const std::int32_t value : kPredefined) predefined.entries.push_back(std::to_string(value));
  const RunInputs inputs{settings, slope, predefined};
  PassPlan plan;
  if (PlanPass(inputs, c.word, plan)) return {};
  const auto started = std::chrono::steady_clock::now();
  if (reference) {
    RunReferencePass(plan, inputs);
  } else {
    PassOptions options;
    options.keepJournal = keepJournal;
    RunPass(plan, inputs, file.path, options);
  }
  PassTiming timing{Seconds(std::chrono::steady_clock::now() - started), 0};
  if (log && State().log.LineCount() > 0)
    timing.bytesPerLine = static_cast<double>(State().log.MemoryBytes()) /
                          static_cast<double>(State().log.LineCount());
  State().log.Clear();
  return timing;
}

// The loop and the pass in turn, so that both see the same moment of a shared machine.
void PassAgainstLoop(benchmark::State& st, Case c, bool log) {
  SetStatusSink(&silent);
  SetMessageSink(&silent);
  const TestFile& file = FileOf(fileBytes);
  std::vector<double> ratios, passSeconds, loopSeconds;
  double bytesPerLine = 0;
  for (auto _ : st) {
    for (int r = 0; r < repetitions; ++r) {
      const double loop = TimeLoop(c, file);
      const PassTiming pass = TimePass(c, file, log);
      ratios.push_back(pass.seconds / loop);
      passSeconds.push_back(pass.seconds);
      loopSeconds.push_back(loop);
      bytesPerLine = pass.bytesPerLine;
    }
  }
  st.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  st.counters["ratio_median"] = bench::Median(ratios);
  st.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  st.counters["pass_ms"] = bench::Median(passSeconds) * 1000;
  st.counters["loop_ms"] = bench::Median(loopSeconds) * 1000;
  if (log) st.counters["log_bytes_per_line"] = bytesPerLine;
}

// One access at a time against the fast pass, over 1 MiB.
void ReferenceAgainstFast(benchmark::State& st) {
  SetStatusSink(&silent);
  SetMessageSink(&silent);
  const TestFile& file = FileOf(kSmallFile);
  const Case c{ReplacementMode::SpecificValue, SearchFilter::AllBytes, false, false};
  for (auto _ : st) {
    const double fast = TimePass(c, file, false).seconds;
    const double reference = TimePass(c, file, false, true).seconds;
    st.counters["reference_ms"] = reference * 1000;
    st.counters["fast_ms"] = fast * 1000;
    st.counters["times_faster"] = reference / fast;
  }
}

void RegisterAll() {
  using M = ReplacementMode;
  using F = SearchFilter;
  for (const bool word : {false, true})
    for (const bool randomPower : {false, true})
      for (const F filter : {F::AllBytes, F::SpecificValue, F::Range})
        for (const M mode :
             {M::SpecificValue, M::Random, M::Increase, M::Decrease, M::Slope, M::Predefined})
          for (const bool log : {false, true}) {
            const Case c{mode, filter, word, randomPower};
            std::string name = word ? "Word/" : "Byte/";
            name.append(randomPower ? "RandomPower/" : "Power1/");
            name.append(FilterName(filter)).append("/").append(ModeName(mode));
            name.append(log ? "/LogOn" : "/LogOff");
            benchmark::RegisterBenchmark(name.c_str(), PassAgainstLoop, c, log)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
          }
  benchmark::RegisterBenchmark("OneAccessAtATime/1MiB", ReferenceAgainstFast)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-journal") {
      keepJournal = false;
    } else if (arg == "--big") {
      fileBytes = std::size_t{1} << 30;
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::stoi(arg.substr(14)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::printf(
      "File: %zu MiB; %d runs of the loop and the pass in turn per case; ratio = pass / "
      "loop.\n",
      fileBytes >> 20, repetitions);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
