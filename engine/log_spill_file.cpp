/*
 * Forwards positioned transfers to the file and turns a read that comes up short into a failure.
 */
#include "engine/log_spill_file.h"

#include <cerrno>

namespace Quarnel32 {

IoStatus SpillFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t written = 0;
  return file_.WriteAt(offset, data, size, written);
}

IoStatus SpillFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  std::size_t got = 0;
  if (const IoStatus status = file_.ReadAt(offset, data, size, got); !status) return status;
  // On EIO, data may already hold the first got bytes.
  return got == size ? IoStatus{} : IoStatus{EIO};
}

}  // namespace Quarnel32
