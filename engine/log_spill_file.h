#pragma once
// The temporary file a long log moves its older blocks to. It has no name from the start (or
// loses it at once where the file system cannot make unnamed files), so it goes with the file:
// when the log closes it, and when the process ends in any way, a crash included.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_io.h"

namespace Quarnel32 {

class SpillFile {
 public:
  // Creates the file in folder, which must exist.
  IoStatus Open(const std::string& folder) { return file_.OpenTemporary(folder); }
  [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }
  // Writes or reads all size bytes at offset; a file that ends before reads as EIO.
  IoStatus WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  IoStatus ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
  // Gives the space past size back. A failure only leaves the space taken, so none is reported.
  void Truncate(std::uint64_t size) { (void)file_.Truncate(size); }
  void Close() { file_ = File(); }

 private:
  File file_;
};

}  // namespace Quarnel32
