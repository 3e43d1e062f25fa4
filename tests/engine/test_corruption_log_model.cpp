// The log against a plain model that keeps every line as a string: random sequences of runs,
// lines, progressions, blocks of lines at once and cuts, with the log in memory and spilled to
// its temporary file. A second log takes every line one by one, for the bound on line lengths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/conversions.h"
#include "engine/corruption_log.h"
#include "tests/engine/engine_test_support.h"

namespace Quarnel32 {
namespace {

// What the log must read as, built the obvious way.
class ModelLog {
 public:
  // Only notes where the run starts; no text is made until a line is appended.
  void BeginRun(const std::string& typedStart, bool longForm) {
    const Run run{lines_.size(), typedStart, longForm};
    // A run that got no lines is replaced, so the firstLine values in runs_ rise strictly and the
    // last run is the one a new line belongs to.
    if (!runs_.empty() && runs_.back().firstLine == lines_.size()) {
      runs_.back() = run;
    } else {
      runs_.push_back(run);
    }
  }
  void Append(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool typed) {
    // Also reached after a cut to 0, which drops every run: the next line then has an empty typed
    // start and the short form.
    if (runs_.empty()) BeginRun("", false);
    const Run& run = runs_.back();
    std::string line = "Replaced offset ";
    // A typed line shows the run's start text instead of its position, though positions_ still
    // gets the number. With start "&H1", long form, old value 5 and value 63 it reads "Replaced
    // offset &H1(5) with 63".
    if (typed) {
      line += run.typedStart;
    } else {
      line += "&H";
      // The cast keeps all 64 bits, so positions from 2^63 up reach HexRender as negative numbers.
      line += HexRender(static_cast<std::int64_t>(position));
    }
    if (run.longForm) {
      line += '(';
      line += std::to_string(oldValue);
      line += ')';
    }
    line += " with ";
    line += std::to_string(value);
    lines_.push_back(line);
    positions_.push_back(position);
  }
  void AppendProgression(std::uint64_t first, std::int64_t step, std::size_t count,
                         std::uint16_t oldValue, std::int32_t value) {
    // Unsigned arithmetic wraps, which makes negative steps work: from 20 by -7 the lines stand at
    // 20, 13 and 6. A count of 0 appends nothing.
    for (std::size_t k = 0; k < count; ++k)
      Append(first + static_cast<std::uint64_t>(step) * k, oldValue, value, false);
  }
  void TruncateTo(std::size_t count) {
    // A count past the end removes no line, but the loop below still drops a run begun at the end
    // without lines, since its firstLine equals the count.
    count = std::min(count, lines_.size());
    lines_.resize(count);
    positions_.resize(count);
    while (!runs_.empty() && runs_.back().firstLine >= count) runs_.pop_back();
  }
  [[nodiscard]] std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
  }
  [[nodiscard]] std::size_t Size() const { return lines_.size(); }
  [[nodiscard]] const std::string& Line(std::size_t i) const { return lines_[i]; }
  [[nodiscard]] std::uint64_t PositionOf(std::size_t i) const { return positions_[i]; }

 private:
  struct Run {
    std::size_t firstLine;
    std::string typedStart;
    bool longForm;
  };
  std::vector<Run> runs_;
  std::vector<std::string> lines_;
  // Parallel to lines_: both grow and shrink together, so one index serves both.
  std::vector<std::uint64_t> positions_;
};

// Drives a log and its model through the same random operations, and a log that takes the
// lines of the blocks one by one.
class RandomOperations {
 public:
  RandomOperations(CorruptionLog& log, CorruptionLog& oneByOne, ModelLog& model, std::uint64_t seed)
      : log_(log), oneByOne_(oneByOne), model_(model), random_(seed) {}

  void Run(int operations) {
    for (int op = 0; op < operations; ++op) {
      const auto dice = Below(1000);
      if (dice < 15) {
        const std::string typed = StartText();
        const bool longForm = Below(2) == 0;
        log_.BeginRun(typed, longForm);
        oneByOne_.BeginRun(typed, longForm);
        model_.BeginRun(typed, longForm);
      } else if (dice < 30) {
        NewWalk();
      } else if (dice < 90) {
        Progression();
      } else if (dice < 115) {
        Cut();
      } else if (dice < 150) {
        Blocks();
      } else {
        Line();
      }
      if (::testing::Test::HasFailure()) return;
      if (op % 500 == 0) CheckSample();
      spilledAtMost_ = std::max(spilledAtMost_, log_.SpilledBytes());
    }
  }

  // Random lines (and the forty of a view at a random place) read as the model's.
  void CheckSample() {
    ASSERT_EQ(log_.LineCount(), model_.Size());
    ASSERT_EQ(log_.MaxLineLength(), oneByOne_.MaxLineLength());
    if (model_.Size() == 0) return;
    for (int k = 0; k < 20; ++k) CheckLine(Below(model_.Size()));
    const std::size_t first = Below(model_.Size());
    for (std::size_t i = first; i < std::min(first + 40, model_.Size()); ++i) CheckLine(i);
  }

