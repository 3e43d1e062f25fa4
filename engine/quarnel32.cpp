#include "engine/quarnel32.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/outlets.h"
#include "engine/pass_values.h"

namespace Quarnel32 {

ProcessState& State() {
  static ProcessState state;
  return state;
}

void ResetState() {
  // Rebuilt in place: references taken earlier stay valid, and every field starts afresh.
  ProcessState& state = State();
  std::destroy_at(&state);
  std::construct_at(&state);
  ClearMemoryStatus();
}

void MakeTarget(const std::string& path) {
  ProcessState& state = State();
  state.targetPath = path;
  // Not 0: the first run in Predefined Values mode after a load begins with the second entry.
  state.predefinedCursor = 1;
  state.history.Clear();
}

std::string FileNameFromPath(std::string_view path) {
  const std::size_t separator = path.rfind(kPathSeparator);
  if (separator == std::string_view::npos) return std::string(path);
  return std::string(path.substr(separator + 1));
}

namespace {

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

bool AllHexDigits(std::string_view text) {
  for (const char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::int64_t HexTextToNumber(std::string_view text) {
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h'))
    text.remove_prefix(2);
  if (text.size() > 8 && text.size() <= kMaxOffsetDigits && AllHexDigits(text)) {
    std::uint64_t number = 0;
    for (const char c : text) number = number * 16 + static_cast<std::uint64_t>(HexDigitValue(c));
    return number > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                          : static_cast<std::int64_t>(number);
  }
  // Padded to eight characters with zeros on the left, or only its last eight kept.
  const std::string padded = "0000000" + std::string(text);
  const std::string_view digits =
      std::string_view(padded).substr(padded.size() > 8 ? padded.size() - 8 : 0);
  if (!AllHexDigits(digits)) return 0;
  std::int64_t number = 0;
  for (const char c : digits) number = number * 16 + HexDigitValue(c);
  return number;
}

bool HasTooManyOffsetDigits(std::string_view text) {
  return text.size() > kMaxOffsetDigits && AllHexDigits(text);
}

std::int32_t WordToUnsigned(std::int16_t value) { return static_cast<std::uint16_t>(value); }

bool IsStrictlyBetween(double value, std::int16_t low, std::int16_t high) {
  return low < value && value < high;
}

void SetStatus(const std::string& text) { Status().SetStatus(text); }

namespace {

AccessResult Failure(const IoStatus& status, AccessResult::Stage stage, std::size_t landed = 0) {
  return AccessResult{false, status.Reason(), stage, landed};
}

// A file position the helpers can reach, and its byte offset in the file.
bool IsPosition(std::int64_t position) { return position >= 1 && position <= kMaxPosition; }
std::uint64_t OffsetOf(std::int64_t position) { return static_cast<std::uint64_t>(position - 1); }

AccessResult OutsidePositions(std::int64_t position) {
  return AccessResult{
      false,
      "position " + std::to_string(position) + " lies outside 1 to " + std::to_string(kMaxPosition),
      AccessResult::Stage::Transfer, 0};
}

// Opens the target for reading and writing, makes one transfer, closes it again. The transfer
// gives its status and how many bytes it moved.
template <typename Transfer>
AccessResult WithTarget(Transfer transfer) {
  File file;
  if (IoStatus opened = file.Open(State().targetPath, File::Mode::ReadWrite); !opened)
    return Failure(opened, AccessResult::Stage::Open);
  std::size_t moved = 0;
  const IoStatus transferred = transfer(file, moved);
  const IoStatus closed = file.Close();
  if (!transferred) return Failure(transferred, AccessResult::Stage::Transfer, moved);
  if (!closed) return Failure(closed, AccessResult::Stage::Close, moved);
  return {};
}

// Reads size bytes at offset; the bytes past the end of the file read as 0.
IoStatus ReadPadded(File& file, std::uint64_t offset, unsigned char* data, std::size_t size,
                    std::size_t& got) {
  const IoStatus status = file.ReadAt(offset, data, size, got);
  std::fill(data + got, data + size, static_cast<unsigned char>(0));
  return status;
}

}  // namespace

AccessResult ReadByteAt(std::int64_t position, std::int32_t& value) {
  if (!IsPosition(position)) return OutsidePositions(position);
  unsigned char byte = 0;
  AccessResult result = WithTarget(
      [&](File& f, std::size_t& got) { return ReadPadded(f, OffsetOf(position), &byte, 1, got); });
  if (result) value = byte;
  return result;
}

AccessResult ReadWordAt(std::int64_t position, std::int32_t& value) {
  if (!IsPosition(position)) return OutsidePositions(position);
  unsigned char bytes[2] = {0, 0};
  AccessResult result = WithTarget(
      [&](File& f, std::size_t& got) { return ReadPadded(f, OffsetOf(position), bytes, 2, got); });
  // Read as one 16-bit value, then taken unsigned: 0 to 65535.
  if (result) value = WordToUnsigned(static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)));
  return result;
}

AccessResult WriteByteAt(std::int64_t position, std::int32_t& value) {
  value = ClampToByte(value);
  if (!IsPosition(position)) return OutsidePositions(position);
  const unsigned char byte = static_cast<unsigned char>(value);
  return WithTarget([&](File& f, std::size_t& written) {
    return f.WriteAt(OffsetOf(position), &byte, 1, written);
  });
}

AccessResult WriteWordAt(std::int64_t position, std::int32_t& value) {
  value = ClampWord(value);
  if (!IsPosition(position)) return OutsidePositions(position);
  // A negative value goes out as its 16-bit two's complement; the caller keeps the negative number.
  const auto word = static_cast<std::uint16_t>(value);
  const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF),
                                  static_cast<unsigned char>(word >> 8)};
  return WithTarget([&](File& f, std::size_t& written) {
    return f.WriteAt(OffsetOf(position), bytes, 2, written);
  });
}

}  // namespace Quarnel32
