#pragma once
// The program's shared procedures and its process-wide state: offset numbers, one-access-at-a-time
// file access to the target, the range test, the status line and file names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/corruption_log.h"
#include "engine/file_fingerprint.h"
#include "engine/random_source.h"
#include "engine/run_journal.h"

namespace Quarnel32 {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Positions are 1-based; every offset number is a position the program can use.
inline constexpr std::int64_t kMaxPosition = INT64_MAX;
// The most hexadecimal digits an offset text may have.
inline constexpr std::size_t kMaxOffsetDigits = 16;

struct SlopeState {
  std::int32_t value = 0;  // always inside the 16-bit range after a step; held wide during one
  bool direction = false;  // true: rises at the next step
};

// The working copy as it was taken at load, for the target it was taken from. Another copy of the
// program cannot see it, so a working copy that one replaced is recognised by its bytes.
struct TakenCopy {
  bool taken = false;
  std::string targetPath;
  std::string copyPath;
  Fingerprint print;
};

// Process-wide state, never saved.
struct ProcessState {
  std::string targetPath;
  std::string programFolder;
  std::int32_t predefinedCursor = 0;
  SlopeState slope;
  CorruptionLog log;
  RandomSource random;
  TakenCopy workingCopy;
  // The runs made since the load, for Undo and Redo.
  RunHistory history;
  // Where the log and the run journals keep what does not fit in memory (per-user cache; the
  // system's temporary folder when empty).
  std::string cacheFolder;
};

[[nodiscard]] ProcessState& State();
// Puts every field of the state back as it is when the program starts, and the status text held
// in memory; the status and message sinks installed stay (for tests).
void ResetState();

// Makes path the target file, as a load does: the target path, the predefined cursor at 1, and no
// runs to undo.
void MakeTarget(const std::string& path);

// Text after the last path separator; the whole text when there is none.
[[nodiscard]] std::string FileNameFromPath(std::string_view path);

// Offset text to a number: an optional "&H", then the digit text. A digit text of 9 to 16
// characters, all hexadecimal digits, is read whole (numbers past 7FFFFFFFFFFFFFFF, which no file
// reaches, read as that); any other gives its last eight characters, which must all be
// hexadecimal digits, or 0.
[[nodiscard]] std::int64_t HexTextToNumber(std::string_view text);

// Whether an offset text (without "&H") is all hexadecimal digits and more of them than an
// offset can have: such a text is refused rather than read.
[[nodiscard]] bool HasTooManyOffsetDigits(std::string_view text);

// The unsigned reading of a 16-bit value: 0 to 65535.
[[nodiscard]] std::int32_t WordToUnsigned(std::int16_t value);

// True only when low < value < high.
[[nodiscard]] bool IsStrictlyBetween(double value, std::int16_t low, std::int16_t high);

// Replaces the status line's text.
void SetStatus(const std::string& text);

// The outcome of one access to the target: ok, or what failed and the system's reason.
struct AccessResult {
  enum class Stage { None, Open, Transfer, Close };
  bool ok = true;
  std::string reason;
  Stage stage = Stage::None;  // where it failed
  std::size_t landed = 0;     // bytes that reached the file (a write failing part way, or closing)
  explicit operator bool() const { return ok; }
};

// One access each: open the target, read or write, close. Reading past the end gives 0; writing
// past the end extends the file, and any gap reads as 0.
AccessResult ReadByteAt(std::int64_t position, std::int32_t& value);
AccessResult ReadWordAt(std::int64_t position, std::int32_t& value);
// Writes one byte; a value above 255 is written as 255 and one below 0 as 0, and the caller's
// variable is left holding what was written.
AccessResult WriteByteAt(std::int64_t position, std::int32_t& value);
// Writes the low byte at the position and the high byte after it; a value above 65535 is written
// as 65535 (left so in the caller's variable); a negative one as its 16-bit two's complement.
AccessResult WriteWordAt(std::int64_t position, std::int32_t& value);

}  // namespace Quarnel32
