#include "engine/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <streambuf>
#include <vector>

namespace Quarnel32 {
namespace {

// Large enough that a copy costs little beyond its transfers, small enough that progress comes
// often and the buffer stays small.
constexpr std::size_t kBlock = std::size_t{4} << 20;

CopyResult Failed(CopyStep step, const std::string& file, IoStatus status = {}) {
  CopyResult result;
  result.step = step;
  result.file = file;
  result.status = status;
  return result;
}

CopyResult NotAFile(const std::string& file, FileKind kind) {
  CopyResult result = Failed(CopyStep::NotAFile, file);
  result.kind = kind;
  return result;
}

const std::vector<char>& Zeros() {
  static const std::vector<char> zeros(kBlock);
  return zeros;
}

// A source opened for copying, with the length it had then: a copy takes exactly that many bytes.
struct Source {
  File file;
  std::string path;
  std::uint64_t length = 0;
  unsigned permissions = 0;
};

// Looks before opening: opening a pipe would wait for a writer, and a device may never end.
CopyResult OpenSource(const std::string& path, Source& source) {
  FileInfo info;
  if (IoStatus status = Inspect(path, info); !status)
    return Failed(CopyStep::ReadSource, path, status);
  if (info.kind == FileKind::Directory || info.kind == FileKind::Other)
    return NotAFile(path, info.kind);
  IoStatus status = source.file.Open(path, File::Mode::Read);
  if (status) status = source.file.Size(source.length);
  if (!status) return Failed(CopyStep::ReadSource, path, status);
  source.path = path;
  source.permissions = info.permissions & 0777u;
  return {};
}

// Moves a source's bytes to the same offsets of a destination, data block by block and holes as
// holes, feeding the hash and the progress callback on the way.
class ContentCopy {
 public:
  ContentCopy(Source& source, const CopyOptions& options) : source_(source), options_(options) {}

  // Without a destination the bytes are only hashed. inPlace: the destination holds bytes of its
  // own, so the source's holes must become zeros there too.
  void WriteTo(File& destination, const std::string& path, bool inPlace) {
    to_ = &destination;
    toPath_ = path;
    inPlace_ = inPlace;
  }

  CopyResult Run() {
    cloning_ = to_ != nullptr && options_.print == nullptr;
    const std::uint64_t length = source_.length;
    for (std::uint64_t at = 0; at < length;) {
      std::uint64_t dataStart = 0;
      if (IoStatus status = source_.file.NextData(at, dataStart); !status)
        return ReadFailed(status);
      dataStart = std::clamp(dataStart, at, length);
      if (CopyResult result = CopySpan(at, dataStart, true); !result) return result;
      at = dataStart;
      if (at == length) break;
      std::uint64_t holeStart = 0;
      if (IoStatus status = source_.file.NextHole(at, holeStart); !status)
        return ReadFailed(status);
      // A hole at or before `at` means the file changed meanwhile; the reads will tell how.
      const std::uint64_t dataEnd = holeStart > at ? std::min(holeStart, length) : length;
      if (CopyResult result = CopySpan(at, dataEnd, false); !result) return result;
      at = dataEnd;
    }
    return CheckSourceEnded();
  }

  [[nodiscard]] bool Touched() const { return touched_; }

 private:
  CopyResult ReadFailed(IoStatus status) const {
    return Failed(CopyStep::ReadSource, source_.path, status);
  }
  CopyResult WriteFailed(IoStatus status) const {
    return Failed(CopyStep::WriteDestination, toPath_, status);
  }

  CopyResult CopySpan(std::uint64_t begin, std::uint64_t end, bool hole) {
    for (std::uint64_t at = begin; at < end;) {
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kBlock));
      if (CopyResult result = hole ? CopyHole(at, size) : CopyData(at, size); !result)
        return result;
      at += size;
      if (options_.progress && options_.progress(at, source_.length) == CopyProgress::Cancel)
        return Failed(CopyStep::Cancelled, to_ ? toPath_ : source_.path);
    }
    return {};
  }

