// The log's calls that take a block of a pass's lines at once, against the same lines appended
// one by one: the same text and blocks for the values of a pass over All Bytes, fewer bytes for
// the lines of a filtered pass, and nothing of a call that found the log full.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/corruption_log.h"
#include "tests/engine/engine_test_support.h"

namespace Quarnel32 {
namespace {

namespace fs = std::filesystem;

// The lines of one block of visits, as a pass hands them to the log.
struct Block {
  std::uint64_t first = 1;
  std::int64_t step = 1;
  std::vector<std::uint8_t> replaced;  // empty: every position has a line (All Bytes)
  std::vector<std::uint8_t> oldBytes, valueBytes;
  std::vector<std::uint16_t> oldWords;
  std::vector<std::int32_t> valueWords;
  bool words = false;

  [[nodiscard]] std::size_t Count() const { return words ? valueWords.size() : valueBytes.size(); }
  [[nodiscard]] std::uint64_t PositionOf(std::size_t k) const {
    return first + static_cast<std::uint64_t>(step) * k;
  }

  // One call from position k on; gives how many positions it took.
  std::size_t AppendFrom(CorruptionLog& log, std::size_t k) const {
    const std::size_t left = Count() - k;
    if (replaced.empty() && words)
      return log.AppendValues(PositionOf(k), step, &valueWords[k], left);
    if (replaced.empty()) return log.AppendValues(PositionOf(k), step, &valueBytes[k], left);
    if (words)
      return log.AppendReplaced(PositionOf(k), step, left, &replaced[k], &oldWords[k],
                                &valueWords[k]);
    return log.AppendReplaced(PositionOf(k), step, left, &replaced[k], &oldBytes[k],
                              &valueBytes[k]);
  }
  // Appends the lines of positions from..to-1 one by one.
  void AppendOneByOne(CorruptionLog& log, std::size_t from, std::size_t to) const {
    for (std::size_t k = from; k < to; ++k) {
      if (!replaced.empty() && replaced[k] == 0) continue;
      const std::uint16_t old = replaced.empty() ? 0 : words ? oldWords[k] : oldBytes[k];
      log.Append(PositionOf(k), old, words ? valueWords[k] : valueBytes[k], false);
    }
  }
  // As the pass calls it: until every position is taken.
  void Append(CorruptionLog& log) const {
    for (std::size_t k = 0; k < Count();) k += AppendFrom(log, k);
  }
};

// A pass's blocks: `blocks` of random sizes, one walk at one step.
std::vector<Block> PassBlocks(std::uint32_t seed, std::size_t blocks, std::int64_t step, bool words,
                              std::uint32_t replacedInThousand,
                              const std::function<std::int32_t(std::mt19937&)>& value) {
  std::mt19937 random(seed);
  std::vector<Block> result;
  std::uint64_t next = 1000;
  for (std::size_t b = 0; b < blocks; ++b) {
    Block block;
    block.first = next;
    block.step = step;
    block.words = words;
    const std::size_t count = 1 + random() % 3000;
    for (std::size_t k = 0; k < count; ++k) {
      if (replacedInThousand < 1000)
        block.replaced.push_back(random() % 1000 < replacedInThousand ? 1 : 0);
      const std::int32_t v = value(random);
      block.oldBytes.push_back(static_cast<std::uint8_t>(random()));
      block.oldWords.push_back(static_cast<std::uint16_t>(random()));
      block.valueBytes.push_back(static_cast<std::uint8_t>(v));
      block.valueWords.push_back(v);
    }
    next = block.PositionOf(count);
    result.push_back(std::move(block));
  }
  return result;
}

std::int32_t RandomByte(std::mt19937& random) { return static_cast<std::int32_t>(random() % 256); }
// What Increase and Decrease By give over words: 0 to 65535, now and then -1.
std::int32_t WordValue(std::mt19937& random) {
  return random() % 500 == 0 ? -1 : static_cast<std::int32_t>(random() % 65536);
}
// Small values with runs of larger and negative ones, so the values' mode changes.
std::int32_t ChangingValue(std::mt19937& random) {
  const auto r = static_cast<std::int32_t>(random() % 1000);
  return r < 900 ? r % 256 : r < 950 ? 40000 + r : -r;
}
std::int32_t AnyValue(std::mt19937& random) { return static_cast<std::int32_t>(random()); }

TEST(CorruptionLogBulk, ValuesMakeTheBlocksOfTheirLinesAppendedOneByOne) {
  struct Row {
    const char* name;
    bool longForm;
    std::int64_t step;
    bool words;
    std::int32_t (*value)(std::mt19937&);
  };
  const Row rows[] = {
      {"power 1, byte values", false, 1, false, RandomByte},
      {"power 2, word values", false, 2, true, WordValue},
      {"power 2, word values that fit a byte", false, 2, true, RandomByte},
      {"word values whose width changes", false, 2, true, ChangingValue},
      {"values beyond the passes' range", false, 3, true, AnyValue},
      {"byte values in a run of the long form", true, 1, false, RandomByte},
      {"power 0", false, 0, false, RandomByte},
      {"backwards", false, -7, true, WordValue},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CorruptionLog bulk, oneByOne;
    for (CorruptionLog* log : {&bulk, &oneByOne}) {
      log->BeginRun("&H3E8", row.longForm);
      log->Append(1000 - static_cast<std::uint64_t>(row.step), 0, 5, true);
    }
    const auto blocks = PassBlocks(7, 200, row.step, row.words, 1000, row.value);
    for (const Block& block : blocks) {
      block.Append(bulk);
      block.AppendOneByOne(oneByOne, 0, block.Count());
    }
    ASSERT_EQ(bulk.LineCount(), oneByOne.LineCount());
    EXPECT_EQ(bulk.MemoryBytes(), oneByOne.MemoryBytes());
    EXPECT_EQ(bulk.MaxLineLength(), oneByOne.MaxLineLength());
    EXPECT_EQ(bulk.Text(), oneByOne.Text());

    // Cut inside the last block and carried on: still the same blocks.
    for (CorruptionLog* log : {&bulk, &oneByOne}) log->TruncateTo(log->LineCount() - 1234);
    blocks.front().Append(bulk);
    blocks.front().AppendOneByOne(oneByOne, 0, blocks.front().Count());
    EXPECT_EQ(bulk.MemoryBytes(), oneByOne.MemoryBytes());
    EXPECT_EQ(bulk.Text(), oneByOne.Text());
  }
}

// A block of values over every position is coded as its lines one by one are, group after full
// group: the same bytes in the block, however many groups a call fills, wherever a call or the
// block ends, at any step, and for values handed over as bytes or as wider ones.
TEST(CorruptionLogBulk, ValuesWriteTheBytesOfTheirLinesOneByOne) {
  using log_block::BlockWriter;
  // In 595 bytes the first two lines (tagged) and three full groups leave ten, too few for
  // another line to begin a group.
  for (const std::size_t capacity : {log_block::kBlockBytes, std::size_t{700}, std::size_t{595}}) {
    for (const std::uint64_t step : {1u, 3u}) {
      for (const bool wide : {false, true}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity) + ", step " + std::to_string(step) +
                     (wide ? ", values as words" : ", values as bytes"));
        std::mt19937 random(static_cast<std::uint32_t>(capacity + step));
        const std::size_t count = 20000;  // more than a block holds
        std::vector<std::uint8_t> bytes(count);
        std::vector<std::int32_t> words(count);
        for (std::size_t k = 0; k < count; ++k) {
          bytes[k] = static_cast<std::uint8_t>(random());
          words[k] = bytes[k];
        }
        std::vector<std::size_t> calls;  // every size from one line to many groups
        for (std::size_t left = count; left > 0;) {
          calls.push_back(std::min<std::size_t>(left, 1 + random() % 1500));
          left -= calls.back();
        }
        const auto position = [step](std::size_t k) { return 5 + step * k; };
        std::vector<std::uint8_t> data[2];
        std::size_t taken[2] = {};
        for (const bool bulk : {false, true}) {
          data[bulk].assign(capacity + log_block::kSlack, 0);
          BlockWriter writer;
          writer.Start(data[bulk].data(), capacity, 0);
          std::size_t k = 0;
          if (bulk) {
            for (const std::size_t size : calls) {
              const std::size_t got =
                  wide ? writer.PutValueLines(position(k), step, &words[k], size, false)
                       : writer.PutValueLines(position(k), step, &bytes[k], size, false);
              k += got;
              if (got < size) break;  // the block is full
            }
          } else {
            for (; k < count; ++k) {
              if (writer.Continue(position(k), 0, bytes[k])) continue;
              if (!writer.HasRoom(log_block::kMaxLineBytes)) break;
              writer.PutLine(position(k), 0, bytes[k], false, false);
            }
          }
          writer.Seal();
          data[bulk].resize(writer.Size());
          taken[bulk] = k;
        }
        EXPECT_EQ(taken[true], taken[false]);
        EXPECT_LT(taken[false], count);
        EXPECT_GT(data[false].size(), capacity - log_block::kMaxLineBytes);
        EXPECT_TRUE(data[true] == data[false]);
      }
    }
  }
}

