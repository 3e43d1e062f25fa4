#pragma once
// A file that a patch rewrites, the target in place or a temporary file a result is built in:
// every access gives a plain true or false, the first failure is kept with the file's name and
// the system's reason, and it is known whether any byte may have changed. Small writes gather in
// a window of the file that is written out as one. The target keeps the bytes each write
// replaces, so that a patch that fails part way can be taken back whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_store.h"
#include "engine/file_io.h"

namespace Quarnel32 {

class PatchedFile {
 public:
  // Opens the existing regular file path for reading and writing and measures it. With
  // keepFolder, every write and shortening keeps the bytes it replaces (in memory, and beyond
  // that in a nameless file in keepFolder), for TakeBack.
  bool Open(const std::string& path, const std::string* keepFolder = nullptr);
  // A new, nameless file in folder, gone when closed.
  bool OpenTemporary(const std::string& folder);

  // The length when opened, and once finished the length then.
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  // Reads exactly size bytes at offset.
  bool Read(std::uint64_t offset, void* data, std::size_t size);
  bool Write(std::uint64_t offset, const void* data, std::size_t size);
  bool SetLength(std::uint64_t length);
  // Measures, syncs and closes the file. When measuring or syncing fails the file stays open,
  // so that TakeBack can still put it back.
  bool Finish();
  // After a failure: writes back every byte replaced, last write first, and the length the file
  // had when opened, then closes it. True when the file is as it was (Touched() is false then);
  // otherwise says in failure, the text of the first failure, why it could not be put back.
  bool TakeBack(std::string& failure);

  // Whether a write or a change of length may have reached the file.
  [[nodiscard]] bool Touched() const { return touched_; }
  // "/roms/game.bin could not be written: No space left on device".
  [[nodiscard]] const std::string& Failure() const { return failure_; }

 private:
  bool Fail(const std::string& what, const IoStatus& status);
  bool ReadFromFile(std::uint64_t offset, void* data, std::size_t size);
  bool WriteToFile(std::uint64_t offset, const void* data, std::size_t size);
  // The window of writes not yet in the file: loaded from the file at at, and written out.
  bool LoadWindow(std::uint64_t at);
  bool Flush();
  // Keeps the bytes in [offset, offset + size) that the file holds now, before they change.
  bool Keep(std::uint64_t offset, std::uint64_t size);

  // Bytes a write or a shortening replaced, at offset; stored from its place in kept_.
  struct Replaced {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t stored = 0;
  };

  File file_;
  std::string name_;  // as failures name the file
  std::uint64_t size_ = 0;
  std::uint64_t openedSize_ = 0;
  std::uint64_t length_ = 0;  // the length now, as the writes made it
  bool keeping_ = false;
  bool cached_ = false;
  std::uint64_t windowAt_ = 0;
  std::vector<std::uint8_t> window_;  // the file's bytes from windowAt_, with the writes into it
  std::size_t dirtyFrom_ = 0;         // the span of the window written to
  std::size_t dirtyTo_ = 0;
  ByteStore kept_;
  std::vector<Replaced> replaced_;
  bool touched_ = false;
  std::string failure_;
};

}  // namespace Quarnel32
