#pragma once
// Reading the log's lines back as the writes they name, and making those writes over a copy of
// the file as it was before the pass: what a pass leaves must be exactly what its log says.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/corruption_log.h"
#include "engine/quarnel32.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

struct LoggedWrite {
  std::int64_t position = 0;
  bool hasOld = false;  // the long form shows the value found before the write
  std::int64_t oldValue = 0;
  std::int64_t value = 0;
};

inline bool ReadDecimal(std::string_view text, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "Replaced offset <position text>(<old value>) with <value>", or without the old value in the
// short form. Read from the right: a start text as typed may hold anything.
inline bool ParseLine(std::string_view line, bool longForm, LoggedWrite& write) {
  constexpr std::string_view kStart = "Replaced offset ";
  constexpr std::string_view kWith = " with ";
  if (line.substr(0, kStart.size()) != kStart) return false;
  line.remove_prefix(kStart.size());
  const std::size_t with = line.rfind(kWith);
  if (with == std::string_view::npos || !ReadDecimal(line.substr(with + kWith.size()), write.value))
    return false;
  std::string_view position = line.substr(0, with);
  write.hasOld = longForm;
  if (longForm) {
    const std::size_t open = position.rfind('(');
    if (open == std::string_view::npos || position.back() != ')' ||
        !ReadDecimal(position.substr(open + 1, position.size() - open - 2), write.oldValue))
      return false;
    position = position.substr(0, open);
  }
  if (position.substr(0, 2) != "&H") return false;
  write.position = Quarnel32::HexTextToNumber(position);
  return true;
}

// The byte or word at a 1-based position; past the end, 0.
inline std::int64_t ValueAt(const Bytes& file, std::int64_t position, bool word) {
  const auto at = [&](std::int64_t p) -> std::int64_t {
    return p >= 1 && static_cast<std::uint64_t>(p) <= file.size()
               ? file[static_cast<std::size_t>(p - 1)]
               : 0;
  };
  return word ? at(position) | (at(position + 1) << 8) : at(position);
}

inline void Put(Bytes& file, std::int64_t position, std::uint8_t byte) {
  const auto index = static_cast<std::size_t>(position - 1);
  if (file.size() <= index) file.resize(index + 1, 0);
  file[index] = byte;
}

// Makes the writes that lines first to the end of the log name over `file`, checking that each
// line is well formed, names a position of the file, shows the value found there before it and a
// value the pass can write.
inline void ReplayLog(const Quarnel32::CorruptionLog& log, std::size_t first, bool word,
                      bool longForm, Bytes& file) {
  for (std::size_t i = first; i < log.LineCount(); ++i) {
    const std::string line = log.Line(i);
    LoggedWrite w;
    Check(ParseLine(line, longForm, w), "a log line that does not read back: " + line);
    Check(w.position >= 1 && w.position <= 1 << 20,
          "a log line naming no position of the file: " + line);
    Check(log.PositionOf(i) == static_cast<std::uint64_t>(w.position),
          "PositionOf differs from the position the line shows: " + line);
    if (w.hasOld)
      Check(w.oldValue == ValueAt(file, w.position, word),
            "a log line whose old value is not what the file held there: " + line);
    if (word) {
      Check(w.value >= -32768 && w.value <= 65535,
            "a word logged outside -32768 to 65535: " + line);
      const auto pattern = static_cast<std::uint16_t>(w.value);
      Put(file, w.position, static_cast<std::uint8_t>(pattern & 0xFF));
      Put(file, w.position + 1, static_cast<std::uint8_t>(pattern >> 8));
    } else {
      Check(w.value >= 0 && w.value <= 255, "a byte logged outside 0 to 255: " + line);
      Put(file, w.position, static_cast<std::uint8_t>(w.value));
    }
  }
}

}  // namespace fuzz