TEST(CorruptionLogBulk, ReplacedLinesTakeNoMoreThanOneByOne) {
  struct Row {
    const char* name;
    std::uint32_t replacedInThousand;
    bool words;
    double mostBytesPerLine;  // when many are replaced; besides being no more than one by one
  };
  const Row rows[] = {
      {"every byte replaced", 1000, false, 2.05}, {"three bytes in four", 750, false, 2.25},
      {"one byte in three", 330, false, 2.5},     {"one byte in twenty", 50, false, 0},
      {"one byte in three hundred", 3, false, 0}, {"three words in four", 750, true, 4.3},
      {"one word in three hundred", 3, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CorruptionLog bulk, oneByOne;
    for (CorruptionLog* log : {&bulk, &oneByOne}) {
      log->SetMemoryBudget(std::size_t{1} << 30);
      log->BeginRun("&H1", true);
    }
    // Values and old values of one byte each (words: two of each), as Range over bytes gives.
    const auto value = row.words ? WordValue : RandomByte;
    for (const Block& block :
         PassBlocks(11, 300, row.words ? 2 : 1, row.words, row.replacedInThousand, value)) {
      block.Append(bulk);
      block.AppendOneByOne(oneByOne, 0, block.Count());
    }
    ASSERT_EQ(bulk.LineCount(), oneByOne.LineCount());
    ASSERT_GT(bulk.LineCount(), 1000u);
    EXPECT_EQ(bulk.Text(), oneByOne.Text());
    EXPECT_LE(bulk.MemoryBytes(), oneByOne.MemoryBytes());
    if (row.mostBytesPerLine > 0) {
      EXPECT_LE(static_cast<double>(bulk.MemoryBytes()) / static_cast<double>(bulk.LineCount()),
                row.mostBytesPerLine);
    }
  }
}

// Lines whose values follow from their old values (Specific Value, Increase By and Decrease By
// over a filter), handed over with their rule: the same lines as one by one in fewer bytes, also
// after cuts into the blocks, which code their first lines afresh.
TEST(CorruptionLogBulk, LinesWithARuleReadAsOneByOneInFewerBytes) {
  using log_block::LineRule;
  struct Row {
    const char* name;
    bool words;
    LineRule rule;
    std::int32_t (*value)(std::uint16_t old);
  };
  const Row rows[] = {
      {"bytes, one value", false, {log_block::kRuleOneValue, 63}, [](std::uint16_t) { return 63; }},
      {"bytes, plus one",
       false,
       {log_block::kRulePlusOne, 0},
       [](std::uint16_t old) { return old == 255 ? 255 : old + 1; }},
      {"bytes, less one",
       false,
       {log_block::kRuleLessOne, 0},
       [](std::uint16_t old) { return old == 0 ? 0 : old - 1; }},
      {"words, one value below 0",
       true,
       {log_block::kRuleOneValue | log_block::kRuleWordOlds, -5},
       [](std::uint16_t) { return -5; }},
      {"words, plus one",
       true,
       {log_block::kRulePlusOne | log_block::kRuleWordOlds, 0},
       [](std::uint16_t old) { return old == 65535 ? 65535 : old + 1; }},
      {"words, less one",
       true,
       {log_block::kRuleLessOne | log_block::kRuleWordOlds, 0},
       [](std::uint16_t old) { return old - 1; }},
  };
  for (const Row& row : rows) {
    for (const std::uint32_t replacedInThousand : {1000u, 740u, 90u, 20u}) {
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(replacedInThousand) +
                   " in a thousand");
      CorruptionLog bulk, oneByOne;
      for (CorruptionLog* log : {&bulk, &oneByOne}) log->BeginRun("&H1", true);
      std::mt19937 random(replacedInThousand);
      std::uint64_t first = 1;
      for (int call = 0; call < 300; ++call) {
        const std::size_t count = 1 + random() % 1024;
        std::vector<std::uint8_t> replaced(count), oldBytes(count), valueBytes(count);
        std::vector<std::uint16_t> oldWords(count);
        std::vector<std::int32_t> valueWords(count);
        for (std::size_t k = 0; k < count; ++k) {
          replaced[k] = random() % 1000 < replacedInThousand ? 1 : 0;
          // Now and then the ends, where the values are clamped.
          const auto r = static_cast<std::uint32_t>(random());
          const std::uint16_t old =
              static_cast<std::uint16_t>(r % 50 == 0   ? 0
                                         : r % 50 == 1 ? (row.words ? 65535 : 255)
                                                       : r >> 8);
          oldWords[k] = row.words ? old : static_cast<std::uint16_t>(old & 0xFF);
          oldBytes[k] = static_cast<std::uint8_t>(oldWords[k]);
          valueWords[k] = row.value(oldWords[k]);
          valueBytes[k] = static_cast<std::uint8_t>(valueWords[k]);
        }
        const std::int64_t step = row.words ? 2 : 1;
        for (std::size_t k = 0; k < count;) {
          const std::uint64_t at = first + static_cast<std::uint64_t>(step) * k;
          k += row.words ? bulk.AppendReplaced(at, step, count - k, &replaced[k], &oldWords[k],
                                               &valueWords[k], row.rule)
                         : bulk.AppendReplaced(at, step, count - k, &replaced[k], &oldBytes[k],
                                               &valueBytes[k], row.rule);
        }
        for (std::size_t k = 0; k < count; ++k)
          if (replaced[k] != 0)
            oneByOne.Append(first + static_cast<std::uint64_t>(step) * k, oldWords[k],
                            valueWords[k], false);
        first += static_cast<std::uint64_t>(step) * count;
      }
      ASSERT_EQ(bulk.LineCount(), oneByOne.LineCount());
      ASSERT_GT(bulk.LineCount(), 1000u);
      EXPECT_EQ(bulk.Text(), oneByOne.Text());
      EXPECT_LE(bulk.MemoryBytes(), oneByOne.MemoryBytes());
      if (replacedInThousand >= 740 && !row.words) {
        // An old byte a line and a mask byte for eight positions.
        EXPECT_LE(static_cast<double>(bulk.MemoryBytes()) / static_cast<double>(bulk.LineCount()),
                  1.25);
      }
      // Cuts into the last block, into one before it, and to a single line.
      for (const std::size_t keep :
           {bulk.LineCount() - 1, bulk.LineCount() - 777, bulk.LineCount() / 3, std::size_t{1}}) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        bulk.TruncateTo(keep);
        oneByOne.TruncateTo(keep);
        ASSERT_EQ(bulk.LineCount(), keep);
        EXPECT_EQ(bulk.Text(), oneByOne.Text());
      }
    }
  }
}

