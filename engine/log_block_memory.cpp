#include "engine/log_block_memory.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "engine/large_memory.h"
#include "engine/log_block_codec.h"

// Under AddressSanitizer the blocks of a slab are fenced as separate allocations would be: the gap
// after each block, and a block while it is free, are poisoned.
#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARNEL_ASAN 1
#endif
#endif
#ifdef QUARNEL_ASAN
#include <sanitizer/asan_interface.h>
#define QUARNEL_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define QUARNEL_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define QUARNEL_POISON(at, size) ((void)(at), (void)(size))
#define QUARNEL_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace Quarnel32 {
namespace {

constexpr std::size_t kWholeBlock = log_block::kBlockBytes + log_block::kSlack;
// Blocks lie a cache line apart or more, with a gap after each.
constexpr std::size_t kStride = (kWholeBlock + 32 + 63) / 64 * 64;
constexpr std::size_t kSlabBytes = kLargePageBytes;
constexpr std::size_t kBlocksInSlab = kSlabBytes / kStride;

// Shared by every log, on any thread. Never destroyed: logs that live as long as the process
// give their blocks back at exit, after a pool made on first use would be gone.
class SlabPool {
 public:
  static SlabPool& Instance() {
    static SlabPool* const pool = new SlabPool;
    return *pool;
  }

  std::uint8_t* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The slab the last block came from, while it has room: a long log holds hundreds of slabs,
    // nearly all of them full.
    if (const auto last = slabs_.find(lastTaken_); last != slabs_.end()) {
      if (std::uint8_t* block = last->second.Take()) return block;
    }
    // Any slab with room; a new one when none has.
    for (auto it = slabs_.rbegin(); it != slabs_.rend(); ++it) {
      if (std::uint8_t* block = it->second.Take()) {
        lastTaken_ = it->first;
        return block;
      }
    }
    auto* base = static_cast<std::uint8_t*>(AllocateLarge(kSlabBytes));
    if (base == nullptr) throw std::bad_alloc();
    QUARNEL_POISON(base, kSlabBytes);
    lastTaken_ = Key(base);
    Slab& slab = slabs_[lastTaken_];
    slab.base = base;
    return slab.Take();
  }

  void Give(std::uint8_t* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = slabs_.find(Key(block));
    Slab& slab = it->second;
    QUARNEL_POISON(block, kWholeBlock);
    slab.free.push_back(block);
    if (--slab.used == 0) {
      QUARNEL_UNPOISON(slab.base, kSlabBytes);
      FreeLarge(slab.base, kSlabBytes);
      slabs_.erase(it);
    }
  }

  std::size_t Slabs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slabs_.size();
  }

 private:
  struct Slab {
    std::uint8_t* base = nullptr;
    std::size_t carved = 0;  // blocks handed out at least once
    std::size_t used = 0;
    std::vector<std::uint8_t*> free;

    std::uint8_t* Take() {
      std::uint8_t* block = nullptr;
      bool given = false;
      if (!free.empty()) {
        block = free.back();
        free.pop_back();
        given = true;
      } else if (carved < kBlocksInSlab) {
        block = base + carved++ * kStride;
      } else {
        return nullptr;
      }
      ++used;
      QUARNEL_UNPOISON(block, kWholeBlock);
      // A block given back has long left the cache: a long log's blocks come back after they went
      // to its file. Clearing it in one sweep brings its lines in at once, which costs less than
      // the log's one-byte writes missing on each line (a new slab comes in the same way, cleared
      // by the system). Done under the lock, which the thread writing the file never takes.
      if (given) std::memset(block, 0, kWholeBlock);
      return block;
    }
  };

  // Slabs are aligned to their size, so a block's slab is its address rounded down.
  static std::uintptr_t Key(const std::uint8_t* inside) {
    return reinterpret_cast<std::uintptr_t>(inside) & ~std::uintptr_t{kSlabBytes - 1};
  }

  std::mutex mutex_;
  std::map<std::uintptr_t, Slab> slabs_;
  std::uintptr_t lastTaken_ = 0;  // the key of the slab the last block came from
};

}  // namespace

void LogBlockRelease::operator()(std::uint8_t* bytes) const {
  if (bytes == nullptr) return;
  if (fromSlab) {
    SlabPool::Instance().Give(bytes);
  } else {
    delete[] bytes;
  }
}

LogBlockBytes NewLogBlockBytes(std::size_t size) {
  if (size == kWholeBlock) return LogBlockBytes(SlabPool::Instance().Take(), LogBlockRelease{true});
  return LogBlockBytes(new std::uint8_t[size], LogBlockRelease{false});
}

std::size_t LogBlockSlabs() { return SlabPool::Instance().Slabs(); }

}  // namespace Quarnel32
