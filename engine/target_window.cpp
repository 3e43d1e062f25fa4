#include "engine/target_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Quarnel32 {

// Noted positions further apart than a page (or an eighth of a small window) are written back in
// calls of their own: the bytes between them are as read, and writing them along would cost more
// than a call.
constexpr std::size_t kWriteApart = 4096;

IoStatus TargetWindow::Open(const std::string& path) {
  if (IoStatus opened = file_.Open(path, File::Mode::ReadWrite); !opened) return opened;
  buffer_.assign(windowBytes_ + 1, 0);
  maxNoted_ = std::max<std::size_t>(windowBytes_ / 256, 4);
  earlier_.reserve(maxNoted_ + 1);
  writeApart_ = std::clamp<std::size_t>(windowBytes_ / 8, 1, kWriteApart);
  return {};
}

IoStatus TargetWindow::Flush() {
  if (dirtyEnd_ <= dirtyFirst_) return {};
  const IoStatus status = noting_ ? FlushNoted() : FlushCopied();
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  return status;
}

IoStatus TargetWindow::FlushCopied() {
  std::size_t written = 0;
  const IoStatus status = file_.WriteAt(base_ + dirtyFirst_, buffer_.data() + dirtyFirst_,
                                        dirtyEnd_ - dirtyFirst_, written);
  if (!status) {
    landed_.clear();
    Landed(dirtyFirst_, written);
  } else {
    Journal(dirtyFirst_, dirtyEnd_, OriginalAt(dirtyFirst_));
  }
  return status;
}

template <typename Use>
void TargetWindow::ForEachGroup(std::size_t apart, Use use) const {
  for (std::size_t k = 0; k < earlier_.size();) {
    const std::size_t from = k;
    const std::size_t first = earlier_[k].index;
    std::size_t end = first + earlier_[k].width;
    for (++k; k < earlier_.size() && earlier_[k].index - end < apart; ++k)
      end = earlier_[k].index + earlier_[k].width;
    if (!use(first, end, from, k)) return;
  }
}

IoStatus TargetWindow::FlushNoted() {
  // Every position written was noted (dirtyFirst_ is the first, dirtyEnd_ the last one's end).
  landed_.clear();
  IoStatus status;
  ForEachGroup(writeApart_, [&](std::size_t first, std::size_t end, std::size_t, std::size_t) {
    std::size_t written = 0;
    status = file_.WriteAt(base_ + first, buffer_.data() + first, end - first, written);
    if (!status) {
      Landed(first, written);
      return false;
    }
    landed_.push_back(Stretch{first, end});
    return true;
  });
  if (!status) return status;
  landed_.clear();
  JournalNoted();
  return {};
}

void TargetWindow::Landed(std::size_t first, std::size_t written) {
  if (written > 0) landed_.push_back(Stretch{first, first + written});
}

void TargetWindow::CopyOriginal() {
  original_.assign(buffer_.begin(), buffer_.end());
  // Latest first: where the last one overlaps an earlier one, the earlier one's bytes were read.
  for (auto e = earlier_.rbegin(); e != earlier_.rend(); ++e)
    std::memcpy(original_.data() + e->index, e->bytes, e->width);
  earlier_.clear();
  noting_ = false;
}

void TargetWindow::MoveTo(std::uint64_t offset, bool backward, bool read, bool keepOriginal,
                          bool bufferNeeded) {
  if (backward) {
    base_ = offset >= windowBytes_ - 1 ? offset - (windowBytes_ - 1) : 0;
  } else {
    base_ = offset;
  }
  loaded_ = true;
  direct_ = false;
  landed_.clear();
  readError_ = {};
  valid_ = buffer_.size();
  originalKept_ = false;
  noting_ = false;
  earlier_.clear();
  fileEnd_ = UINT64_MAX;
  replayEnd_ = 0;
  directFirst_ = SIZE_MAX;
  directEnd_ = 0;
  if (!read) return;
  const bool intoOriginal = keepOriginal && !bufferNeeded;
  if (intoOriginal) original_.resize(buffer_.size());
  std::uint8_t* const into = intoOriginal ? original_.data() : buffer_.data();
  std::size_t got = 0;
  readError_ = file_.ReadAt(base_, into, buffer_.size(), got);
  if (!readError_) {
    // The rest cannot be trusted; the pass writes each replacement on its own from here, over
    // the bytes read.
    if (intoOriginal) std::copy_n(original_.begin(), got, buffer_.begin());
    valid_ = got;
    direct_ = true;
    return;
  }
  if (got > 0 && got < buffer_.size()) fileEnd_ = base_ + got;
  // Nothing read: the file ends at the window's start or before it.
  if (got == 0 && !file_.Size(fileEnd_)) fileEnd_ = UINT64_MAX;
  std::memset(into + got, 0, buffer_.size() - got);
  if (keepOriginal) {
    // Copied once the buffer first changes other than at a few positions, if ever.
    noting_ = !intoOriginal;
    originalKept_ = true;
  }
}

