#pragma once
// The target held open for the length of a pass, seen through a window of its bytes that is read
// in one call and written back in one call (or, when only a few positions changed, one call for
// each stretch around them). Bytes past the end of the file read as 0; writing them extends the
// file, exactly as one access at a time would.
//
// When writing a window back fails part way, the pass replays that window in direct mode: the
// buffer goes back to the bytes first read, each replacement is written at once as one access
// would write it, and whatever the failed write had put beyond the replay is put back at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/run_journal.h"

namespace Quarnel32 {

class TargetWindow {
 public:
  explicit TargetWindow(std::size_t windowBytes) : windowBytes_(windowBytes) {}
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;

  IoStatus Open(const std::string& path);
  // Every range written back from now on goes into journal (with the bytes first read there).
  void SetJournal(RunJournal* journal) { journal_ = journal; }
  // The journal's last step, while the file is open: the lengths and the hashes of what it holds.
  IoStatus FinishJournal(std::uint64_t lengthBefore);
  [[nodiscard]] IoStatus Size(std::uint64_t& size) const { return file_.Size(size); }
  // Closes the file (after Flush), reporting what the system says.
  IoStatus Close();
  // Closes the file without writing anything more.
  void Abandon();

  // Moves the window so that it holds the 0-based file offset: from it upwards, or for a walk
  // that goes backwards, with it at the top. Offsets Base() to Base() + Span() - 1 can then be
  // used, and one byte more for the high byte of a word.
  // read: the file's bytes are read in (else the buffer holds whatever it held: for a pass that
  // reads no old values and writes every byte between the first and the last it writes).
  // keepOriginal: the bytes read are kept too, for a replay.
  // bufferNeeded: false for a pass that reads the file only to keep its bytes (it writes every
  // byte between the first and the last it writes, and reads none): they are read straight into
  // the kept copy, and the buffer holds whatever it held.
  // A read that fails part way is no failure here: the window goes to direct mode with the bytes
  // read so far valid (ValidBytes), and ReadError gives the reason for a pass that needs more.
  void MoveTo(std::uint64_t offset, bool backward, bool read, bool keepOriginal,
              bool bufferNeeded = true);
  [[nodiscard]] bool Holds(std::uint64_t offset) const {
    return loaded_ && offset >= base_ && offset - base_ < windowBytes_;
  }

  [[nodiscard]] std::uint8_t* Data() { return buffer_.data(); }
  [[nodiscard]] std::uint64_t Base() const { return base_; }
  [[nodiscard]] std::size_t Span() const { return windowBytes_; }
  // How many bytes from Base() hold the file's bytes (or zeros past its end).
  [[nodiscard]] std::size_t ValidBytes() const { return valid_; }
  [[nodiscard]] const IoStatus& ReadError() const { return readError_; }
  // Where the file ended when the window was read, as a buffer index (0 when it ended before the
  // window); SIZE_MAX past the window or when the window was not read.
  [[nodiscard]] std::size_t FileEnd() const {
    if (fileEnd_ == UINT64_MAX) return SIZE_MAX;
    return fileEnd_ > base_ ? static_cast<std::size_t>(fileEnd_ - base_) : 0;
  }

  // The bytes first read at buffer index `index` (width 1 or 2), given after the first change of a
  // position visited on its own, in the walk's order: while a window's changes are few, these
  // stand for the copy of the bytes read, and only the stretches around them are written back.
  void NoteEarlier(std::size_t index, const std::uint8_t* bytes, std::size_t width) {
    if (!noting_) return;
    const bool overlaps =
        !earlier_.empty() && index < earlier_.back().index + earlier_.back().width;
    earlier_.push_back(
        Earlier{index, {bytes[0], bytes[width - 1]}, static_cast<std::uint8_t>(width)});
    // A position met again (or a word over the last one) would need its first bytes found among
    // several; many changes cost more noted than copied.
    if (overlaps || earlier_.size() > maxNoted_) CopyOriginal();
  }
  // Before the buffer changes other than one noted position at a time: the bytes read are copied.
  void KeepWhole() {
    if (noting_) CopyOriginal();
  }

