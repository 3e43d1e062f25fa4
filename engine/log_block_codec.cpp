#include "engine/log_block_codec.h"

#include <algorithm>
#include <atomic>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARNEL_PAIR_SHUFFLES 1
// 64-bit only, and not on Windows, where GCC cannot align the stack for spills of 64-byte
// registers.
#if defined(__x86_64__) && !defined(_WIN32)
#define QUARNEL_WIDE_INSTRUCTIONS 1
#endif
#endif

namespace Quarnel32::log_block {

// What octets written hold: how many lines, and the octet of the last one (where its mask byte
// is, and the line's index in the entry).
struct OctetTally {
  std::uint8_t* lastMask = nullptr;
  std::size_t lastLine = 0;
  std::size_t lines = 0;

  // An octet of `count` lines, its mask byte at maskAt, its first position the entry's index first.
  void Add(std::uint8_t* maskAt, unsigned mask, std::size_t first, std::size_t count) {
    if (mask != 0) {
      lastMask = maskAt;
      lastLine = first + static_cast<std::size_t>(std::bit_width(mask)) - 1;
    }
    lines += count;
  }
};

namespace {

// The mask byte of eight flags of 1 or 0 a byte (OctetFlags), and how many of them are 1.
unsigned MaskOf(std::uint64_t flags) {
  return static_cast<unsigned>((flags * 0x0102040810204080u) >> 56);
}
std::size_t CountOf(std::uint64_t flags) {
  return static_cast<std::size_t>((flags * 0x0101010101010101u) >> 56);
}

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

// How many of count positions have a line (replaced[k] not 0): in byte-wide counts of up to 240,
// which the compiler widens to a compare and a subtract for sixteen positions (fifteen times).
std::size_t CountReplacedNarrow(const std::uint8_t* replaced, std::size_t count) {
  std::size_t lines = 0;
  for (std::size_t k = 0; k < count;) {
    const std::size_t end = std::min(count, k + 240);
    std::uint8_t some = 0;
    for (; k < end; ++k) some = static_cast<std::uint8_t>(some + (replaced[k] != 0));
    lines += some;
  }
  return lines;
}

// Lines of Width bytes, each value less base, at `at`, when the span holds every value: the check
// and then the stores, loops the compiler can widen. False, with nothing written, otherwise.
template <std::size_t Width, typename Value>
bool PutValuesWhenHeld(std::uint8_t* at, const Value* values, std::size_t lines, std::uint32_t base,
                       std::uint32_t span) {
  const auto less = [base](Value value) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) - base;
  };
  std::uint32_t outside = 0;
  for (std::size_t j = 0; j < lines; ++j) outside |= less(values[j]) > span;
  if (outside != 0) return false;
  for (std::size_t j = 0; j < lines; ++j) {
    const std::uint32_t v = less(values[j]);
    at[Width * j] = static_cast<std::uint8_t>(v);
    if constexpr (Width == 2) at[Width * j + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return true;
}

// The first position from k on that has a line, count when none does: sixteen positions looked
// at a time, and in a word that holds one, the lowest byte not 0 found from its bits.
std::size_t NextReplaced(const std::uint8_t* replaced, std::size_t k, std::size_t count) {
  const auto firstByte = [](std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
      return static_cast<std::size_t>(std::countr_zero(word)) / 8;
    return static_cast<std::size_t>(std::countl_zero(word)) / 8;
  };
  for (; count - k >= 16; k += 16) {
    std::uint64_t low, high;
    std::memcpy(&low, replaced + k, sizeof low);
    std::memcpy(&high, replaced + k + 8, sizeof high);
    if ((low | high) == 0) continue;
    return k + (low != 0 ? firstByte(low) : 8 + firstByte(high));
  }
  while (k < count && replaced[k] == 0) ++k;
  return k;
}

#ifdef QUARNEL_PAIR_SHUFFLES
// For each mask of eight lines of `width` bytes, the byte shuffle that moves the lines whose bits
// are set to the front, in order.
struct Shuffles {
  alignas(16) std::uint8_t of[256][16];
};

constexpr Shuffles MakeShuffles(unsigned width) {
  Shuffles table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned j = 0;
    for (unsigned b = 0; b < 8; ++b) {
      if (((mask >> b) & 1) == 0) continue;
      for (unsigned w = 0; w < width; ++w)
        table.of[mask][j++] = static_cast<std::uint8_t>(width * b + w);
    }
    for (; j < 16; ++j) table.of[mask][j] = 0x80;  // zero
  }
  return table;
}

constexpr Shuffles kPairShuffles = MakeShuffles(2);
constexpr Shuffles kByteShuffles = MakeShuffles(1);

bool HasShuffles() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the constructors that would do it
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

// The mask byte of the eight flags (0 or not) at `replaced`.
inline unsigned OctetMask(const std::uint8_t* replaced) {
  const __m128i flags = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(replaced));
  return static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128()))) &
         0xFFu;
}