  CopyResult CopyData(std::uint64_t at, std::size_t size) {
    std::size_t cloned = 0;
    if (cloning_) {
      const IoStatus status = source_.file.CopyRangeTo(at, *to_, at, size, cloned);
      touched_ = touched_ || cloned > 0;
      if (status)
        return cloned == size ? CopyResult{} : Failed(CopyStep::SourceShrank, source_.path);
      // From here on bytes are read and written, which tells which file failed and why.
      cloning_ = false;
    }
    if (block_.empty()) block_.resize(kBlock);
    const std::uint64_t from = at + cloned;
    const std::size_t rest = size - cloned;
    std::size_t got = 0;
    if (IoStatus status = source_.file.ReadAt(from, block_.data(), rest, got); !status)
      return ReadFailed(status);
    if (got < rest) return Failed(CopyStep::SourceShrank, source_.path);
    if (options_.print) options_.print->Add(block_.data(), rest);
    if (!to_) return {};
    touched_ = true;
    std::size_t written = 0;
    if (IoStatus status = to_->WriteAt(from, block_.data(), rest, written); !status)
      return WriteFailed(status);
    return {};
  }

  CopyResult CopyHole(std::uint64_t at, std::size_t size) {
    if (options_.print) options_.print->Add(Zeros().data(), size);
    // A new file's unwritten bytes are a hole already; its length is set at the end.
    if (!to_ || !inPlace_) return {};
    touched_ = true;
    IoStatus status = to_->PunchHole(at, size);
    if (status.error == ENOSYS) {
      std::size_t written = 0;
      status = to_->WriteAt(at, Zeros().data(), size, written);
    }
    return status ? CopyResult{} : WriteFailed(status);
  }

  // The copy took the length the source had when opened. A byte beyond it, or another length
  // now, means the source changed meanwhile; reading rather than trusting the length also stops
  // files whose length says nothing of their contents.
  CopyResult CheckSourceEnded() const {
    char byte = 0;
    std::size_t got = 0;
    std::uint64_t now = 0;
    IoStatus status = source_.file.ReadAt(source_.length, &byte, 1, got);
    if (status) status = source_.file.Size(now);
    if (!status) return ReadFailed(status);
    if (got > 0 || now > source_.length) return Failed(CopyStep::SourceGrew, source_.path);
    if (now < source_.length) return Failed(CopyStep::SourceShrank, source_.path);
    return {};
  }

  Source& source_;
  const CopyOptions& options_;
  File* to_ = nullptr;
  std::string toPath_;
  bool inPlace_ = false;
  bool cloning_ = false;
  bool touched_ = false;
  std::vector<char> block_;
};

std::string RandomSuffix(std::random_device& random) {
  char digits[8] = {};
  const auto end = std::to_chars(digits, digits + sizeof digits, random() & 0xFFFFFFu, 16).ptr;
  return ".partial-" + std::string(digits, end);
}

// A new file beside a destination that takes the destination's name when complete, and is
// removed when it never does.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (path_.empty()) return;
    file.Close();
    RemoveFile(path_);
  }

  // A file replaced keeps its permission bits; a new one gets newPermissions.
  CopyResult Create(const std::string& destination, unsigned newPermissions) {
    destination_ = destination;
    final_ = FollowLinks(destination);
    FileInfo existing;
    if (Inspect(final_, existing) && existing.kind == FileKind::Regular)
      newPermissions = existing.permissions & 0777u;
    std::random_device random;
    IoStatus status;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string path = final_ + RandomSuffix(random);
      status = file.Open(path, File::Mode::CreateNew, newPermissions);
      if (status) {
        path_ = path;
        return {};
      }
      if (status.error != EEXIST) break;
    }
    return Failed(CopyStep::WriteDestination, destination_, status);
  }

  // Gives the file its length (a copy ending in a hole never wrote its last bytes), closes it and
  // puts it in the destination's place.
  CopyResult PutInPlace(std::uint64_t length) {
    IoStatus status = file.Truncate(length);
    if (status) status = file.Close();
    if (!status) return Failed(CopyStep::WriteDestination, destination_, status);
    if (IoStatus renamed = RenameFile(path_, final_); !renamed)
      return Failed(CopyStep::ReplaceDestination, destination_, renamed);
    path_.clear();
    return {};
  }

  File file;

 private:
  std::string destination_;  // as named, for reports
  std::string final_;        // where it is, links followed
  std::string path_;         // the temporary file, while it exists
};

