#include "engine/target_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Quarnel32 {

IoStatus TargetWindow::Open(const std::string& path) {
  if (IoStatus opened = file_.Open(path, File::Mode::ReadWrite); !opened) return opened;
  buffer_.assign(windowBytes_ + 1, 0);
  return {};
}

IoStatus TargetWindow::Flush() {
  if (dirtyEnd_ <= dirtyFirst_) return {};
  std::size_t written = 0;
  const IoStatus status = file_.WriteAt(base_ + dirtyFirst_, buffer_.data() + dirtyFirst_,
                                        dirtyEnd_ - dirtyFirst_, written);
  if (!status) {
    landedFirst_ = dirtyFirst_;
    landedEnd_ = dirtyFirst_ + written;
  } else {
    Journal(dirtyFirst_, dirtyEnd_);
  }
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  return status;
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
  landedFirst_ = landedEnd_ = 0;
  readError_ = {};
  valid_ = buffer_.size();
  originalKept_ = false;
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
    if (!intoOriginal) original_.assign(buffer_.begin(), buffer_.end());
    originalKept_ = true;
  }
}

void TargetWindow::BeginReplay() {
  if (originalKept_) std::copy(original_.begin(), original_.end(), buffer_.begin());
  direct_ = true;
}

IoStatus TargetWindow::WriteNow(std::size_t first, std::size_t size, std::size_t& written) {
  const IoStatus status = file_.WriteAt(base_ + first, buffer_.data() + first, size, written);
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
  if (directEnd_ > 0 || landedEnd_ > landedFirst_) {
    const std::size_t first =
        landedEnd_ > landedFirst_ ? std::min(directFirst_, landedFirst_) : directFirst_;
    const std::size_t end = std::max(directEnd_, landedEnd_);
    Journal(first, end);
  }
  directFirst_ = SIZE_MAX;
  directEnd_ = 0;
  IoStatus status;
  if (originalKept_ && landedEnd_ > landedFirst_) {
    std::size_t written = 0;
    status = file_.WriteAt(base_ + landedFirst_, buffer_.data() + landedFirst_,
                           landedEnd_ - landedFirst_, written);
    const std::uint64_t end = std::max(fileEnd_, replayEnd_);
    if (status && fileEnd_ != UINT64_MAX && base_ + landedEnd_ > end) status = file_.Truncate(end);
  }
  landedFirst_ = landedEnd_ = 0;
  return status;
}

void TargetWindow::Journal(std::size_t first, std::size_t end) {
  if (journal_ == nullptr || end <= first) return;
  if (!originalKept_) {
    // Written without the bytes before: nothing to put back.
    journal_->MarkIncomplete();
    return;
  }
  // A journal that finds no room gives up Undo for this run; the pass goes on.
  try {
    if (!journal_->Record(base_ + first, original_.data() + first, buffer_.data() + first,
                          end - first))
      journal_->MarkIncomplete();
  } catch (const std::bad_alloc&) {
    journal_->MarkIncomplete();
  }
}

IoStatus TargetWindow::FinishJournal(std::uint64_t lengthBefore) {
  if (journal_ == nullptr) return {};
  return journal_->Finish(file_, lengthBefore);
}

void TargetWindow::Abandon() {
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  file_ = File();
}

IoStatus TargetWindow::Close() { return file_.Close(); }

}  // namespace Quarnel32