// The tally of octets already written from `start` to `to` (mask bytes, and `width` bytes a
// line): its lines from the bytes written, its last line from the last octet with one. Once at
// the end rather than octet by octet, where it was a third of the loops below.
void TallyWritten(OctetTally& tally, const std::uint8_t* start, std::uint8_t* to,
                  const std::uint8_t* replaced, std::size_t octets, std::size_t first,
                  std::size_t width) {
  tally.lines += (static_cast<std::size_t>(to - start) - octets) / width;
  // The octets after the last one with a line wrote their mask byte alone.
  std::uint8_t* maskAt = to;
  for (std::size_t o = octets; o-- > 0;) {
    --maskAt;
    const unsigned mask = OctetMask(replaced + 8 * o);
    if (mask == 0) continue;
    maskAt -= width * static_cast<std::size_t>(std::popcount(mask));
    tally.Add(maskAt, mask, first + 8 * o, 0);
    return;
  }
}

// Octets of lines (a value byte and an old byte each) from `at` while the room to `end` takes a
// sixteen-byte store: each its mask byte, then one interleave, one shuffle and one store. Gives
// how many it wrote, and tallies them (the first octet's first position has the index first).
__attribute__((target("ssse3,popcnt"))) std::size_t PutPairOctets(
    std::uint8_t*& at, const std::uint8_t* end, const std::uint8_t* replaced,
    const std::uint8_t* oldValues, const std::uint8_t* values, std::size_t octets,
    std::size_t first, OctetTally& tally) {
  std::uint8_t* to = at;
  std::size_t o = 0;
  for (; o < octets && end - to >= 17; ++o) {
    const unsigned mask = OctetMask(replaced + 8 * o);
    const __m128i pairs =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + 8 * o)),
                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(oldValues + 8 * o)));
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPairShuffles.of[mask]));
    *to++ = static_cast<std::uint8_t>(mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(pairs, shuffle));
    to += 2 * static_cast<std::size_t>(__builtin_popcount(mask));
  }
  TallyWritten(tally, at, to, replaced, o, first, 2);
  at = to;
  return o;
}

#ifdef QUARNEL_WIDE_INSTRUCTIONS
std::atomic<bool> wideInstructionsAllowed{true};

// AVX-512 with the byte permutes and the byte compress (Ice Lake and Zen 4 on), and a system
// that keeps its registers across switches, which the check asks too.
bool HasWideInstructions() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

bool UseWideInstructions() {
  return HasWideInstructions() && wideInstructionsAllowed.load(std::memory_order_relaxed);
}

// CountReplacedNarrow sixty-four positions to an instruction.
__attribute__((target("avx512f,avx512bw,popcnt"))) std::size_t CountReplacedWide(
    const std::uint8_t* replaced, std::size_t count) {
  std::size_t lines = 0;
  std::size_t k = 0;
  for (; k + 64 <= count; k += 64) {
    const __m512i flags = _mm512_loadu_si512(replaced + k);
    lines += static_cast<std::size_t>(__builtin_popcountll(_mm512_test_epi8_mask(flags, flags)));
  }
  if (k < count) {
    const __m512i flags =
        _mm512_maskz_loadu_epi8((std::uint64_t{1} << (count - k)) - 1, replaced + k);
    lines += static_cast<std::size_t>(__builtin_popcountll(_mm512_test_epi8_mask(flags, flags)));
  }
  return lines;
}

// Seven octets of a derived entry's byte lines take 63 bytes at most: each its mask byte and
// then its eight old bytes, of which the compress keeps those of lines. Where each of the 64
// bytes comes from: an old byte from the first table (the octets' old bytes), a mask byte from
// the second (the masks, one a byte); the last is never kept.
struct SevenOctets {
  alignas(64) std::uint8_t from[64];
};

constexpr SevenOctets MakeSevenOctets() {
  SevenOctets table{};
  for (unsigned j = 0; j < 63; ++j) {
    const unsigned octet = j / 9, inOctet = j % 9;
    table.from[j] = static_cast<std::uint8_t>(inOctet == 0 ? 64 + octet : 8 * octet + inOctet - 1);
  }
  return table;
}

constexpr SevenOctets kSevenOctets = MakeSevenOctets();

// The octets of PutOldOctets<false> seven at a time while the room to `end` takes a 64-byte
// store: the same bytes, in about a seventh of the instructions. Gives how many it wrote.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"))) std::size_t
PutOldByteOctetsWide(std::uint8_t*& at, const std::uint8_t* end, const std::uint8_t* replaced,
                     const std::uint8_t* oldBytes, std::size_t octets) {
  constexpr __mmask64 kFiftySix = (std::uint64_t{1} << 56) - 1;
  constexpr __mmask64 kSixtyThree = (std::uint64_t{1} << 63) - 1;
  const __m512i from = _mm512_load_si512(kSevenOctets.from);
  const __m512i ones = _mm512_set1_epi8(-1);
  std::uint8_t* to = at;
  std::size_t o = 0;
  for (; o + 7 <= octets && end - to >= 64; o += 7) {
    const __m512i flags = _mm512_maskz_loadu_epi8(kFiftySix, replaced + 8 * o);
    const __m512i olds = _mm512_maskz_loadu_epi8(kFiftySix, oldBytes + 8 * o);
    const __mmask64 lines = _mm512_test_epi8_mask(flags, flags);  // the seven mask bytes
    const __m512i masks = _mm512_castsi128_si512(_mm_cvtsi64_si128(static_cast<long long>(lines)));
    const __m512i laidOut = _mm512_permutex2var_epi8(olds, from, masks);
    // Kept: every mask byte, and the old bytes of lines.
    const __m512i kept = _mm512_permutex2var_epi8(flags, from, ones);
    const __mmask64 keep = _mm512_test_epi8_mask(kept, kept) & kSixtyThree;
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(keep, laidOut));
    to += __builtin_popcountll(keep);
  }
  at = to;
  return o;
}
#endif