// Where the processor has them, a call's lines are counted and runs of octets of old bytes coded
// with wider instructions than elsewhere: the block must hold the same bytes either way, however
// full it gets, whatever the share of lines and wherever a call starts in an octet.
TEST(CorruptionLogBulk, WideInstructionsWriteTheBytesOfNarrowOnes) {
  using log_block::BlockWriter;
  const std::int32_t list[] = {3, 250, 17, 0, 99};
  const log_block::LineRule rules[] = {
      {log_block::kRuleOneValue, 63},
      {log_block::kRulePlusOne, 0},
      {log_block::kRuleCycle, 0, list, 5, 2},
  };
  if (!log_block::AllowWideInstructions(true))
    GTEST_SKIP() << "this processor or build has no wider instructions to hold against";
  struct AllowWide {
    ~AllowWide() { (void)log_block::AllowWideInstructions(true); }
  } restore;
  for (const log_block::LineRule& rule : rules) {
    for (const std::uint32_t replacedInThousand : {1000u, 620u, 70u}) {
      for (const std::size_t capacity : {log_block::kBlockBytes, std::size_t{700}}) {
        SCOPED_TRACE("rule " + std::to_string(rule.rule) + ", " +
                     std::to_string(replacedInThousand) + " in a thousand, capacity " +
                     std::to_string(capacity));
        std::mt19937 random(replacedInThousand + static_cast<std::uint32_t>(capacity));
        const std::size_t count = 80000;  // more than a block holds
        std::vector<std::uint8_t> replaced(count), olds(count), values(count);
        for (std::size_t k = 0; k < count; ++k) {
          replaced[k] = random() % 1000 < replacedInThousand ? 1 : 0;
          olds[k] = static_cast<std::uint8_t>(random());
          values[k] = static_cast<std::uint8_t>(
              rule.cycle != nullptr ? 0 : log_block::DerivedValue(rule.rule, rule.value, olds[k]));
        }
        std::vector<std::size_t> calls;  // the same call sizes both ways
        for (std::size_t left = count; left > 0;) {
          calls.push_back(std::min<std::size_t>(left, 1 + random() % 1500));
          left -= calls.back();
        }
        std::vector<std::uint8_t> blocks[2];
        std::size_t taken[2] = {};
        for (const bool wide : {false, true}) {
          (void)log_block::AllowWideInstructions(wide);
          std::vector<std::uint8_t> data(capacity + log_block::kSlack);
          BlockWriter writer;
          writer.Start(data.data(), capacity, 0);
          std::size_t k = 0;
          for (const std::size_t size : calls) {
            log_block::LineRule call = rule;
            if (rule.cycle != nullptr)
              call.phase = static_cast<std::uint8_t>((rule.phase + k) % rule.cycleLength);
            const std::size_t got = writer.PutReplacedLines(1 + k, 1, size, &replaced[k], &olds[k],
                                                            &values[k], true, call);
            k += got;
            if (got < size) break;  // the block is full
          }
          writer.Seal();
          blocks[wide].assign(data.begin(),
                              data.begin() + static_cast<std::ptrdiff_t>(writer.Size()));
          taken[wide] = k;
        }
        EXPECT_EQ(taken[true], taken[false]);
        EXPECT_LT(taken[false], count);
        EXPECT_GT(blocks[false].size(), capacity - log_block::kMaxPickedBytes);
        EXPECT_TRUE(blocks[true] == blocks[false]);
      }
    }
  }
}

