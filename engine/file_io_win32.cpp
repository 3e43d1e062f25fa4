// The file layer on Windows: UTF-8 paths turned wide, positioned reads and writes through
// OVERLAPPED offsets, and the system's errors given as the error numbers the program knows.

#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/file_faults.h"
#include "engine/file_io.h"

namespace Quarnel32 {
namespace {

// The first call only measures and the second converts. The size passed excludes the terminator,
// so length does too. An empty path returns early because the conversion fails for a length of 0.
std::wstring Wide(const std::string& path) {
  if (path.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
  return wide;
}

// The error number for the system's last error.
int ErrorNumber(DWORD error) {
  switch (error) {
    // Inspect turns ENOENT into kind Missing, so a code added to this group also makes its paths
    // count as absent.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    // A code not listed above still has to come out as an error, never as 0, which would read as
    // success.
    default: return EIO;
  }
}

// Call it straight after the failing call, before another system call replaces the last error.
IoStatus LastError() { return IoStatus{ErrorNumber(::GetLastError())}; }

// INVALID_HANDLE_VALUE is -1 as an integer, the same value handle_ has when the file is closed.
HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits the offset into two 32-bit halves: 5 GiB (0x140000000) gives Offset 0x40000000 and
// OffsetHigh 1. The handles are opened without FILE_FLAG_OVERLAPPED, so a call given this
// structure still finishes before it returns.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The most one ReadFile or WriteFile call moves.
constexpr std::size_t kMaxCall = std::size_t{1} << 30;

}  // namespace

IoStatus Inspect(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    const IoStatus status = LastError();
    return status.error == ENOENT ? IoStatus{} : status;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = FileKind::Directory;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    info.kind = FileKind::Other;
  } else {
    info.kind = FileKind::Regular;
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The read-only attribute is all there is to map. Open does the reverse for CreateNew: 0444 has
  // no write bit, so the new file becomes read-only.
  info.permissions = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444u : 0666u;
  return {};
}

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  // Built as UTF-8 explicitly; a path made from a plain string would be read in the system's code
  // page.
  fs::path current = fs::u8path(path);
  // The bound ends a circle of links, for which the last path reached is returned.
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code notALink;
    const fs::path target = fs::read_symlink(current, notALink);
    if (notALink) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  // u8string gives char8_t text, which is copied byte by byte into the UTF-8 string callers use.
  const std::u8string text = current.u8string();
  return std::string(text.begin(), text.end());
}

IoStatus RenameFile(const std::string& from, const std::string& to) {
  // Without leave to copy, a move to another volume fails instead of turning into a copy that
  // could stop half way. WRITE_THROUGH holds the return until the move has reached the disk.
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError();
  return {};
}

IoStatus RemoveFile(const std::string& path) {
  if (!::DeleteFileW(Wide(path).c_str())) return LastError();
  return {};
}

File::~File() {
  // A failure to close goes unheard here and is not counted by the faults; Close() does both.
  if (handle_ != -1) ::CloseHandle(Native(handle_));
}

// The source is left at -1, so only one of the two objects closes the handle.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), faulted_(std::exchange(other.faulted_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(Native(handle_));
    handle_ = std::exchange(other.handle_, -1);
    faulted_ = std::exchange(other.faulted_, false);
  }
  return *this;
}

IoStatus File::Open(const std::string& path, Mode mode, unsigned permissions) {
  // Set to -1 before the new open, so a failed Open leaves the file closed rather than holding a
  // dead handle.
  if (handle_ != -1) ::CloseHandle(Native(std::exchange(handle_, -1)));
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (mode != Mode::Read) access |= GENERIC_WRITE;
  if (mode == Mode::CreateNew) {
    disposition = CREATE_NEW;
    // The attribute limits later opens; this handle keeps its write access, so the new file can
    // still be filled.
    if ((permissions & 0222u) == 0) attributes = FILE_ATTRIBUTE_READONLY;
  }
  // Shared like a file opened elsewhere on this system: others may read, write, rename it.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, attributes, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  faulted_ = file_faults::Names(path);
  return {};
}