// Octets of a derived entry's lines from `at` while the room to `end` takes a whole store: each
// its mask byte, then one shuffle and one store of the old values (bytes, or words as byte
// pairs). Gives how many it wrote, and tallies them (the first octet's first position has the
// index first).
template <bool Words>
__attribute__((target("ssse3,popcnt"))) std::size_t PutOldOctets(
    std::uint8_t*& at, const std::uint8_t* end, const std::uint8_t* replaced,
    const std::uint8_t* oldBytes, std::size_t octets, std::size_t first, OctetTally& tally) {
  std::uint8_t* to = at;
  constexpr std::size_t width = Words ? 2 : 1;
  std::size_t o = 0;
#ifdef QUARNEL_WIDE_INSTRUCTIONS
  if constexpr (!Words) {
    if (UseWideInstructions()) o = PutOldByteOctetsWide(to, end, replaced, oldBytes, octets);
  }
#endif
  for (; o < octets && end - to >= static_cast<std::ptrdiff_t>(1 + 8 * width); ++o) {
    const unsigned mask = OctetMask(replaced + 8 * o);
    *to++ = static_cast<std::uint8_t>(mask);
    if constexpr (Words) {
      const __m128i olds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oldBytes + 16 * o));
      const __m128i shuffle =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kPairShuffles.of[mask]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(olds, shuffle));
    } else {
      const __m128i olds = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(oldBytes + 8 * o));
      const __m128i shuffle =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kByteShuffles.of[mask]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(olds, shuffle));
    }
    to += width * static_cast<std::size_t>(__builtin_popcount(mask));
  }
  TallyWritten(tally, at, to, replaced, o, first, width);
  at = to;
  return o;
}

// Octets of a derived entry whose lines keep nothing: their mask bytes alone, sixteen positions
// to an instruction. Tallies them (the first octet's first position has the index first).
__attribute__((target("sse2,popcnt"))) void PutMaskOctets(std::uint8_t*& at,
                                                          const std::uint8_t* replaced,
                                                          std::size_t octets, std::size_t first,
                                                          OctetTally& tally) {
  std::uint8_t* to = at;
  std::size_t lines = 0;
  std::size_t o = 0;
  for (; o + 2 <= octets; o += 2) {
    const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(replaced + 8 * o));
    const auto masks =
        static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128())));
    std::memcpy(to, &masks, sizeof masks);  // the first octet's in the low byte
    to += 2;
    lines += static_cast<std::size_t>(__builtin_popcount(masks));
  }
  for (; o < octets; ++o) {
    const unsigned mask = OctetMask(replaced + 8 * o);
    *to++ = static_cast<std::uint8_t>(mask);
    lines += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  tally.lines += lines;
  for (std::size_t back = octets; back-- > 0;) {
    if (at[back] != 0) {
      tally.Add(at + back, at[back], first + 8 * back, 0);
      break;
    }
  }
  at = to;
}

#endif

std::size_t CountReplaced(const std::uint8_t* replaced, std::size_t count) {
#ifdef QUARNEL_WIDE_INSTRUCTIONS
  if (UseWideInstructions()) return CountReplacedWide(replaced, count);
#endif
  return CountReplacedNarrow(replaced, count);
}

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
  at_ = data + (at_ - data_);
  if (groupOpen_) groupHeader_ = data + (groupHeader_ - data_);
  if (pickedOpen_) {
    pickedCount_ = data + (pickedCount_ - data_);
    if (pickedMask_) pickedMask_ = data + (pickedMask_ - data_);
  }
  data_ = data;
  capacity_ = capacity;
  UpdateGroupEnd();
}

void BlockWriter::UseMode(std::uint8_t mode) {
  mode_ = mode;
  UseLayout(kModeTable[mode]);
}

void BlockWriter::UseLayout(const Mode& m) {
  valueBase_ = m.valueBase;
  valueSpan_ = m.valueSpan;
  oldMax_ = m.oldMax;
  valueWidth_ = m.valueWidth;
  oldWidth_ = m.oldWidth;
  valueBits_ = 8u * m.valueWidth;
  lineWidth_ = std::uint32_t{m.valueWidth} + m.oldWidth;
}

