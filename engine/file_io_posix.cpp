/*
 * Reaches files through POSIX descriptors, plus the Linux calls that punch holes, copy inside the
 * kernel and create unnamed files. ReadAt and WriteAt loop over Transfer, which asks file_faults
 * how much may go through before it calls pread or pwrite, so a test's fault and a real short
 * transfer take the same path. A File carries its descriptor and a flag, set in Open, that ties it
 * to the installed faults. Errors are taken from errno straight after the failing call, since a
 * later call may overwrite it.
 */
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

#include "engine/file_faults.h"
#include "engine/file_io.h"

namespace Quarnel32 {
namespace {

// The casts to off_t below would otherwise cut offsets: with 32 bits, 5 GiB would become 1 GiB.
static_assert(sizeof(off_t) >= 8, "offsets past 4 GiB need 64-bit file offsets");

IoStatus Errno() { return IoStatus{errno}; }

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// One pread or pwrite, with the installed faults applied: a transfer reaching the limit moves the
// bytes before it (a short transfer), and one that starts at the limit fails.
ssize_t Transfer(bool write, std::intptr_t handle, bool faulted, void* data, std::size_t size,
                 std::uint64_t offset) {
  // With writeLimit 100, a write of 50 bytes at 80 is allowed 20. WriteAt's loop then asks for the
  // other 30 at 100, gets an allowance of 0 and reports the fault with written at 20.
  const file_faults::Allowance allowed = file_faults::Allow(faulted, write, offset, size);
  // A request for no bytes also has an allowance of 0, without any fault, so size is checked too.
  if (allowed.size == 0 && size > 0) {
    errno = allowed.error;
    return -1;
  }
  const auto at = static_cast<off_t>(offset);
  return write ? ::pwrite(Fd(handle), data, allowed.size, at)
               : ::pread(Fd(handle), data, allowed.size, at);
}

}  // namespace

IoStatus Inspect(const std::string& path, FileInfo& info) {
  // Clears what the caller's object held, so that a missing path gives kind Missing and size 0.
  info = FileInfo{};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that something earlier in the path is not a folder, so nothing can exist at
    // path. A link whose target is gone gives ENOENT and counts as Missing too.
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
  // Drops the file type bits and keeps the set-ID and sticky bits with the usual nine.
  info.permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  return {};
}

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path current = path;
  // The system's own limit on links followed in one name.
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code notALink;
    const fs::path target = fs::read_symlink(current, notALink);
    // Reading the link also fails when nothing exists at current, so a dangling link gives the
    // name it points to.
    if (notALink) break;
    // A relative target counts from the link's own folder: /a/b pointing to c gives /a/c.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

IoStatus RenameFile(const std::string& from, const std::string& to) {
  // Both names must lie on one filesystem; otherwise rename fails with EXDEV.
  if (std::rename(from.c_str(), to.c_str()) != 0) return Errno();
  return {};
}

IoStatus RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Errno();
  return {};
}

