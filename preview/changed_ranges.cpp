#include "preview/changed_ranges.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/file_io.h"

namespace preview {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kStride = 64;  // equal stretches are skipped this many bytes at a time

// Gathers changed offsets into ranges and tells the complete ones, up to the most allowed.
class RangeGatherer {
 public:
  RangeGatherer(std::size_t maxRanges, const ChangeScanHooks& hooks, ChangeScanEnd& end)
      : maxRanges_(maxRanges), hooks_(hooks), end_(end) {}

  void Add(std::uint64_t first, std::uint64_t last) {
    if (open_ && first == range_.last + 1) {
      range_.last = last;
      return;
    }
    Close();
    if (told_ + batch_.size() >= maxRanges_) {
      end_.capped = true;
      return;
    }
    range_ = {first, last};
    open_ = true;
  }
  // Tells the ranges that are complete; the one still open may go on in the next block.
  void Tell() {
    if (batch_.empty()) return;
    told_ += batch_.size();
    if (hooks_.found) hooks_.found(std::move(batch_));
    batch_.clear();
  }
  void Finish() {
    Close();
    Tell();
  }
  [[nodiscard]] bool Full() const { return end_.capped; }

 private:
  void Close() {
    if (!open_) return;
    batch_.push_back(range_);
    end_.changedBytes += range_.Length();
    open_ = false;
  }

  const std::size_t maxRanges_;
  const ChangeScanHooks& hooks_;
  ChangeScanEnd& end_;
  std::vector<ChangedRange> batch_;
  std::size_t told_ = 0;
  ChangedRange range_;
  bool open_ = false;
};

void CompareBlock(const unsigned char* a, const unsigned char* b, std::size_t size,
                  std::uint64_t offset, RangeGatherer& ranges) {
  std::size_t i = 0;
  while (i < size && !ranges.Full()) {
    if (i % kStride == 0 && size - i >= kStride && std::memcmp(a + i, b + i, kStride) == 0) {
      i += kStride;
      continue;
    }
    if (a[i] != b[i]) ranges.Add(offset + i, offset + i);
    ++i;
  }
}

ChangeScanEnd Failed(const std::string& path, const Quarnel32::IoStatus& status) {
  ChangeScanEnd end;
  end.how = ChangeScanEnd::How::Failed;
  end.error = path + ": " + status.Reason();
  return end;
}

// Where the next bytes worth reading begin: past a hole that both files have here.
std::uint64_t PastCommonHole(const Quarnel32::File& a, const Quarnel32::File& b,
                             std::uint64_t offset, std::uint64_t end) {
  std::uint64_t dataA = offset, dataB = offset;
  if (!a.NextData(offset, dataA) || !b.NextData(offset, dataB)) return offset;
  return std::min({dataA, dataB, end});
}

}  // namespace

ChangeScanEnd FindChangedRanges(const std::string& target, const std::string& copy,
                                std::size_t maxRanges, const ChangeScanHooks& hooks) {
  Quarnel32::File a, b;
  std::uint64_t sizeA = 0, sizeB = 0;
  if (auto s = a.Open(target, Quarnel32::File::Mode::Read); !s || !(s = a.Size(sizeA)))
    return Failed(target, s);
  if (auto s = b.Open(copy, Quarnel32::File::Mode::Read); !s || !(s = b.Size(sizeB)))
    return Failed(copy, s);

  ChangeScanEnd end;
  RangeGatherer ranges(maxRanges, hooks, end);
  std::vector<unsigned char> blockA(kBlockBytes), blockB(kBlockBytes);
  const std::uint64_t common = std::min(sizeA, sizeB);
  std::uint64_t offset = 0;
  while (offset < common && !ranges.Full()) {
    if (hooks.progress && !hooks.progress(offset, sizeA)) {
      end.how = ChangeScanEnd::How::Stopped;
      return end;
    }
    if (const std::uint64_t next = PastCommonHole(a, b, offset, common); next > offset) {
      offset = next;
      continue;
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, common - offset));
    std::size_t gotA = 0, gotB = 0;
    if (auto s = a.ReadAt(offset, blockA.data(), want, gotA); !s) return Failed(target, s);
    if (auto s = b.ReadAt(offset, blockB.data(), want, gotB); !s) return Failed(copy, s);
    const std::size_t got = std::min(gotA, gotB);  // less only when a file shrank meanwhile
    CompareBlock(blockA.data(), blockB.data(), got, offset, ranges);
    ranges.Tell();
    if (got < want) break;
    offset += got;
  }
  if (sizeA > sizeB && !ranges.Full()) ranges.Add(sizeB, sizeA - 1);
  ranges.Finish();
  if (hooks.progress) (void)hooks.progress(sizeA, sizeA);
  return end;
}

}  // namespace preview