IoStatus File::OpenTemporary(const std::string& folder) {
  if (handle_ != -1) ::CloseHandle(Native(std::exchange(handle_, -1)));
  faulted_ = false;
  // A name of its own, and the system deletes the file when its last handle closes.
  for (unsigned attempt = 0;; ++attempt) {
    // The process id keeps programs apart, the tick count moments, and attempt the tries within
    // one tick.
    const std::string name = folder + "\\quarnel-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt);
    // A share mode of 0 keeps others from opening the file while it is in use, and CREATE_NEW
    // refuses a name already taken.
    const HANDLE handle = ::CreateFileW(
        Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(handle);
      return {};
    }
    const IoStatus failed = LastError();
    // Only a taken name is worth another try. Attempts run from 0 to 101, so the loop gives up
    // after 102 names.
    if (failed.error != EEXIST || attempt > 100) return failed;
  }
}

IoStatus File::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) const {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(data);
  while (got < size) {
    const file_faults::Allowance allowed =
        file_faults::Allow(faulted_, false, offset + got, size - got);
    // The loop runs only while bytes are wanted, so an allowance of 0 can only be a fault. With
    // readLimit 4096, a read of 8192 at 0 gets 4096 bytes, then fails here with got at 4096.
    if (allowed.size == 0) return IoStatus{allowed.error};
    OVERLAPPED at = At(offset + got);
    DWORD n = 0;
    // The call counts in 32 bits, so a larger request goes in pieces: 5 GiB takes at least five
    // passes.
    const auto ask = static_cast<DWORD>(std::min(allowed.size, kMaxCall));
    if (!::ReadFile(Native(handle_), bytes + got, ask, &n, &at)) {
      // A read given an offset at or past the end fails with this code instead of returning 0
      // bytes; it is the normal end, not an error.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;  // the end of the file
    got += n;
  }
  return {};
}

IoStatus File::WriteAt(std::uint64_t offset, const void* data, std::size_t size,
                       std::size_t& written) {
  written = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (written < size) {
    const file_faults::Allowance allowed =
        file_faults::Allow(faulted_, true, offset + written, size - written);
    // Bytes written by earlier passes stay counted in written, so the caller knows how much of the
    // file changed.
    if (allowed.size == 0) return IoStatus{allowed.error};
    OVERLAPPED at = At(offset + written);
    DWORD n = 0;
    const auto ask = static_cast<DWORD>(std::min(allowed.size, kMaxCall));
    if (!::WriteFile(Native(handle_), bytes + written, ask, &n, &at)) return LastError();
    // A write that moves nothing would be tried for ever.
    if (n == 0) return IoStatus{EIO};
    written += n;
  }
  return {};
}

IoStatus File::Size(std::uint64_t& size) const {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(Native(handle_), &length)) return LastError();
  size = static_cast<std::uint64_t>(length.QuadPart);
  return {};
}

IoStatus File::Truncate(std::uint64_t size) {
  if (const int error = file_faults::TruncateError(faulted_, size)) return IoStatus{error};
  FILE_END_OF_FILE_INFO end{};
  // Sets the length directly on the handle, without moving a file pointer first.
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end))
    return LastError();
  return {};
}

IoStatus File::Sync() {
  // Flushing needs write access, so a file opened with Mode::Read gets EACCES here.
  if (!::FlushFileBuffers(Native(handle_))) return LastError();
  return {};
}

// Files here have no holes the program keeps: all of it is data.
IoStatus File::NextData(std::uint64_t offset, std::uint64_t& dataStart) const {
  dataStart = offset;
  return {};
}

IoStatus File::NextHole(std::uint64_t /*offset*/, std::uint64_t& holeStart) const {
  // Together with NextData this makes the file one stretch of data from offset to its end.
  return Size(holeStart);
}

IoStatus File::PunchHole(std::uint64_t /*offset*/, std::uint64_t /*size*/) {
  // The caller takes this as the sign to write the zeros itself.
  return IoStatus{ENOSYS};
}

IoStatus File::Close() {
  if (handle_ == -1) return {};
  // Cleared first, so neither a second Close() nor the destructor closes the handle again.
  const HANDLE handle = Native(std::exchange(handle_, -1));
  const IoStatus closed = ::CloseHandle(handle) ? IoStatus{} : LastError();
  // The real close has already happened, so an injected failure leaks no handle; it takes
  // precedence over the system's own answer.
  if (const int faultError = file_faults::CloseError(std::exchange(faulted_, false)))
    return IoStatus{faultError};
  return closed;
}

// The caller copies by reading and writing.
IoStatus File::CopyRangeTo(std::uint64_t /*offset*/, File& /*to*/, std::uint64_t /*toOffset*/,
                           std::size_t /*size*/, std::size_t& copied) {
  // Zero tells the caller that nothing moved, so its own copying starts at the same offset.
  copied = 0;
  return IoStatus{ENOSYS};
}

}  // namespace Quarnel32