void BlockWriter::EndGroup() {
  Seal();
  lines_ += GroupLines();
  groupOpen_ = false;
  if (pickedOpen_) EndPickedCall();
  pickedOpen_ = false;
  if (derived_.rule != 0) {
    // The lines of a derived entry were laid out as old values alone; the mode was not changed.
    derived_ = LineRule{};
    UseMode(mode_);
  }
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

void BlockWriter::PutLineBytes(std::int32_t value, std::uint16_t oldValue) {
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
  PutLineBytes(value, oldValue);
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

template <typename Old, typename Value>
std::size_t BlockWriter::ContinueGroup(const Old* oldValues, const Value* values,
                                       std::size_t most) {
  std::uint8_t* at = at_;
  const std::uint8_t* const end = groupEnd_;
  if constexpr (sizeof(Value) == 1) {
    if (!oldValues && TakesAnyByte()) {
      const std::size_t lines = std::min(most, static_cast<std::size_t>(end - at));
      std::memcpy(at, values, lines);
      at_ = at + lines;
      return lines;
    }
  }
  // The mode in locals: the stores below may alias anything.
  const std::uint32_t base = valueBase_, span = valueSpan_, oldMax = oldMax_,
                      valueBits = valueBits_;
  const std::size_t width = lineWidth_;
  std::size_t k = 0;
  if (!oldValues && (width == 1 || width == 2)) {
    // Values alone, of one or two bytes (a byte a value also from a word pass's wider values).
    const std::size_t lines =
        std::min(most, (static_cast<std::size_t>(end - at) + width - 1) / width);
    const bool held = width == 1 ? PutValuesWhenHeld<1>(at, values, lines, base, span)
                                 : PutValuesWhenHeld<2>(at, values, lines, base, span);
    if (held) {
      at_ = at + width * lines;
      return lines;
    }
  }
  for (; k < most && at < end; ++k) {
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(values[k])) - base;
    const std::uint32_t old = oldValues ? oldValues[k] : 0;
    if (v > span || old > oldMax) break;
    std::uint64_t bytes = v | (std::uint64_t{old} << valueBits);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    std::memcpy(at, &bytes, sizeof bytes);
    at += width;
  }
  at_ = at;
  return k;
}

template <typename Old, typename Value>
std::size_t BlockWriter::PutLines(std::uint64_t first, std::uint64_t step, const Old* oldValues,
                                  const Value* values, std::size_t count, bool keepOld) {
  std::size_t k = 0;
  while (k < count) {
    const std::uint64_t position = first + step * k;
    const bool follows = position - last_ == step_;  // at the open group's step from its last line
    if (at_ < groupEnd_ && follows) {
      // The open group takes the lines that Continue would, all at once.
      const std::size_t most = step == step_ ? count - k : 1;
      const std::size_t added =
          ContinueGroup(oldValues ? oldValues + k : nullptr, values + k, most);
      if (added > 0) {
        k += added;
        last_ = first + step * (k - 1);
        continue;
      }
    }
    if constexpr (sizeof(Value) == 1) {
      if (!oldValues && !keepOld && step == step_ && follows && TakesAnyByte()) {
        // The open group is full, and the next ones are too but for the last.
        const std::size_t added = PutByteGroups(values + k, count - k);
        if (added > 0) {
          k += added;
          last_ = first + step * (k - 1);
          continue;
        }
      }
    }
    if (!HasRoom(kMaxLineBytes)) break;
    PutLine(position, oldValues ? oldValues[k] : std::uint16_t{0},
            static_cast<std::int32_t>(values[k]), keepOld, false);
    ++k;
  }
  return k;
}

std::size_t BlockWriter::PutByteGroups(const std::uint8_t* values, std::size_t count) {
  // What PutLine and Continue make of the lines one by one: each full group ends, and the next
  // line begins another with its header, which the lines after it fill.
  std::size_t k = 0;
  while (k < count && HasRoom(kMaxLineBytes)) {
    Seal();
    lines_ += GroupLines();
    groupHeader_ = at_++;
    const std::size_t lines = std::min({count - k, std::size_t{kMaxGroupLines},
                                        static_cast<std::size_t>(data_ + capacity_ - at_)});
    if (lines == kMaxGroupLines) {  // a size the compiler turns into a few wide stores
      std::memcpy(at_, values + k, kMaxGroupLines);
    } else {
      std::memcpy(at_, values + k, lines);
    }
    at_ += lines;
    k += lines;
  }
  UpdateGroupEnd();
  return k;
}

template <typename Value>
std::size_t BlockWriter::PutValueLines(std::uint64_t first, std::uint64_t step, const Value* values,
                                       std::size_t count, bool keepOld) {
  return PutLines(first, step, static_cast<const std::uint8_t*>(nullptr), values, count, keepOld);
}

template <typename Old, typename Value>
std::size_t BlockWriter::PutReplacedLines(std::uint64_t first, std::uint64_t step,
                                          std::size_t count, const std::uint8_t* replaced,
                                          const Old* oldValues, const Value* values, bool keepOld,
                                          LineRule rule) {
  if (IsCycle(rule.rule)) {
    // A list's values follow from the positions alone: in the short form its lines keep nothing.
    rule.rule = static_cast<std::uint8_t>((rule.rule & ~kRuleNoOlds) | (keepOld ? 0 : kRuleNoOlds));
  } else if (!keepOld) {
    rule = LineRule{};  // the short form keeps no old values to derive from
  }
  const std::size_t lines = CountReplaced(replaced, count);
  if (lines == 0) {
    if (CarriesPicked(first, step, rule)) pickedTaken_ += count;  // so the entry may go on
    return count;
  }
  // Every position a line: a group at the step, as one by one, unless old values alone will do.
  if (lines == count && rule.rule == 0)
    return PutLines(first, step, oldValues, values, count, keepOld);
  // A mask byte for eight positions pays for itself when one in sixteen has a line.
  if (lines * 16 >= count)
    return PutPicked(first, step, count, replaced, oldValues, values, keepOld, rule);
  // Few lines: the positions between them are passed over.
  for (std::size_t k = NextReplaced(replaced, 0, count); k < count;
       k = NextReplaced(replaced, k + 1, count)) {
    const std::uint64_t position = first + step * k;
    const std::int32_t value = values[k];
    if (Continue(position, oldValues[k], value)) continue;
    if (!HasRoom(kMaxLineBytes)) return k;
    PutLine(position, oldValues[k], value, keepOld, false);
  }
  return count;
}

template <typename Old, typename Value>
std::size_t BlockWriter::PutPicked(std::uint64_t first, std::uint64_t step, std::size_t count,
                                   const std::uint8_t* replaced, const Old* oldValues,
                                   const Value* values, bool keepOld, LineRule rule) {
  std::size_t k = 0;
  std::size_t index = pickedTaken_;  // of position k in the entry
  if (!CarriesPicked(first, step, rule)) {
    while (replaced[k] == 0) ++k;  // the entry starts at its first line
    if (!HasRoom(kMaxPickedBytes)) return k;
    if (IsCycle(rule.rule))
      rule.phase = static_cast<std::uint8_t>((rule.phase + k) % rule.cycleLength);
    StartPicked(first + step * k, step, ModeForLine(values[k], oldValues[k], keepOld), rule);
    index = 0;
  }
  std::size_t oneByOneUntil = 0;  // an octet with a line the mode does not hold goes one by one
  while (k < count) {
    if (k >= oneByOneUntil && index % 8 == 0 && count - k >= 8) {
      const std::size_t octets = OctetsWithRoom(index, replaced + k, count - k);
      if (octets == 0) break;
      const std::size_t written =
          rule.rule != 0 ? AddDerivedOctets(index, replaced + k, oldValues + k, octets)
                         : AddPickedOctets(index, replaced + k, oldValues + k, values + k, octets);
      k += 8 * written;
      index += 8 * written;
      if (written < octets) oneByOneUntil = k + 8;
      continue;
    }
    if (replaced[k] != 0) {
      if (!LineHeld(values[k], oldValues[k])) {  // a derived entry's layout holds every line
        // As one by one: the mode changes, here in a new entry.
        if (!HasRoom(kMaxPickedBytes)) break;
        StartPicked(first + step * k, step, ModeForLine(values[k], oldValues[k], keepOld));
        index = 0;
      } else if (!HasRoom(PickedLineRoom(index))) {
        break;
      }
      AddPickedLine(index, values[k], oldValues[k]);
    }
    ++k;
    ++index;
  }
  pickedTaken_ = index;
  EndPickedCall();
  return k;
}

std::size_t BlockWriter::OctetsWithRoom(std::size_t index, const std::uint8_t* replaced,
                                        std::size_t positions) const {
  // The octets that surely fit, or the one that does when the block is nearly full.
  const std::size_t skipped = PickedLineRoom(index) - 1 - lineWidth_;
  const std::size_t room = capacity_ - Size();
  const std::size_t worst = 1 + 8 * std::size_t{lineWidth_};
  const std::size_t octets = room < skipped ? 0 : std::min(positions / 8, (room - skipped) / worst);
  if (octets == 0 && room >= skipped + 1 + ReplacedOf(replaced) * lineWidth_) return 1;
  return octets;
}

template <typename Old>
std::size_t BlockWriter::AddDerivedOctets(std::size_t index, const std::uint8_t* replaced,
                                          const Old* oldValues, std::size_t octets) {
  for (; pickedOctets_ < index / 8; ++pickedOctets_) *at_++ = 0;
  // The block's state in locals: the stores below may alias anything.
  std::uint8_t* at = at_;
  OctetTally tally;
  const std::size_t all = octets;
  if (lineWidth_ == 0) {  // mask bytes alone
#ifdef QUARNEL_PAIR_SHUFFLES
    if (std::endian::native == std::endian::little && HasShuffles()) {
      PutMaskOctets(at, replaced, octets, index, tally);
      EndOctets(at, all, tally);
      return all;
    }
#endif
    for (std::size_t o = 0; o < octets; ++o, replaced += 8) {
      const std::uint64_t flags = OctetFlags(replaced);
      const unsigned mask = MaskOf(flags);
      tally.Add(at, mask, index + 8 * o, CountOf(flags));
      *at++ = static_cast<std::uint8_t>(mask);
    }
    EndOctets(at, all, tally);
    return all;
  }
#ifdef QUARNEL_PAIR_SHUFFLES
  if (std::endian::native == std::endian::little && HasShuffles()) {
    // The room allocated, slack included: an octet whose store may not fit goes below.
    const std::uint8_t* const end = data_ + capacity_ + kSlack;
    const std::size_t done = PutOldOctets<sizeof(Old) == 2>(
        at, end, replaced, reinterpret_cast<const std::uint8_t*>(oldValues), octets, index, tally);
    index += 8 * done;
    replaced += 8 * done;
    oldValues += 8 * done;
    octets -= done;
  }
#endif
  for (std::size_t o = 0; o < octets; ++o, replaced += 8, oldValues += 8) {
    const std::uint64_t flags = OctetFlags(replaced);
    const unsigned mask = MaskOf(flags);
    tally.Add(at, mask, index + 8 * o, CountOf(flags));
    *at++ = static_cast<std::uint8_t>(mask);
    // Every position's old value is stored; only a line's moves the end on.
    for (unsigned b = 0; b < 8; ++b) {
      if constexpr (sizeof(Old) == 1) {
        *at = oldValues[b];
      } else {
        at[0] = static_cast<std::uint8_t>(oldValues[b]);
        at[1] = static_cast<std::uint8_t>(oldValues[b] >> 8);
      }
      at += sizeof(Old) & (0 - static_cast<std::size_t>((flags >> (8 * b)) & 1));
    }
  }
  EndOctets(at, all, tally);
  return all;
}

template <typename Old, typename Value>
bool BlockWriter::OctetHeld(const std::uint8_t* replaced, const Old* oldValues,
                            const Value* values) const {
  if constexpr (sizeof(Value) == 1 && sizeof(Old) == 1) {
    return true;  // every mode holds byte values and old bytes
  } else {
    bool held = true;
    for (unsigned b = 0; b < 8; ++b) held &= replaced[b] == 0 || LineHeld(values[b], oldValues[b]);
    return held;
  }
}

std::uint8_t BlockWriter::ModeForLine(std::int32_t value, std::uint16_t oldValue,
                                      bool keepOld) const {
  return ModeHolds(kModeTable[mode_], value, oldValue, keepOld) ? mode_
                                                                : ModeFor(value, oldValue, keepOld);
}

bool BlockWriter::CarriesPicked(std::uint64_t first, std::uint64_t step, LineRule rule) const {
  // Only a few octets without lines may lie between: a new entry costs about as much.
  constexpr std::size_t kMostSkippedOctets = 4;
  return pickedOpen_ && step == pickedStep_ && first == pickedFirst_ + step * pickedTaken_ &&
         pickedTaken_ / 8 <= pickedOctets_ + kMostSkippedOctets && rule.rule == derived_.rule &&
         (!HasOneValue(rule.rule) || rule.value == derived_.value) &&
         (!IsCycle(rule.rule) || CarriesCycle(rule));
}

bool BlockWriter::CarriesCycle(const LineRule& rule) const {
  const std::size_t length = derived_.cycleLength;
  return rule.cycleLength == length && std::equal(cycle_, cycle_ + length, rule.cycle) &&
         rule.phase == (derived_.phase + pickedTaken_) % length;
}

void BlockWriter::StartPicked(std::uint64_t first, std::uint64_t step, std::uint8_t mode,
                              LineRule rule) {
  EndGroup();
  if (rule.rule != 0) {
    *at_++ = kDerived;
    *at_++ = rule.rule;
    if (HasOneValue(rule.rule))
      at_ = PutVarint(at_, ZigZag(static_cast<std::uint64_t>(std::int64_t{rule.value})));
    if (IsCycle(rule.rule)) {
      *at_++ = rule.cycleLength;
      *at_++ = rule.phase;
      for (std::size_t k = 0; k < rule.cycleLength; ++k) {
        cycle_[k] = rule.cycle[k];
        at_ = PutVarint(at_, ZigZag(static_cast<std::uint64_t>(std::int64_t{rule.cycle[k]})));
      }
      rule.cycle = nullptr;  // the copy above is the entry's
    }
    derived_ = rule;
    UseLayout(DerivedLayout(rule.rule));  // until the entry ends
  } else {
    if (mode != mode_) {
      UseMode(mode);
      *at_++ = static_cast<std::uint8_t>(kSetMode + mode_);
    }
    *at_++ = kPicked;
  }
  at_ = PutVarint(at_, ZigZag(first - last_));
  at_ = PutVarint(at_, ZigZag(step));
  pickedCount_ = at_;
  at_ += 3;
  pickedOpen_ = true;
  pickedMask_ = nullptr;
  pickedFirst_ = first;
  pickedStep_ = step;
  pickedLines_ = pickedOctets_ = pickedTaken_ = 0;
  step_ = step;
}

std::size_t BlockWriter::PickedLineRoom(std::size_t index) const {
  const std::size_t octet = index / 8;
  return (octet > pickedOctets_ ? octet - pickedOctets_ : 0) + 1 + lineWidth_;
}

void BlockWriter::AddPickedLine(std::size_t index, std::int32_t value, std::uint16_t oldValue) {
  const std::size_t octet = index / 8;
  if (octet >= pickedOctets_) {
    for (; pickedOctets_ < octet; ++pickedOctets_) *at_++ = 0;
    pickedMask_ = at_;
    *at_++ = 0;
    ++pickedOctets_;
  }
  *pickedMask_ = static_cast<std::uint8_t>(*pickedMask_ | (1u << (index % 8)));
  PutLineBytes(value, oldValue);
  pickedLines_ = index + 1;
  last_ = pickedFirst_ + pickedStep_ * index;
  ++lines_;
}

template <typename Old, typename Value>
std::size_t BlockWriter::AddPickedOctets(std::size_t index, const std::uint8_t* replaced,
                                         const Old* oldValues, const Value* values,
                                         std::size_t octets) {
  // Nothing written when the first octet does not fit the layout, not even the octets passed over
  // before it: the caller then starts a new entry, and must see the room as it is.
  if (octets > 0 && !OctetHeld(replaced, oldValues, values)) return 0;
  for (; pickedOctets_ < index / 8; ++pickedOctets_) *at_++ = 0;
  if constexpr (sizeof(Value) == 1 && sizeof(Old) == 1) {
    if (lineWidth_ == 2 && valueBase_ == 0 && valueBits_ == 8)
      return AddPickedBytePairs(index, replaced, oldValues, values, octets);
  }
  // The block's state in locals: the stores below may alias anything.
  std::uint8_t* at = at_;
  const std::uint32_t base = valueBase_, valueBits = valueBits_;
  const std::size_t width = lineWidth_;
  OctetTally tally;
  std::size_t o = 0;
  for (; o < octets; ++o, replaced += 8, oldValues += 8, values += 8) {
    if (!OctetHeld(replaced, oldValues, values)) break;
    const std::uint64_t flags = OctetFlags(replaced);
    const unsigned mask = MaskOf(flags);
    tally.Add(at, mask, index + 8 * o, CountOf(flags));
    *at++ = static_cast<std::uint8_t>(mask);
    // Every position's bytes are stored; only a line's move the end on.
    for (unsigned b = 0; b < 8; ++b) {
      const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(values[b])) - base;
      std::uint64_t bytes = v | (std::uint64_t{oldValues[b]} << valueBits);
      if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
      std::memcpy(at, &bytes, sizeof bytes);
      at += width & (0 - static_cast<std::size_t>((flags >> (8 * b)) & 1));
    }
  }
  EndOctets(at, o, tally);
  return o;
}