// Where two texts of many lines part: "" when they are the same, else the first line that
// differs in each (a failure then reads at once, where a diff of megabytes would take minutes).
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "";
  const std::size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  const auto lineAt = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  return "at byte " + std::to_string(at) + ": \"" + lineAt(a) + "\" against \"" + lineAt(b) + "\"";
}

// Lines whose values are a list's entries in turn, one for each position (Predefined Values),
// handed over with the list and the place in it of each call's first position: the same lines as
// one by one in fewer bytes, in both forms, also when a list is one entry long or as long as a
// rule holds, and after cuts into the blocks, which code a list's lines afresh with their values.
TEST(CorruptionLogBulk, LinesTakingAListInTurnReadAsOneByOneInFewerBytes) {
  using log_block::LineRule;
  for (const bool words : {false, true}) {
    for (const bool longForm : {true, false}) {
      for (const std::size_t length : {std::size_t{1}, std::size_t{5}, log_block::kMaxCycle}) {
        for (const std::uint32_t replacedInThousand : {1000u, 740u, 90u}) {
          SCOPED_TRACE(std::string(words ? "words" : "bytes") + (longForm ? ", long" : ", short") +
                       " form, a list of " + std::to_string(length) + ", " +
                       std::to_string(replacedInThousand) + " in a thousand");
          std::mt19937 random(static_cast<std::uint32_t>(length * 1000 + replacedInThousand));
          // Ends and values below 0 and above a byte in the words' lists, as the word pass
          // clamps them.
          std::vector<std::int32_t> list(length);
          for (auto& value : list)
            value = static_cast<std::int32_t>(words ? random() % 70000 : random() % 256) -
                    (words ? 2 : 0);
          CorruptionLog bulk, oneByOne;
          for (CorruptionLog* log : {&bulk, &oneByOne}) log->BeginRun("&H1", longForm);
          std::uint64_t first = 1;
          std::size_t visits = 3;  // the list's place: runs before left it here
          for (int call = 0; call < 300; ++call) {
            const std::size_t count = 1 + random() % 1024;
            // Now and then the list moves on between calls while the positions go on (no pass
            // does so): the open entry must not go on with it.
            if (length > 1 && random() % 8 == 0) ++visits;
            std::vector<std::uint8_t> replaced(count), oldBytes(count), valueBytes(count);
            std::vector<std::uint16_t> oldWords(count);
            std::vector<std::int32_t> valueWords(count);
            for (std::size_t k = 0; k < count; ++k) {
              replaced[k] = random() % 1000 < replacedInThousand ? 1 : 0;
              oldWords[k] = static_cast<std::uint16_t>(random() >> (words ? 8 : 24));
              oldBytes[k] = static_cast<std::uint8_t>(oldWords[k]);
              valueWords[k] = list[(visits + k) % length];
              valueBytes[k] = static_cast<std::uint8_t>(valueWords[k]);
            }
            const std::int64_t step = words ? 2 : 1;
            for (std::size_t k = 0; k < count;) {
              const std::uint64_t at = first + static_cast<std::uint64_t>(step) * k;
              const LineRule rule{static_cast<std::uint8_t>(log_block::kRuleCycle |
                                                            (words ? log_block::kRuleWordOlds : 0)),
                                  0, list.data(), static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>((visits + k) % length)};
              k += words ? bulk.AppendReplaced(at, step, count - k, &replaced[k], &oldWords[k],
                                               &valueWords[k], rule)
                         : bulk.AppendReplaced(at, step, count - k, &replaced[k], &oldBytes[k],
                                               &valueBytes[k], rule);
            }
            for (std::size_t k = 0; k < count; ++k)
              if (replaced[k] != 0)
                oneByOne.Append(first + static_cast<std::uint64_t>(step) * k, oldWords[k],
                                valueWords[k], false);
            first += static_cast<std::uint64_t>(step) * count;
            visits += count;
          }
          ASSERT_EQ(bulk.LineCount(), oneByOne.LineCount());
          ASSERT_GT(bulk.LineCount(), 1000u);
          EXPECT_EQ(FirstDifference(bulk.Text(), oneByOne.Text()), "");
          EXPECT_LE(bulk.MemoryBytes(), oneByOne.MemoryBytes());
          if (replacedInThousand >= 740) {
            // A mask byte for eight positions, and an old value a line in the long form.
            const double most = longForm ? (words ? 2.4 : 1.25) : 0.25;
            EXPECT_LE(
                static_cast<double>(bulk.MemoryBytes()) / static_cast<double>(bulk.LineCount()),
                most);
          }
          for (const std::size_t keep : {bulk.LineCount() - 1, bulk.LineCount() - 777,
                                         bulk.LineCount() / 3, std::size_t{1}}) {
            SCOPED_TRACE("cut to " + std::to_string(keep));
            bulk.TruncateTo(keep);
            oneByOne.TruncateTo(keep);
            ASSERT_EQ(bulk.LineCount(), keep);
            EXPECT_EQ(FirstDifference(bulk.Text(), oneByOne.Text()), "");
          }
        }
      }
    }
  }
}

