#include "engine/patched_file.h"

namespace Quarnel32 {

bool PatchedFile::Fail(const std::string& what, const IoStatus& status) {
  if (failure_.empty()) failure_ = name_ + " " + what + ": " + status.Reason();
  return false;
}

bool PatchedFile::Open(const std::string& path) {
  name_ = path;
  FileInfo info;
  if (IoStatus status = Inspect(path, info); !status) return Fail("could not be opened", status);
  if (info.kind != FileKind::Regular) {
    failure_ = path + (info.kind == FileKind::Missing
                           ? " does not exist"
                           : std::string(" is ") + KindName(info.kind) + ", not a file");
    return false;
  }
  IoStatus status = file_.Open(path, File::Mode::ReadWrite);
  if (status) status = file_.Size(size_);
  return status ? true : Fail("could not be opened for writing", status);
}

bool PatchedFile::OpenTemporary(const std::string& folder) {
  name_ = "A temporary file in " + folder;
  const IoStatus status = file_.OpenTemporary(folder);
  return status ? true : Fail("could not be made", status);
}

bool PatchedFile::Read(std::uint64_t offset, void* data, std::size_t size) {
  std::size_t got = 0;
  if (IoStatus status = file_.ReadAt(offset, data, size, got); !status)
    return Fail("could not be read", status);
  if (got < size) {
    if (failure_.empty()) failure_ = name_ + " became shorter while it was being patched";
    return false;
  }
  return true;
}

bool PatchedFile::Write(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t written = 0;
  const IoStatus status = file_.WriteAt(offset, data, size, written);
  touched_ = touched_ || written > 0;
  return status ? true : Fail("could not be written", status);
}

bool PatchedFile::SetLength(std::uint64_t length) {
  touched_ = true;
  const IoStatus status = file_.Truncate(length);
  return status ? true : Fail("could not be given its new length", status);
}

bool PatchedFile::Finish() {
  IoStatus status = file_.Size(size_);
  if (status) status = file_.Sync();
  if (status) status = file_.Close();
  return status ? true : Fail("could not be written", status);
}

}  // namespace Quarnel32
