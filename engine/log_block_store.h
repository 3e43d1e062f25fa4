#pragma once
// The closed blocks of the log, oldest first. They stay in memory while the memory they take is
// within a budget; beyond it the oldest move to a spill file, so the spilled blocks are always
// the first ones and lie in the file in order.
//
// The moves are written by a thread of their own, a batch of blocks at a time, while the pass
// goes on appending: a batch's blocks stay in memory, readable, until the next call that finds
// the batch written takes their memory back. A write that fails is reported by that call, and
// from then on every move is written at once, as the call that needs it waits.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_io.h"
#include "engine/log_block_memory.h"
#include "engine/log_spill_file.h"

namespace Quarnel32 {

class LogBlockStore {
 public:
  LogBlockStore() = default;
  ~LogBlockStore();
  LogBlockStore(const LogBlockStore&) = delete;
  LogBlockStore& operator=(const LogBlockStore&) = delete;

  struct Block {
    std::size_t firstLine = 0;
    std::uint64_t base = 0;  // the position of the line before the block
    std::size_t size = 0;
    std::size_t allocated = 0;
    std::uint64_t fileOffset = 0;
    LogBlockBytes data;  // empty once the block is in the file
  };

  // Where the spill file is made; empty: the system's temporary folder. Taken by the next file.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  // The folder the next spill file goes to.
  [[nodiscard]] std::string Folder() const;

  // Takes the block's bytes. Should that fail (std::bad_alloc), data stays with the caller.
  void Add(std::size_t firstLine, std::uint64_t base, LogBlockBytes& data, std::size_t size,
           std::size_t allocated);
  // Moves the oldest blocks in memory to the spill file until they and `extra` bytes more fit
  // the budget. A block that cannot be written stays in memory, and the error comes back. The
  // blocks of a batch still being written count as in memory, up to two batches over the budget.
  IoStatus KeepWithin(std::size_t budget, std::size_t extra);

  [[nodiscard]] std::size_t Count() const { return blocks_.size(); }
  [[nodiscard]] const Block& At(std::size_t index) const { return blocks_[index]; }
  // The block that holds line, which lies before the end of the last block.
  [[nodiscard]] std::size_t Find(std::size_t line) const;
  // The bytes of block index: its own memory, or read from the spill file into buffer.
  IoStatus Read(std::size_t index, std::vector<std::uint8_t>& buffer,
                const std::uint8_t*& bytes) const;

  // Drops the blocks from index on, giving their memory and file space back.
  void DropFrom(std::size_t index);
  void Clear() { DropFrom(0); }

  [[nodiscard]] std::size_t MemoryBytes() const;
  // The bytes of the blocks in the file, a batch still being written included.
  [[nodiscard]] std::uint64_t FileBytes() const { return batch_ ? batch_->end : fileBytes_; }

 private:
  // The oldest blocks in memory, written to the file in order by a thread of their own.
  struct Batch {
    struct Piece {
      const std::uint8_t* data;
      std::size_t size;
      std::uint64_t offset;
    };
    std::vector<Piece> pieces;
    std::vector<std::uint8_t> stage;  // pieces gathered for one write
    std::uint64_t end = 0;            // where the file ends when every piece is written
    std::size_t written = 0;          // pieces that reached the file, in order, set by the thread
    IoStatus status;                  // why the next piece did not, set by the thread
    std::atomic<bool> done{false};
    std::thread thread;

    // On the thread: the pieces, in order, until one fails.
    void WriteTo(SpillFile& file);
  };

  IoStatus OpenFile();
  // Moves blocks one by one, waiting for each write.
  IoStatus WriteWithin(std::size_t budget, std::size_t extra);
  // Starts a batch of the oldest blocks in memory, at least `bytes` of them; false when no memory
  // or thread could be had for it.
  bool StartBatch(std::size_t bytes);
  // Waits for the batch, takes back the memory of the blocks it wrote and gives its error.
  IoStatus FinishBatch();
  // Marks block firstInMemory_ as being at offset in the file and gives its memory back.
  void MovedToFile(std::uint64_t offset);

  std::deque<Block> blocks_;
  std::size_t firstInMemory_ = 0;
  std::size_t memoryBytes_ = 0;  // allocated for the blocks in memory
  std::uint64_t fileBytes_ = 0;
  std::string folder_;
  SpillFile file_;
  std::unique_ptr<Batch> batch_;
  bool writeAtOnce_ = false;  // a batch failed: moves wait for their writes until the log empties
};

}  // namespace Quarnel32
