// The compact log against a plain list of its lines: runs begun in the long and the short form,
// single lines at any 64-bit position with any value, stretches at evenly spaced positions
// (rising, falling or standing still) and truncation, with the older blocks kept in memory or
// moved to a spill file, which may be impossible to make, and the blocks coded with and without
// the processor's widest instructions. Every line, every position, the count, the whole text and
// the text as saved must agree with the list; a change the log refuses changes nothing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corruption_log.h"
#include "engine/log_block_codec.h"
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
    std::string& line = lines.emplace_back("Replaced offset ");
    if (typed) {
      line += run.typedStart;
    } else {
      char hex[24];
      std::snprintf(hex, sizeof hex, "&H%llX", static_cast<unsigned long long>(position));
      line += hex;
    }
    char rest[40];
    if (run.longForm) {
      std::snprintf(rest, sizeof rest, "(%u) with %d", unsigned{oldValue}, value);
    } else {
      std::snprintf(rest, sizeof rest, " with %d", value);
    }
    line += rest;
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

  std::vector<Run> runs_;
};

constexpr std::size_t kMostLines = 2000;
constexpr std::size_t kInMemory = std::size_t{1} << 20;

std::uint64_t AnyPosition(Choices& g) {
  std::uint64_t position = 0;
  switch (g.Int(0, 3)) {
    case 0: position = static_cast<std::uint64_t>(g.Int(0, 300)); break;
    // Around a change of the high 32 bits, which a piece of records shares.
    case 1:
      position = (static_cast<std::uint64_t>(g.Int(0, 3)) << 32) +
                 static_cast<std::uint64_t>(g.Int(-3, 3));
      break;
    case 2:
      position = static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(g.Int(-3, 3));
      break;
    default: position = g.Any<std::uint64_t>(); break;
  }
  return position > kLogPositionsUpTo ? position & kLogPositionsUpTo : position;
}

// Mostly the values the passes log, now and then any.
std::int32_t AnyValue(Choices& g) {
  return g.Chance(90) ? g.Int(-32768, 65535) : g.Any<std::int32_t>();
}

std::int64_t AnyStep(Choices& g) {
  switch (g.Int(0, 2)) {
    case 0: return g.Int(-3, 3);
    case 1:
      return pass_cases::Pick<std::int64_t>(
          g, {std::int64_t{1} << 32, -(std::int64_t{1} << 32), 4000, -4000, 65536});
    default: return g.Any<std::int64_t>();
  }
}

// How many positions of the stretch first, first + step, ... stay no further than the log is
// held to (see known_faults.h); all of them when it is held to nothing.
std::size_t StretchInside(std::uint64_t first, std::int64_t step, std::size_t count) {
  if (kLogPositionsUpTo == UINT64_MAX) return count;
  std::size_t inside = 0;
  for (__int128 position = first; inside < count && position >= 0 && position <= kLogPositionsUpTo;
       position += step)
    ++inside;
  return inside;
}

void CheckLine(const CorruptionLog& log, const PlainLog& plain, std::size_t i) {
  const std::string line = log.Line(i);
  Check(line == plain.lines[i],
        "line " + std::to_string(i) + " reads '" + line + "', not '" + plain.lines[i] + "'");
  Check(log.PositionOf(i) == plain.positions[i],
        "line " + std::to_string(i) + " names another position");
  Check(line.size() <= log.MaxLineLength(), "line " + std::to_string(i) + " '" + line +
                                                "' is longer than the longest line can be, " +
                                                std::to_string(log.MaxLineLength()));
}

// After each step: the count, the last line and one more (reading a line can mean reading its
// block back from the spill file, so not many).
void CheckSome(const CorruptionLog& log, const PlainLog& plain, Choices& g) {
  Check(log.LineCount() == plain.lines.size(), "the count of lines differs");
  if (plain.lines.empty()) return;
  const int last = static_cast<int>(plain.lines.size()) - 1;
  CheckLine(log, plain, static_cast<std::size_t>(last));
  CheckLine(log, plain, static_cast<std::size_t>(g.Int(0, last)));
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
    text += line;
    text += "\r\n";
    Check(log.PositionOf(i) == plain.positions[i],
          "line " + std::to_string(i) + " names another position");
  }
  if (log.Text() != text) {
    for (std::size_t i = 0; i < plain.lines.size(); ++i) CheckLine(log, plain, i);
    Broken("the log's text is not its lines, though each line is");
  }
  std::ostringstream saved;
  Check(log.WriteText(saved).end == CorruptionLog::WriteEnd::Written, "saving the log failed");
  Check(saved.str() == text, "the saved text is not the log's lines");
  Check(longest <= log.MaxLineLength(), "a line is longer than the longest line can be");
}