// A call that carries the open entry on first writes the mask bytes of the few octets without a
// line that the call before ended with; when its first line then needs a new entry (its value
// does not fit the entry's layout), the room left near the end of a block may be enough for an
// entry but not for both. Such a call must still take its lines (in a new block): the pass would
// otherwise call again for ever.
TEST(CorruptionLogBulk, ACallCarryingAnEntryOnThatNeedsANewOneFindsRoom) {
  for (const bool longForm : {false, true}) {
    SCOPED_TRACE(longForm ? "long form" : "short form");
    CorruptionLog bulk, oneByOne;
    for (CorruptionLog* log : {&bulk, &oneByOne}) log->BeginRun("&H1", longForm);
    std::mt19937 random(17);
    std::uint64_t first = 1;
    // Each call: word lines at 3 to 8 of its first eight positions, then one to four octets
    // without a line; its values (above 32767, then below 0, by turns) fit no entry the call
    // before could have begun. Small calls, so that blocks end at every fill.
    for (int call = 0; call < 20000; ++call) {
      const std::size_t count = 8 + 8 * (1 + random() % 4);
      const std::size_t lines = 3 + random() % 6;
      std::vector<std::uint8_t> replaced(count, 0);
      std::vector<std::uint16_t> oldWords(count);
      std::vector<std::int32_t> values(count);
      for (std::size_t k = 0; k < count; ++k) {
        replaced[k] = k < lines ? 1 : 0;
        oldWords[k] = static_cast<std::uint16_t>(random());
        values[k] = call % 2 ? 40000 + static_cast<std::int32_t>(random() % 1000)
                             : -1 - static_cast<std::int32_t>(random() % 1000);
      }
      for (std::size_t k = 0; k < count;) {
        const std::size_t took = bulk.AppendReplaced(first + 2 * k, 2, count - k, &replaced[k],
                                                     &oldWords[k], &values[k]);
        ASSERT_GT(took, 0u) << "call " << call << " at position " << k;
        k += took;
      }
      for (std::size_t k = 0; k < lines; ++k)
        oneByOne.Append(first + 2 * k, oldWords[k], values[k], false);
      first += 2 * count;
    }
    ASSERT_EQ(bulk.LineCount(), oneByOne.LineCount());
    EXPECT_EQ(bulk.Text(), oneByOne.Text());
  }
}