  // Records that the buffer bytes first..last (inclusive, buffer indexes) were written.
  void MarkWritten(std::size_t first, std::size_t last) {
    if (first < dirtyFirst_) dirtyFirst_ = first;
    if (last + 1 > dirtyEnd_) dirtyEnd_ = last + 1;
  }

  // Writes back what changed. On failure the bytes that reached the file are remembered for
  // BeginReplay, and nothing is left marked as changed.
  IoStatus Flush();

  // Direct mode: each replacement is written at once with WriteNow.
  [[nodiscard]] bool Direct() const { return direct_; }
  // Starts replaying the window after a failed Flush: the buffer holds the bytes first read again.
  void BeginReplay();
  IoStatus WriteNow(std::size_t first, std::size_t size, std::size_t& written);
  // Ends direct mode. After a replay, the bytes that the failed Flush wrote are written again from
  // the buffer, which by then holds what one access at a time would have left there, and a file
  // that the failed Flush made longer is cut back to what the replay wrote.
  IoStatus EndDirect();
  // The bytes the failed Flush wrote, as 0-based file offsets [first, end).
  [[nodiscard]] std::uint64_t LandedFirst() const { return base_ + LandedFirstIndex(); }
  [[nodiscard]] std::uint64_t LandedEnd() const { return base_ + LandedEndIndex(); }

 private:
  std::size_t windowBytes_;
  File file_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> original_;  // the bytes as read, when kept and copied
  bool originalKept_ = false;
  // Kept, not yet copied: the buffer holds the bytes read but at the noted positions.
  bool noting_ = false;
  struct Earlier {
    std::size_t index;
    std::uint8_t bytes[2];
    std::uint8_t width;
  };
  std::vector<Earlier> earlier_;  // rising and apart
  std::size_t maxNoted_ = 0;
  std::size_t writeApart_ = 0;
  std::vector<std::uint8_t>
      scratch_;  // the earlier bytes of a group of noted ones, for the journal
  std::uint64_t base_ = 0;
  bool loaded_ = false;
  std::size_t valid_ = 0;
  IoStatus readError_;
  std::size_t dirtyFirst_ = SIZE_MAX;
  std::size_t dirtyEnd_ = 0;
  bool direct_ = false;
  // What the last failed Flush wrote: the stretches it wrote, as buffer indexes, in order
  // (between them, the bytes as read).
  struct Stretch {
    std::size_t first;
    std::size_t end;
  };
  std::vector<Stretch> landed_;
  // Where the file ended when the window was read (UINT64_MAX: past the window), and how far the
  // replay's own writes reached, both as file offsets: a failed write that grew the file is
  // undone down to these.
  std::uint64_t fileEnd_ = UINT64_MAX;
  std::uint64_t replayEnd_ = 0;
  // The buffer indexes direct mode wrote, for the journal.
  std::size_t directFirst_ = SIZE_MAX;
  std::size_t directEnd_ = 0;
  RunJournal* journal_ = nullptr;

  // The copy of the bytes read, from the buffer and the noted positions.
  void CopyOriginal();
  // Where the copy holds buffer index `at` (none when nothing was kept).
  [[nodiscard]] const std::uint8_t* OriginalAt(std::size_t at) const {
    return originalKept_ ? original_.data() + at : nullptr;
  }
  // Calls use(first, end, from, to) for each group of noted positions (buffer indexes [first,
  // end), entries [from, to)), a group ending where the next position lies `apart` bytes or more
  // beyond it, until use gives false.
  template <typename Use>
  void ForEachGroup(std::size_t apart, Use use) const;
  IoStatus FlushCopied();
  IoStatus FlushNoted();
  // After a write that failed: the stretches written in full, then `written` bytes from first.
  void Landed(std::size_t first, std::size_t written);
  // Where what the last failed Flush wrote begins and ends (0 and 0: nothing).
  [[nodiscard]] std::size_t LandedFirstIndex() const {
    return landed_.empty() ? 0 : landed_.front().first;
  }
  [[nodiscard]] std::size_t LandedEndIndex() const {
    return landed_.empty() ? 0 : landed_.back().end;
  }
  // Adds the buffer indexes [first, end) that reached the file to the journal, with the bytes
  // read there.
  void Journal(std::size_t first, std::size_t end, const std::uint8_t* before);
  void JournalNoted();
};

}  // namespace Quarnel32
