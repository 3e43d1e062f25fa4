// Measures the copies around a run against what plain programs do with the same bytes: the backup
// (Erode with Backup File ticked against the same run without it, and the copy alone against a
// plain read-and-write copy), Restore against a dd-like copy with fdatasync, and saving the log
// against one fwrite of the same text. Each case runs both in turn, several times, and prints the
// ratio as min/median/max.
//
//   bench_copies [--big] [--repetitions=N]
//   --big: 1 GiB instead of 256 MiB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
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
#include "engine/quarnel32.h"
#include "targetfile/target_file.h"
#include "tests/engine/engine_test_support.h"

using namespace Quarnel32;
namespace fs = std::filesystem;

namespace {

std::size_t fileBytes = std::size_t{256} << 20;
int repetitions = 5;
constexpr std::size_t kBlock = std::size_t{1} << 20;

bench::Silent silent;

// A program folder with a Backup folder and a target of random bytes, in a folder of its own.
struct Workspace {
  fs::path folder = testing_support::MakeTemporaryFolder("quarnel-bench-copies-");
  std::string target = (folder / "target.bin").string();

  Workspace() {
    fs::create_directories(folder / "Backup");
    std::vector<std::uint8_t> bytes(fileBytes);
    std::mt19937_64 rng(11);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, bytes.size() - i));
    }
    testing_support::WriteFile(target, bytes);
    ResetState();
    State().programFolder = folder.string();
    MakeTarget(target);
    SetStatusSink(&silent);
    SetMessageSink(&silent);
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

// Reads source and writes destination in large blocks, as cp or dd do; fdatasync at the end when
// asked.
void PlainCopy(const std::string& source, const std::string& destination, bool sync) {
  const int in = ::open(source.c_str(), O_RDONLY);
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(kBlock);
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got <= 0) break;
    if (::write(out, block.data(), static_cast<std::size_t>(got)) != got) break;
  }
  if (sync) ::fdatasync(out);
  ::close(in);
  ::close(out);
}

// Runs ours and theirs in turn and reports ours / theirs.
void Ratios(benchmark::State& st, const std::function<double()>& ours,
            const std::function<double()>& theirs) {
  std::vector<double> ratios, oursSeconds, theirsSeconds;
  for (auto _ : st) {
    for (int r = 0; r < repetitions; ++r) {
      // Each side starts with nothing waiting to be written back, so that neither is held up by
      // the other's writes.
      ::sync();
      const double a = theirs();
      ::sync();
      const double b = ours();
      ratios.push_back(b / a);
      oursSeconds.push_back(b);
      theirsSeconds.push_back(a);
    }
  }
  st.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  st.counters["ratio_median"] = bench::Median(ratios);
  st.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  st.counters["ours_ms"] = bench::Median(oursSeconds) * 1000;
  st.counters["theirs_ms"] = bench::Median(theirsSeconds) * 1000;
}

// A pass over the whole file, Specific Byte 63, the log off.
RunSettings WholeFileRun(bool backup) {
  RunSettings s;
  s.txtEnd = HexRender(static_cast<std::int64_t>(fileBytes));
  s.chkBackup = backup;
  s.chkLog = false;
  return s;
}

void ErodeWithBackupAgainstWithout(benchmark::State& st) {
  Workspace w;
  SlopeSettingsHolder slope;
  PredefinedListHolder predefined;
  const RunSettings with = WholeFileRun(true);
  const RunSettings without = WholeFileRun(false);
  Ratios(
      st, [&] { return Seconds([&] {
                  Erode({with, slope, predefined});
                }); },
      [&] { return Seconds([&] {
              Erode({without, slope, predefined});
            }); });
}

void BackupCopyAgainstPlainCopy(benchmark::State& st) {
  Workspace w;
  const std::string backup = (w.folder / "Backup" / "target.bin").string();
  const std::string plain = (w.folder / "plain.bin").string();
  Ratios(
      st, [&] { return Seconds([&] { CopyWholeFile(w.target, backup); }); },
      [&] { return Seconds([&] { PlainCopy(w.target, plain, false); }); });
}

void RestoreAgainstDdWithSync(benchmark::State& st) {
  Workspace w;
  if (!targetfile::LoadTarget(w.target).workingCopyTaken) {
    st.SkipWithError("no working copy");
    return;
  }
  const std::string copy = targetfile::WorkingCopyPath();
  const std::string plain = (w.folder / "plain.bin").string();
  Ratios(
      st, [&] { return Seconds([&] { targetfile::RestoreTarget(); }); },
      [&] { return Seconds([&] { PlainCopy(copy, plain, true); }); });
}

// The log of a power-1 Random Byte pass over the file, saved as text.
void SaveLogAgainstFwrite(benchmark::State& st) {
  Workspace w;
  RunSettings s;
  s.txtEnd = HexRender(static_cast<std::int64_t>(fileBytes / 4));
  s.optSpecificByte = false;
  s.optRandom = true;
  s.chkBackup = false;
  SlopeSettingsHolder slope;
  PredefinedListHolder predefined;
  Erode({s, slope, predefined});
  const CorruptionLog& log = State().log;
  const std::string text = log.Text() + "\r\n";
  const std::string saved = (w.folder / "log.txt").string();
  const std::string plain = (w.folder / "plain.txt").string();
  Ratios(
      st,
      [&] {
        std::string error;
        return Seconds([&] { targetfile::WriteTextFile(log, saved, error); });
      },
      [&] {
        return Seconds([&] {
          std::FILE* out = std::fopen(plain.c_str(), "wb");
          std::fwrite(text.data(), 1, text.size(), out);
          std::fclose(out);
        });
      });
  st.counters["log_lines"] = static_cast<double>(log.LineCount());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--big") {
      fileBytes = std::size_t{1} << 30;
    } else if (arg.rfind("--repetitions=", 0) == 0) {
      repetitions = std::max(1, std::stoi(arg.substr(14)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  std::printf("File: %zu MiB; %d runs of each side in turn; ratio = ours / theirs.\n",
              fileBytes >> 20, repetitions);
  for (const auto& [name, function] :
       {std::pair{"ErodeWithBackup/ErodeWithout", &ErodeWithBackupAgainstWithout},
        std::pair{"BackupCopy/PlainCopy", &BackupCopyAgainstPlainCopy},
        std::pair{"Restore/DdWithFdatasync", &RestoreAgainstDdWithSync},
        std::pair{"SaveLog/Fwrite", &SaveLogAgainstFwrite}})
    benchmark::RegisterBenchmark(name, function)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
