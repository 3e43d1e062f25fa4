#include "engine/corruption_log.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/conversions.h"

namespace Quarnel32 {
namespace {

constexpr std::string_view kLineStart = "Replaced offset ";
constexpr std::string_view kWith = " with ";
constexpr std::string_view kLineEnd = "\r\n";

// The longest pieces a line can hold: "&H" and eight hex digits, "(65535)", "-32768".
constexpr std::size_t kRenderedPositionLength = 2 + 8;
constexpr std::size_t kOldValueLength = 2 + 5;
constexpr std::size_t kValueLength = 6;

// Saving writes the text in blocks of about this size, never the whole text at once.
constexpr std::size_t kWriteBlock = std::size_t{64} << 10;

std::size_t LongestLineOfRun(std::size_t typedStartLength, bool longForm) {
  return kLineStart.size() + std::max(typedStartLength, kRenderedPositionLength) +
         (longForm ? kOldValueLength : 0) + kWith.size() + kValueLength;
}

void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void CorruptionLog::BeginRun(std::string typedStartText, bool longForm) {
  maxLineLength_ = std::max(maxLineLength_, LongestLineOfRun(typedStartText.size(), longForm));
  Run run{count_, std::move(typedStartText), longForm};
  if (!runs_.empty() && runs_.back().firstLine == count_) {
    runs_.back() = std::move(run);  // the previous run logged nothing
  } else {
    runs_.push_back(std::move(run));
  }
}

void CorruptionLog::AddChunk() {
  // Lines appended before any run begun still need a form: the short one.
  if (runs_.empty()) BeginRun({}, false);
  std::unique_ptr<Record[]> chunk(new Record[kChunkRecords]);
  tail_ = chunk.get();
  chunkEnd_ = tail_ + kChunkRecords;
  chunks_.push_back(std::move(chunk));
}

const CorruptionLog::Run& CorruptionLog::RunOf(std::size_t index) const {
  // The run whose first line is the last one at or before the index.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t line, const Run& run) { return line < run.firstLine; });
  return *(after - 1);
}

void CorruptionLog::AppendLine(std::string& out, std::size_t index) const {
  const Record& record = RecordAt(index);
  const Run& run = RunOf(index);
  out += kLineStart;
  if (record.flags & kTypedStart) {
    out += run.typedStartText;
  } else {
    out += "&H";
    out += HexRender(record.position);
  }
  if (run.longForm) {
    out += '(';
    AppendDecimal(out, record.oldValue);
    out += ')';
  }
  out += kWith;
  AppendDecimal(out, record.value);
}

std::string CorruptionLog::Line(std::size_t index) const {
  if (index >= count_) throw std::out_of_range("CorruptionLog::Line: no such line");
  std::string line;
  AppendLine(line, index);
  return line;
}

void CorruptionLog::WriteText(std::ostream& out) const {
  std::string block;
  block.reserve(kWriteBlock + maxLineLength_ + kLineEnd.size());
  for (std::size_t index = 0; index < count_; ++index) {
    AppendLine(block, index);
    block += kLineEnd;
    if (block.size() >= kWriteBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

std::string CorruptionLog::Text() const {
  std::string text;
  for (std::size_t index = 0; index < count_; ++index) {
    AppendLine(text, index);
    text += kLineEnd;
  }
  return text;
}

void CorruptionLog::TruncateTo(std::size_t count) {
  count = std::min(count, count_);
  count_ = count;

  const std::size_t chunksInUse = (count + kChunkRecords - 1) / kChunkRecords;
  chunks_.resize(chunksInUse);
  if (chunksInUse == 0) {
    tail_ = chunkEnd_ = nullptr;
  } else {
    Record* last = chunks_.back().get();
    chunkEnd_ = last + kChunkRecords;
    tail_ = last + (count - (chunksInUse - 1) * kChunkRecords);
  }

  // A run left without a line goes, and the bound is worked out again from the runs that stay.
  while (!runs_.empty() && runs_.back().firstLine >= count) runs_.pop_back();
  maxLineLength_ = 0;
  for (const Run& run : runs_) {
    maxLineLength_ = std::max(maxLineLength_, LongestLineOfRun(run.typedStartText.size(), run.longForm));
  }
}

std::size_t CorruptionLog::MemoryBytes() const {
  std::size_t bytes = chunks_.size() * kChunkRecords * sizeof(Record) +
                      chunks_.capacity() * sizeof(chunks_[0]) + runs_.capacity() * sizeof(Run);
  for (const Run& run : runs_) bytes += run.typedStartText.capacity();
  return bytes;
}

}  // namespace Quarnel32
