#include "engine/corruption_log.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "engine/available_memory.h"
#include "engine/log_line_text.h"

namespace Quarnel32 {
namespace {

using log_block::kBlockBytes;
using log_block::kSlack;

// Saving writes the text in blocks of about this size, never the whole text at once.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

std::size_t DefaultBudget() {
  const auto available = AvailableMemoryBytes();
  return available ? std::min(CorruptionLog::kDefaultBudget, *available / 4)
                   : CorruptionLog::kDefaultBudget;
}

std::runtime_error ReadError(const IoStatus& status) {
  return std::runtime_error("Cannot read the log back from its temporary file: " + status.Reason());
}

}  // namespace

CorruptionLog::CorruptionLog() { writer_.Reset(0); }
CorruptionLog::~CorruptionLog() = default;

void CorruptionLog::SetSpillFolder(std::string folder) { store_.SetFolder(std::move(folder)); }
void CorruptionLog::SetMemoryBudget(std::size_t bytes) { budget_ = bytes; }

void CorruptionLog::BeginRun(std::string typedStartText, bool longForm) {
  if (budget_ == 0) defaultBudget_ = DefaultBudget();
  maxLineLength_ =
      std::max(maxLineLength_, log_text::LongestLine(typedStartText.size(), longForm, wideValues_));
  const std::size_t lines = LineCount();
  Run run{lines, std::move(typedStartText), longForm};
  if (!runs_.empty() && runs_.back().firstLine == lines) {
    runs_.back() = std::move(run);  // the previous run logged nothing
  } else {
    runs_.push_back(std::move(run));
  }
  writer_.EndGroup();  // a group holds lines of one form
}

void CorruptionLog::RecountLongest() {
  maxLineLength_ = 0;
  for (const Run& run : runs_) {
    maxLineLength_ = std::max(maxLineLength_, log_text::LongestLine(run.typedStartText.size(),
                                                                    run.longForm, wideValues_));
  }
}

void CorruptionLog::AppendSlow(std::uint64_t position, std::uint16_t oldValue, std::int32_t value,
                               bool typed) {
  // Lines appended before any run begun still need a form: the short one.
  if (runs_.empty()) BeginRun({}, false);
  MakeRoom(log_block::kMaxLineBytes);
  if (typed || !writer_.Continue(position, oldValue, value))
    writer_.PutLine(position, oldValue, value, runs_.back().longForm, typed);
  if (log_text::IsWideValue(value) && !wideValues_) {
    wideValues_ = true;
    RecountLongest();
  }
}

void CorruptionLog::AppendProgression(std::uint64_t first, std::int64_t step, std::size_t count,
                                      std::uint16_t oldValue, std::int32_t value) {
  if (count == 0) return;
  if (runs_.empty()) BeginRun({}, false);
  MakeRoom(log_block::kMaxProgressionBytes);
  writer_.PutProgression(first, static_cast<std::uint64_t>(step), count, oldValue, value);
  if (log_text::IsWideValue(value) && !wideValues_) {
    wideValues_ = true;
    RecountLongest();
  }
}

template <typename Value>
void CorruptionLog::NoteValues(const Value* values, const std::uint8_t* replaced,
                               std::size_t count) {
  if constexpr (sizeof(Value) > 1) {
    if (wideValues_) return;
    // Outside -32768 to 65535, in loops without branches.
    const auto outside = [](std::int32_t value) {
      return static_cast<std::uint32_t>(value) + 32768u > 65535u + 32768u;
    };
    std::uint32_t wide = 0;
    if (replaced) {
      // Only where the lines are: the values of 64 positions at a time that hold one, in a loop
      // the compiler widens, and the lines' alone when one of them is outside (rarely). A
      // search's lines are few, and a value is made at every position.
      constexpr std::size_t kSpan = 64;
      const auto linesIn = [&](std::size_t from, std::size_t to) {
        std::uint32_t found = 0;
        for (std::size_t k = from; k < to; ++k)
          found |= static_cast<std::uint32_t>((replaced[k] != 0) & outside(values[k]));
        return found;
      };
      std::size_t k = 0;
      for (; count - k >= kSpan; k += kSpan) {
        std::uint64_t flags[kSpan / 8];
        std::memcpy(flags, replaced + k, sizeof flags);
        std::uint64_t some = 0;
        for (const std::uint64_t f : flags) some |= f;
        if (some == 0) continue;
        std::uint32_t any = 0;
        for (std::size_t j = k; j < k + kSpan; ++j)
          any |= static_cast<std::uint32_t>(outside(values[j]));
        if (any != 0) wide |= linesIn(k, k + kSpan);
      }
      wide |= linesIn(k, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) wide |= outside(values[k]);
    }
    if (wide) {
      wideValues_ = true;
      RecountLongest();
    }
  }
}

template <typename Value>
std::size_t CorruptionLog::AppendValueLines(std::uint64_t first, std::int64_t step,
                                            const Value* values, std::size_t count) {
  if (count == 0) return 0;
  if (runs_.empty()) BeginRun({}, false);
  const bool keepOld = runs_.back().longForm;
  const auto stepBits = static_cast<std::uint64_t>(step);
  std::size_t taken = writer_.PutValueLines(first, stepBits, values, count, keepOld);
  if (taken == 0) {
    MakeRoom(log_block::kMaxLineBytes);
    taken = writer_.PutValueLines(first, stepBits, values, count, keepOld);
  }
  NoteValues(values, nullptr, taken);
  return taken;
}

template <typename Old, typename Value>
std::size_t CorruptionLog::AppendReplacedLines(std::uint64_t first, std::int64_t step,
                                               std::size_t count, const std::uint8_t* replaced,
                                               const Old* oldValues, const Value* values,
                                               log_block::LineRule rule) {
  if (count == 0) return 0;
  if (runs_.empty()) BeginRun({}, false);
  const bool keepOld = runs_.back().longForm;
  const auto stepBits = static_cast<std::uint64_t>(step);
  std::size_t taken =
      writer_.PutReplacedLines(first, stepBits, count, replaced, oldValues, values, keepOld, rule);
  if (taken == 0) {
    MakeRoom(log_block::kMaxPickedBytes);
    taken = writer_.PutReplacedLines(first, stepBits, count, replaced, oldValues, values, keepOld,
                                     rule);
  }
  NoteValues(values, replaced, taken);
  return taken;
}

std::size_t CorruptionLog::AppendValues(std::uint64_t first, std::int64_t step,
                                        const std::uint8_t* values, std::size_t count) {
  return AppendValueLines(first, step, values, count);
}

std::size_t CorruptionLog::AppendValues(std::uint64_t first, std::int64_t step,
                                        const std::int32_t* values, std::size_t count) {
  return AppendValueLines(first, step, values, count);
}

std::size_t CorruptionLog::AppendReplaced(std::uint64_t first, std::int64_t step, std::size_t count,
                                          const std::uint8_t* replaced,
                                          const std::uint8_t* oldValues, const std::uint8_t* values,
                                          log_block::LineRule rule) {
  return AppendReplacedLines(first, step, count, replaced, oldValues, values, rule);
}

std::size_t CorruptionLog::AppendReplaced(std::uint64_t first, std::int64_t step, std::size_t count,
                                          const std::uint8_t* replaced,
                                          const std::uint16_t* oldValues,
                                          const std::int32_t* values, log_block::LineRule rule) {
  return AppendReplacedLines(first, step, count, replaced, oldValues, values, rule);
}

// Everything that can throw comes before the lines change, so a failure appends nothing.
void CorruptionLog::MakeRoom(std::size_t bytes) {
  if (writer_.HasRoom(bytes)) return;
  if (open_ && writer_.Capacity() < kBlockBytes) {
    const std::size_t capacity = std::min(2 * writer_.Capacity(), kBlockBytes);
    auto larger = NewLogBlockBytes(capacity + kSlack);
    std::memcpy(larger.get(), open_.get(), writer_.Size());
    writer_.Moved(larger.get(), capacity);
    open_ = std::move(larger);
    return;
  }
  if (open_) {
    writer_.Seal();
    store_.Add(openFirstLine_, openBase_, open_, writer_.Size(), writer_.Capacity() + kSlack);
    openFirstLine_ += writer_.Lines();
    openBase_ = writer_.Last();
    writer_.Reset(openBase_);
  }
  // Only the first block starts small: a log that has closed one is likely to grow.
  const std::size_t capacity = store_.Count() == 0 ? log_block::kFirstBlockBytes : kBlockBytes;
  if (IoStatus kept = store_.KeepWithin(Budget(), capacity + kSlack); !kept)
    throw Full(kept.Reason(), store_.Folder());
  OpenBlock(NewLogBlockBytes(capacity + kSlack), capacity);
}

void CorruptionLog::OpenBlock(LogBlockBytes data, std::size_t capacity) {
  open_ = std::move(data);
  writer_.Start(open_.get(), capacity, openBase_);
}

std::size_t CorruptionLog::BlockOf(std::size_t line) const {
  return line >= openFirstLine_ ? OpenNumber() : store_.Find(line);
}

CorruptionLog::BlockView CorruptionLog::View(std::size_t number,
                                             std::vector<std::uint8_t>& buffer) const {
  if (number == OpenNumber()) {
    writer_.Seal();
    return BlockView{open_.get(), writer_.Size(), openBase_, openFirstLine_};
  }
  const LogBlockStore::Block& block = store_.At(number);
  const std::uint8_t* bytes = nullptr;
  if (IoStatus read = store_.Read(number, buffer, bytes); !read) throw ReadError(read);
  return BlockView{bytes, block.size, block.base, block.firstLine};
}

const CorruptionLog::Located& CorruptionLog::Locate(std::size_t line) const {
  const std::size_t number = BlockOf(line);
  const std::size_t end = number == OpenNumber()        ? LineCount()
                          : number + 1 < store_.Count() ? store_.At(number + 1).firstLine
                                                        : openFirstLine_;
  DecodedBlock* decoded = nullptr;
  for (DecodedBlock& d : decoded_)
    if (d.number == number && d.lines == end) decoded = &d;
  if (!decoded) {
    decoded = &decoded_[nextDecoded_];
    nextDecoded_ = (nextDecoded_ + 1) % std::size(decoded_);
    decoded->number = SIZE_MAX;  // until it is whole
    decoded->entries.clear();
    const BlockView view = View(number, readBuffer_);
    std::size_t first = view.firstLine;
    log_block::BlockReader(view.bytes, view.size, view.base).ForEach([&](const LogEntry& entry) {
      decoded->entries.push_back(Located{first, entry});
      first += entry.count;
      return first < end;
    });
    decoded->number = number;
    decoded->lines = end;
  }
  const auto& entries = decoded->entries;
  const auto after =
      std::upper_bound(entries.begin(), entries.end(), line,
                       [](std::size_t l, const Located& e) { return l < e.firstLine; });
  if (after == entries.begin() || line - (after - 1)->firstLine >= (after - 1)->entry.count)
    throw std::runtime_error("The log's block of line " + std::to_string(line) + " is damaged");
  return *(after - 1);
}

const CorruptionLog::Run& CorruptionLog::RunOf(std::size_t line) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), line,
                       [](std::size_t l, const Run& run) { return l < run.firstLine; });
  return *(after - 1);
}

