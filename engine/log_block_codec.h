#pragma once
// How the log keeps its lines: blocks of a few kilobytes, each decodable from its own start given
// the position of the line before it (its base).
//
// Positions are kept as steps from the line before. Lines of one step, one value width and one
// form sit in groups: a header byte (the number of lines less one, below kSetMode) and then only
// each line's value (one byte for 0 to 255) and, in the long form, its old value. The header of
// the group being written is filled in when the group ends or the block is read (Seal), so adding
// a line touches nothing but its own bytes. Anything else is a tagged entry:
//   kSetMode + mode        the widths of the values (and old values) that follow
//   kLine, step, values    one line at a new step, which later groups then use
//   kTypedLine, ...        the same for a line that shows the run's start text as typed
//   kProgression, first, step, count, value, old   evenly spaced lines with one value
//   kPicked, first, step, count, octets   lines at some of evenly spaced positions
//   kDerived, rule, [value | list], first, step, count, octets   the same, keeping old values
//                                                                 only, or nothing
// A picked entry is what a filtered pass makes (or one over every position whose values follow
// by a rule): its count (three bytes, the index of its last line plus one) positions from first
// are taken eight at a time, each eight as a mask byte (bit b for the position 8o + b) and then
// the values of the positions whose bits are set. Its first position holds a line. A derived
// entry is a picked entry whose values follow by a rule (one value for every line, the old value
// plus or less one, or the entries of a list in turn, one for each position; the list is its
// length, the index of the entry the first position takes and the entries, zigzag varints): its
// lines keep their old values alone (nothing, in the short form of a list's), and the mode stays
// as it was. Steps are zigzag varints, so small backward steps stay small. A block starts at step
// 1 and mode 0 (byte values, no old values).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/pass_values.h"

