#include "engine/patched_file.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace Quarnel32 {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

bool PatchedFile::Fail(const std::string& what, const IoStatus& status) {
  if (failure_.empty()) failure_ = name_ + " " + what + ": " + status.Reason();
  return false;
}

bool PatchedFile::Open(const std::string& path, const std::string* keepFolder) {
  name_ = path;
  keeping_ = keepFolder != nullptr;
  if (keeping_) kept_.SetFolder(*keepFolder);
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
  openedSize_ = length_ = size_;
  return status ? true : Fail("could not be opened for writing", status);
}

bool PatchedFile::OpenTemporary(const std::string& folder) {
  name_ = "A temporary file in " + folder;
  const IoStatus status = file_.OpenTemporary(folder);
  return status ? true : Fail("could not be made", status);
}

bool PatchedFile::ReadFromFile(std::uint64_t offset, void* data, std::size_t size) {
  std::size_t got = 0;
  if (IoStatus status = file_.ReadAt(offset, data, size, got); !status)
    return Fail("could not be read", status);
  if (got < size) {
    if (failure_.empty()) failure_ = name_ + " became shorter while it was being patched";
    return false;
  }
  return true;
}

bool PatchedFile::Read(std::uint64_t offset, void* data, std::size_t size) {
  if (cached_ && offset < windowAt_ + window_.size() && windowAt_ < offset + size) {
    if (offset >= windowAt_ && offset + size <= windowAt_ + window_.size()) {
      std::copy_n(window_.data() + (offset - windowAt_), size, static_cast<std::uint8_t*>(data));
      return true;
    }
    if (!Flush()) return false;
  }
  return ReadFromFile(offset, data, size);
}

// Bytes past the length the file had when opened need not be kept: TakeBack cuts them off. Bytes
// past its length now were kept when it was shortened.
bool PatchedFile::Keep(std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t end = std::min({offset + size, length_, openedSize_});
  if (!keeping_ || offset >= end) return true;
  Replaced replaced{offset, end - offset, kept_.Size()};
  try {
    std::vector<std::uint8_t> block(
        static_cast<std::size_t>(std::min<std::uint64_t>(replaced.size, kBlock)));
    for (std::uint64_t done = 0; done < replaced.size;) {
      const auto part =
          static_cast<std::size_t>(std::min<std::uint64_t>(replaced.size - done, kBlock));
      if (!ReadFromFile(offset + done, block.data(), part)) return false;
      if (IoStatus status = kept_.Append(block.data(), part); !status)
        return Fail("could not have its earlier bytes kept", status);
      done += part;
    }
    replaced_.push_back(replaced);
  } catch (const std::bad_alloc&) {
    return Fail("could not have its earlier bytes kept", IoStatus{ENOMEM});
  }
  return true;
}

bool PatchedFile::WriteToFile(std::uint64_t offset, const void* data, std::size_t size) {
  const std::size_t keptBefore = replaced_.size();
  if (!Keep(offset, size)) return false;
  std::size_t written = 0;
  const IoStatus status = file_.WriteAt(offset, data, size, written);
  touched_ = touched_ || written > 0;
  length_ = std::max<std::uint64_t>(length_, offset + written);
  // Only what reached the file is written back.
  if (replaced_.size() > keptBefore)
    replaced_.back().size = std::min<std::uint64_t>(replaced_.back().size, written);
  return status ? true : Fail("could not be written", status);
}

// Small writes go into a window of the file, written out when a write falls outside it: records
// of a few bytes cost no system call each.
bool PatchedFile::Write(std::uint64_t offset, const void* data, std::size_t size) {
  if (size >= kBlock) return Flush() && WriteToFile(offset, data, size);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    if (!cached_ || offset < windowAt_ || offset >= windowAt_ + kBlock) {
      if (!Flush() || !LoadWindow(offset - offset % kBlock)) return false;
    }
    const auto at = static_cast<std::size_t>(offset - windowAt_);
    const std::size_t part = std::min(size, kBlock - at);
    if (window_.size() < at + part) window_.resize(at + part);  // past the end: zeros between
    std::copy_n(bytes, part, window_.data() + at);
    dirtyFrom_ = std::min(dirtyFrom_, at);
    dirtyTo_ = std::max(dirtyTo_, at + part);
    offset += part;
    bytes += part;
    size -= part;
  }
  return true;
}

bool PatchedFile::LoadWindow(std::uint64_t at) {
  const std::uint64_t size = at < length_ ? std::min<std::uint64_t>(length_ - at, kBlock) : 0;
  window_.resize(static_cast<std::size_t>(size));
  if (!ReadFromFile(at, window_.data(), window_.size())) return false;
  windowAt_ = at;
  dirtyFrom_ = kBlock;
  dirtyTo_ = 0;
  cached_ = true;
  return true;
}

bool PatchedFile::Flush() {
  if (!cached_) return true;
  cached_ = false;
  if (dirtyFrom_ >= dirtyTo_) return true;
  return WriteToFile(windowAt_ + dirtyFrom_, window_.data() + dirtyFrom_, dirtyTo_ - dirtyFrom_);
}

bool PatchedFile::SetLength(std::uint64_t length) {
  if (!Flush()) return false;
  const std::size_t keptBefore = replaced_.size();
  if (length < length_ && !Keep(length, length_ - length)) return false;
  touched_ = true;
  const IoStatus status = file_.Truncate(length);
  if (!status) {
    replaced_.resize(keptBefore);  // the bytes stayed where they were
    return Fail("could not be given its new length", status);
  }
  length_ = length;
  return true;
}

bool PatchedFile::Finish() {
  if (!Flush()) return false;
  IoStatus status = file_.Size(size_);
  if (status) status = file_.Sync();
  if (!status) return Fail("could not be written", status);
  status = file_.Close();
  return status ? true : Fail("could not be written", status);
}

bool PatchedFile::TakeBack(std::string& failure) {
  if (!touched_) {
    (void)file_.Close();  // nothing was written that a failing close could lose
    return true;
  }
  cached_ = false;  // what the window holds never reached the file
  if (!keeping_) {
    (void)file_.Close();
    return false;
  }
  std::vector<std::uint8_t> block(kBlock);
  // A close that failed closed the file all the same.
  IoStatus status = file_.IsOpen() ? IoStatus{} : file_.Open(name_, File::Mode::ReadWrite);
  for (auto piece = replaced_.rbegin(); status && piece != replaced_.rend(); ++piece) {
    for (std::uint64_t done = 0; status && done < piece->size;) {
      const auto part =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece->size - done, kBlock));
      std::size_t written = 0;
      status = kept_.Read(piece->stored + done, block.data(), part);
      if (status) status = file_.WriteAt(piece->offset + done, block.data(), part, written);
      done += part;
    }
  }
  // Cut back only when it grew: the pieces written back give a shortened file its length again.
  std::uint64_t length = 0;
  if (status) status = file_.Size(length);
  if (status && length > openedSize_) status = file_.Truncate(openedSize_);
  if (status) status = file_.Sync();
  if (status) status = file_.Close();
  if (!status) {
    failure += "; putting back the bytes it replaced failed too: " + status.Reason();
    return false;
  }
  touched_ = false;
  replaced_.clear();
  kept_.Clear();
  return true;
}

}  // namespace Quarnel32
