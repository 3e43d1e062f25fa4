#pragma once
// The log of replacements, kept compact and rendered to its text lines on demand. Lines are coded
// into blocks of a few kilobytes (see log_block_codec.h): a line at the step of the one before
// with a byte value takes about one byte, and a stretch of evenly spaced lines with one value
// (what a pass writing one value over every position makes) a single entry. Beyond a memory
// budget the older blocks move to an unnamed temporary file, so a log of any file fits; only a
// full disk stops it. Lines of all runs accumulate for the life of the process.
//
// Not for use from several threads at once: reading lines keeps a cache of decoded blocks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log_block_codec.h"
#include "engine/log_block_store.h"

namespace Quarnel32 {

class CorruptionLog {
 public:
  // Thrown by Append and AppendProgression, with nothing appended, when the line can be kept
  // neither in memory (the budget is used up) nor in the spill file (it cannot be made or
  // written). It is a std::bad_alloc, so a pass that stops for want of memory stops for it too.
  class Full : public std::bad_alloc {
   public:
    Full(const std::string& reason, const std::string& folder) : reason_(reason), folder_(folder) {}
    // The system's reason, such as "No space left on device".
    [[nodiscard]] const char* what() const noexcept override { return reason_.what(); }
    // The folder of the spill file.
    [[nodiscard]] const char* Folder() const noexcept { return folder_.what(); }

   private:
    std::runtime_error reason_, folder_;  // strings whose copies cannot throw
  };

  // The memory budget while none is set: 256 MiB, or a quarter of the memory available when a
  // run begins when that is less.
  static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

  CorruptionLog();
  ~CorruptionLog();
  CorruptionLog(const CorruptionLog&) = delete;
  CorruptionLog& operator=(const CorruptionLog&) = delete;

  // The folder of the spill file (the program passes its per-user cache folder, made when
  // missing); empty: the system's temporary folder. Taken by the next spill file: one already
  // open stays until the log is cleared.
  void SetSpillFolder(std::string folder);
  // Bytes of blocks kept in memory before the older ones move to the spill file; 0: the default.
  void SetMemoryBudget(std::size_t bytes);

  // Starts the lines of a new run: its start text as typed ("&H" and txtStart) and its form
  // (long: "Replaced offset &H1A(0) with 63", short: "Replaced offset &H1A with 63").
  void BeginRun(std::string typedStartText, bool longForm);

  // Appends one line. Throws, with nothing appended, std::bad_alloc when no memory is left, or
  // Full.
  void Append(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool typedStart) {
    if (!typedStart && writer_.Continue(position, oldValue, value)) return;
    AppendSlow(position, oldValue, value, typedStart);
  }

  // Appends `count` lines at the positions first, first + step, ..., all with one old value and
  // one replacement value. Throws as Append does.
  void AppendProgression(std::uint64_t first, std::int64_t step, std::size_t count,
                         std::uint16_t oldValue, std::int32_t value);

  // The lines of a block of visits at once. They read as Append of each line in turn would make
  // them, but take the lines of as many positions as the log's open block has room for: all of
  // them, unless that block fills. Each gives how many of the count positions it took (at least
  // one), and throws as Append does, with nothing appended, when it found no room at all; the
  // caller goes on from the first position not taken.
  //
  // Lines at first, first + step, ... with the replacement values given and old value 0 (a pass
  // over All Bytes: the short form): what Append(first + k step, 0, values[k], false) makes.
  [[nodiscard]] std::size_t AppendValues(std::uint64_t first, std::int64_t step,
                                         const std::uint8_t* values, std::size_t count);
  [[nodiscard]] std::size_t AppendValues(std::uint64_t first, std::int64_t step,
                                         const std::int32_t* values, std::size_t count);
  // Lines at those positions first + k step whose replaced[k] is not 0 (a filtered pass), with
  // their old values and replacement values: what Append(first + k step, oldValues[k],
  // values[k], false) for each of them makes, read back. When the values follow from the old
  // values by a rule (which the caller vouches for), the long form keeps the old values alone.
  [[nodiscard]] std::size_t AppendReplaced(std::uint64_t first, std::int64_t step,
                                           std::size_t count, const std::uint8_t* replaced,
                                           const std::uint8_t* oldValues,
                                           const std::uint8_t* values,
                                           log_block::LineRule rule = {});
  [[nodiscard]] std::size_t AppendReplaced(std::uint64_t first, std::int64_t step,
                                           std::size_t count, const std::uint8_t* replaced,
                                           const std::uint16_t* oldValues,
                                           const std::int32_t* values,
                                           log_block::LineRule rule = {});

  [[nodiscard]] std::size_t LineCount() const { return openFirstLine_ + writer_.Lines(); }
  // Line i (0-based) without its CR LF. Throws std::out_of_range past the last line, and
  // std::runtime_error when the spill file cannot be read back.
  [[nodiscard]] std::string Line(std::size_t index) const;
  // The position that line i names. Throws as Line does.
  [[nodiscard]] std::uint64_t PositionOf(std::size_t index) const;