namespace Quarnel32 {

// One line, or a progression of count lines first, first + step, ... (count is 1 for a line).
struct LogEntry {
  std::uint64_t position = 0;
  std::uint64_t step = 0;
  std::uint64_t count = 1;
  std::int32_t value = 0;
  std::uint16_t oldValue = 0;
  bool keepsOld = false;     // the old value was kept (long form)
  bool typed = false;        // the line shows the run's start text as typed
  bool progression = false;  // appended as a progression, even of one line
  std::uint8_t derived = 0;  // the rule of the derived entry the line is in (0: none)
  // A line of a picked entry: step is the entry's, pickedIndex the line's position in it (0 for
  // its first line) and mode the entry's, so that the entry can be coded again as it was.
  bool picked = false;
  std::uint8_t mode = 0;
  std::uint32_t pickedIndex = 0;
};

namespace log_block {

constexpr std::size_t kBlockBytes = std::size_t{8} << 10;  // a block closes near this size
constexpr std::size_t kFirstBlockBytes = 256;              // a new block starts small and doubles
// Bytes allocated past a block's end, so the writer may store whole words at its last line.
constexpr std::size_t kSlack = 8;
// Room one line or one progression may need, tags included.
constexpr std::size_t kMaxLineBytes = 1 + 1 + 10 + 4 + 2;
constexpr std::size_t kMaxProgressionBytes = 1 + 10 + 10 + 10 + 5 + 3;
constexpr std::size_t kMaxLineWidth = 4 + 2;
// The longest list a derived entry takes its values from.
constexpr std::size_t kMaxCycle = 16;
// Room the first position of a picked entry may need: its start and one whole octet, or a derived
// entry's start (its tag, rule and value, or its list's length, phase and values) and an octet of
// old words.
constexpr std::size_t kMaxPickedBytes = 1 + 1 + 1 + 1 + 5 * kMaxCycle + 10 + 10 + 3 + 1 + 8 * 2;
static_assert(kMaxPickedBytes >= 1 + 1 + 10 + 10 + 3 + 1 + 8 * kMaxLineWidth);

constexpr std::uint8_t kMaxGroupLines = 192;
constexpr std::uint8_t kSetMode = 0xC0;
constexpr std::uint8_t kModes = 12;
constexpr std::uint8_t kLine = 0xD0;
constexpr std::uint8_t kTypedLine = 0xD1;
constexpr std::uint8_t kProgression = 0xD2;
constexpr std::uint8_t kPicked = 0xD3;
constexpr std::uint8_t kDerived = 0xD4;

// How a pass's replacement values follow, when they do: the kind, and whether the old values are
// words (bytes otherwise), whose values are clamped as the passes clamp them (a word pass's
// Decrease By goes to -1 below 0).
constexpr std::uint8_t kRuleOneValue = 1;  // every line the same value
constexpr std::uint8_t kRulePlusOne = 2;
constexpr std::uint8_t kRuleLessOne = 3;
// The entries of a list in turn, one for each position from the entry's first, lines or not (as
// the predefined values are taken), starting at the entry of index phase.
constexpr std::uint8_t kRuleCycle = 4;
constexpr std::uint8_t kRuleWordOlds = 0x10;
constexpr std::uint8_t kRuleNoOlds = 0x20;  // a list's lines in the short form: nothing is kept
struct LineRule {
  std::uint8_t rule = 0;   // 0: the values are given, nothing follows
  std::int32_t value = 0;  // for kRuleOneValue
  // For kRuleCycle: the list (1 to kMaxCycle entries), and the index of the first position's.
  const std::int32_t* cycle = nullptr;
  std::uint8_t cycleLength = 0;
  std::uint8_t phase = 0;
};
[[nodiscard]] inline bool IsCycle(std::uint8_t rule) { return (rule & 0x0Fu) == kRuleCycle; }
[[nodiscard]] inline bool ValidRule(std::uint8_t rule) {
  const unsigned kind = rule & 0x0Fu;
  return (rule & ~0x3Fu) == 0 && kind >= kRuleOneValue && kind <= kRuleCycle &&
         ((rule & kRuleNoOlds) == 0 || kind == kRuleCycle);
}
[[nodiscard]] inline bool HasOneValue(std::uint8_t rule) { return (rule & 0x0Fu) == kRuleOneValue; }
[[nodiscard]] inline std::int32_t DerivedValue(std::uint8_t rule, std::int32_t value,
                                               std::uint16_t oldValue) {
  const bool words = (rule & kRuleWordOlds) != 0;
  const auto clamped = [words](std::int32_t v) { return words ? ClampWord(v) : ClampToByte(v); };
  switch (rule & 0x0Fu) {
    case kRulePlusOne: return clamped(std::int32_t{oldValue} + 1);
    case kRuleLessOne: return clamped(std::int32_t{oldValue} - 1);
    default: return value;
  }
}

// A mode: how a line's value and old value are stored. A value v is kept as v - valueBase (mod
// 2^32) in valueWidth bytes, which holds when that is at most valueSpan.
struct Mode {
  std::uint32_t valueBase;
  std::uint32_t valueSpan;
  std::uint32_t oldMax;  // old values above it need another mode
  std::uint8_t valueWidth;
  std::uint8_t oldWidth;  // 0: the old value is not kept (short form)
};
extern const Mode kModeTable[kModes];
// How a derived entry's lines are laid out: their old values alone, or nothing.
[[nodiscard]] inline Mode DerivedLayout(std::uint8_t rule) {
  if ((rule & kRuleNoOlds) != 0) return Mode{0, UINT32_MAX, 0xFFFFu, 0, 0};
  const bool words = (rule & kRuleWordOlds) != 0;
  return Mode{0, UINT32_MAX, words ? 0xFFFFu : 0xFFu, 0, static_cast<std::uint8_t>(words ? 2 : 1)};
}

// The smallest mode that holds the line.
[[nodiscard]] std::uint8_t ModeFor(std::int32_t value, std::uint16_t oldValue, bool keepOld);
[[nodiscard]] inline bool ModeHolds(const Mode& mode, std::int32_t value, std::uint16_t oldValue,
                                    bool keepOld) {
  return static_cast<std::uint32_t>(value) - mode.valueBase <= mode.valueSpan &&
         oldValue <= mode.oldMax && (mode.oldWidth != 0) == keepOld;
}

struct OctetTally;

// Writes the lines of one block into a buffer the caller owns, with kSlack bytes past its
// capacity. The caller checks HasRoom before PutLine and PutProgression.
class BlockWriter {
 public:
  // No buffer: every Continue fails until Start. base is the position of the line before.
  void Reset(std::uint64_t base);
  void Start(std::uint8_t* data, std::size_t capacity, std::uint64_t base);
  // The buffer was copied to a larger one.
  void Moved(std::uint8_t* data, std::size_t capacity);

