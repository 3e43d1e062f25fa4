#pragma once
// Where the target differs from its working copy, as ranges of offsets to jump to. Runs on a
// worker thread, block by block, telling what it has found as it goes so that a long file fills
// the list in progressively, and stopping when asked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace preview {

// Offsets from 0, both ends included.
struct ChangedRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  [[nodiscard]] std::uint64_t Length() const { return last - first + 1; }
  friend bool operator==(const ChangedRange&, const ChangedRange&) = default;
};

struct ChangeScanHooks {
  // A batch of ranges, complete and in order; never empty.
  std::function<void(std::vector<ChangedRange>&& ranges)> found;
  // Bytes compared of all; false stops the scan.
  std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

struct ChangeScanEnd {
  enum class How { Done, Stopped, Failed };
  How how = How::Done;
  std::string error;               // Failed: the file and the system's reason
  std::uint64_t changedBytes = 0;  // in the ranges told
  bool capped = false;             // more ranges exist than were told
};

// Compares target with copy. Bytes of target past the end of copy count as changed; bytes of copy
// past the end of target are not in the target and are not told. Holes in both files at the same
// place are equal without being read. At most maxRanges ranges are told.
ChangeScanEnd FindChangedRanges(const std::string& target, const std::string& copy,
                                std::size_t maxRanges, const ChangeScanHooks& hooks);

}  // namespace preview