  // How saving ended.
  enum class WriteEnd {
    Written,
    Cancelled,     // the progress callback asked to stop
    StreamFailed,  // the stream went bad; it knows why
    ReadFailed,    // the spill file could not be read back; the stream is set bad too
  };
  struct WriteResult {
    WriteEnd end = WriteEnd::Written;
    std::string reason;  // ReadFailed: the system's reason
  };
  // Told now and then how many lines of how many are written; returning false cancels.
  using Progress = std::function<bool(std::size_t linesDone, std::size_t linesTotal)>;
  // Writes every line followed by CR LF, as the log panel holds it, in blocks of 64 KiB.
  WriteResult WriteText(std::ostream& out, const Progress& progress = {}) const;
  // The same text as one string, for small logs.
  [[nodiscard]] std::string Text() const;
  // No line is longer than this many characters.
  [[nodiscard]] std::size_t MaxLineLength() const { return maxLineLength_; }

  // Drops the lines from index count on. Cutting into a block codes its first lines afresh into
  // a new one, reading it back when it is in the spill file: that may throw std::bad_alloc or
  // std::runtime_error, and then nothing changes.
  void TruncateTo(std::size_t count);
  // Drops every line; the spill file goes.
  void Clear() { TruncateTo(0); }

  // Bytes held in memory: blocks, their index, the runs and the caches; not the spill file.
  [[nodiscard]] std::size_t MemoryBytes() const;
  // Bytes of lines in the spill file.
  [[nodiscard]] std::uint64_t SpilledBytes() const { return store_.FileBytes(); }

 private:
  struct Run {
    std::size_t firstLine;
    std::string typedStartText;
    bool longForm;
  };
  // One decoded entry and its first line, for reading lines at random.
  struct Located {
    std::size_t firstLine;
    LogEntry entry;
  };
  struct DecodedBlock {
    std::size_t number = SIZE_MAX;  // the block's index; the open block comes after the store's
    std::size_t lines = 0;          // lines it held when decoded
    std::vector<Located> entries;
  };
  // Where a block's bytes are, wherever they are kept.
  struct BlockView {
    const std::uint8_t* bytes;
    std::size_t size;
    std::uint64_t base;
    std::size_t firstLine;
  };

  void AppendSlow(std::uint64_t position, std::uint16_t oldValue, std::int32_t value, bool typed);
  template <typename Value>
  std::size_t AppendValueLines(std::uint64_t first, std::int64_t step, const Value* values,
                               std::size_t count);
  template <typename Old, typename Value>
  std::size_t AppendReplacedLines(std::uint64_t first, std::int64_t step, std::size_t count,
                                  const std::uint8_t* replaced, const Old* oldValues,
                                  const Value* values, log_block::LineRule rule);
  // Notes that values were logged (only those whose replaced flag is set, when given).
  template <typename Value>
  void NoteValues(const Value* values, const std::uint8_t* replaced, std::size_t count);
  // Makes sure the open block has room for `bytes` more: grows it, or closes it (moving older
  // blocks to the spill file) and opens the next. Throws before anything changes.
  void MakeRoom(std::size_t bytes);
  void OpenBlock(LogBlockBytes data, std::size_t capacity);
  // Writes the entries of view up to line `end` into the open block, as appending them did.
  void Recode(const BlockView& view, std::size_t end);
  void DropAll();
  void RecountLongest();

  [[nodiscard]] std::size_t OpenNumber() const { return store_.Count(); }
  [[nodiscard]] std::size_t BlockOf(std::size_t line) const;
  // Block number's bytes, read into buffer when they are in the spill file; throws when that fails.
  [[nodiscard]] BlockView View(std::size_t number, std::vector<std::uint8_t>& buffer) const;
  [[nodiscard]] const Located& Locate(std::size_t line) const;
  [[nodiscard]] const Run& RunOf(std::size_t line) const;
  [[nodiscard]] std::size_t Budget() const { return budget_ ? budget_ : defaultBudget_; }

  log_block::BlockWriter writer_;
  LogBlockBytes open_;  // the open block: the newest lines
  std::size_t openFirstLine_ = 0;
  std::uint64_t openBase_ = 0;
  LogBlockStore store_;
  std::vector<Run> runs_;
  std::size_t maxLineLength_ = 0;
  bool wideValues_ = false;  // a value beyond the passes' range was logged
  std::size_t budget_ = 0;
  std::size_t defaultBudget_ = kDefaultBudget;

  mutable DecodedBlock decoded_[2];  // the last two blocks read, for a view across a boundary
  mutable std::size_t nextDecoded_ = 0;
  mutable std::vector<std::uint8_t> readBuffer_;
};

}  // namespace Quarnel32
