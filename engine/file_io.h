#pragma once
// The engine's one way to reach files: an open file read and written at byte offsets, in full or
// with a count of what got through, every failure given back with the system's error number.
// Tests make real faults happen here (a full disk at an offset, a failing read or close) through
// FileFaults.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quarnel32 {

// Success, or the system's error number.
struct IoStatus {
  int error = 0;
  explicit operator bool() const { return error == 0; }
  // The system's text for the error, such as "No space left on device".
  [[nodiscard]] std::string Reason() const;
};

// What a path names, after following symbolic links.
enum class FileKind { Missing, Regular, Directory, Other };

struct FileInfo {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;
  unsigned permissions = 0;  // the mode's permission bits
};

// Looks at path (following links). A path that does not exist is not an error: kind Missing.
IoStatus Inspect(const std::string& path, FileInfo& info);
// Names a kind the way an error box does: "a folder", "a device, pipe or socket".
[[nodiscard]] const char* KindName(FileKind kind);

// The path a chain of symbolic links at path leads to (path itself when it is no link), whether
// or not that file exists, so that a file replaced by name is replaced where the link points.
[[nodiscard]] std::string FollowLinks(const std::string& path);
// Gives from the name to, replacing a file of that name in one step.
IoStatus RenameFile(const std::string& from, const std::string& to);
IoStatus RemoveFile(const std::string& path);

class File {
 public:
  enum class Mode {
    Read,       // an existing file, for reading
    ReadWrite,  // an existing file, for reading and writing; never creates one
    CreateNew,  // a new file for writing; fails when the name exists
  };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // permissions: for CreateNew, the new file's permission bits (before the umask).
  IoStatus Open(const std::string& path, Mode mode, unsigned permissions = 0666);
  // A new file in folder, for reading and writing, that no name leads to (or none for long): it
  // is gone when it is closed and when the process ends in any way, a crash included.
  IoStatus OpenTemporary(const std::string& folder);
  [[nodiscard]] bool IsOpen() const { return handle_ != -1; }

  // Reads up to size bytes at offset, stopping early only at the end of the file. got counts the
  // bytes read, also when the read fails part way.
  IoStatus ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) const;
  // Writes size bytes at offset; past the end the file grows. written counts the bytes that
  // reached the file, also when the write fails part way (a short write followed by an error).
  IoStatus WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::size_t& written);

  IoStatus Size(std::uint64_t& size) const;
  IoStatus Truncate(std::uint64_t size);
  IoStatus Sync();
  // Where the data at or after offset begins (the end of the file when only a hole follows), for
  // copies that keep holes. Filesystems without holes report all data.
  IoStatus NextData(std::uint64_t offset, std::uint64_t& dataStart) const;
  // Where the hole at or after offset begins (the end of the file when none does).
  IoStatus NextHole(std::uint64_t offset, std::uint64_t& holeStart) const;
  // Makes size bytes at offset read as zeros by freeing their blocks, keeping the length. Gives
  // ENOSYS where the filesystem cannot, and for the file FileFaults names (so that the faults
  // reach the writes); the caller then writes zeros.
  IoStatus PunchHole(std::uint64_t offset, std::uint64_t size);

  // Closes the file and reports what the system says about it (a failing close can mean written
  // bytes did not reach the disk). Closing a closed file does nothing.
  IoStatus Close();

  // Copies up to size bytes from this file at offset to the other file at its offset without
  // passing them through the program (cloning where the filesystem can). copied counts the bytes
  // moved. Gives EXDEV or ENOSYS when the system cannot do it for these files; the caller then
  // copies by reading and writing.
  IoStatus CopyRangeTo(std::uint64_t offset, File& to, std::uint64_t toOffset, std::size_t size,
                       std::size_t& copied);

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a handle where the system has those
  bool faulted_ = false;       // this file is the one FileFaults names
};

// Faults the file layer makes happen, for tests. Offsets are byte offsets in the file.
struct FileFaults {
  std::string path;  // only this file (as opened); empty: every file
  // A write reaching writeLimit or beyond writes the bytes before it, then fails with writeError.
  std::uint64_t writeLimit = UINT64_MAX;
  int writeError = 28;  // ENOSPC
  // A read reaching readLimit or beyond reads the bytes before it, then fails with readError.
  std::uint64_t readLimit = UINT64_MAX;
  int readError = 5;  // EIO
  // The closeFailsAt-th Close() of the file (1 for the first) closes it but fails with closeError.
  // A file closed by its destructor, whose close nobody hears of, is not counted.
  int closeFailsAt = 0;
  int closeError = 5;  // EIO
  int closes = 0;      // closes counted so far
};

// Installs faults (null: none). The caller keeps the object alive while installed.
void SetFileFaults(FileFaults* faults);

}  // namespace Quarnel32
