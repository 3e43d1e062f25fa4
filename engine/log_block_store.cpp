#include "engine/log_block_store.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/log_block_codec.h"

namespace Quarnel32 {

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
  while (memoryBytes_ + extra > budget && firstInMemory_ < blocks_.size()) {
    if (!file_.IsOpen()) {
      if (IoStatus opened = OpenFile(); !opened) return opened;
    }
    Block& block = blocks_[firstInMemory_];
    if (IoStatus written = file_.WriteAt(fileBytes_, block.data.get(), block.size); !written)
      return written;
    block.fileOffset = fileBytes_;
    fileBytes_ += block.size;
    block.data.reset();
    memoryBytes_ -= block.allocated;
    ++firstInMemory_;
  }
  return {};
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
  buffer.resize(block.size + log_block::kSlack);  // the reader's slack
  bytes = buffer.data();
  return file_.ReadAt(block.fileOffset, buffer.data(), block.size);
}

void LogBlockStore::DropFrom(std::size_t index) {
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
  } else {
    file_.Truncate(fileBytes_);
  }
}

std::size_t LogBlockStore::MemoryBytes() const {
  return memoryBytes_ + blocks_.size() * sizeof(Block);
}

}  // namespace Quarnel32
