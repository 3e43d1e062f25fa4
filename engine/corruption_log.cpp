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

// The longest pieces a line can hold: "&H" and sixteen hex digits, "(65535)", "-32768".
constexpr std::size_t kRenderedPositionLength = 2 + 16;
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

std::size_t CorruptionLog::RecordCount() const {
  if (chunks_.empty()) return 0;
  return (chunks_.size() - 1) * kChunkRecords +
         static_cast<std::size_t>(tail_ - chunks_.back().get());
}

// Everything that can throw comes before anything changes, so a failed allocation appends nothing.
void CorruptionLog::MakeRoom(std::uint64_t high) {
  // Lines appended before any run begun still need a form: the short one.
  if (runs_.empty()) BeginRun({}, false);
  const bool newPiece = pieces_.empty() || pieces_.back().progression || high != high_;
  if (newPiece) pieces_.reserve(pieces_.size() + 1);
  if (tail_ == chunkEnd_) {
    std::unique_ptr<Record[]> chunk(new Record[kChunkRecords]);
    chunks_.reserve(chunks_.size() + 1);
    tail_ = chunk.get();
    chunkEnd_ = tail_ + kChunkRecords;
    chunks_.push_back(std::move(chunk));
  }
  if (newPiece) pieces_.push_back(Piece{count_, false, RecordCount(), high << 32, 0, 0, 0});
  high_ = high;
  appendEnd_ = chunkEnd_;
}

void CorruptionLog::AppendProgression(std::uint64_t first, std::int64_t step, std::size_t count,
                                      std::uint16_t oldValue, std::int32_t value) {
  if (count == 0) return;
  if (runs_.empty()) BeginRun({}, false);
  if (!pieces_.empty()) {
    const Piece& last = pieces_.back();
    const auto lines = static_cast<std::int64_t>(count_ - last.firstLine);
    if (last.progression && last.step == step && last.value == value &&
        last.oldValue == oldValue &&
        last.position + static_cast<std::uint64_t>(step * lines) == first) {
      count_ += count;
      return;
    }
  }
  pieces_.push_back(Piece{count_, true, RecordCount(), first, step, value, oldValue});
  count_ += count;
  appendEnd_ = tail_;  // the next record opens a new piece
}

template <typename Visit>
void CorruptionLog::ForEachLine(std::size_t first, std::size_t last, Visit visit) const {
  if (first >= last) return;
  const auto byFirstLine = [](std::size_t line, const auto& item) { return line < item.firstLine; };
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), first, byFirstLine) - 1;
  auto run = std::upper_bound(runs_.begin(), runs_.end(), first, byFirstLine) - 1;
  std::size_t line = first;
  while (line < last) {
    const std::size_t pieceEnd = piece + 1 == pieces_.end() ? count_ : (piece + 1)->firstLine;
    const std::size_t runEnd = run + 1 == runs_.end() ? count_ : (run + 1)->firstLine;
    const std::size_t stop = std::min({last, pieceEnd, runEnd});
    for (; line < stop; ++line) {
      const std::size_t k = line - piece->firstLine;
      if (piece->progression) {
        const std::uint64_t position =
            piece->position + static_cast<std::uint64_t>(piece->step * static_cast<std::int64_t>(k));
        const Record record{static_cast<std::uint32_t>(position), piece->value, piece->oldValue, 0};
        visit(position, record, *run);
      } else {
        const Record& record = RecordAt(piece->firstRecord + k);
        visit(piece->position | record.position, record, *run);
      }
    }
    if (line == pieceEnd) ++piece;
    if (line == runEnd) ++run;
  }
}

void CorruptionLog::AppendLine(std::string& out, std::uint64_t position, const Record& record,
                               const Run& run) {
  out += kLineStart;
  if (record.flags & kTypedStart) {
    out += run.typedStartText;
  } else {
    out += "&H";
    out += HexRender(static_cast<std::int64_t>(position));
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
  ForEachLine(index, index + 1, [&](std::uint64_t position, const Record& record, const Run& run) {
    AppendLine(line, position, record, run);
  });
  return line;
}

std::uint64_t CorruptionLog::PositionOf(std::size_t index) const {
  if (index >= count_) throw std::out_of_range("CorruptionLog::PositionOf: no such line");
  std::uint64_t found = 0;
  ForEachLine(index, index + 1,
              [&](std::uint64_t position, const Record&, const Run&) { found = position; });
  return found;
}

void CorruptionLog::WriteText(std::ostream& out) const {
  std::string block;
  block.reserve(kWriteBlock + maxLineLength_ + kLineEnd.size());
  ForEachLine(0, count_, [&](std::uint64_t position, const Record& record, const Run& run) {
    AppendLine(block, position, record, run);
    block += kLineEnd;
    if (block.size() >= kWriteBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  });
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

std::string CorruptionLog::Text() const {
  std::string text;
  ForEachLine(0, count_, [&](std::uint64_t position, const Record& record, const Run& run) {
    AppendLine(text, position, record, run);
    text += kLineEnd;
  });
  return text;
}

void CorruptionLog::SetRecordCount(std::size_t records) {
  const std::size_t chunksInUse = (records + kChunkRecords - 1) / kChunkRecords;
  chunks_.resize(chunksInUse);
  if (chunksInUse == 0) {
    tail_ = chunkEnd_ = nullptr;
  } else {
    Record* last = chunks_.back().get();
    chunkEnd_ = last + kChunkRecords;
    tail_ = last + (records - (chunksInUse - 1) * kChunkRecords);
  }
  appendEnd_ = pieces_.empty() || pieces_.back().progression ? tail_ : chunkEnd_;
}

void CorruptionLog::TruncateTo(std::size_t count) {
  count = std::min(count, count_);
  while (!pieces_.empty() && pieces_.back().firstLine >= count) pieces_.pop_back();
  std::size_t records = 0;
  if (!pieces_.empty()) {
    const Piece& last = pieces_.back();
    records = last.progression ? last.firstRecord : last.firstRecord + (count - last.firstLine);
  }
  count_ = count;
  SetRecordCount(records);
  if (!pieces_.empty() && !pieces_.back().progression) high_ = pieces_.back().position >> 32;

  // A run left without a line goes, and the bound is worked out again from the runs that stay.
  while (!runs_.empty() && runs_.back().firstLine >= count) runs_.pop_back();
  maxLineLength_ = 0;
  for (const Run& run : runs_) {
    maxLineLength_ = std::max(maxLineLength_, LongestLineOfRun(run.typedStartText.size(), run.longForm));
  }
}

std::size_t CorruptionLog::MemoryBytes() const {
  std::size_t bytes = chunks_.size() * kChunkRecords * sizeof(Record) +
                      chunks_.capacity() * sizeof(chunks_[0]) + runs_.capacity() * sizeof(Run) +
                      pieces_.capacity() * sizeof(Piece);
  for (const Run& run : runs_) bytes += run.typedStartText.capacity();
  return bytes;
}

}  // namespace Quarnel32