std::size_t BlockWriter::AddPickedBytePairs(std::size_t index, const std::uint8_t* replaced,
                                            const std::uint8_t* oldValues,
                                            const std::uint8_t* values, std::size_t octets) {
  // A byte value and an old byte a line: the pairs interleaved first, in a loop the compiler can
  // widen, then each octet's lines moved to the end one store each.
  constexpr std::size_t kBatch = 32;
  std::uint8_t pairs[2 * 8 * kBatch];
  const std::size_t all = octets;
  std::uint8_t* at = at_;
  OctetTally tally;
#ifdef QUARNEL_PAIR_SHUFFLES
  if (HasShuffles()) {
    // The room allocated, slack included: an octet whose sixteen-byte store may not fit goes below.
    const std::uint8_t* const end = data_ + capacity_ + kSlack;
    const std::size_t o = PutPairOctets(at, end, replaced, oldValues, values, octets, index, tally);
    index += 8 * o;
    replaced += 8 * o;
    oldValues += 8 * o;
    values += 8 * o;
    pickedOctets_ += o;
    octets -= o;
  }
#endif
  for (std::size_t done = 0; done < octets;) {
    const std::size_t batch = std::min(kBatch, octets - done);
    const std::size_t first = 8 * done;
    for (std::size_t k = 0; k < 8 * batch; ++k) {
      pairs[2 * k] = values[first + k];
      pairs[2 * k + 1] = oldValues[first + k];
    }
    for (std::size_t o = 0; o < batch; ++o) {
      const std::uint64_t flags = OctetFlags(replaced + first + 8 * o);
      const unsigned mask = MaskOf(flags);
      tally.Add(at, mask, index + first + 8 * o, CountOf(flags));
      *at++ = static_cast<std::uint8_t>(mask);
      const std::uint8_t* pair = pairs + 16 * o;
      for (unsigned b = 0; b < 8; ++b) {
        std::memcpy(at, pair + 2 * b, 2);
        at += 2 * ((flags >> (8 * b)) & 1);
      }
    }
    done += batch;
  }
  EndOctets(at, octets, tally);
  return all;
}

