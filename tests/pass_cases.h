#pragma once
// Random passes over small files: the file, the settings, the process state a pass starts from and
// the faults of the disk under it. Shared by the test that holds the fast passes against the
// one-access pass and by the fuzz targets that drive whole runs. `Choices` is anything with
// Int(low, high) (both included) and Chance(percent): a seeded generator in the test, the fuzzer's
// input in the fuzz targets.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/corruption_log.h"
#include "engine/file_io.h"
#include "engine/quarnel32.h"
#include "engine/run_settings.h"

namespace pass_cases {

template <typename T, typename Choices>
T Pick(Choices& g, std::initializer_list<T> options) {
  return options.begin()[g.Int(0, static_cast<int>(options.size()) - 1)];
}

// An offset as the user may type it: sometimes in small letters, sometimes with a leading zero.
template <typename Choices>
std::string HexText(Choices& g, int value) {
  std::string text = Quarnel32::HexRender(value);
  if (g.Chance(20))
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (g.Chance(15)) text = "0" + text;
  return text;
}

// Empty now and then, mostly up to 40 bytes.
template <typename Choices>
int RandomFileSize(Choices& g) {
  return g.Chance(10) ? 0 : g.Int(1, g.Chance(20) ? 300 : 40);
}

// Few values (0 and 255, or 0 to 3) or any.
template <typename Choices>
std::vector<std::uint8_t> RandomFileBytes(Choices& g, int size) {
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
  const int spread = Pick<int>(g, {2, 4, 256});
  for (auto& b : file)
    b = static_cast<std::uint8_t>(g.Int(0, spread - 1) * (spread == 2 ? 255 : 1));
  return file;
}

template <typename Choices>
std::vector<std::uint8_t> RandomFile(Choices& g) {
  const int size = RandomFileSize(g);
  return RandomFileBytes(g, size);
}

// Settings for a pass over a file of `size` bytes, offsets around its end included.
template <typename Choices>
void RandomSettings(Choices& g, int size, Quarnel32::RunSettings& settings,
                    Quarnel32::SlopeSettingsHolder& slope,
                    Quarnel32::PredefinedListHolder& predefined) {
  settings = Quarnel32::RunSettings{};
  settings.txtStart = g.Chance(5) ? "0" : HexText(g, g.Int(1, size + 3));
  settings.txtEnd = HexText(g, g.Int(0, size + 4));
  settings.optSetPower = !g.Chance(15);
  settings.optRanPower = !settings.optSetPower;
  settings.txtPower =
      Pick<std::string>(g, {"1", "1", "2", "3", "0", "5", "2.5", "1.5", "-1", "-0.5", "1A", "A",
                            "13", "-2", "0.4", "-3", "-7", "-2.5"});
  const int filter = g.Int(0, 2);
  settings.optAllBytes = filter == 0;
  settings.optSrchSpcfc = filter == 1;
  settings.optRange = filter == 2;
  settings.txtSpecific = std::to_string(g.Int(0, 3) * (g.Chance(50) ? 1 : 257));
  settings.txtRangeFrom = std::to_string(g.Int(-2, 200));
  settings.txtRangeTo = std::to_string(g.Int(0, 600));
  const int mode = g.Int(0, 5);
  settings.optSpecificByte = mode == 0;
  settings.optRandom = mode == 1;
  settings.optIncrease = mode == 2;
  settings.optDecrease = mode == 3;
  settings.optSlope = mode == 4;
  settings.optPredefined = mode == 5;
  settings.txtRVal = std::to_string(g.Int(-300, 70000) / (g.Chance(70) ? 250 : 1));
  settings.optByte = g.Chance(50);
  settings.optLong = !settings.optByte;
  settings.chkLog = !g.Chance(15);

  predefined.entries.clear();
  for (int i = g.Int(0, 4); i > 0; --i)
    predefined.entries.push_back(std::to_string(g.Int(-5, 300)));
  slope.created = g.Chance(70);
  slope.settings.txtSlopeStart = std::to_string(g.Int(-10, 260));
  slope.settings.txtSlopeStop = std::to_string(g.Int(-10, 260));
  slope.settings.optSlopeUp = g.Chance(50);
  slope.settings.optSlopeDown = !slope.settings.optSlopeUp;
}

// Lines an earlier run left in the log.
inline void AddEarlierRun(Quarnel32::CorruptionLog& log) {
  log.BeginRun("&H3", true);
  log.Append(3, 1, 2, true);
}

// What earlier runs left behind: the predefined cursor, the slope, the random source, the log.
template <typename Choices>
void RandomState(Choices& g) {
  Quarnel32::ProcessState& state = Quarnel32::State();
  state.predefinedCursor = g.Int(0, 5);
  state.slope.value = g.Int(-20, 270);
  state.slope.direction = g.Chance(50);
  state.random.Restart();
  for (int i = g.Int(0, 50); i > 0; --i) state.random.Next();
  state.log.Clear();
  if (g.Chance(30)) AddEarlierRun(state.log);
}

// How many bytes the fast pass holds at a time: its own choice, or so few that window boundaries
// fall inside small files.
template <typename Choices>
std::size_t RandomWindowBytes(Choices& g) {
  return static_cast<std::size_t>(Pick<int>(g, {0, 0, 1, 2, 3, 7, 16}));
}

// A disk that fills up, or fails to write or read, from a byte offset of the file at `path` on:
// the same fault whatever the number of calls a pass makes. None in most cases. A failing read
// lies inside the file: past its end the fast pass reads nothing, holding what it wrote there,
// where one access at a time would read it back.
template <typename Choices>
Quarnel32::FileFaults RandomFaults(Choices& g, int size, const std::string& path) {
  Quarnel32::FileFaults faults;
  faults.path = path;
  if (g.Chance(60)) return faults;
  if (size == 0 || g.Chance(65)) {
    faults.writeLimit = static_cast<std::uint64_t>(g.Int(0, size + 2));
    faults.writeError = g.Chance(50) ? ENOSPC : EIO;
  } else {
    faults.readLimit = static_cast<std::uint64_t>(g.Int(0, size - 1));
  }
  return faults;
}

}  // namespace pass_cases
