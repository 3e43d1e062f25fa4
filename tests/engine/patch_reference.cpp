// The two formats applied in the plainest way, the whole file in memory: records written one byte
// at a time, BPS actions one byte at a time. Slow, and only for checking the program's patches.

#include "tests/engine/patch_reference.h"

namespace patch_testing {
namespace {

// Reads the patch from its start; every read past its end fails.
struct Cursor {
  const Bytes& bytes;
  std::size_t at = 0;
  bool Get(std::size_t size, std::uint64_t& value, bool bigEndian = true) {
    if (bytes.size() - at < size) return false;
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t byte = bytes[at + i];
      value = bigEndian ? (value << 8) | byte : value | byte << (8 * i);
    }
    at += size;
    return true;
  }
  bool Number(std::uint64_t& value) {
    value = 0;
    std::uint64_t shift = 1;
    for (;;) {
      std::uint64_t byte = 0;
      if (shift > (std::uint64_t{1} << 56) || !Get(1, byte)) return false;
      value += (byte & 0x7F) * shift;
      if (byte & 0x80) return true;
      shift <<= 7;
      value += shift;
    }
  }
};

}  // namespace

std::optional<Bytes> ReferenceIps(Bytes file, const Bytes& patch,
                                  std::vector<std::uint64_t>* starts) {
  Cursor in{patch};
  if (patch.size() < 5 || Bytes(patch.begin(), patch.begin() + 5) != Text("PATCH")) return {};
  in.at = 5;
  for (;;) {
    std::uint64_t offset = 0, length = 0;
    if (!in.Get(3, offset)) return {};
    if (offset == kEofOffset) break;
    if (starts) starts->push_back(offset);
    if (!in.Get(2, length)) return {};
    std::uint64_t value = 0;
    const bool run = length == 0;
    if (run && (!in.Get(2, length) || length == 0 || !in.Get(1, value))) return {};
    for (std::uint64_t i = 0; i < length; ++i) {
      std::uint64_t byte = value;
      if (!run && !in.Get(1, byte)) return {};
      if (file.size() <= offset + i) file.resize(offset + i + 1, 0);
      file[offset + i] = static_cast<std::uint8_t>(byte);
    }
  }
  std::uint64_t length = 0;
  if (in.at == patch.size()) return file;
  if (patch.size() - in.at != 3 || !in.Get(3, length)) return {};
  file.resize(length, 0);
  return file;
}

std::optional<Bytes> ReferenceBps(const Bytes& source, const Bytes& patch, bool targetCrcChecked) {
  if (patch.size() < 19 || Bytes(patch.begin(), patch.begin() + 4) != Text("BPS1")) return {};
  const Bytes body(patch.begin(), patch.end() - 4);
  Cursor in{patch};
  in.at = 4;
  std::uint64_t sourceSize = 0, targetSize = 0, metadataSize = 0;
  if (!in.Number(sourceSize) || !in.Number(targetSize) || !in.Number(metadataSize)) return {};
  if (sourceSize != source.size() || metadataSize > patch.size() - 12 - in.at) return {};
  in.at += static_cast<std::size_t>(metadataSize);
  Bytes target;
  std::uint64_t sourceOffset = 0, targetOffset = 0;
  while (in.at < patch.size() - 12) {
    std::uint64_t number = 0;
    if (!in.Number(number)) return {};
    const std::uint64_t kind = number & 3, length = (number >> 2) + 1;
    std::uint64_t move = 0;
    if (kind >= 2 && !in.Number(move)) return {};
    std::uint64_t& offset = kind == 2 ? sourceOffset : targetOffset;
    if (kind >= 2) offset = (move & 1) ? offset - (move >> 1) : offset + (move >> 1);
    for (std::uint64_t i = 0; i < length; ++i) {
      std::uint64_t byte = 0;
      const std::uint64_t at = target.size();
      if (kind == 0 && at < source.size()) byte = source[at];
      if (kind == 0 && at >= source.size()) return {};
      if (kind == 1 && !in.Get(1, byte)) return {};
      if (kind == 2 && offset >= source.size()) return {};
      if (kind == 2) byte = source[offset++];
      if (kind == 3 && offset >= target.size()) return {};
      if (kind == 3) byte = target[offset++];
      if (target.size() == targetSize) return {};  // an action past the end it gives
      target.push_back(static_cast<std::uint8_t>(byte));
    }
  }
  std::uint64_t sourceCrc = 0, targetCrc = 0, patchCrc = 0;
  if (in.at != patch.size() - 12 || !in.Get(4, sourceCrc, false) || !in.Get(4, targetCrc, false) ||
      !in.Get(4, patchCrc, false))
    return {};
  if (target.size() != targetSize || sourceCrc != CrcOf(source) ||
      (targetCrcChecked && targetCrc != CrcOf(target)) || patchCrc != CrcOf(body))
    return {};
  return target;
}

}  // namespace patch_testing