  // Adds the line to the open group when it has its step, fits the group's mode and there is
  // room; gives false, changing nothing, otherwise. The hot path of the log: one store of eight
  // bytes (the line's, then slack the next line overwrites).
  bool Continue(std::uint64_t position, std::uint16_t oldValue, std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value) - valueBase_;
    if (position - last_ != step_ || v > valueSpan_ || oldValue > oldMax_ || at_ >= groupEnd_)
      return false;
    std::uint64_t bytes = v | (std::uint64_t{oldValue} << valueBits_);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    std::memcpy(at_, &bytes, sizeof bytes);
    at_ += lineWidth_;
    last_ = position;
    return true;
  }

  [[nodiscard]] bool HasRoom(std::size_t bytes) const {
    return data_ != nullptr && static_cast<std::size_t>(at_ - data_) + bytes <= capacity_;
  }
  // One line, in a new group or a tagged entry. keepOld: the run is in the long form.
  void PutLine(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool keepOld,
               bool typed);
  void PutProgression(std::uint64_t first, std::uint64_t step, std::uint64_t count,
                      std::uint16_t oldValue, std::int32_t value);

  // Lines at first, first + step, ... with the values given and old value 0, as far as the block
  // has room: exactly the bytes that Continue and PutLine make of them one by one. Gives how
  // many it wrote. Value is std::uint8_t or std::int32_t.
  template <typename Value>
  std::size_t PutValueLines(std::uint64_t first, std::uint64_t step, const Value* values,
                            std::size_t count, bool keepOld);
  // Lines at those of the positions first, first + step, ... whose replaced[k] is not 0, with
  // their old values and values, as far as the block has room: a picked entry when they are
  // many, else what one by one makes. Gives how many positions it got through. Old is
  // std::uint8_t or std::uint16_t, Value std::uint8_t or std::int32_t.
  // rule: how the values follow from the old values, when they do; in the long form, a derived
  // entry then keeps the old values alone.
  template <typename Old, typename Value>
  std::size_t PutReplacedLines(std::uint64_t first, std::uint64_t step, std::size_t count,
                               const std::uint8_t* replaced, const Old* oldValues,
                               const Value* values, bool keepOld, LineRule rule = {});
  // One line of a picked entry read back, coded again as it was (the entry's lines in order);
  // cycle: the list of a kRuleCycle entry's, as its reader gives it (BlockReader::Cycle).
  void PutPickedLine(const LogEntry& line, const LineRule& cycle);
  // The next line opens a new group (a run with another form begins).
  void EndGroup();
  // Fills in the open group's header, so that the bytes can be read.
  void Seal() const {
    if (groupOpen_) *groupHeader_ = static_cast<std::uint8_t>(GroupLines() - 1);
  }

  // The lines written since Start.
  [[nodiscard]] std::size_t Lines() const { return lines_ + GroupLines(); }
  [[nodiscard]] std::size_t Size() const { return static_cast<std::size_t>(at_ - data_); }
  [[nodiscard]] std::uint64_t Last() const { return last_; }
  [[nodiscard]] std::size_t Capacity() const { return capacity_; }