void BlockWriter::EndOctets(std::uint8_t* at, std::size_t octets, const OctetTally& tally) {
  at_ = at;
  pickedOctets_ += octets;
  lines_ += tally.lines;
  if (tally.lastMask) {
    pickedMask_ = tally.lastMask;
    pickedLines_ = tally.lastLine + 1;
    last_ = pickedFirst_ + pickedStep_ * tally.lastLine;
  }
}

std::uint64_t BlockWriter::OctetFlags(const std::uint8_t* replaced) {
  std::uint64_t x;
  std::memcpy(&x, replaced, sizeof x);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  // Each byte's bits folded into its lowest (what moves in from the byte above stays above it).
  x |= x >> 4;
  x |= x >> 2;
  x |= x >> 1;
  return x & 0x0101010101010101u;
}

std::size_t BlockWriter::ReplacedOf(const std::uint8_t* replaced) {
  return CountOf(OctetFlags(replaced));
}

void BlockWriter::EndPickedCall() {
  // The octets after the last line are single zero bytes, written last.
  for (; pickedOctets_ > (pickedLines_ + 7) / 8; --pickedOctets_) --at_;
  pickedCount_[0] = static_cast<std::uint8_t>(pickedLines_);
  pickedCount_[1] = static_cast<std::uint8_t>(pickedLines_ >> 8);
  pickedCount_[2] = static_cast<std::uint8_t>(pickedLines_ >> 16);
}