// Holds what is put into a stream in a block and writes each full block to a file, keeping the
// first failure.
class FileStreamBuffer final : public std::streambuf {
 public:
  explicit FileStreamBuffer(File& file) : file_(file), block_(kBlock) { Reset(); }
  [[nodiscard]] IoStatus Status() const { return status_; }
  [[nodiscard]] std::uint64_t Written() const { return offset_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  void Reset() { setp(block_.data(), block_.data() + block_.size()); }
  bool Flush() {
    if (!status_) return false;
    std::size_t written = 0;
    status_ = file_.WriteAt(offset_, pbase(), static_cast<std::size_t>(pptr() - pbase()), written);
    offset_ += written;
    Reset();
    return static_cast<bool>(status_);
  }

  File& file_;
  std::vector<char> block_;
  IoStatus status_;
  std::uint64_t offset_ = 0;
};

// Sets the length of a file written in place, and makes sure its bytes reached the disk.
CopyResult SizeAndSync(File& file, const std::string& path, std::uint64_t length) {
  IoStatus status = file.Truncate(length);
  if (status) status = file.Sync();
  if (status) status = file.Close();
  return status ? CopyResult{} : Failed(CopyStep::WriteDestination, path, status);
}

}  // namespace

std::string CopyResult::Reason() const {
  switch (step) {
    case CopyStep::NotAFile: return std::string("it is ") + KindName(kind) + ", not a file";
    case CopyStep::SourceGrew: return "it grew while it was being copied";
    case CopyStep::SourceShrank: return "it became shorter while it was being copied";
    case CopyStep::Cancelled: return "the copy was cancelled";
    case CopyStep::Done:
    case CopyStep::ReadSource:
    case CopyStep::WriteDestination:
    case CopyStep::ReplaceDestination: break;
  }
  return status.Reason();
}

std::string CopyResult::Describe() const {
  switch (step) {
    case CopyStep::NotAFile: return file + " is " + KindName(kind) + ", not a file";
    case CopyStep::ReadSource: return file + " could not be read: " + Reason();
    case CopyStep::SourceGrew: return file + " grew while it was being copied";
    case CopyStep::SourceShrank: return file + " became shorter while it was being copied";
    case CopyStep::WriteDestination: return file + " could not be written: " + Reason();
    case CopyStep::ReplaceDestination: return file + " could not be replaced: " + Reason();
    case CopyStep::Cancelled: return "the copy to " + file + " was cancelled";
    case CopyStep::Done: break;
  }
  return file + " was copied";
}

CopyResult CopyWholeFile(const std::string& source, const std::string& destination,
                         const CopyOptions& options) {
  Source from;
  if (CopyResult result = OpenSource(source, from); !result) return result;
  Temporary to;
  if (CopyResult result = to.Create(destination, from.permissions); !result) return result;
  ContentCopy copy(from, options);
  copy.WriteTo(to.file, destination, false);
  if (CopyResult result = copy.Run(); !result) return result;
  return to.PutInPlace(from.length);
}

CopyResult CopyInPlace(const std::string& source, const std::string& destination,
                       const CopyOptions& options) {
  Source from;
  if (CopyResult result = OpenSource(source, from); !result) return result;
  FileInfo info;
  if (IoStatus status = Inspect(destination, info); !status)
    return Failed(CopyStep::WriteDestination, destination, status);
  if (info.kind == FileKind::Directory || info.kind == FileKind::Other)
    return NotAFile(destination, info.kind);
  File to;
  if (IoStatus status = to.Open(destination, File::Mode::ReadWrite); !status)
    return Failed(CopyStep::WriteDestination, destination, status);
  ContentCopy copy(from, options);
  copy.WriteTo(to, destination, true);
  CopyResult result = copy.Run();
  const bool copied = static_cast<bool>(result);
  if (copied) result = SizeAndSync(to, destination, from.length);
  result.destinationTouched = copy.Touched() || copied;
  return result;
}

CopyResult HashFile(const std::string& path, Fingerprint& print) {
  Source from;
  if (CopyResult result = OpenSource(path, from); !result) return result;
  CopyOptions options;
  options.print = &print;
  return ContentCopy(from, options).Run();
}

CopyResult WriteWholeFile(const std::string& path,
                          const std::function<void(std::ostream&)>& write) {
  Temporary to;
  if (CopyResult result = to.Create(path, 0666); !result) return result;
  FileStreamBuffer buffer(to.file);
  std::ostream out(&buffer);
  write(out);
  out.flush();
  if (!buffer.Status()) return Failed(CopyStep::WriteDestination, path, buffer.Status());
  return to.PutInPlace(buffer.Written());
}

}  // namespace Quarnel32