TEST(CorruptionLogBulk, ReplacedLinesNameOnlyTheReplacedPositions) {
  CorruptionLog log;
  log.BeginRun("&H10", true);
  const std::uint8_t replaced[] = {1, 0, 0, 1, 1, 0, 0, 0, 0, 1};
  const std::uint8_t oldValues[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const std::uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 255};
  EXPECT_EQ(log.AppendReplaced(0x10, 2, 10, replaced, oldValues, values), 10u);
  const std::uint16_t oldWords[] = {65535, 0, 300};
  const std::int32_t valueWords[] = {-1, 7, 65535};
  const std::uint8_t replacedWords[] = {1, 0, 1};
  EXPECT_EQ(log.AppendReplaced(0x30, -1, 3, replacedWords, oldWords, valueWords), 3u);
  EXPECT_EQ(log.Text(),
            "Replaced offset &H10(11) with 1\r\n"
            "Replaced offset &H16(14) with 4\r\n"
            "Replaced offset &H18(15) with 5\r\n"
            "Replaced offset &H22(20) with 255\r\n"
            "Replaced offset &H30(65535) with -1\r\n"
            "Replaced offset &H2E(300) with 65535\r\n");
  EXPECT_EQ(log.PositionOf(3), 0x22u);
  log.TruncateTo(2);
  EXPECT_EQ(log.Line(1), "Replaced offset &H16(14) with 4");
}

