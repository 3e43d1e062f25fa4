#pragma once
// A file that a patch rewrites, the target in place or a temporary file a result is built in:
// every access gives a plain true or false, the first failure is kept with the file's name and
// the system's reason, and it is known whether any byte may have changed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_io.h"

namespace Quarnel32 {

class PatchedFile {
 public:
  // Opens the existing regular file path for reading and writing and measures it.
  bool Open(const std::string& path);
  // A new, nameless file in folder, gone when closed.
  bool OpenTemporary(const std::string& folder);

  // The length when opened, and once finished the length then.
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  // Reads exactly size bytes at offset.
  bool Read(std::uint64_t offset, void* data, std::size_t size);
  bool Write(std::uint64_t offset, const void* data, std::size_t size);
  bool SetLength(std::uint64_t length);
  // Measures, syncs and closes the file.
  bool Finish();

  // Whether a write or a change of length may have reached the file.
  [[nodiscard]] bool Touched() const { return touched_; }
  // "/roms/game.bin could not be written: No space left on device".
  [[nodiscard]] const std::string& Failure() const { return failure_; }

 private:
  bool Fail(const std::string& what, const IoStatus& status);

  File file_;
  std::string name_;  // as failures name the file
  std::uint64_t size_ = 0;
  bool touched_ = false;
  std::string failure_;
};

}  // namespace Quarnel32
