#pragma once
// The target held open for the length of a pass, seen through a window of its bytes that is read
// in one call and written back in one call. Bytes past the end of the file read as 0; writing
// them extends the file, exactly as one access at a time would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {

class TargetWindow {
 public:
  explicit TargetWindow(std::size_t windowBytes) : windowBytes_(windowBytes) {}
  ~TargetWindow();
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;

  AccessResult Open(const std::string& path);
  // Writes back what changed and closes the file.
  AccessResult Close();
  // Closes the file without writing anything more: after a failure, what was not written stays so.
  void Abandon();

  // Moves the window so that it starts at the 0-based file offset; writes back the old window
  // first. Offsets base() to base() + span() - 1 can then be used, and one byte more for the high
  // byte of a word. Without `read`, the file's bytes are not read in: for a pass that only writes,
  // and writes every byte between the first and the last it writes.
  AccessResult MoveTo(std::uint64_t offset, bool read = true);
  [[nodiscard]] bool Holds(std::uint64_t offset) const {
    return loaded_ && offset >= base_ && offset - base_ < windowBytes_;
  }

  [[nodiscard]] std::uint8_t* Data() { return buffer_.data(); }
  [[nodiscard]] std::uint64_t Base() const { return base_; }
  [[nodiscard]] std::size_t Span() const { return windowBytes_; }

  // Records that the buffer bytes first..last (inclusive, buffer indexes) were written.
  void MarkWritten(std::size_t first, std::size_t last) {
    if (first < dirtyFirst_) dirtyFirst_ = first;
    if (last + 1 > dirtyEnd_) dirtyEnd_ = last + 1;
  }

  AccessResult Flush();

 private:
  std::size_t windowBytes_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t base_ = 0;
  bool loaded_ = false;
  std::size_t dirtyFirst_ = SIZE_MAX;
  std::size_t dirtyEnd_ = 0;
  File file_;
};

}  // namespace Quarnel32
