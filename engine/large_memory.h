#pragma once
// Memory taken a few mebibytes at a time for the log's blocks, the journal's chunks and its list
// of pieces: aligned to the large page size and, where the system gives large pages on request
// (Linux's transparent huge pages), asked for in them, so that filling it costs one page fault
// for 2 MiB instead of one for every 4 KiB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace Quarnel32 {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// bytes: a multiple of kLargePageBytes. Null when the memory cannot be had.
[[nodiscard]] void* AllocateLarge(std::size_t bytes);
// Gives back memory AllocateLarge gave for the same bytes.
void FreeLarge(void* memory, std::size_t bytes);

// For a vector that may grow to many mebibytes (the journal's pieces, one for each stretch a run
// changed): from a large page on, its storage is large memory, rounded up to whole large pages.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  explicit LargeAllocator(const LargeAllocator<U>&) {}

  [[nodiscard]] T* allocate(std::size_t n) {
    const std::size_t bytes = Rounded(n);
    if (bytes == 0) return std::allocator<T>().allocate(n);
    void* memory = AllocateLarge(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t n) {
    if (const std::size_t bytes = Rounded(n); bytes != 0) {
      FreeLarge(memory, bytes);
    } else {
      std::allocator<T>().deallocate(memory, n);
    }
  }
  bool operator==(const LargeAllocator&) const { return true; }

 private:
  // The large memory for n elements, 0 when fewer than a large page's worth.
  static std::size_t Rounded(std::size_t n) {
    if (n > (SIZE_MAX - kLargePageBytes) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    return bytes < kLargePageBytes
               ? 0
               : (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  }
};

}  // namespace Quarnel32