File::~File() {
  // The result of this close is lost; a writer that must know its bytes arrived calls Close()
  // first.
  if (handle_ >= 0) ::close(Fd(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), faulted_(std::exchange(other.faulted_, false)) {}

File& File::operator=(File&& other) noexcept {
  // Assigning a file to itself would otherwise close the descriptor and keep its number as if it
  // were open.
  if (this != &other) {
    if (handle_ >= 0) ::close(Fd(handle_));
    handle_ = std::exchange(other.handle_, -1);
    faulted_ = std::exchange(other.faulted_, false);
  }
  return *this;
}

IoStatus File::Open(const std::string& path, Mode mode, unsigned permissions) {
  if (handle_ >= 0) ::close(Fd(handle_));
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    // O_EXCL makes the check for an existing name and the creation one step, so two creators
    // cannot both succeed.
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  do {
    handle_ = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
  } while (handle_ < 0 && errno == EINTR);
  if (handle_ < 0) return Errno();
  // Decided once, from the path as spelled here; a later rename does not change it.
  faulted_ = file_faults::Names(path);
  return {};
}

IoStatus File::OpenTemporary(const std::string& folder) {
  if (handle_ >= 0) ::close(Fd(std::exchange(handle_, -1)));
  faulted_ = false;
#ifdef O_TMPFILE
  // Any failure here, such as a filesystem without O_TMPFILE, falls through to the named file.
  handle_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (handle_ >= 0) return {};
#endif
  // No unnamed files here: a named one, unlinked before anything is written to it.
  std::string path = folder + "/quarnel-XXXXXX";
  // Replaces the six X characters inside path itself, so unlink below gets the real name.
  handle_ = ::mkostemp(path.data(), O_CLOEXEC);
  if (handle_ < 0) return Errno();
  ::unlink(path.c_str());
  return {};
}

IoStatus File::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) const {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(data);
  while (got < size) {
    const ssize_t n = Transfer(false, handle_, faulted_, bytes + got, size - got, offset + got);
    if (n < 0) {
      // A signal arrived before anything moved, so the same range is asked for again.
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
    // Transfer takes one pointer type for both directions; pwrite only reads through it.
    const ssize_t n = Transfer(true, handle_, faulted_, const_cast<unsigned char*>(bytes + written),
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
  if (::fstat(Fd(handle_), &st) != 0) return Errno();
  size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

IoStatus File::Truncate(std::uint64_t size) {
  // Only a size above writeLimit fails, so shrinking a file to below the limit still works under a
  // fault.
  if (const int error = file_faults::TruncateError(faulted_, size)) return IoStatus{error};
  while (::ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return Errno();
  }
  return {};
}

IoStatus File::Sync() {
  while (::fsync(Fd(handle_)) != 0) {
    if (errno != EINTR) return Errno();
  }
  return {};
}

IoStatus File::NextData(std::uint64_t offset, std::uint64_t& dataStart) const {
  const off_t at = ::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_DATA);
  if (at >= 0) {
    dataStart = static_cast<std::uint64_t>(at);
    return {};
  }
  // Also the answer when offset is at or past the end, so dataStart may be smaller than offset.
  if (errno == ENXIO) return Size(dataStart);  // only a hole lies ahead
  if (errno == EINVAL) {                       // no hole support: everything is data
    dataStart = offset;
    return {};
  }
  return Errno();
}

IoStatus File::NextHole(std::uint64_t offset, std::uint64_t& holeStart) const {
  const off_t at = ::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_HOLE);
  if (at >= 0) {
    holeStart = static_cast<std::uint64_t>(at);
    return {};
  }
  // ENXIO means offset is at or past the end, EINVAL that holes are not supported; both give the
  // end of the file.
  if (errno == ENXIO || errno == EINVAL) return Size(holeStart);
  return Errno();
}

IoStatus File::PunchHole(std::uint64_t offset, std::uint64_t size) {
  if (file_faults::Active(faulted_)) return IoStatus{ENOSYS};
  // The system accepts PUNCH_HOLE only together with KEEP_SIZE.
  while (::fallocate(Fd(handle_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                     static_cast<off_t>(offset), static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return IoStatus{ENOSYS};
    return Errno();
  }
  return {};
}

IoStatus File::Close() {
  if (handle_ < 0) return {};
  // Cleared before closing, because the number may soon belong to another file, which a second
  // close would hit.
  const int fd = Fd(std::exchange(handle_, -1));
  // The descriptor is gone whatever close() answers; it is never closed twice.
  const int result = ::close(fd);
  // On Linux an interrupted close has still released the descriptor, so EINTR is not a failure.
  const int error = result == 0 || errno == EINTR ? 0 : errno;
  if (const int faultError = file_faults::CloseError(std::exchange(faulted_, false)))
    return IoStatus{faultError};
  return IoStatus{error};
}

IoStatus File::CopyRangeTo(std::uint64_t offset, File& to, std::uint64_t toOffset, std::size_t size,
                           std::size_t& copied) {
  copied = 0;
  // Faults live in reads and writes; a faulted file is copied the way they reach.
  if (file_faults::Active(faulted_) || file_faults::Active(to.faulted_)) return IoStatus{ENOSYS};
  // The kernel advances from and into by what it moved, so the loop only has to reduce the size.
  auto from = static_cast<off_t>(offset);
  auto into = static_cast<off_t>(toOffset);
  while (copied < size) {
    const ssize_t n =
        ::copy_file_range(Fd(handle_), &from, Fd(to.handle_), &into, size - copied, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Nothing moved yet and the system cannot do it here: the caller reads and writes instead.
      if (copied == 0 && (error == EXDEV || error == ENOSYS || error == EOPNOTSUPP ||
                          error == EINVAL || error == EBADF))
        return IoStatus{ENOSYS};
      // Once bytes have moved the real error is given, and copied says how far it got.
      return IoStatus{error};
    }
    if (n == 0) break;  // the end of the source
    copied += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace Quarnel32