// A folder that cannot be made: its parent is a file.
std::string UnmakeableFolder() {
  const std::filesystem::path file = Scratch::Get().Folder() / "a-file";
  if (!std::filesystem::exists(file)) WriteFile(file, {});
  return (file / "spill").string();
}

// How many bytes of blocks the log keeps in memory (a budget of its own, too, spares it asking
// the system what memory it has), and where it moves the older ones: the scratch folder, or a
// folder that cannot be made, so that moving a block out fails and the change that needed the
// room is refused.
void ChooseKeeping(Choices& g, CorruptionLog& log, bool& spillFails) {
  log.SetMemoryBudget(pass_cases::Pick<std::size_t>(g, {kInMemory, 1, 4096, 16384}));
  spillFails = g.Chance(30);
  log.SetSpillFolder(spillFails ? UnmakeableFolder() : Scratch::Get().Folder().string());
}

// Runs a change of the log and of the list; when the log refuses it (no room, or a spill file
// it cannot make), neither changes. Gives whether it was refused.
template <typename Change>
bool Try(bool spillFails, Change change) {
  try {
    change();
    return false;
  } catch (const std::exception& refused) {
    Check(spillFails,
          std::string("the log refused a change with room to keep it: ") + refused.what());
    return true;
  }
}

// The lines of a filtered pass's block at once, in bytes or words, the values given or following
// by a rule (the old values, as Specific Value, Increase By and Decrease By make them, or a list's
// entries in turn, as Predefined Values does).
void AppendAFilteredBlock(Choices& g, CorruptionLog& log, PlainLog& plain, bool& spillFails) {
  const std::uint64_t first = AnyPosition(g);
  const std::int64_t step = AnyStep(g);
  const std::size_t room = kMostLines - std::min(kMostLines, plain.lines.size());
  const std::size_t count =
      StretchInside(first, step, std::min(room, static_cast<std::size_t>(g.Int(0, 1500))));
  const bool words = g.Chance(50);
  const auto kind = static_cast<std::uint8_t>(g.Int(0, 4));  // 0: no rule
  Quarnel32::log_block::LineRule rule{
      static_cast<std::uint8_t>(
          kind == 0 ? 0 : kind | (words ? Quarnel32::log_block::kRuleWordOlds : 0)),
      words ? AnyValue(g) : g.Int(0, 255)};
  std::vector<std::int32_t> list;
  std::size_t phase = 0;
  if (Quarnel32::log_block::IsCycle(rule.rule)) {
    list.resize(
        static_cast<std::size_t>(g.Int(1, static_cast<int>(Quarnel32::log_block::kMaxCycle))));
    for (auto& value : list) value = words ? AnyValue(g) : g.Int(0, 255);
    phase = static_cast<std::size_t>(g.Int(0, static_cast<int>(list.size()) - 1));
    rule.cycle = list.data();
    rule.cycleLength = static_cast<std::uint8_t>(list.size());
  }
  const int replacedInThousand = g.Int(0, 1000);
  std::vector<std::uint8_t> replaced(count), oldBytes(count), valueBytes(count);
  std::vector<std::uint16_t> oldWords(count);
  std::vector<std::int32_t> valueWords(count);
  for (std::size_t k = 0; k < count; ++k) {
    replaced[k] = g.Int(0, 999) < replacedInThousand ? 1 : 0;
    const auto old = words ? g.Any<std::uint16_t>() : static_cast<std::uint16_t>(g.Int(0, 255));
    oldWords[k] = old;
    oldBytes[k] = static_cast<std::uint8_t>(old);
    valueWords[k] = !list.empty() ? list[(phase + k) % list.size()]
                    : kind != 0   ? Quarnel32::log_block::DerivedValue(rule.rule, rule.value, old)
                    : words       ? AnyValue(g)
                                  : g.Int(0, 255);
    valueBytes[k] = static_cast<std::uint8_t>(valueWords[k]);
  }
  std::size_t k = 0;
  Try(spillFails, [&] {
    while (k < count) {
      const std::uint64_t at = first + static_cast<std::uint64_t>(step) * k;
      if (!list.empty()) rule.phase = static_cast<std::uint8_t>((phase + k) % list.size());
      const std::size_t taken = words ? log.AppendReplaced(at, step, count - k, &replaced[k],
                                                           &oldWords[k], &valueWords[k], rule)
                                      : log.AppendReplaced(at, step, count - k, &replaced[k],
                                                           &oldBytes[k], &valueBytes[k], rule);
      Check(taken > 0 && taken <= count - k, "a block's call took no position, or too many");
      for (std::size_t j = k; j < k + taken; ++j)
        if (replaced[j] != 0)
          plain.Append(first + static_cast<std::uint64_t>(step) * j, oldWords[j], valueWords[j],
                       false);
      k += taken;
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SplitInput input(data, size, 2);
  Choices& g = input.rest;
  // Half the inputs without the processor's widest instructions, so that both ways of coding a
  // block are fuzzed on a machine that has them (by the length: saved inputs decode as before).
  (void)Quarnel32::log_block::AllowWideInstructions(size % 2 == 0);
  CorruptionLog log;
  PlainLog plain;
  bool spillFails = false;
  ChooseKeeping(input.head, log, spillFails);

  for (int op = g.Int(1, 64); op > 0; --op) {
    switch (g.Int(0, 6)) {
      case 0: {
        const bool longForm = g.Chance(50);
        const std::string typed = g.Chance(80) ? "&H" + g.Text(g.Chance(10) ? 200 : 20) : g.Text(8);
        log.BeginRun(typed, longForm);
        plain.BeginRun(typed, longForm);
        break;
      }
      case 1: {
        const std::uint64_t position = AnyPosition(g);
        const auto oldValue = static_cast<std::uint16_t>(g.Any<std::uint16_t>());
        const std::int32_t value = AnyValue(g);
        const bool typed = g.Chance(20);
        Try(spillFails, [&] {
          log.Append(position, oldValue, value, typed);
          plain.Append(position, oldValue, value, typed);
        });
        break;
      }
      case 2: {
        // Many lines, enough to fill blocks so that the older ones go to the spill file: at
        // scattered positions with scattered values, or at one step with values that climb (as
        // Increase By makes them) or jump between the edges of the widths a block codes.
        const int style = g.Int(0, 2);
        const std::int64_t step = style == 0 ? 0 : g.Int(-3, 3);
        std::uint64_t position = AnyPosition(g);
        std::int32_t value = AnyValue(g);
        std::uint32_t scatter = g.Any<std::uint32_t>() | 1;
        const std::size_t room = kMostLines - std::min(kMostLines, plain.lines.size());
        for (auto left = std::min(room, static_cast<std::size_t>(g.Int(0, 1200))); left > 0;
             --left) {
          scatter ^= scatter << 13;
          scatter ^= scatter >> 17;
          scatter ^= scatter << 5;
          const std::int64_t jump =
              style == 0 ? static_cast<std::int64_t>(scatter % 4096) - 2048 : step;
          position = (position + static_cast<std::uint64_t>(jump)) & kLogPositionsUpTo;
          constexpr std::uint16_t kOldEdges[] = {0, 1, 255, 256, 65535};
          const auto oldValue = style == 0 ? static_cast<std::uint16_t>(scatter >> 16)
                                           : kOldEdges[(scatter >> 8) % std::size(kOldEdges)];
          if (style == 0) value = static_cast<std::int32_t>(scatter % 70000) - 4000;
          if (style == 1 && value < INT32_MAX) ++value;
          if (style == 2) {
            constexpr std::int32_t kEdges[] = {0,     1,     127,   128, 255,  256,  32767,
                                               32768, 65535, 65536, -1,  -128, -129, -32768};
            value = kEdges[scatter % std::size(kEdges)];
          }
          const bool refused = Try(spillFails, [&] {
            log.Append(position, oldValue, value, false);
            plain.Append(position, oldValue, value, false);
          });
          if (refused) break;  // the next would be refused too, only slower to find out
        }
        break;
      }
      case 3: {
        const std::uint64_t first = AnyPosition(g);
        const std::int64_t step = AnyStep(g);
        // Long enough to be saved in more than one block, not so long that inputs get slow.
        const std::size_t room = kMostLines - std::min(kMostLines, plain.lines.size());
        const std::size_t count = StretchInside(
            first, step,
            std::min(room, static_cast<std::size_t>(g.Chance(97) ? g.Int(0, 40) : g.Int(0, 3000))));
        const auto oldValue = static_cast<std::uint16_t>(g.Any<std::uint16_t>());
        const std::int32_t value = AnyValue(g);
        Try(spillFails, [&] {
          log.AppendProgression(first, step, count, oldValue, value);
          for (std::size_t k = 0; k < count; ++k)
            plain.Append(first + static_cast<std::uint64_t>(step) * k, oldValue, value, false);
        });
        break;
      }
      case 4: {
        const std::size_t lines = plain.lines.size();
        const std::size_t count =
            g.Chance(90) ? static_cast<std::size_t>(g.Int(0, static_cast<int>(lines) + 2))
                         : g.Any<std::size_t>();
        Try(spillFails, [&] {
          log.TruncateTo(count);
          plain.TruncateTo(count);
        });
        break;
      }
      case 5: AppendAFilteredBlock(g, log, plain, spillFails); break;
      default:
        log.Clear();
        plain.TruncateTo(0);
        ChooseKeeping(g, log, spillFails);
        break;
    }
    CheckSome(log, plain, g);
  }
  CheckAll(log, plain);
  return 0;
}