void BlockWriter::PutPickedLine(const LogEntry& line, const LineRule& cycle) {
  if (line.pickedIndex == 0)
    StartPicked(line.position, line.step, line.mode,
                LineRule{line.derived, line.value, cycle.cycle, cycle.cycleLength, cycle.phase});
  AddPickedLine(line.pickedIndex, line.value, line.oldValue);
  pickedTaken_ = pickedLines_;
  EndPickedCall();
}

template std::size_t BlockWriter::PutValueLines(std::uint64_t, std::uint64_t, const std::uint8_t*,
                                                std::size_t, bool);
template std::size_t BlockWriter::PutValueLines(std::uint64_t, std::uint64_t, const std::int32_t*,
                                                std::size_t, bool);
template std::size_t BlockWriter::PutReplacedLines(std::uint64_t, std::uint64_t, std::size_t,
                                                   const std::uint8_t*, const std::uint8_t*,
                                                   const std::uint8_t*, bool, LineRule);
template std::size_t BlockWriter::PutReplacedLines(std::uint64_t, std::uint64_t, std::size_t,
                                                   const std::uint8_t*, const std::uint16_t*,
                                                   const std::int32_t*, bool, LineRule);

void BlockReader::UseMode(std::uint8_t mode) {
  mode_ = mode;
  UseLayout(kModeTable[mode]);
}

