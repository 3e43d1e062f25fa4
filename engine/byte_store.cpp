#include "engine/byte_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

namespace Quarnel32 {
namespace {

// Chunks given back by stores that went, for the next store: memory the system has handed out
// once costs no page faults the second time. Shared by every store, on any thread.
class ChunkPool {
 public:
  // Never destroyed: stores that live as long as the process (its state) are destroyed at exit,
  // after a pool made on first use would be, and still give their chunks back.
  static ChunkPool& Instance() {
    static ChunkPool* const pool = new ChunkPool;
    return *pool;
  }
  ByteStore::Chunk Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        auto chunk = std::move(free_.back());
        free_.pop_back();
        return chunk;
      }
    }
    // In large pages where the system has them: a chunk filled costs two page faults, not 1,024.
    auto* chunk = static_cast<std::uint8_t*>(AllocateLarge(ByteStore::kChunkBytes));
    if (chunk == nullptr) throw std::bad_alloc();
    return ByteStore::Chunk(chunk);
  }
  void Give(ByteStore::Chunk chunk) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() < kKept) free_.push_back(std::move(chunk));
  }

 private:
  static constexpr std::size_t kKept = 32;  // 128 MiB at most
  std::mutex mutex_;
  std::vector<ByteStore::Chunk> free_;
};

}  // namespace

IoStatus ByteStore::SpillOldest() {
  if (!file_.IsOpen()) {
    std::string folder = folder_;
    if (folder.empty()) {
      std::error_code ec;
      folder = std::filesystem::temp_directory_path(ec).string();
    }
    // The cache folder of a new account may not exist yet; one that cannot be made fails the
    // opening, with its reason.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (IoStatus opened = file_.OpenTemporary(folder); !opened) return opened;
  }
  std::size_t written = 0;
  if (IoStatus status = file_.WriteAt(fileBytes_, chunks_.front().get(), kChunkBytes, written);
      !status)
    return status;
  fileBytes_ += kChunkBytes;
  ChunkPool::Instance().Give(std::move(chunks_.front()));
  chunks_.erase(chunks_.begin());
  ++spilled_;
  return {};
}

IoStatus ByteStore::Append(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t used = static_cast<std::size_t>(size_ % kChunkBytes);
    if (used == 0) {
      // A new chunk; the oldest full ones move to the file first when the memory is spent.
      while (!chunks_.empty() && (chunks_.size() + 1) * kChunkBytes > budget_) {
        if (IoStatus spilled = SpillOldest(); !spilled) return spilled;
      }
      chunks_.push_back(ChunkPool::Instance().Take());
    }
    const std::size_t take = std::min(size, kChunkBytes - used);
    std::memcpy(chunks_.back().get() + used, data, take);
    data += take;
    size -= take;
    size_ += take;
  }
  return {};
}

IoStatus ByteStore::Read(std::uint64_t offset, std::uint8_t* data, std::size_t size) const {
  while (size > 0) {
    const auto chunk = static_cast<std::size_t>(offset / kChunkBytes);
    const auto within = static_cast<std::size_t>(offset % kChunkBytes);
    // Stops at the chunk's end: 10 bytes from offset 4194300 are read as 4 from chunk 0 and 6 from
    // chunk 1.
    const std::size_t take = std::min(size, kChunkBytes - within);
    if (chunk < spilled_) {
      std::size_t got = 0;
      if (IoStatus status = file_.ReadAt(offset, data, take, got); !status) return status;
      // A short read counts as an error, since whole chunks were written.
      if (got != take) return IoStatus{EIO};
    } else {
      std::memcpy(data, chunks_[chunk - spilled_].get() + within, take);
    }
    data += take;
    offset += take;
    size -= take;
  }
  return {};
}

void ByteStore::Clear() {
  for (auto& chunk : chunks_) ChunkPool::Instance().Give(std::move(chunk));
  chunks_.clear();
  // The counters must be reset with the file, because the next spill writes at fileBytes_. Folder
  // and budget are kept.
  file_ = File();
  spilled_ = 0;
  fileBytes_ = 0;
  size_ = 0;
}

}  // namespace Quarnel32