void TargetWindow::BeginReplay() {
  if (originalKept_) {
    // The replay's own writes go to the journal against the copy.
    KeepWhole();
    std::copy(original_.begin(), original_.end(), buffer_.begin());
  }
  direct_ = true;
}

IoStatus TargetWindow::WriteNow(std::size_t first, std::size_t size, std::size_t& written) {
  const IoStatus status = file_.WriteAt(base_ + first, buffer_.data() + first, size, written);
  // Even a failed write may have landed in part, and that part counts.
  if (written > 0) {
    replayEnd_ = std::max<std::uint64_t>(replayEnd_, base_ + first + written);
    directFirst_ = std::min(directFirst_, first);
    directEnd_ = std::max(directEnd_, first + written);
  }
  return status;
}

IoStatus TargetWindow::EndDirect() {
  direct_ = false;
  // What the replay and the put-back leave, against the bytes first read.
  const std::size_t landedFirst = LandedFirstIndex(), landedEnd = LandedEndIndex();
  if (directEnd_ > 0 || landedEnd > landedFirst) {
    const std::size_t first =
        landedEnd > landedFirst ? std::min(directFirst_, landedFirst) : directFirst_;
    const std::size_t end = std::max(directEnd_, landedEnd);
    Journal(first, end, OriginalAt(first));
  }
  directFirst_ = SIZE_MAX;
  directEnd_ = 0;
  IoStatus status;
  if (originalKept_ && landedEnd > landedFirst) {
    // Only what landed: the bytes between the stretches are as read, and writing them could
    // need room (a hole) that the failed write never took.
    for (const Stretch& stretch : landed_) {
      std::size_t written = 0;
      status = file_.WriteAt(base_ + stretch.first, buffer_.data() + stretch.first,
                             stretch.end - stretch.first, written);
      if (!status) break;
    }
    const std::uint64_t end = std::max(fileEnd_, replayEnd_);
    if (status && fileEnd_ != UINT64_MAX && base_ + landedEnd > end) status = file_.Truncate(end);
  }
  landed_.clear();
  return status;
}

void TargetWindow::Journal(std::size_t first, std::size_t end, const std::uint8_t* before) {
  if (journal_ == nullptr || end <= first) return;
  if (!originalKept_) {
    // Written without the bytes before: nothing to put back.
    journal_->MarkIncomplete();
    return;
  }
  // A journal that finds no room gives up Undo for this run; the pass goes on.
  try {
    if (!journal_->Record(base_ + first, before, buffer_.data() + first, end - first))
      journal_->MarkIncomplete();
  } catch (const std::bad_alloc&) {
    journal_->MarkIncomplete();
  }
}

void TargetWindow::JournalNoted() {
  if (journal_ == nullptr) return;
  // Groups of noted positions, each given with its bytes read: groups this far apart make the
  // same pieces as the whole range given at once would.
  ForEachGroup(RunJournal::kApartBytes,
               [&](std::size_t first, std::size_t end, std::size_t from, std::size_t to) {
                 scratch_.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(first),
                                 buffer_.begin() + static_cast<std::ptrdiff_t>(end));
                 for (std::size_t e = from; e < to; ++e)
                   std::memcpy(scratch_.data() + (earlier_[e].index - first), earlier_[e].bytes,
                               earlier_[e].width);
                 Journal(first, end, scratch_.data());
                 return true;
               });
}

IoStatus TargetWindow::FinishJournal(std::uint64_t lengthBefore) {
  if (journal_ == nullptr) return {};
  return journal_->Finish(file_, lengthBefore);
}

void TargetWindow::Abandon() {
  // Drops changes not yet written, so no later Flush can write them.
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  file_ = File();
}

IoStatus TargetWindow::Close() { return file_.Close(); }

}  // namespace Quarnel32