void BlockReader::UseLayout(const Mode& m) {
  valueBase_ = m.valueBase;
  valueBits_ = 8u * m.valueWidth;
  valueMask_ = (std::uint64_t{1} << valueBits_) - 1;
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
    if (tag == kDerived) {
      if (at_ >= end_ || !ValidRule(*at_)) return false;
      derived_ = LineRule{*at_++, 0};
      if (HasOneValue(derived_.rule)) {
        std::uint64_t value = 0;
        if (!ReadVarint(at_, end_, value)) return false;
        derived_.value = static_cast<std::int32_t>(UnZigZag(value));
      }
      if (IsCycle(derived_.rule)) {
        if (end_ - at_ < 2 || at_[0] == 0 || at_[0] > kMaxCycle || at_[1] >= at_[0]) return false;
        derived_.cycleLength = cycleLength_ = *at_++;
        derived_.phase = cyclePhase_ = *at_++;
        for (std::size_t k = 0; k < derived_.cycleLength; ++k) {
          std::uint64_t value = 0;
          if (!ReadVarint(at_, end_, value)) return false;
          cycle_[k] = static_cast<std::int32_t>(UnZigZag(value));
        }
      }
      UseLayout(DerivedLayout(derived_.rule));  // for the entry's lines
    }
    if (tag == kPicked || tag == kDerived) {
      std::uint64_t delta = 0, step = 0;
      if (!ReadVarint(at_, end_, delta) || !ReadVarint(at_, end_, step) || end_ - at_ < 3)
        return false;
      pickedCount_ =
          std::uint32_t{at_[0]} | std::uint32_t{at_[1]} << 8 | std::uint32_t{at_[2]} << 16;
      at_ += 3;
      if (pickedCount_ == 0) return false;
      pickedFirst_ = last_ + UnZigZag(delta);
      pickedStep_ = step_ = UnZigZag(step);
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

bool AllowWideInstructions(bool allow) {
#ifdef QUARNEL_WIDE_INSTRUCTIONS
  wideInstructionsAllowed.store(allow, std::memory_order_relaxed);
  return HasWideInstructions();
#else
  (void)allow;
  return false;
#endif
}

}  // namespace Quarnel32::log_block
