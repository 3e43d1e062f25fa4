#include "engine/target_window.h"

#include <cstring>

namespace Quarnel32 {
namespace {

AccessResult Failure(const IoStatus& status) { return AccessResult{false, status.Reason()}; }

}  // namespace

TargetWindow::~TargetWindow() { Abandon(); }

AccessResult TargetWindow::Open(const std::string& path) {
  if (IoStatus opened = file_.Open(path, File::Mode::ReadWrite); !opened) return Failure(opened);
  buffer_.assign(windowBytes_ + 1, 0);
  return {};
}

AccessResult TargetWindow::Flush() {
  if (dirtyEnd_ <= dirtyFirst_) return {};
  std::size_t written = 0;
  const IoStatus status =
      file_.WriteAt(base_ + dirtyFirst_, buffer_.data() + dirtyFirst_, dirtyEnd_ - dirtyFirst_, written);
  if (!status) return Failure(status);
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  return {};
}

AccessResult TargetWindow::MoveTo(std::uint64_t offset, bool read) {
  if (auto flushed = Flush(); !flushed) return flushed;
  loaded_ = false;
  base_ = offset;
  if (read) {
    std::size_t got = 0;
    const IoStatus status = file_.ReadAt(base_, buffer_.data(), buffer_.size(), got);
    if (!status) return Failure(status);
    std::memset(buffer_.data() + got, 0, buffer_.size() - got);
  }
  loaded_ = true;
  return {};
}

void TargetWindow::Abandon() {
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  file_ = File();
}

AccessResult TargetWindow::Close() {
  AccessResult result = Flush();
  const IoStatus closed = file_.Close();
  if (result && !closed) result = Failure(closed);
  return result;
}

}  // namespace Quarnel32
