// Measures Undo and Redo of a pass over the file against a plain program that writes the same
// number of bytes back over a mapping of it, and what the run's journal costs a changed byte.
// Each case runs the pass, the plain write, Undo and Redo in turn, several times, and prints
// Undo's and Redo's time over the plain write's as min/median/max.
//
//   bench_history [--big] [--repetitions=N] [--benchmark_filter=...]
//   --big: 1 GiB instead of 64 MiB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/conversions.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/run_journal.h"

using namespace Quarnel32;

namespace {

// main sets this size and the repetition count from the flags before any benchmark runs.
// SettingsOf and TestFile both read the size, so it must not change once the first benchmark has
// built its TestFile.
std::size_t fileBytes = std::size_t{64} << 20;
int repetitions = 5;
bench::Silent silent;

double Seconds(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

struct TestFile {
  std::string path =
      (std::filesystem::temp_directory_path() / "quarnel-bench-history.bin").string();
  // The whole first contents stay in memory, so --big takes 1 GiB for this alone. The fixed seed
  // gives the same bytes in each run of the program.
  std::vector<std::uint8_t> pristine;

  TestFile() : pristine(fileBytes) {
    std::mt19937_64 rng(11);
    for (std::size_t i = 0; i < pristine.size(); i += 8) {
      const std::uint64_t r = rng();
      // The min keeps the last copy inside the buffer when the size is no multiple of 8. Both
      // sizes main can set are multiples, so there each step copies 8 bytes.
      std::memcpy(pristine.data() + i, &r, std::min<std::size_t>(8, pristine.size() - i));
    }
  }
  ~TestFile() { std::filesystem::remove(path); }
  // The file's first contents, written through a mapping so that its pages stay cached.
  void Reset() const {
    // Without O_TRUNC an existing file keeps its cached pages and is overwritten in place.
    // ftruncate gives a new, empty file its full length first, since touching mapped pages past
    // the end of a file raises SIGBUS.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(pristine.size())) != 0) std::abort();
    void* data = ::mmap(nullptr, pristine.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memcpy(data, pristine.data(), pristine.size());
    ::munmap(data, pristine.size());
    ::close(fd);
  }
};

// What a plain program does to put bytes back: it maps the file and copies them in.
double PlainWrite(const TestFile& file) {
  // Open, map, copy and unmap are all timed, but nothing is synced, so this measures writing to
  // cached pages rather than to the disk. It copies the whole file whatever the kind of pass
  // changed.
  return Seconds([&] {
    const int fd = ::open(file.path.c_str(), O_RDWR);
    void* data = ::mmap(nullptr, file.pristine.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memcpy(data, file.pristine.data(), file.pristine.size());
    ::munmap(data, file.pristine.size());
    ::close(fd);
  });
}

enum class Kind { RandomAllBytes, RandomPower, SearchSeven };

// Each pair of options has exactly one side on. RandomPower, for example, turns on optRandom,
// optRanPower and optAllBytes, while SearchSeven turns on optSpecificByte, optSetPower and
// optSrchSpcfc.
RunSettings SettingsOf(Kind kind) {
  RunSettings s;
  // The end is passed as hexadecimal text: 64 MiB is 67108864 bytes, or 4000000 in hex.
  s.txtEnd = HexRender(static_cast<std::int64_t>(fileBytes));
  s.optSpecificByte = kind == Kind::SearchSeven;
  s.txtRVal.assign({'6', '3'});
  s.optRandom = kind != Kind::SearchSeven;
  s.optSetPower = kind != Kind::RandomPower;
  s.optRanPower = kind == Kind::RandomPower;
  s.optAllBytes = kind != Kind::SearchSeven;
  s.optSrchSpcfc = kind == Kind::SearchSeven;
  s.txtSpecific.assign(1, '7');
  s.chkBackup = false;
  s.chkLog = false;
  return s;
}

void UndoAndRedo(benchmark::State& st, Kind kind) {
  // The sink is a namespace-level object, so the pointer stays valid after this function returns.
  SetStatusSink(&silent);
  SetMessageSink(&silent);
  // Built on the first call, after main has read the flags, then shared by the later benchmarks
  // and removed at program exit.
  static const TestFile file;
  std::vector<double> undoRatios, redoRatios, undoMs, redoMs, passMs;
  double journalPerChanged = 0;
  for (auto _ : st) {
    for (int r = 0; r < repetitions; ++r) {
      file.Reset();
      ResetState();
      State().targetPath = file.path;
      SlopeSettingsHolder slope;
      PredefinedListHolder predefined;
      passMs.push_back(1000 * Seconds([&] { Erode({SettingsOf(kind), slope, predefined}); }));
      const RunJournal* run = State().history.LastRun();
      // Returning here also keeps the statistics below from reading empty vectors when the first
      // repetition fails.
      if (run == nullptr) {
        st.SkipWithError("the pass left no run to undo");
        return;
      }
      // The max avoids dividing by zero when the pass changed nothing. Each repetition overwrites
      // the value, so the counter shows the last one.
      journalPerChanged = static_cast<double>(run->JournalBytes()) /
                          static_cast<double>(std::max<std::uint64_t>(1, run->ChangedBytes()));
      const double undo = Seconds([&] { State().history.Undo(file.path); });
      // The plain write stores the same first contents that Undo has just put back, so it can sit
      // between the two and Redo still finds the file as Undo left it.
      const double plain = PlainWrite(file);
      const double redo = Seconds([&] { State().history.Redo(file.path); });
      // An Undo of 30 ms against a plain write of 20 ms gives 1.5.
      undoRatios.push_back(undo / plain);
      redoRatios.push_back(redo / plain);
      undoMs.push_back(undo * 1000);
      redoMs.push_back(redo * 1000);
    }
  }
  st.counters["pass_ms"] = bench::Median(passMs);
  st.counters["undo_ms"] = bench::Median(undoMs);
  st.counters["redo_ms"] = bench::Median(redoMs);
  st.counters["undo_ratio_min"] = *std::min_element(undoRatios.begin(), undoRatios.end());
  st.counters["undo_ratio_median"] = bench::Median(undoRatios);
  st.counters["undo_ratio_max"] = *std::max_element(undoRatios.begin(), undoRatios.end());
  st.counters["redo_ratio_median"] = bench::Median(redoRatios);
  st.counters["journal_bytes_per_changed_byte"] = journalPerChanged;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--big") {
      fileBytes = std::size_t{1} << 30;
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      // The prefix is 14 characters long. A count of 0 or less becomes 1, so the vectors of times
      // are not left empty.
      repetitions = std::max(1, std::stoi(arg.substr(14)));
    } else {
      // The program name goes in first, as Initialize expects, followed by the flags not handled
      // here.
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::printf(
      "File: %zu MiB; %d runs; ratio = Undo (or Redo) / a plain write of the whole file "
      "through a mapping.\n",
      fileBytes >> 20, repetitions);
  // UndoAndRedo repeats the work itself, so one iteration is enough. The library's own time column
  // therefore covers all repetitions with their resets, and the counters hold the figures to
  // compare.
  for (const auto& [name, kind] : {std::pair{"RandomByte/AllBytes/Power1", Kind::RandomAllBytes},
                                   std::pair{"RandomByte/AllBytes/RandomPower", Kind::RandomPower},
                                   std::pair{"SpecificByte/Search7/Power1", Kind::SearchSeven}})
    benchmark::RegisterBenchmark(name, UndoAndRedo, kind)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