 private:
  [[nodiscard]] std::size_t GroupLines() const {
    return groupOpen_ ? static_cast<std::size_t>(at_ - groupHeader_ - 1) / lineWidth_ : 0;
  }
  void UseMode(std::uint8_t mode);
  // The widths and ranges of a mode, or a derived entry's, without changing the mode.
  void UseLayout(const Mode& m);
  void PutLineBytes(std::int32_t value, std::uint16_t oldValue);
  void UpdateGroupEnd();
  // Adds up to `most` lines at step_ to the open group while the mode holds them (old values 0
  // when none are given).
  template <typename Old, typename Value>
  std::size_t ContinueGroup(const Old* oldValues, const Value* values, std::size_t most);
  // Whether the open group is one of a byte a line, any byte, with no old values: the one mode
  // whose lines are a byte wide (a group never holds a derived entry's old values).
  [[nodiscard]] bool TakesAnyByte() const {
    return groupOpen_ && lineWidth_ == 1 && valueBase_ == 0;
  }
  // Lines at step_ after the open group, which is full, in groups of their own as far as the
  // block has room, the last left open. Gives how many it wrote.
  std::size_t PutByteGroups(const std::uint8_t* values, std::size_t count);
  template <typename Old, typename Value>
  std::size_t PutLines(std::uint64_t first, std::uint64_t step, const Old* oldValues,
                       const Value* values, std::size_t count, bool keepOld);

  // Picked entries.
  // With a rule, a derived entry: the values follow from the old values, which alone are kept.
  template <typename Old, typename Value>
  std::size_t PutPicked(std::uint64_t first, std::uint64_t step, std::size_t count,
                        const std::uint8_t* replaced, const Old* oldValues, const Value* values,
                        bool keepOld, LineRule rule);
  // Up to `octets` times eight positions from index (a multiple of 8) into the open derived
  // entry; the room is the caller's. Gives octets (a derived entry holds every line).
  template <typename Old>
  std::size_t AddDerivedOctets(std::size_t index, const std::uint8_t* replaced,
                               const Old* oldValues, std::size_t octets);
  // Whether the mode holds the line, or every line of eight positions.
  [[nodiscard]] bool LineHeld(std::int32_t value, std::uint16_t oldValue) const {
    return static_cast<std::uint32_t>(value) - valueBase_ <= valueSpan_ && oldValue <= oldMax_;
  }
  template <typename Old, typename Value>
  [[nodiscard]] bool OctetHeld(const std::uint8_t* replaced, const Old* oldValues,
                               const Value* values) const;
  // The mode a line takes that starts an entry: the one in use when it holds the line, as
  // PutLine chooses.
  [[nodiscard]] std::uint8_t ModeForLine(std::int32_t value, std::uint16_t oldValue,
                                         bool keepOld) const;
  // Whether positions from first at step carry on the picked entry written last, which has the
  // rule given (none, for one whose values are kept).
  [[nodiscard]] bool CarriesPicked(std::uint64_t first, std::uint64_t step,
                                   LineRule rule = {}) const;
  // Whether the open derived entry's list and its place in it go on with the rule's.
  [[nodiscard]] bool CarriesCycle(const LineRule& rule) const;
  // A picked entry in the mode given, or with a rule a derived one (the mode stays).
  void StartPicked(std::uint64_t first, std::uint64_t step, std::uint8_t mode, LineRule rule = {});
  // How many octets from index (a multiple of 8), of the positions left, have room in the block
  // (0: none).
  [[nodiscard]] std::size_t OctetsWithRoom(std::size_t index, const std::uint8_t* replaced,
                                           std::size_t positions) const;
  // Bytes that the line at index may need: the octets skipped before its own, and its own.
  [[nodiscard]] std::size_t PickedLineRoom(std::size_t index) const;
  void AddPickedLine(std::size_t index, std::int32_t value, std::uint16_t oldValue);
  // Up to `octets` times eight positions from index (a multiple of 8), each eight as an octet,
  // as long as the mode holds their lines; the room is the caller's. Gives how many it wrote.
  template <typename Old, typename Value>
  std::size_t AddPickedOctets(std::size_t index, const std::uint8_t* replaced, const Old* oldValues,
                              const Value* values, std::size_t octets);
  std::size_t AddPickedBytePairs(std::size_t index, const std::uint8_t* replaced,
                                 const std::uint8_t* oldValues, const std::uint8_t* values,
                                 std::size_t octets);
  // 1 in each byte of eight replaced flags that is not 0, else 0; and how many those are.
  [[nodiscard]] static std::uint64_t OctetFlags(const std::uint8_t* replaced);
  [[nodiscard]] static std::size_t ReplacedOf(const std::uint8_t* replaced);
  // Takes in octets written up to at, with what they hold.
  void EndOctets(std::uint8_t* at, std::size_t octets, const OctetTally& tally);
  // Drops the octets after the last line, and fills in the count.
  void EndPickedCall();

