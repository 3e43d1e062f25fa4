// The compact log against a plain list of its lines: runs begun in the long and the short form,
// single lines at any 64-bit position, stretches at evenly spaced positions (rising, falling or
// standing still) and truncation. Every line, every position, the count, the whole text and the
// text as saved must agree with the list. (Chunk boundaries, tens of thousands of lines away, are
// the engine tests' to cross: here they would make every input slow.)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corruption_log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/known_faults.h"
#include "tests/pass_cases.h"

using Quarnel32::CorruptionLog;
using namespace fuzz;

namespace {

// What the log should hold, kept the plain way.
class PlainLog {
 public:
  void BeginRun(const std::string& typedStart, bool longForm) {
    if (!runs_.empty() && runs_.back().firstLine == lines.size()) runs_.pop_back();
    runs_.push_back({lines.size(), typedStart, longForm});
  }
  void Append(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool typed) {
    if (runs_.empty()) BeginRun("", false);
    const Run& run = runs_.back();
    std::string line = "Replaced offset " + (typed ? run.typedStart : "&H" + Hex(position));
    if (run.longForm) line += "(" + std::to_string(oldValue) + ")";
    line += " with " + std::to_string(value);
    lines.push_back(line);
    positions.push_back(position);
  }
  // Lines that lose their last line lose their run too.
  void TruncateTo(std::size_t count) {
    if (count >= lines.size()) count = lines.size();
    lines.resize(count);
    positions.resize(count);
    while (!runs_.empty() && runs_.back().firstLine >= count) runs_.pop_back();
  }

  std::vector<std::string> lines;
  std::vector<std::uint64_t> positions;

 private:
  struct Run {
    std::size_t firstLine;
    std::string typedStart;
    bool longForm;
  };

  static std::string Hex(std::uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
  }

  std::vector<Run> runs_;
};

constexpr std::size_t kMostLines = 5000;

std::uint64_t AnyPosition(Choices& g) {
  std::uint64_t position = 0;
  switch (g.Int(0, 3)) {
    case 0: position = static_cast<std::uint64_t>(g.Int(0, 300)); break;
    // Around a change of the high 32 bits, which a piece of records shares.
    case 1: position = (static_cast<std::uint64_t>(g.Int(0, 3)) << 32) + static_cast<std::uint64_t>(g.Int(-3, 3)); break;
    case 2: position = static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(g.Int(-3, 3)); break;
    default: position = g.Any<std::uint64_t>(); break;
  }
  return position > kLogPositionsUpTo ? position & kLogPositionsUpTo : position;
}

std::int32_t AnyValue(Choices& g) {
  const std::int64_t value = g.Chance(90) ? g.Int(-32768, 65535) : g.Any<std::int32_t>();
  return static_cast<std::int32_t>(std::clamp(value, kLogValuesFrom, kLogValuesUpTo));
}

std::int64_t AnyStep(Choices& g) {
  std::int64_t step = 0;
  switch (g.Int(0, 2)) {
    case 0: step = g.Int(-3, 3); break;
    case 1: step = pass_cases::Pick<std::int64_t>(g, {std::int64_t{1} << 32, -(std::int64_t{1} << 32), 4000, -4000, 65536}); break;
    default: step = g.Any<std::int64_t>(); break;
  }
  return step > kLogStepsUpTo || step < -kLogStepsUpTo ? step % kLogStepsUpTo : step;
}

// How many positions of the stretch first, first + step, ... stay no further than the log is
// held to (see known_faults.h); all of them when it is held to nothing.
std::size_t StretchInside(std::uint64_t first, std::int64_t step, std::size_t count) {
  if (kLogPositionsUpTo == UINT64_MAX) return count;
  std::size_t inside = 0;
  for (__int128 position = first; inside < count && position >= 0 && position <= kLogPositionsUpTo; position += step)
    ++inside;
  return inside;
}

void CheckLine(const CorruptionLog& log, const PlainLog& plain, std::size_t i) {
  const std::string line = log.Line(i);
  Check(line == plain.lines[i], "line " + std::to_string(i) + " reads '" + line + "', not '" + plain.lines[i] + "'");
  Check(log.PositionOf(i) == plain.positions[i], "line " + std::to_string(i) + " names another position");
  Check(line.size() <= log.MaxLineLength(), "line " + std::to_string(i) + " '" + line +
                                                "' is longer than the longest line can be, " +
                                                std::to_string(log.MaxLineLength()));
}

// A few lines after each step: the first, the last and some between.
void CheckSome(const CorruptionLog& log, const PlainLog& plain, Choices& g) {
  Check(log.LineCount() == plain.lines.size(), "the count of lines differs");
  if (plain.lines.empty()) return;
  const int last = static_cast<int>(plain.lines.size()) - 1;
  CheckLine(log, plain, 0);
  CheckLine(log, plain, static_cast<std::size_t>(last));
  for (int k = g.Int(0, 3); k > 0; --k) CheckLine(log, plain, static_cast<std::size_t>(g.Int(0, last)));
}

// Every line: the whole text and the saved text against the list, each position, and the
// longest line against the bound the log gives.
void CheckAll(const CorruptionLog& log, const PlainLog& plain) {
  Check(log.LineCount() == plain.lines.size(), "the count of lines differs");
  std::string text;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < plain.lines.size(); ++i) {
    const std::string& line = plain.lines[i];
    longest = std::max(longest, line.size());
    text += line + "\r\n";
    Check(log.PositionOf(i) == plain.positions[i], "line " + std::to_string(i) + " names another position");
  }
  Check(log.Text() == text, "the log's text is not its lines");
  std::ostringstream saved;
  log.WriteText(saved);
  Check(saved.str() == text, "the saved text is not the log's lines");
  Check(longest <= log.MaxLineLength(), "a line is longer than the longest line can be");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  Choices g(provider);
  CorruptionLog log;
  PlainLog plain;

