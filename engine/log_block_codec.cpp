/*
 * Encodes log lines into compact blocks of bytes and decodes them again. The writer and the reader
 * each carry a last position, a step and a mode, start from the same values and update them by the
 * same rules after an entry, because the bytes hold only differences from that state. PutLine
 * closes the open group, switches the mode if the line needs it, then opens a new group or writes
 * a tagged entry; Continue extends an open group, and StartEntry follows these choices tag by tag.
 */
#include "engine/log_block_codec.h"

#include <algorithm>

namespace Quarnel32::log_block {
namespace {

// Value kinds, smallest first: 0 to 255, 0 to 65535, -32768 to 32767, any.
constexpr std::uint32_t kValueBase[] = {0, 0, 0xFFFF8000u, 0x80000000u};
constexpr std::uint32_t kValueSpan[] = {0xFF, 0xFFFF, 0xFFFF, 0xFFFFFFFFu};
constexpr std::uint8_t kValueWidth[] = {1, 2, 2, 4};
// Old value kinds: not kept, 0 to 255, 0 to 65535.
constexpr std::uint32_t kOldMax[] = {0xFFFF, 0xFF, 0xFFFF};
// Width 0 goes with a limit of 65535, so in the short form no old value forces a change of mode.
constexpr std::uint8_t kOldWidth[] = {0, 1, 2};

// A mode number is the value kind times 3 plus the old value kind: 7 means -32768 to 32767 with a
// one-byte old value. Blocks store these numbers, so ModeFor and both UseMode methods depend on
// the order.
constexpr Mode MakeMode(int mode) {
  return Mode{kValueBase[mode / 3], kValueSpan[mode / 3], kOldMax[mode % 3], kValueWidth[mode / 3],
              kOldWidth[mode % 3]};
}

std::uint8_t* PutVarint(std::uint8_t* at, std::uint64_t value) {
  // Seven bits go in a byte, lowest first, and the top bit says that more follow: 300 becomes 0xAC
  // 0x02.
  while (value >= 0x80) {
    *at++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<std::uint8_t>(value);
  return at;
}

// Gives false when the block ends inside the number.
bool ReadVarint(const std::uint8_t*& at, const std::uint8_t* end, std::uint64_t& value) {
  value = 0;
  // Ten bytes cover 64 bits, so a tenth byte that still announces another also gives false.
  for (unsigned shift = 0; at < end && shift < 64; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return true;
  }
  return false;
}

// Steps and values near zero, either side, take one byte.
std::uint64_t ZigZag(std::uint64_t value) { return (value << 1) ^ (0 - (value >> 63)); }
// The lowest bit carries the sign: a step of -1 is stored as 1 and a step of 1 as 2, so -64 to 63
// fit one varint byte.
std::uint64_t UnZigZag(std::uint64_t value) { return (value >> 1) ^ (0 - (value & 1)); }

}  // namespace

const Mode kModeTable[kModes] = {MakeMode(0), MakeMode(1), MakeMode(2),  MakeMode(3),
                                 MakeMode(4), MakeMode(5), MakeMode(6),  MakeMode(7),
                                 MakeMode(8), MakeMode(9), MakeMode(10), MakeMode(11)};

std::uint8_t ModeFor(std::int32_t value, std::uint16_t oldValue, bool keepOld) {
  int valueKind = 0;
  // The subtraction wraps, so one unsigned comparison checks both ends of a range: -5 fails kinds
  // 0 and 1, then gives 0x7FFB from base 0xFFFF8000 and stops at kind 2. Kind 3 spans all 32-bit
  // values, which ends the loop.
  while (static_cast<std::uint32_t>(value) - kValueBase[valueKind] > kValueSpan[valueKind])
    ++valueKind;
  const int oldKind = !keepOld ? 0 : oldValue <= 0xFF ? 1 : 2;
  return static_cast<std::uint8_t>(valueKind * 3 + oldKind);
}

void BlockWriter::Reset(std::uint64_t base) {
  *this = BlockWriter{};
  last_ = base;
  UseMode(0);
}

void BlockWriter::Start(std::uint8_t* data, std::size_t capacity, std::uint64_t base) {
  Reset(base);
  data_ = at_ = groupEnd_ = data;
  capacity_ = capacity;
}

void BlockWriter::Moved(std::uint8_t* data, std::size_t capacity) {
  // Offsets are taken from the old data_, so it may change only after at_ and the header have
  // moved.
  at_ = data + (at_ - data_);
  if (groupOpen_) groupHeader_ = data + (groupHeader_ - data_);
  data_ = data;
  capacity_ = capacity;
  UpdateGroupEnd();
}

void BlockWriter::UseMode(std::uint8_t mode) {
  const Mode& m = kModeTable[mode];
  mode_ = mode;
  valueBase_ = m.valueBase;
  valueSpan_ = m.valueSpan;
  oldMax_ = m.oldMax;
  valueWidth_ = m.valueWidth;
  oldWidth_ = m.oldWidth;
  valueBits_ = 8u * m.valueWidth;
  lineWidth_ = std::uint32_t{m.valueWidth} + m.oldWidth;
}

void BlockWriter::EndGroup() {
  // The line count is a division by the current line width, so a group must be closed before
  // UseMode changes that width.
  Seal();
  lines_ += GroupLines();
  groupOpen_ = false;
  groupEnd_ = at_;
}

void BlockWriter::UpdateGroupEnd() {
  if (!groupOpen_) {
    groupEnd_ = at_;
    return;
  }
  // Continue may add a line while it starts below both the group's last slot and the last slot
  // the buffer has room for.
  const std::size_t width = lineWidth_;
  // With 3-byte lines in a buffer of 256 the room limit is 254: the last line may start at 253 and
  // end exactly at 256. The group limit stops at 192 lines, whose header, 191, is the highest byte
  // below kSetMode.
  const std::size_t groupLimit =
      static_cast<std::size_t>(groupHeader_ + 1 - data_) + kMaxGroupLines * width;
  const std::size_t roomLimit = capacity_ - width + 1;
  groupEnd_ = data_ + std::min(groupLimit, roomLimit);
}

void BlockWriter::PutValues(std::int32_t value, std::uint16_t oldValue) {
  std::uint32_t v = static_cast<std::uint32_t>(value) - valueBase_;
  for (unsigned i = 0; i < valueWidth_; ++i, v >>= 8) *at_++ = static_cast<std::uint8_t>(v);
  for (unsigned i = 0; i < oldWidth_; ++i, oldValue >>= 8)
    *at_++ = static_cast<std::uint8_t>(oldValue);
}

void BlockWriter::PutLine(std::uint64_t position, std::uint16_t oldValue, std::int32_t value,
                          bool keepOld, bool typed) {
  EndGroup();
  if (!ModeHolds(kModeTable[mode_], value, oldValue, keepOld)) {
    UseMode(ModeFor(value, oldValue, keepOld));
    *at_++ = static_cast<std::uint8_t>(kSetMode + mode_);
  }
  const std::uint64_t delta = position - last_;
  if (!typed && delta == step_) {
    groupHeader_ = at_++;
    groupOpen_ = true;
  } else {
    *at_++ = typed ? kTypedLine : kLine;
    at_ = PutVarint(at_, ZigZag(delta));
    step_ = delta;
    ++lines_;
  }
  PutValues(value, oldValue);
  last_ = position;
  UpdateGroupEnd();
}

void BlockWriter::PutProgression(std::uint64_t first, std::uint64_t step, std::uint64_t count,
                                 std::uint16_t oldValue, std::int32_t value) {
  EndGroup();
  *at_++ = kProgression;
  at_ = PutVarint(at_, ZigZag(first - last_));
  at_ = PutVarint(at_, ZigZag(step));
  at_ = PutVarint(at_, count);
  // The value is stored whole, so the current mode neither limits it nor changes.
  at_ = PutVarint(at_, ZigZag(static_cast<std::uint64_t>(std::int64_t{value})));
  at_ = PutVarint(at_, oldValue);
  // count must be at least 1; the reader rejects 0. First 100, step 4 and count 3 end at 108, so a
  // line at 112 can open a group without storing its step.
  last_ = first + step * (count - 1);
  step_ = step;
  lines_ += count;
  UpdateGroupEnd();
}

void BlockReader::UseMode(std::uint8_t mode) {
  const Mode& m = kModeTable[mode];
  valueBase_ = m.valueBase;
  valueBits_ = 8u * m.valueWidth;
  valueMask_ = (std::uint64_t{1} << valueBits_) - 1;
  // With an old width of 0 the mask becomes 0, which also marks the short form for ReadValues and
  // ForEach.
  oldMask_ = (std::uint64_t{1} << (8u * m.oldWidth)) - 1;
  lineWidth_ = std::size_t{m.valueWidth} + m.oldWidth;
}

void BlockReader::ReadValues(LogEntry& entry) {
  std::uint64_t bytes;
  // Eight bytes are loaded whatever the line width, so the last line may reach into the slack; the
  // masks cut off what is not the line's.
  std::memcpy(&bytes, at_, sizeof bytes);
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  at_ += lineWidth_;
  entry.value =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes & valueMask_) + valueBase_);
  entry.oldValue = static_cast<std::uint16_t>((bytes >> valueBits_) & oldMask_);
  entry.keepsOld = oldMask_ != 0;
}