// A value outside -32768 to 65535 widens the longest line the log can show, when a line has it:
// wherever it lies in a block of a word pass's visits, and not at a position without a line.
TEST(CorruptionLogBulk, AWideValueWidensTheLongestLineOnlyAtALine) {
  constexpr std::size_t kCount = 1000;
  for (const std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{500}, kCount - 1}) {
    for (const bool atALine : {true, false}) {
      SCOPED_TRACE("at " + std::to_string(at) + (atALine ? ", a line" : ", no line"));
      std::vector<std::uint8_t> replaced(kCount, 0);
      std::vector<std::uint16_t> olds(kCount, 5);
      std::vector<std::int32_t> values(kCount, 9);
      for (std::size_t k = 3; k < kCount; k += 97) replaced[k] = 1;  // a search's few lines
      replaced[at] = atALine ? 1 : 0;
      values[at] = -40000;
      CorruptionLog bulk, oneByOne;
      for (CorruptionLog* log : {&bulk, &oneByOne}) log->BeginRun("&H1", true);
      for (std::size_t k = 0; k < kCount;)
        k += bulk.AppendReplaced(1 + 2 * k, 2, kCount - k, &replaced[k], &olds[k], &values[k]);
      for (std::size_t k = 0; k < kCount; ++k)
        if (replaced[k] != 0) oneByOne.Append(1 + 2 * k, olds[k], values[k], false);
      EXPECT_EQ(bulk.Text(), oneByOne.Text());
      EXPECT_EQ(bulk.MaxLineLength(), oneByOne.MaxLineLength());
    }
  }
}

