#include "engine/log_block_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/log_block_codec.h"

namespace Quarnel32 {
namespace {

// A batch is a sixteenth of the budget, from one block to 4 MiB: large enough that its thread
// costs nothing beside its writes, small enough that the memory over the budget stays small.
std::size_t BatchBytes(std::size_t budget) {
  return std::clamp(budget / 16, log_block::kBlockBytes, std::size_t{4} << 20);
}

// The most bytes of a batch the thread writes at once: many blocks.
constexpr std::size_t kStageBytes = std::size_t{1} << 20;
static_assert(kStageBytes >= log_block::kBlockBytes);

}  // namespace

LogBlockStore::~LogBlockStore() {
  if (batch_) batch_->thread.join();
}

std::string LogBlockStore::Folder() const {
  if (!folder_.empty()) return folder_;
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  return error ? std::string() : folder.string();  // no temporary folder: opening fails
}

void LogBlockStore::Add(std::size_t firstLine, std::uint64_t base, LogBlockBytes& data,
                        std::size_t size, std::size_t allocated) {
  Block& block = blocks_.emplace_back();  // the only step that can fail
  block.firstLine = firstLine;
  block.base = base;
  block.size = size;
  block.allocated = allocated;
  block.data = std::move(data);
  memoryBytes_ += allocated;
}

IoStatus LogBlockStore::OpenFile() {
  const std::string folder = Folder();
  if (folder.empty()) return IoStatus{ENOTDIR};
  std::error_code ignored;  // a folder that cannot be made fails the opening, with its reason
  std::filesystem::create_directories(folder, ignored);
  return file_.Open(folder);
}

IoStatus LogBlockStore::KeepWithin(std::size_t budget, std::size_t extra) {
  if (memoryBytes_ + extra <= budget) return {};
  if (writeAtOnce_) return WriteWithin(budget, extra);
  if (batch_) {
    // The batch in flight may take its time while the memory is not far over.
    const bool farOver = memoryBytes_ + extra - budget > 2 * BatchBytes(budget);
    if (!farOver && !batch_->done.load(std::memory_order_acquire)) return {};
    if (IoStatus finished = FinishBatch(); !finished) {
      writeAtOnce_ = true;
      return finished;
    }
    if (memoryBytes_ + extra <= budget) return {};
  }
  if (firstInMemory_ == blocks_.size()) return {};
  if (!file_.IsOpen()) {
    if (IoStatus opened = OpenFile(); !opened) return opened;
  }
  if (!StartBatch(std::max(memoryBytes_ + extra - budget, BatchBytes(budget))))
    return WriteWithin(budget, extra);
  return {};
}

IoStatus LogBlockStore::WriteWithin(std::size_t budget, std::size_t extra) {
  while (memoryBytes_ + extra > budget && firstInMemory_ < blocks_.size()) {
    if (!file_.IsOpen()) {
      if (IoStatus opened = OpenFile(); !opened) return opened;
    }
    const Block& block = blocks_[firstInMemory_];
    if (IoStatus written = file_.WriteAt(fileBytes_, block.data.get(), block.size); !written)
      return written;
    MovedToFile(fileBytes_);
  }
  return {};
}

bool LogBlockStore::StartBatch(std::size_t bytes) {
  // A process near its limits may have no memory or thread for a batch: the blocks are then
  // written at once instead.
  try {
    auto batch = std::make_unique<Batch>();
    std::uint64_t offset = fileBytes_;
    for (std::size_t i = firstInMemory_, taken = 0; i < blocks_.size() && taken < bytes; ++i) {
      const Block& block = blocks_[i];
      batch->pieces.push_back({block.data.get(), block.size, offset});
      offset += block.size;
      taken += block.allocated;
    }
    batch->end = offset;
    // The thread reads only the blocks' bytes, which stay put until FinishBatch, and writes only
    // the batch's counts; the file is written at offsets past everything read from it.
    Batch* const running = batch.get();
    SpillFile* const file = &file_;
    running->stage.resize(std::min<std::size_t>(offset - fileBytes_, kStageBytes));
    running->thread = std::thread([running, file] {
      running->WriteTo(*file);
      running->done.store(true, std::memory_order_release);
    });
    batch_ = std::move(batch);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::system_error&) {
    return false;
  }
}

void LogBlockStore::Batch::WriteTo(SpillFile& file) {
  // The pieces lie end to end in the file: they go in writes of up to a stage's bytes, which
  // cost the system far less than a write for every block. The stage holds the batch, or at
  // least a block.
  std::size_t next = 0;
  while (next < pieces.size()) {
    std::size_t after = next, staged = 0;
    for (; after < pieces.size() && staged + pieces[after].size <= stage.size(); ++after) {
      std::memcpy(stage.data() + staged, pieces[after].data, pieces[after].size);
      staged += pieces[after].size;
    }
    if (IoStatus wrote = file.WriteAt(pieces[next].offset, stage.data(), staged); !wrote) {
      status = wrote;
      return;
    }
    written = after;
    next = after;
  }
}

IoStatus LogBlockStore::FinishBatch() {
  batch_->thread.join();
  const std::unique_ptr<Batch> batch = std::move(batch_);
  for (std::size_t k = 0; k < batch->written; ++k) MovedToFile(batch->pieces[k].offset);
  return batch->status;
}

void LogBlockStore::MovedToFile(std::uint64_t offset) {
  Block& block = blocks_[firstInMemory_];
  block.fileOffset = offset;
  fileBytes_ = offset + block.size;
  block.data.reset();
  memoryBytes_ -= block.allocated;
  ++firstInMemory_;
}

std::size_t LogBlockStore::Find(std::size_t line) const {
  const auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), line,
                       [](std::size_t l, const Block& b) { return l < b.firstLine; });
  return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

IoStatus LogBlockStore::Read(std::size_t index, std::vector<std::uint8_t>& buffer,
                             const std::uint8_t*& bytes) const {
  const Block& block = blocks_[index];
  if (block.data) {
    bytes = block.data.get();
    return {};
  }
  // bytes points into buffer here, so it lasts only until buffer is next resized or freed.
  buffer.resize(block.size + log_block::kSlack);  // the reader's slack
  bytes = buffer.data();
  return file_.ReadAt(block.fileOffset, buffer.data(), block.size);
}

void LogBlockStore::DropFrom(std::size_t index) {
  // The batch first: its blocks are written or stay in memory, and its error is the next one's.
  if (batch_ && !FinishBatch()) writeAtOnce_ = true;
  if (index >= blocks_.size()) return;
  for (std::size_t i = index; i < blocks_.size(); ++i)
    if (blocks_[i].data) memoryBytes_ -= blocks_[i].allocated;
  if (index < firstInMemory_) {
    fileBytes_ = blocks_[index].fileOffset;
    firstInMemory_ = index;
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index), blocks_.end());
  if (blocks_.empty()) {
    file_.Close();  // the file goes with its descriptor
    fileBytes_ = 0;
    writeAtOnce_ = false;
  } else {
    file_.Truncate(fileBytes_);
  }
}

std::size_t LogBlockStore::MemoryBytes() const {
  // Spilled blocks still count here for their records in the deque.
  return memoryBytes_ + blocks_.size() * sizeof(Block);
}

}  // namespace Quarnel32