std::string CorruptionLog::Line(std::size_t index) const {
  if (index >= LineCount()) throw std::out_of_range("CorruptionLog::Line: no such line");
  const Located& at = Locate(index);
  const Run& run = RunOf(index);
  const LogEntry& e = at.entry;
  std::string line(maxLineLength_, '\0');
  const char* end =
      log_text::PutLine(line.data(), e.position + e.step * (index - at.firstLine),
                        e.typed ? &run.typedStartText : nullptr, run.longForm, e.oldValue, e.value);
  line.resize(static_cast<std::size_t>(end - line.data()));
  return line;
}

std::uint64_t CorruptionLog::PositionOf(std::size_t index) const {
  if (index >= LineCount()) throw std::out_of_range("CorruptionLog::PositionOf: no such line");
  const Located& at = Locate(index);
  return at.entry.position + at.entry.step * (index - at.firstLine);
}

CorruptionLog::WriteResult CorruptionLog::WriteText(std::ostream& out,
                                                    const Progress& progress) const {
  const std::size_t lineRoom = maxLineLength_ + 2;
  const std::size_t bufferBytes = std::max(kWriteBlock, 4 * lineRoom);
  const auto buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
  char* at = buffer.get();
  const char* const flushAt = buffer.get() + bufferBytes - lineRoom;
  const auto flush = [&] {
    out.write(buffer.get(), at - buffer.get());
    at = buffer.get();
    return static_cast<bool>(out);
  };

  std::vector<std::uint8_t> fileBuffer;
  const std::size_t total = LineCount();
  std::size_t line = 0;
  std::size_t run = 0;
  std::size_t nextRun = runs_.size() > 1 ? runs_[1].firstLine : SIZE_MAX;
  for (std::size_t number = 0; number <= OpenNumber(); ++number) {
    BlockView view{};
    if (number == OpenNumber()) {
      writer_.Seal();
      view = BlockView{open_.get(), writer_.Size(), openBase_, openFirstLine_};
    } else {
      const std::uint8_t* bytes = nullptr;
      if (IoStatus read = store_.Read(number, fileBuffer, bytes); !read) {
        out.setstate(std::ios::badbit);
        return WriteResult{WriteEnd::ReadFailed, read.Reason()};
      }
      view = BlockView{bytes, store_.At(number).size, store_.At(number).base, 0};
    }
    WriteEnd end = WriteEnd::Written;
    log_block::BlockReader(view.bytes, view.size, view.base).ForEach([&](const LogEntry& e) {
      for (std::uint64_t k = 0; k < e.count; ++k, ++line) {
        while (line >= nextRun) {
          ++run;
          nextRun = run + 1 < runs_.size() ? runs_[run + 1].firstLine : SIZE_MAX;
        }
        const Run& r = runs_[run];
        at = log_text::PutLine(at, e.position + e.step * k, e.typed ? &r.typedStartText : nullptr,
                               r.longForm, e.oldValue, e.value);
        std::memcpy(at, "\r\n", 2);
        at += 2;
        if (at < flushAt) continue;
        if (!flush()) {
          end = WriteEnd::StreamFailed;
        } else if (progress && !progress(line + 1, total)) {
          end = WriteEnd::Cancelled;
        }
        if (end != WriteEnd::Written) return false;
      }
      return true;
    });
    if (end != WriteEnd::Written) return WriteResult{end, {}};
  }
  if (!flush()) return WriteResult{WriteEnd::StreamFailed, {}};
  if (progress) (void)progress(total, total);  // all is written: too late to cancel
  return WriteResult{};
}