// A spill folder that cannot be made: once the budget is used up, every call that needs a new
// block throws Full, with none of its lines (a call may first take positions that need none).
TEST(CorruptionLogBulk, ACallThatFindsTheLogFullAppendsNothing) {
  const fs::path folder = testing_support::MakeTemporaryFolder("quarnel-bulk-");
  const fs::path notAFolder = folder / "file";
  std::ofstream(notAFolder) << "x";
  struct Row {
    const char* name;
    bool words;
    std::uint32_t replacedInThousand;
  };
  const Row rows[] = {
      {"byte values", false, 1000},         {"word values", true, 1000},
      {"replaced bytes, many", false, 750}, {"replaced bytes, few", false, 20},
      {"replaced words", true, 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CorruptionLog log, kept;
    log.SetSpillFolder((notAFolder / "spill").string());
    log.SetMemoryBudget(16 << 10);
    for (CorruptionLog* l : {&log, &kept}) l->BeginRun("&H3E8", row.replacedInThousand < 1000);
    const auto blocks = PassBlocks(5, 300, 1, row.words, row.replacedInThousand,
                                   row.words ? WordValue : RandomByte);
    bool full = false;
    for (std::size_t b = 0; b < blocks.size() && !full; ++b) {
      const Block& block = blocks[b];
      for (std::size_t k = 0; k < block.Count();) {
        const std::size_t lines = log.LineCount();
        try {
          const std::size_t took = block.AppendFrom(log, k);
          ASSERT_GT(took, 0u);
          block.AppendOneByOne(kept, k, k + took);
          k += took;
        } catch (const CorruptionLog::Full&) {
          EXPECT_EQ(log.LineCount(), lines);
          full = true;
          break;
        }
      }
    }
    ASSERT_TRUE(full) << "the log never filled";
    ASSERT_GT(log.LineCount(), 1000u);
    EXPECT_THROW(blocks.back().Append(log), CorruptionLog::Full);
    EXPECT_EQ(log.LineCount(), kept.LineCount());
    EXPECT_EQ(log.Text(), kept.Text());
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace Quarnel32
