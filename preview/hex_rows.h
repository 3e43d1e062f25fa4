#pragma once
// What the hex view shows, apart from the widget: the bytes of the rows in view, read from the
// target a few rows at a time, with the bytes that differ from the working copy marked; the texts
// of a row; and how a first row that may lie past 2^31 rows maps to a scroll bar.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace preview {

inline constexpr int kBytesPerRow = 16;

struct RowBytes {
  std::uint64_t offset = 0;          // of the first byte, from 0
  std::vector<unsigned char> bytes;  // up to the end of the target
  std::vector<bool> changed;         // per byte; all false when nothing is compared
  std::string error;                 // a failed read: the file and the system's reason
};

// Every read opens the files, reads at the offset and closes them again, so that nothing is held
// open between reads. Counts what it reads, which shows that only the rows in view are read.
class RowReader {
 public:
  RowReader() = default;
  // copy empty: nothing to compare with.
  RowReader(std::string target, std::string copy);

  // Up to size bytes of the target at offset; a byte is changed where the copy differs or ends.
  [[nodiscard]] RowBytes Read(std::uint64_t offset, std::size_t size);
  [[nodiscard]] std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  std::string target_;
  std::string copy_;
  std::uint64_t bytesRead_ = 0;
};

// Hex digits for the offsets of a file: 8, or as many as its last offset needs.
[[nodiscard]] int OffsetDigits(std::uint64_t fileSize);
// Upper-case hex digits, zero-padded to digits, as the main window shows sizes.
[[nodiscard]] std::string HexText(std::uint64_t value, int digits);
// The byte as the character column shows it: printable ASCII as itself, anything else as '.'.
[[nodiscard]] char ShownCharacter(unsigned char byte);

// A scroll bar holds an int; a file of more rows than that scrolls in proportional steps.
class ScrollMap {
 public:
  explicit ScrollMap(std::uint64_t lastTopRow) : lastTop_(lastTopRow) {}
  [[nodiscard]] int Maximum() const;
  [[nodiscard]] int ToValue(std::uint64_t topRow) const;
  [[nodiscard]] std::uint64_t ToRow(int value) const;

  static constexpr int kMaxSteps = 1 << 30;

 private:
  std::uint64_t lastTop_;
};

}  // namespace preview