std::string CorruptionLog::Text() const {
  std::ostringstream out;
  WriteText(out);
  return std::move(out).str();
}

void CorruptionLog::Recode(const BlockView& view, std::size_t end) {
  log_block::BlockReader reader(view.bytes, view.size, view.base);
  // Appending ended the open group at every run's start; so does this.
  auto run = std::lower_bound(runs_.begin(), runs_.end(), view.firstLine,
                              [](const Run& r, std::size_t l) { return r.firstLine < l; });
  std::size_t line = view.firstLine;
  if (line >= end) return;
  reader.ForEach([&](const LogEntry& e) {
    for (; run != runs_.end() && run->firstLine <= line; ++run)
      if (run->firstLine == line) writer_.EndGroup();
    if (e.progression) {
      const std::uint64_t count = std::min<std::uint64_t>(e.count, end - line);
      writer_.PutProgression(e.position, e.step, count, e.oldValue, e.value);
      line += count;
    } else if (e.picked) {
      writer_.PutPickedLine(e, reader.Cycle());
      ++line;
    } else {
      if (e.typed || !writer_.Continue(e.position, e.oldValue, e.value))
        writer_.PutLine(e.position, e.oldValue, e.value, e.keepsOld, e.typed);
      ++line;
    }
    return line < end;
  });
}

