#pragma once
// Bytes appended in order and read back by offset, kept in memory up to a budget and beyond it in
// an unnamed temporary file, so that a store of gigabytes costs only disk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/large_memory.h"

namespace Quarnel32 {

class ByteStore {
 public:
  struct ChunkRelease {
    void operator()(std::uint8_t* chunk) const { FreeLarge(chunk, kChunkBytes); }
  };
  using Chunk = std::unique_ptr<std::uint8_t[], ChunkRelease>;

  static constexpr std::size_t kChunkBytes = std::size_t{1} << 22;
  static constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;

  // Where the file goes once the memory is spent (the system's temporary folder when empty), and
  // how much memory the store may take.
  ByteStore() = default;
  ~ByteStore() { Clear(); }
  ByteStore(ByteStore&&) noexcept = default;
  ByteStore& operator=(ByteStore&& other) noexcept {
    if (this != &other) {
      Clear();
      folder_ = std::move(other.folder_);
      budget_ = other.budget_;
      file_ = std::move(other.file_);
      spilled_ = other.spilled_;
      fileBytes_ = other.fileBytes_;
      chunks_ = std::move(other.chunks_);
      size_ = other.size_;
      other.spilled_ = 0;
      other.fileBytes_ = 0;
      other.size_ = 0;
    }
    return *this;
  }

  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  void SetBudget(std::size_t bytes) { budget_ = bytes; }

  // Appends size bytes. Gives the system's error (nothing appended) when the file cannot take
  // them; throws std::bad_alloc when memory cannot.
  IoStatus Append(const std::uint8_t* data, std::size_t size);
  // Reads size bytes from offset (within what was appended).
  IoStatus Read(std::uint64_t offset, std::uint8_t* data, std::size_t size) const;

  [[nodiscard]] std::uint64_t Size() const { return size_; }
  [[nodiscard]] std::size_t MemoryBytes() const { return chunks_.size() * kChunkBytes; }
  [[nodiscard]] std::uint64_t FileBytes() const { return fileBytes_; }
  void Clear();

 private:
  IoStatus SpillOldest();

  std::string folder_;
  std::size_t budget_ = kDefaultBudget;
  File file_;                // chunks 0 .. spilled_ - 1, in order
  std::size_t spilled_ = 0;  // how many whole chunks went to the file
  std::uint64_t fileBytes_ = 0;
  // The chunks from spilled_ on; the last one filling.
  std::vector<Chunk> chunks_;
  std::uint64_t size_ = 0;
};

}  // namespace Quarnel32