  void CheckEverything() {
    ASSERT_EQ(log_.LineCount(), model_.Size());
    ASSERT_EQ(log_.MaxLineLength(), oneByOne_.MaxLineLength());
    const std::string text = model_.Text();
    EXPECT_EQ(log_.Text(), text);
    std::ostringstream out;
    EXPECT_EQ(log_.WriteText(out).end, CorruptionLog::WriteEnd::Written);
    EXPECT_EQ(out.str(), text);
    for (std::size_t i = 0; i < model_.Size(); ++i) CheckLine(i);
  }

  [[nodiscard]] std::uint64_t SpilledAtMost() const { return spilledAtMost_; }

 private:
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }

  void CheckLine(std::size_t i) {
    const std::string line = log_.Line(i);
    ASSERT_EQ(line, model_.Line(i)) << "line " << i;
    ASSERT_EQ(log_.PositionOf(i), model_.PositionOf(i)) << "line " << i;
    // MaxLineLength must bound the lines as they are now, including those with a forty-digit typed
    // start.
    ASSERT_LE(line.size(), log_.MaxLineLength()) << line;
  }

  // The typed starts need not match the line's position, so a log that rebuilt them from the
  // number would be caught.
  std::string StartText() {
    switch (Below(4)) {
      case 0: return "&H" + std::to_string(Below(100000));  // digits as typed
      case 1: return "&H00" + std::string(1 + Below(3), 'a');
      case 2: return "&H" + std::string(40, '7');
      default: return "";
    }
  }

  std::int64_t Step() {
    switch (Below(8)) {
      case 0: return 0;
      case 1: return -1;
      case 2: return -7;
      case 3: return 2;
      case 4: return static_cast<std::int64_t>(Below(4001));
      case 5:
        // Gives steps from -2^33 to 2^33 - 1, too wide for 32 bits.
        return static_cast<std::int64_t>(Below(std::uint64_t{1} << 34)) - (std::int64_t{1} << 33);
      default: return 1;
    }
  }

  // Appends nothing; it only sets where the next line or progression goes on from.
  void NewWalk() {
    step_ = Step();
    switch (Below(5)) {
      case 0: position_ = Below(std::uint64_t{1} << 32); break;
      case 1: position_ = (std::uint64_t{1} << 32) + Below(std::uint64_t{1} << 40); break;
      case 2: position_ = random_(); break;  // past the signed range too
      // Line adds the step first, so with step 1 the third line lands on 2^63, just past the
      // signed range.
      case 3: position_ = (std::uint64_t{1} << 63) - 3; break;
      default: position_ = 1 + Below(100); break;
    }
  }

  std::int32_t Value() {
    switch (Below(10)) {
      case 0:
      case 1: return value_;  // the same as the line before
      case 2: return static_cast<std::int32_t>(Below(65536));
      // Gives -1 down to -32768.
      case 3: return -1 - static_cast<std::int32_t>(Below(32768));
      case 4: return static_cast<std::int32_t>(random_());
      default: return static_cast<std::int32_t>(Below(256));
    }
  }
  std::uint16_t OldValue() {
    return static_cast<std::uint16_t>(Below(2) == 0 ? Below(256) : Below(65536));
  }

  void Line() {
    if (Below(20) == 0) position_ = random_();
    position_ += static_cast<std::uint64_t>(step_);
    value_ = Value();
    const std::uint16_t old = OldValue();
    const bool typed = Below(50) == 0;
    AppendOne(position_, old, value_, typed);
  }

  void AppendOne(std::uint64_t position, std::uint16_t old, std::int32_t value, bool typed) {
    log_.Append(position, old, value, typed);
    oneByOne_.Append(position, old, value, typed);
    model_.Append(position, old, value, typed);
  }

  void Progression() {
    const std::int64_t step = Below(3) == 0 ? step_ : Step();
    const std::uint64_t first =
        Below(4) == 0 ? random_() : position_ + static_cast<std::uint64_t>(step);
    const std::size_t count = Below(10) == 0 ? Below(2000) : Below(30);
    value_ = Value();
    const std::uint16_t old = OldValue();
    log_.AppendProgression(first, step, count, old, value_);
    oneByOne_.AppendProgression(first, step, count, old, value_);
    model_.AppendProgression(first, step, count, old, value_);
    if (count > 0) position_ = first + static_cast<std::uint64_t>(step) * (count - 1);
  }

  void Cut() {
    const std::size_t size = model_.Size();
    // Mostly the last few lines, as a pass does; now and then anywhere, so the log still grows.
    const std::size_t count =
        Below(20) == 0 ? Below(size + 3) : size - std::min<std::size_t>(size, Below(5));
    log_.TruncateTo(count);
    oneByOne_.TruncateTo(count);
    model_.TruncateTo(count);
  }