void CorruptionLog::TruncateTo(std::size_t count) {
  if (count == 0) {
    DropAll();
    return;
  }
  count = std::min(count, LineCount());
  if (count < LineCount()) {
    // The block of the first line dropped: its lines before count are coded afresh into a new
    // open block (the same bytes, as they were appended the same way), the blocks after it go.
    const std::size_t number = BlockOf(count);
    std::vector<std::uint8_t> buffer;
    const BlockView view = View(number, buffer);
    LogBlockBytes data;
    if (count > view.firstLine) data = NewLogBlockBytes(kBlockBytes + kSlack);
    // Nothing below fails. The bytes viewed stay alive until they are coded afresh.
    const LogBlockBytes viewed = std::move(open_);
    openFirstLine_ = view.firstLine;
    openBase_ = view.base;
    if (data) {
      OpenBlock(std::move(data), kBlockBytes);
      Recode(view, count);
    } else {
      writer_.Reset(view.base);
    }
    store_.DropFrom(number);
    for (DecodedBlock& d : decoded_) d.number = SIZE_MAX;
  }
  // A run left without a line goes, and the bound is worked out again from the runs that stay.
  while (!runs_.empty() && runs_.back().firstLine >= count) runs_.pop_back();
  RecountLongest();
}

void CorruptionLog::DropAll() {
  store_.Clear();
  open_.reset();
  openFirstLine_ = 0;
  openBase_ = 0;
  writer_.Reset(0);
  runs_.clear();
  maxLineLength_ = 0;
  wideValues_ = false;
  for (DecodedBlock& d : decoded_) d = DecodedBlock{};
  readBuffer_ = {};
}

std::size_t CorruptionLog::MemoryBytes() const {
  std::size_t bytes = store_.MemoryBytes() + (open_ ? writer_.Capacity() + kSlack : 0) +
                      runs_.capacity() * sizeof(Run) + readBuffer_.capacity();
  for (const Run& run : runs_) bytes += run.typedStartText.capacity();
  for (const DecodedBlock& d : decoded_) bytes += d.entries.capacity() * sizeof(Located);
  return bytes;
}

}  // namespace Quarnel32
