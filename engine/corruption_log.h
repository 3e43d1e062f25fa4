#pragma once
// The log of replacements, kept compact and rendered to its text lines on demand: a replacement
// takes one 12-byte record (the low 32 bits of its position; the high ones are shared by a piece
// of records), and a stretch of replacements at evenly spaced positions with one value (what a
// pass writing one value over every position makes) takes a single entry. Lines of all runs
// accumulate for the life of the process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Quarnel32 {

class CorruptionLog {
 public:
  struct Record {
    std::uint32_t position;  // the low 32 bits
    std::int32_t value;     // the replacement value as written and logged
    std::uint16_t oldValue;  // shown only in the long form
    std::uint16_t flags;     // kTypedStart: the position text is the run's start text as typed
  };
  static constexpr std::uint16_t kTypedStart = 1;
  static constexpr std::size_t kChunkRecords = std::size_t{1} << 16;

  CorruptionLog() = default;
  CorruptionLog(const CorruptionLog&) = delete;
  CorruptionLog& operator=(const CorruptionLog&) = delete;

  // Starts the lines of a new run: its start text as typed ("&H" and txtStart) and its form
  // (long: "Replaced offset &H1A(0) with 63", short: "Replaced offset &H1A with 63").
  void BeginRun(std::string typedStartText, bool longForm);

  // Appends one line. Throws std::bad_alloc, with nothing appended, when no memory is left.
  void Append(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool typedStart) {
    if (tail_ == appendEnd_ || (position >> 32) != high_) MakeRoom(position >> 32);
    *tail_++ = Record{static_cast<std::uint32_t>(position), value, oldValue,
                      typedStart ? kTypedStart : std::uint16_t{0}};
    ++count_;
  }

  // Appends `count` lines at the positions first, first + step, ..., all with one old value and
  // one replacement value.
  void AppendProgression(std::uint64_t first, std::int64_t step, std::size_t count,
                         std::uint16_t oldValue, std::int32_t value);

  [[nodiscard]] std::size_t LineCount() const { return count_; }
  // Line i (0-based) without its CR LF.
  [[nodiscard]] std::string Line(std::size_t index) const;
  // The position that line i names.
  [[nodiscard]] std::uint64_t PositionOf(std::size_t index) const;
  // Every line followed by CR LF, as the log panel holds it.
  void WriteText(std::ostream& out) const;
  [[nodiscard]] std::string Text() const;
  // No line is longer than this many characters.
  [[nodiscard]] std::size_t MaxLineLength() const { return maxLineLength_; }

  // Drops the lines from index count on.
  void TruncateTo(std::size_t count);
  void Clear() { TruncateTo(0); }

  // Bytes held for the records and the run table.
  [[nodiscard]] std::size_t MemoryBytes() const;

 private:
  struct Run {
    std::size_t firstLine;
    std::string typedStartText;
    bool longForm;
  };
  // Consecutive lines kept one way: records (firstRecord onward), or a progression.
  struct Piece {
    std::size_t firstLine;
    bool progression;
    std::size_t firstRecord;  // records
    std::uint64_t position;   // records: the high 32 bits, shifted in place; progression: the
                              // first position, the step and the values
    std::int64_t step;
    std::int32_t value;
    std::uint16_t oldValue;
  };
  // Visits lines first to last - 1 in order, giving each line's position, record and run.
  template <typename Visit>
  void ForEachLine(std::size_t first, std::size_t last, Visit visit) const;
  void MakeRoom(std::uint64_t high);
  [[nodiscard]] std::size_t RecordCount() const;
  [[nodiscard]] const Record& RecordAt(std::size_t index) const {
    return chunks_[index / kChunkRecords][index % kChunkRecords];
  }
  static void AppendLine(std::string& out, std::uint64_t position, const Record& record,
                         const Run& run);
  void SetRecordCount(std::size_t records);

  std::vector<std::unique_ptr<Record[]>> chunks_;
  std::vector<Run> runs_;
  std::vector<Piece> pieces_;
  Record* tail_ = nullptr;
  Record* chunkEnd_ = nullptr;
  // Where Append must stop and call MakeRoom: the chunk's end, or the tail itself while the last
  // piece is a progression, so that the next record opens a new piece.
  Record* appendEnd_ = nullptr;
  std::uint64_t high_ = 0;  // the high 32 bits of the positions of the last piece of records
  std::size_t count_ = 0;
  std::size_t maxLineLength_ = 0;
};

}  // namespace Quarnel32
