#pragma once
// Compares a changed file with its original, both read whole side by side in blocks, so that
// files of any size are compared in little memory; tells where they differ and takes the CRC-32
// of both and the fingerprint of the original on the way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/crc32.h"
#include "engine/file_copy.h"
#include "engine/file_fingerprint.h"
#include "engine/file_io.h"

namespace Quarnel32 {

// What a comparison finds, told in order from the changed file's start, in pieces of any size.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  // The next size bytes of the changed file, equal to the original's at the same offsets.
  virtual void Same(const unsigned char* bytes, std::size_t size) = 0;
  // The next size bytes of the changed file, which differ from the original's or lie past its end.
  virtual void Changed(const unsigned char* bytes, std::size_t size) = 0;
};

class ChangeScan {
 public:
  using Progress = std::function<CopyProgress(std::uint64_t done, std::uint64_t total)>;

  // Opens both files for reading and measures them; false, with Failure(), when one cannot be.
  bool Open(const std::string& original, const std::string& changed);
  [[nodiscard]] std::uint64_t OriginalSize() const { return original_.size; }
  [[nodiscard]] std::uint64_t ChangedSize() const { return changed_.size; }

  // Reads both files to their ends, telling sink about every byte of the changed file, and
  // progress about the bytes compared after every block. False, with Failure(), when a read fails
  // or a file changes length meanwhile; false and Cancelled() when progress cancels.
  bool Run(ChangeSink& sink, const Progress& progress = {});

  [[nodiscard]] std::uint32_t OriginalCrc() const { return original_.crc.Value(); }
  [[nodiscard]] std::uint32_t ChangedCrc() const { return changed_.crc.Value(); }
  [[nodiscard]] const Fingerprint& OriginalPrint() const { return originalPrint_; }
  // Whether any byte differed, or the lengths do.
  [[nodiscard]] bool FoundChanges() const { return foundChanges_; }
  // What failed: "/games/quarnel.dat could not be read: Input/output error".
  [[nodiscard]] const std::string& Failure() const { return failure_; }
  [[nodiscard]] bool Cancelled() const { return cancelled_; }

 private:
  struct Side {
    File file;
    std::string path;
    std::uint64_t size = 0;
    Crc32 crc;
  };
  bool OpenSide(Side& side, const std::string& path);
  bool ReadBlock(Side& side, std::uint64_t at, unsigned char* data, std::size_t size);
  bool CheckEnded(Side& side);
  void Compare(const unsigned char* original, const unsigned char* changed, std::size_t size,
               ChangeSink& sink);

  Side original_;
  Side changed_;
  Fingerprint originalPrint_;
  bool foundChanges_ = false;
  bool cancelled_ = false;
  std::string failure_;
};

}  // namespace Quarnel32