  // How many of a block's positions get a line: none, a few, many or all.
  std::uint64_t ReplacedInThousand() {
    const std::uint64_t shares[] = {0, 3, 50, 330, 750, 1000};
    return shares[Below(std::size(shares))];
  }

  // A few blocks in a row, as a pass hands them over: mostly carrying on from the last position
  // taken, now and then skipping some positions, starting elsewhere or at another step.
  void Blocks() {
    std::int64_t step = Below(3) == 0 ? step_ : Step();
    for (std::uint64_t blocks = 1 + Below(4); blocks > 0; --blocks) {
      const auto steps = static_cast<std::uint64_t>(step);
      std::uint64_t first = position_ + steps;
      switch (Below(6)) {
        case 0: first = random_(); break;
        case 1: first += steps * (1 + Below(40)); break;
        case 2: step = Step(); break;
        default: break;
      }
      Block(first, step);
    }
  }

  // The lines of a block of visits at once, byte or word values, with every position logged or
  // only those replaced. Mostly called until every position is taken, as the pass does; now and
  // then once, the positions it did not take left out.
  void Block(std::uint64_t first, std::int64_t step) {
    const std::size_t count = Below(10) == 0 ? Below(5000) : Below(300);
    const bool filtered = Below(2) == 0;
    const bool words = Below(2) == 0;
    const std::uint64_t replacedShare = ReplacedInThousand();
    std::vector<std::uint8_t> replaced(count), oldBytes(count), valueBytes(count);
    std::vector<std::uint16_t> oldWords(count);
    std::vector<std::int32_t> valueWords(count);
    const bool oneValue = Below(4) == 0;
    for (std::size_t k = 0; k < count; ++k) {
      // Any byte but 0 marks a replaced position.
      replaced[k] = Below(1000) >= replacedShare ? 0 : Below(8) == 0 ? 0x80 : 1;
      oldBytes[k] = static_cast<std::uint8_t>(Below(256));
      oldWords[k] = OldValue();
      if (!oneValue || k == 0) value_ = Value();
      valueBytes[k] = static_cast<std::uint8_t>(value_);
      valueWords[k] = value_;
    }
    const auto call = [&](std::size_t from) {
      const std::uint64_t at = first + static_cast<std::uint64_t>(step) * from;
      const std::size_t left = count - from;
      if (filtered && words)
        return log_.AppendReplaced(at, step, left, &replaced[from], &oldWords[from],
                                   &valueWords[from]);
      if (filtered)
        return log_.AppendReplaced(at, step, left, &replaced[from], &oldBytes[from],
                                   &valueBytes[from]);
      if (words) return log_.AppendValues(at, step, &valueWords[from], left);
      return log_.AppendValues(at, step, &valueBytes[from], left);
    };
    const bool once = Below(8) == 0;
    std::size_t done = 0;
    while (done < count) {
      const std::size_t took = call(done);
      ASSERT_GT(took, 0u);
      ASSERT_LE(took, count - done);
      for (std::size_t k = done; k < done + took; ++k) {
        if (filtered && replaced[k] == 0) continue;
        const std::uint64_t position = first + static_cast<std::uint64_t>(step) * k;
        const std::uint16_t old = !filtered ? 0 : words ? oldWords[k] : oldBytes[k];
        const std::int32_t value = words ? valueWords[k] : valueBytes[k];
        oneByOne_.Append(position, old, value, false);
        model_.Append(position, old, value, false);
      }
      done += took;
      if (once) break;
    }
    if (done > 0) position_ = first + static_cast<std::uint64_t>(step) * (done - 1);
  }

  CorruptionLog& log_;
  CorruptionLog& oneByOne_;
  ModelLog& model_;
  std::mt19937_64 random_;
  std::uint64_t position_ = 1;
  std::int64_t step_ = 1;
  std::int32_t value_ = 0;
  std::uint64_t spilledAtMost_ = 0;
};

TEST(CorruptionLogModel, RandomOperationsReadAsThePlainModel) {
  struct Case {
    const char* name;
    std::size_t budget;
    bool spills;
  };
  const Case cases[] = {
      {"in memory", std::size_t{1} << 30, false},
      {"every closed block in the spill file", 1, true},
      {"the older blocks in the spill file", 24 << 10, true},
  };
  const std::string pattern = testing_support::MakeTemporaryFolder("quarnel-log-").string();
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      CorruptionLog log, oneByOne;
      for (CorruptionLog* l : {&log, &oneByOne}) {
        l->SetSpillFolder(pattern);
        l->SetMemoryBudget(c.budget);
      }
      ModelLog model;
      RandomOperations operations(log, oneByOne, model, seed);
      operations.Run(20000);
      ASSERT_FALSE(HasFailure());
      operations.CheckEverything();
      if (c.spills) {
        EXPECT_GT(operations.SpilledAtMost(), 0u);
      } else {
        EXPECT_EQ(operations.SpilledAtMost(), 0u);
      }
    }
  }
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace Quarnel32