  for (int op = g.Int(1, 64); op > 0; --op) {
    switch (g.Int(0, 5)) {
      case 0: {
        const bool longForm = g.Chance(50);
        const std::string typed = g.Chance(80) ? "&H" + g.Text(g.Chance(10) ? 200 : 20) : g.Text(8);
        log.BeginRun(typed, longForm);
        plain.BeginRun(typed, longForm);
        break;
      }
      case 1:
      case 2: {
        const std::uint64_t position = AnyPosition(g);
        const auto oldValue = static_cast<std::uint16_t>(g.Any<std::uint16_t>());
        const std::int32_t value = AnyValue(g);
        const bool typed = g.Chance(20);
        log.Append(position, oldValue, value, typed);
        plain.Append(position, oldValue, value, typed);
        break;
      }
      case 3: {
        const std::uint64_t first = AnyPosition(g);
        const std::int64_t step = AnyStep(g);
        // Long enough to be saved in more than one block, not so long that inputs get slow.
        const std::size_t room = kMostLines - std::min(kMostLines, plain.lines.size());
        const std::size_t count = StretchInside(
            first, step, std::min(room, static_cast<std::size_t>(g.Chance(97) ? g.Int(0, 40) : g.Int(0, 3000))));
        const auto oldValue = static_cast<std::uint16_t>(g.Any<std::uint16_t>());
        const std::int32_t value = AnyValue(g);
        log.AppendProgression(first, step, count, oldValue, value);
        for (std::size_t k = 0; k < count; ++k)
          plain.Append(first + static_cast<std::uint64_t>(step) * k, oldValue, value, false);
        break;
      }
      case 4: {
        const std::size_t lines = plain.lines.size();
        const std::size_t count = g.Chance(90) ? static_cast<std::size_t>(g.Int(0, static_cast<int>(lines) + 2))
                                               : g.Any<std::size_t>();
        log.TruncateTo(count);
        plain.TruncateTo(count);
        break;
      }
      default:
        log.Clear();
        plain.TruncateTo(0);
        break;
    }
    CheckSome(log, plain, g);
  }
  CheckAll(log, plain);
  return 0;
}
