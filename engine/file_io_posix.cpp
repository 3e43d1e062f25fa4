#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/file_io.h"

namespace Quarnel32 {
namespace {

static_assert(sizeof(off_t) >= 8, "offsets past 4 GiB need 64-bit file offsets");

FileFaults* installedFaults = nullptr;

// The faults that apply to a file opened while they were installed, if they still are.
FileFaults* FaultsFor(bool faulted) { return faulted ? installedFaults : nullptr; }

IoStatus Errno() { return IoStatus{errno}; }

// Where a transfer of size bytes at offset must stop under a limit: size when it stays below.
std::size_t AllowedBefore(std::uint64_t limit, std::uint64_t offset, std::size_t size) {
  if (limit == UINT64_MAX || offset + size <= limit) return size;
  return offset >= limit ? 0 : static_cast<std::size_t>(limit - offset);
}

// One pread or pwrite, with the installed faults applied: a transfer reaching the limit moves the
// bytes before it (a short transfer), and one that starts at the limit fails.
ssize_t Transfer(bool write, int fd, bool faulted, void* data, std::size_t size,
                 std::uint64_t offset) {
  if (FileFaults* faults = FaultsFor(faulted)) {
    const std::uint64_t limit = write ? faults->writeLimit : faults->readLimit;
    const std::size_t allowed = AllowedBefore(limit, offset, size);
    if (allowed == 0 && size > 0) {
      errno = write ? faults->writeError : faults->readError;
      return -1;
    }
    size = allowed;
  }
  const auto at = static_cast<off_t>(offset);
  return write ? ::pwrite(fd, data, size, at) : ::pread(fd, data, size, at);
}

}  // namespace

std::string IoStatus::Reason() const { return error == 0 ? "Success" : std::strerror(error); }

IoStatus Inspect(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Errno();
  }
  if (S_ISREG(st.st_mode)) {
    info.kind = FileKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileKind::Directory;
  } else {
    info.kind = FileKind::Other;
  }
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  return {};
}

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a file";
    case FileKind::Directory: return "a folder";
    case FileKind::Other: break;
  }
  return "a device, pipe or socket";
}

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path current = path;
  // The system's own limit on links followed in one name.
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code notALink;
    const fs::path target = fs::read_symlink(current, notALink);
    if (notALink) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

IoStatus RenameFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return Errno();
  return {};
}

IoStatus RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Errno();
  return {};
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), faulted_(std::exchange(other.faulted_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    faulted_ = std::exchange(other.faulted_, false);
  }
  return *this;
}

IoStatus File::Open(const std::string& path, Mode mode, unsigned permissions) {
  if (fd_ >= 0) ::close(fd_);
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  do {
    fd_ = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return Errno();
  faulted_ = installedFaults != nullptr &&
             (installedFaults->path.empty() || installedFaults->path == path);
  return {};
}

IoStatus File::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(data);
  while (got < size) {
    const ssize_t n = Transfer(false, fd_, faulted_, bytes + got, size - got, offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  return {};
}

IoStatus File::WriteAt(std::uint64_t offset, const void* data, std::size_t size,
                       std::size_t& written) {
  written = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (written < size) {
    const ssize_t n = Transfer(true, fd_, faulted_, const_cast<unsigned char*>(bytes + written),
                               size - written, offset + written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    // A write that moves nothing would be tried for ever.
    if (n == 0) return IoStatus{EIO};
    written += static_cast<std::size_t>(n);
  }
  return {};
}

IoStatus File::Size(std::uint64_t& size) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Errno();
  size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

IoStatus File::Truncate(std::uint64_t size) {
  if (FileFaults* faults = FaultsFor(faulted_); faults && size > faults->writeLimit)
    return IoStatus{faults->writeError};
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return Errno();
  }
  return {};
}

IoStatus File::Sync() {
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return Errno();
  }
  return {};
}

IoStatus File::NextData(std::uint64_t offset, std::uint64_t& dataStart) const {
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (at >= 0) {
    dataStart = static_cast<std::uint64_t>(at);
    return {};
  }
  if (errno == ENXIO) return Size(dataStart);  // only a hole lies ahead
  if (errno == EINVAL) {                         // no hole support: everything is data
    dataStart = offset;
    return {};
  }
  return Errno();
}

IoStatus File::NextHole(std::uint64_t offset, std::uint64_t& holeStart) const {
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE);
  if (at >= 0) {
    holeStart = static_cast<std::uint64_t>(at);
    return {};
  }
  if (errno == ENXIO || errno == EINVAL) return Size(holeStart);
  return Errno();
}

IoStatus File::PunchHole(std::uint64_t offset, std::uint64_t size) {
  if (FaultsFor(faulted_)) return IoStatus{ENOSYS};
  while (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return IoStatus{ENOSYS};
    return Errno();
  }
  return {};
}

IoStatus File::Close() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  // The descriptor is gone whatever close() answers; it is never closed twice.
  const int result = ::close(fd);
  const int error = result == 0 || errno == EINTR ? 0 : errno;
  if (FileFaults* faults = FaultsFor(std::exchange(faulted_, false))) {
    if (++faults->closes == faults->closeFailsAt) return IoStatus{faults->closeError};
  }
  return IoStatus{error};
}

IoStatus File::CopyRangeTo(std::uint64_t offset, File& to, std::uint64_t toOffset,
                           std::size_t size, std::size_t& copied) {
  copied = 0;
  // Faults live in reads and writes; a faulted file is copied the way they reach.
  if (FaultsFor(faulted_) || FaultsFor(to.faulted_)) return IoStatus{ENOSYS};
  auto from = static_cast<off_t>(offset);
  auto into = static_cast<off_t>(toOffset);
  while (copied < size) {
    const ssize_t n = ::copy_file_range(fd_, &from, to.fd_, &into, size - copied, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Nothing moved yet and the system cannot do it here: the caller reads and writes instead.
      if (copied == 0 && (error == EXDEV || error == ENOSYS || error == EOPNOTSUPP ||
                          error == EINVAL || error == EBADF))
        return IoStatus{ENOSYS};
      return IoStatus{error};
    }
    if (n == 0) break;  // the end of the source
    copied += static_cast<std::size_t>(n);
  }
  return {};
}

void SetFileFaults(FileFaults* faults) { installedFaults = faults; }

}  // namespace Quarnel32