bool BlockReader::StartEntry(LogEntry& entry) {
  while (at_ < end_) {
    const std::uint8_t tag = *at_++;
    if (tag < kSetMode) {
      groupLeft_ = std::uint32_t{tag} + 1;
      // Checking the whole group here lets ForEach read its lines without testing the end for each
      // one.
      return static_cast<std::size_t>(end_ - at_) >= groupLeft_ * lineWidth_;
    }
    if (tag < kSetMode + kModes) {
      UseMode(static_cast<std::uint8_t>(tag - kSetMode));
      continue;
    }
    if (tag == kLine || tag == kTypedLine) {
      std::uint64_t delta = 0;
      if (!ReadVarint(at_, end_, delta)) return false;
      if (static_cast<std::size_t>(end_ - at_) < lineWidth_) return false;
      // The step is kept as the writer keeps it, since lines of a later group carry none.
      step_ = UnZigZag(delta);
      last_ += step_;
      entry.position = last_;
      entry.step = 0;
      entry.count = 1;
      entry.typed = tag == kTypedLine;
      entry.progression = false;
      ReadValues(entry);
      return true;
    }
    if (tag == kProgression) {
      std::uint64_t delta = 0, step = 0, count = 0, value = 0, old = 0;
      if (!ReadVarint(at_, end_, delta) || !ReadVarint(at_, end_, step) ||
          !ReadVarint(at_, end_, count) || !ReadVarint(at_, end_, value) ||
          !ReadVarint(at_, end_, old) || count == 0)
        return false;
      entry.position = last_ + UnZigZag(delta);
      entry.step = UnZigZag(step);
      entry.count = count;
      entry.value = static_cast<std::int32_t>(UnZigZag(value));
      entry.oldValue = static_cast<std::uint16_t>(old);
      entry.keepsOld = true;
      entry.typed = false;
      entry.progression = true;
      step_ = entry.step;
      last_ = entry.position + entry.step * (count - 1);
      return true;
    }
    return false;  // no tag this program writes
  }
  return false;
}

}  // namespace Quarnel32::log_block