  std::uint8_t* data_ = nullptr;
  std::uint8_t* at_ = nullptr;
  std::uint8_t* groupHeader_ = nullptr;
  std::uint8_t* groupEnd_ = nullptr;  // Continue needs at_ below it
  std::size_t capacity_ = 0;
  std::size_t lines_ = 0;   // lines before the open group
  std::uint64_t last_ = 0;  // the position of the last line
  std::uint64_t step_ = 1;
  std::uint32_t valueBase_ = 0, valueSpan_ = 0, oldMax_ = 0;
  std::uint32_t valueBits_ = 8;  // where the old value goes in a line's bytes
  std::uint32_t lineWidth_ = 1;
  std::uint8_t valueWidth_ = 1, oldWidth_ = 0;
  std::uint8_t mode_ = 0;
  bool groupOpen_ = false;
  // The picked entry written last, which the next positions of its walk may carry on.
  bool pickedOpen_ = false;
  std::uint8_t* pickedCount_ = nullptr;  // its count field
  std::uint8_t* pickedMask_ = nullptr;   // the mask of its last octet that holds a line
  std::uint64_t pickedFirst_ = 0, pickedStep_ = 0;
  std::size_t pickedLines_ = 0;         // the index of its last line plus one: its count
  std::size_t pickedOctets_ = 0;        // octets written
  std::size_t pickedTaken_ = 0;         // positions taken, those after its last line included
  LineRule derived_;                    // the rule of the open derived entry (rule 0: none)
  std::int32_t cycle_[kMaxCycle] = {};  // its list, for a kRuleCycle (derived_.cycle unused)
};

// Reads the entries of one block back, in order, group lines one at a time. The bytes must be
// followed by kSlack readable bytes.
class BlockReader {
 public:
  BlockReader(const std::uint8_t* data, std::size_t size, std::uint64_t base)
      : at_(data), end_(data + size), last_(base) {
    UseMode(0);
  }

  // The list of the last derived entry of kRuleCycle read, and its phase (rule 0).
  [[nodiscard]] LineRule Cycle() const { return {0, 0, cycle_, cycleLength_, cyclePhase_}; }

