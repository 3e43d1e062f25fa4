#include "engine/target_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Quarnel32 {
namespace {

AccessResult SystemFailure() { return AccessResult{false, std::strerror(errno)}; }

}  // namespace

TargetWindow::~TargetWindow() { Abandon(); }

AccessResult TargetWindow::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return SystemFailure();
  buffer_.assign(windowBytes_ + 1, 0);
  return {};
}

AccessResult TargetWindow::Flush() {
  if (dirtyEnd_ <= dirtyFirst_) return {};
  std::size_t at = dirtyFirst_;
  while (at < dirtyEnd_) {
    const ssize_t n = ::pwrite(fd_, buffer_.data() + at, dirtyEnd_ - at,
                               static_cast<off_t>(base_ + at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemFailure();
    }
    at += static_cast<std::size_t>(n);
  }
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  return {};
}

AccessResult TargetWindow::MoveTo(std::uint64_t offset, bool read) {
  if (auto flushed = Flush(); !flushed) return flushed;
  loaded_ = false;
  base_ = offset;
  std::size_t got = 0;
  while (read && got < buffer_.size()) {
    const ssize_t n = ::pread(fd_, buffer_.data() + got, buffer_.size() - got,
                              static_cast<off_t>(base_ + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemFailure();
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (read) std::memset(buffer_.data() + got, 0, buffer_.size() - got);
  loaded_ = true;
  return {};
}

void TargetWindow::Abandon() {
  dirtyFirst_ = SIZE_MAX;
  dirtyEnd_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

AccessResult TargetWindow::Close() {
  AccessResult result = Flush();
  if (fd_ >= 0 && ::close(fd_) != 0 && result) result = SystemFailure();
  fd_ = -1;
  return result;
}

}  // namespace Quarnel32
