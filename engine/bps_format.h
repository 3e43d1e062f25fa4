#pragma once
// The BPS patch format: "BPS1", the source's size, the target's size and the metadata's size as
// variable-length numbers (bps_number.h), the metadata, then actions that build the target from
// its start, each a number holding the kind in its low two bits and the length less one above
// them: SourceRead (the source's bytes at the same offset), TargetRead (bytes in the patch),
// SourceCopy and TargetCopy (bytes from the source, or from the target written so far, at an
// offset moved by a signed number: the low bit the sign, the rest the distance). Then the CRC-32
// of the source, of the target and of the patch before it, each 4 bytes, lowest first.

#include <cstddef>
#include <cstdint>

namespace Quarnel32 {

inline constexpr char kBpsMagic[] = "BPS1";
inline constexpr std::size_t kBpsMagicSize = 4;
// The three CRC-32 at the end.
inline constexpr std::size_t kBpsFooterSize = 12;

enum class BpsAction : unsigned { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

}  // namespace Quarnel32