  // Calls visit(const LogEntry&) for each entry, until visit gives false or the block ends.
  template <typename Visit>
  void ForEach(Visit visit) {
    LogEntry entry;
    while (StartEntry(entry)) {
      if (pickedCount_ != 0) {
        if (!VisitPicked(visit)) return;
        continue;
      }
      if (groupLeft_ == 0) {  // a tagged entry, read whole
        if (!visit(entry)) return;
        continue;
      }
      // A group's lines, with what they share in locals rather than in the reader.
      entry = LogEntry{};
      entry.keepsOld = oldMask_ != 0;
      const std::uint8_t* at = at_;
      std::uint64_t position = last_;
      const std::uint64_t step = step_;
      const std::size_t width = lineWidth_;
      const std::uint32_t base = valueBase_, valueBits = valueBits_;
      const std::uint64_t valueMask = valueMask_, oldMask = oldMask_;
      for (std::uint32_t left = groupLeft_; left > 0; --left) {
        std::uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
        at += width;
        position += step;
        entry.position = position;
        entry.value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes & valueMask) + base);
        entry.oldValue = static_cast<std::uint16_t>((bytes >> valueBits) & oldMask);
        if (!visit(entry)) return;
      }
      at_ = at;
      last_ = position;
      groupLeft_ = 0;
    }
  }

 private:
  // Reads tags up to a group header (then groupLeft_ is set, and the group's lines are all
  // there), a picked entry's start (then pickedCount_ is set) or a whole tagged entry. False at
  // the end, or at bytes this program does not write.
  bool StartEntry(LogEntry& entry);
  void UseMode(std::uint8_t mode);
  void UseLayout(const Mode& m);
  void ReadValues(LogEntry& entry);

  // The lines of a picked entry, one at a time. False when visit gives false, or at an octet
  // that the block does not hold whole.
  template <typename Visit>
  bool VisitPicked(Visit& visit) {
    LogEntry entry;
    entry.keepsOld = oldMask_ != 0;
    entry.picked = true;
    entry.step = pickedStep_;
    entry.mode = mode_;
    const LineRule rule = derived_;
    entry.derived = rule.rule;
    const bool cycle = IsCycle(rule.rule);
    const std::uint8_t* at = at_;
    const std::size_t width = lineWidth_;
    const std::uint32_t base = valueBase_, valueBits = valueBits_;
    const std::uint64_t valueMask = valueMask_, oldMask = oldMask_;
    if (rule.rule != 0) {
      // A derived entry's layout was for its lines alone; the entries after it read in the mode.
      derived_ = LineRule{};
      UseMode(mode_);
    }
    for (std::uint32_t octet = 0; octet * 8 < pickedCount_; ++octet) {
      if (at >= end_) return false;
      unsigned mask = *at++;
      for (; mask != 0; mask &= mask - 1) {
        const std::uint32_t index = octet * 8 + static_cast<std::uint32_t>(std::countr_zero(mask));
        if (index >= pickedCount_ || static_cast<std::size_t>(end_ - at) < width) return false;
        std::uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
        at += width;
        entry.position = pickedFirst_ + pickedStep_ * index;
        entry.pickedIndex = index;
        entry.oldValue = static_cast<std::uint16_t>((bytes >> valueBits) & oldMask);
        entry.value =
            cycle ? cycle_[(rule.phase + index) % rule.cycleLength]
            : rule.rule != 0
                ? DerivedValue(rule.rule, rule.value, entry.oldValue)
                : static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes & valueMask) + base);
        if (!visit(entry)) return false;
      }
    }
    at_ = at;
    last_ = pickedFirst_ + pickedStep_ * (pickedCount_ - 1);
    pickedCount_ = 0;
    return true;
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::uint64_t last_;
  std::uint64_t step_ = 1;
  std::uint32_t groupLeft_ = 0;
  std::uint32_t valueBase_ = 0;
  std::uint32_t valueBits_ = 8;
  std::uint64_t valueMask_ = 0, oldMask_ = 0;
  std::size_t lineWidth_ = 1;
  std::uint8_t mode_ = 0;
  std::uint32_t pickedCount_ = 0;  // the picked entry being read: its count, first and step
  std::uint64_t pickedFirst_ = 0, pickedStep_ = 0;
  LineRule derived_;                    // and its rule, when it is a derived one
  std::int32_t cycle_[kMaxCycle] = {};  // and its list, for a kRuleCycle
  std::uint8_t cycleLength_ = 0, cyclePhase_ = 0;
};

// For the tests: whether a writer may count lines and code runs of octets with the widest
// instructions the processor has (the default) or with SSSE3's at most, so that each way is held
// against the other on one machine. The bytes written are the same either way. Gives whether the
// processor (and this build) has the wide ones at all.
bool AllowWideInstructions(bool allow);

}  // namespace log_block
}  // namespace Quarnel32
