#include "engine/run_journal.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/conversions.h"
#include "engine/file_fingerprint.h"
#include "engine/outlets.h"

namespace Quarnel32 {
namespace {

// Equal bytes between two changed ones shorter than this ride along in one piece.
constexpr std::size_t kGap = 32;
// A stretch ends at a whole lane of equal bytes, and a gap this long holds one however it lies.
static_assert(RunJournal::kApartBytes >= 2 * kGap);
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Reads the target a block at a time and serves the pieces' reads from the block in hand: a run
// that changed bytes far apart has hundreds of thousands of small pieces, which would otherwise
// cost a read call each. Only while nothing is written to the target.
class BlockReader {
 public:
  explicit BlockReader(const File& target) : target_(target) {}

  // As File::ReadAt: got falls short of size only at the end of the file.
  IoStatus ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
      const std::uint64_t at = offset + got;
      if (!Holds(at)) {
        if (IoStatus status = Load(at); !status) return status;
        if (!Holds(at)) return {};  // the end of the file
      }
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(size - got, start_ + valid_ - at));
      std::memcpy(data + got, block_.data() + (at - start_), take);
      got += take;
    }
    return {};
  }

 private:
  [[nodiscard]] bool Holds(std::uint64_t at) const {
    return loaded_ && at >= start_ && at < start_ + valid_;
  }
  IoStatus Load(std::uint64_t at) {
    block_.resize(kBlock);
    start_ = at - at % kBlock;
    loaded_ = false;
    if (IoStatus status = target_.ReadAt(start_, block_.data(), kBlock, valid_); !status)
      return status;
    loaded_ = true;
    return {};
  }

  const File& target_;
  std::vector<std::uint8_t> block_;
  std::uint64_t start_ = 0;
  std::size_t valid_ = 0;
  bool loaded_ = false;
};

// A piece's bytes as the target holds them, as a hash (zeros past the end of the file).
IoStatus HashTarget(BlockReader& target, std::uint64_t offset, std::uint64_t size,
                    std::uint64_t& hash) {
  Fingerprint print;
  std::uint8_t small[256];
  std::vector<std::uint8_t> large;
  std::uint8_t* block = small;
  if (size > sizeof small) {
    large.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
    block = large.data();
  }
  const std::size_t capacity = size > sizeof small ? large.size() : sizeof small;
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, capacity));
    std::size_t got = 0;
    if (IoStatus status = target.ReadAt(offset + done, block, take, got); !status) return status;
    if (got < take) std::fill(block + got, block + take, std::uint8_t{0});
    print.Add(reinterpret_cast<const char*>(block), take);
    done += take;
  }
  hash = print.Hash();
  return {};
}

// Writes the pieces of a run into the target a block at a time: the pieces that fall in one
// block are gathered in it, the equal bytes between them read from the target, and written with
// one call. A run that changed bytes far apart would otherwise cost a write call a piece.
class BlockWriter {
 public:
  BlockWriter(File& target, const ByteStore& store) : target_(target), store_(store) {}

  // size bytes kept in the store from stored on, for the target at offset.
  IoStatus Put(std::uint64_t offset, std::uint64_t stored, std::uint64_t size) {
    for (std::uint64_t done = 0; done < size;) {
      const std::uint64_t at = offset + done;
      if (!InBlock(at)) {
        if (IoStatus status = Flush(); !status) return status;
        start_ = at - at % kBlock;
        block_.resize(kBlock);
      }
      const auto first = static_cast<std::size_t>(at - start_);
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock - first));
      const std::size_t last = first + take;
      if (lo_ < hi_ && (last < lo_ || first > hi_)) {
        // A gap between what is gathered and this piece: its bytes come from the target.
        if (IoStatus status = LoadAround(); !status) return status;
      }
      if (IoStatus status = store_.Read(stored + done, block_.data() + first, take); !status)
        return status;
      lo_ = lo_ < hi_ ? std::min(lo_, first) : first;
      hi_ = std::max(hi_, last);
      done += take;
    }
    return {};
  }

  // Writes what is gathered. On a failure, failedAt() tells where the target stopped taking it.
  IoStatus Flush() {
    if (lo_ >= hi_) return {};
    std::size_t written = 0;
    IoStatus status = target_.WriteAt(start_ + lo_, block_.data() + lo_, hi_ - lo_, written);
    failedAt_ = start_ + lo_ + written;
    lo_ = hi_ = 0;
    loaded_ = false;
    return status;
  }

  [[nodiscard]] std::uint64_t failedAt() const { return failedAt_; }

 private:
  [[nodiscard]] bool InBlock(std::uint64_t at) const {
    return !block_.empty() && at >= start_ && at < start_ + kBlock;
  }
  // Reads the block's bytes from the target around the ones gathered so far.
  IoStatus LoadAround() {
    if (loaded_) return {};
    spare_.assign(kBlock, 0);
    std::size_t got = 0;
    if (IoStatus status = target_.ReadAt(start_, spare_.data(), kBlock, got); !status)
      return status;
    std::copy(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(lo_), block_.begin());
    std::copy(spare_.begin() + static_cast<std::ptrdiff_t>(hi_), spare_.end(),
              block_.begin() + static_cast<std::ptrdiff_t>(hi_));
    loaded_ = true;
    return {};
  }

  File& target_;
  const ByteStore& store_;
  std::vector<std::uint8_t> block_;
  std::vector<std::uint8_t> spare_;
  std::uint64_t start_ = 0;
  std::size_t lo_ = 0;  // the bytes gathered: [lo_, hi_) of the block
  std::size_t hi_ = 0;
  bool loaded_ = false;  // the rest of the block holds the target's bytes
  std::uint64_t failedAt_ = 0;
};

IoStatus ReadIntoStore(BlockReader& target, std::uint64_t offset, std::uint64_t size,
                       ByteStore& store) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    std::size_t got = 0;
    if (IoStatus status = target.ReadAt(offset + done, block.data(), take, got); !status)
      return status;
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
    if (IoStatus status = store.Append(block.data(), take); !status) return status;
    done += take;
  }
  return {};
}

// Whether every byte of a piece in the target is either its earlier byte or the run's: what a
// piece holds where an Undo or Redo stopped part way through it.
bool HoldsOneOrTheOther(BlockReader& target, std::uint64_t offset, std::uint64_t size,
                        const ByteStore& earlier, const ByteStore& own, std::uint64_t stored) {
  std::vector<std::uint8_t> now, a, b;
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    now.resize(take);
    a.resize(take);
    b.resize(take);
    std::size_t got = 0;
    if (!target.ReadAt(offset + done, now.data(), take, got) || got < take) return false;
    if (!earlier.Read(stored + done, a.data(), take) || !own.Read(stored + done, b.data(), take))
      return false;
    for (std::size_t i = 0; i < take; ++i)
      if (now[i] != a[i] && now[i] != b[i]) return false;
    done += take;
  }
  return true;
}

std::string At(std::uint64_t offset) {
  return "&H" + HexRender(static_cast<std::int64_t>(offset + 1));
}

// For use only before the target is written or resized, since the text promises that nothing
// changed. Later failures return PartWay instead.
HistoryResult Refused(std::string text) {
  return HistoryResult{HistoryResult::Outcome::Refused, std::move(text) + "\r\n" + kNothingChanged};
}

}  // namespace

// Moves the running hash into the last piece and starts a new one. It must run once per piece,
// after its last byte: a second call with nothing added would replace the hash with that of no
// bytes.
void RunJournal::SealLast() {
  if (pieces_.empty()) return;
  pieces_.back().afterHash = lastAfter_.Hash();
  lastAfter_ = Fingerprint();
}

// Adds one changed stretch, either by growing the last piece or by starting a new one. Bytes the
// last piece already holds are trimmed off first, so their first earlier values stay and changed_
// does not count them twice.
IoStatus RunJournal::AddPiece(std::uint64_t offset, const std::uint8_t* before,
                              const std::uint8_t* after, std::size_t size) {
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    const std::uint64_t lastEnd = last.offset + last.size;
    // Windows come in the walk's order, up or down, so a range can only meet the piece before it.
    // Bytes that piece holds keep the earlier values kept there; the run's bytes there changed.
    if (offset >= last.offset && offset < lastEnd) {
      // With a last piece of 100 to 109 and a range of 8 bytes at 105, skip is 5: three bytes
      // remain at 110 and extend that piece. The min keeps size from wrapping when the range lies
      // wholly inside.
      const std::uint64_t skip = std::min<std::uint64_t>(lastEnd - offset, size);
      offset += skip;
      before += skip;
      after += skip;
      size -= static_cast<std::size_t>(skip);
      last.stale = true;
    } else if (offset < last.offset && offset + size > last.offset) {
      // Going down, a range of 8 bytes at 96 against a piece that starts at 100 keeps only its
      // first 4 bytes.
      size = static_cast<std::size_t>(last.offset - offset);
      last.stale = true;
    }
    // The whole range lay in the last piece; the stale mark alone makes Finish hash it again.
    if (size == 0) return {};
    if (offset == lastEnd) {
      // Only the last piece can grow, since its earlier bytes must lie in one run at the end of
      // before_. Appending first means a failure leaves the piece's size, its hash and changed_ as
      // they were.
      if (IoStatus stored = before_.Append(before, size); !stored) return stored;
      lastAfter_.Add(reinterpret_cast<const char*>(after), size);
      last.size += size;
      changed_ += size;
      return {};
    }
  }
  // Must come before push_back, because it works on whichever piece is last.
  SealLast();
  const std::uint64_t stored = before_.Size();
  if (IoStatus status = before_.Append(before, size); !status) return status;
  lastAfter_.Add(reinterpret_cast<const char*>(after), size);
  // Both hashes start at 0: SealLast sets the first, HashEarlierBytes the second.
  pieces_.push_back(Piece{offset, size, stored, 0, 0, false});
  // Counts the short equal stretches that ride along too, so the number shown after Undo can
  // exceed the bytes that really differ.
  changed_ += size;
  return {};
}

// Final for this journal: Record then does nothing and Undo refuses the run. Empty also turns
// false, so the run does not pass for one that changed nothing.
void RunJournal::MarkIncomplete() {
  complete_ = false;
  pieces_.clear();
  before_.Clear();
  after_.Clear();
}

// Each store gets the full budget, so the two together may take twice as much memory.
void RunJournal::SetBudget(std::size_t bytes) {
  before_.SetBudget(bytes);
  after_.SetBudget(bytes);
}

namespace {

// Copying with memcpy allows any alignment; eight bytes must be readable at the address.
std::uint64_t Word(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Differences are looked for a lane of 32 bytes at a time: a dense run differs in every lane, a
// sparse one in few, and either way a lane costs a handful of operations.
constexpr std::size_t kLane = kGap;

bool LaneEqual(const std::uint8_t* a, const std::uint8_t* b) {
  return ((Word(a) ^ Word(b)) | (Word(a + 8) ^ Word(b + 8)) | (Word(a + 16) ^ Word(b + 16)) |
          (Word(a + 24) ^ Word(b + 24))) == 0;
}

// Where the next byte that differs lies, from i on (size when none does).
std::size_t NextDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t i,
                           std::size_t size) {
  while (i + kLane <= size && LaneEqual(a + i, b + i)) i += kLane;
  while (i + 8 <= size && Word(a + i) == Word(b + i)) i += 8;
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

// One past the last differing byte of the stretch that starts at first (a differing byte): it
// ends before a lane of equal bytes. Equal bytes either side of a lane boundary that add up to a
// gap ride along too.
std::size_t StretchEnd(const std::uint8_t* a, const std::uint8_t* b, std::size_t first,
                       std::size_t size) {
  // The bytes that hold the last difference found so far.
  std::size_t lane = first;
  std::size_t laneEnd = first + 1;
  std::size_t j = first + 1;
  while (j + kLane <= size && !LaneEqual(a + j, b + j)) {
    lane = j;
    laneEnd = j + kLane;
    j += kLane;
  }
  if (j + kLane > size) {
    // Less than a lane is left: a difference there ends the stretch.
    for (std::size_t k = size; k > j; --k)
      if (a[k - 1] != b[k - 1]) return k;
  }
  std::size_t end = laneEnd;
  while (end > lane + 1 && a[end - 1] == b[end - 1]) --end;
  return end;
}

}  // namespace

IoStatus RunJournal::Record(std::uint64_t offset, const std::uint8_t* before,
                            const std::uint8_t* after, std::size_t size) {
  // Reports success, so that a pass that has lost its Undo still runs on.
  if (!complete_) return {};
  for (std::size_t i = NextDifference(before, after, 0, size); i < size;
       i = NextDifference(before, after, i, size)) {
    const std::size_t end = StretchEnd(before, after, i, size);
    if (IoStatus added = AddPiece(offset + i, before + i, after + i, end - i); !added) return added;
    i = end;
  }
  return {};
}

IoStatus RunJournal::Finish(File& target, std::uint64_t lengthBefore) {
  lengthBefore_ = lengthBefore;
  if (IoStatus status = target.Size(lengthAfter_); !status) return status;
  if (!complete_) return {};
  SealLast();
  // A piece a later range changed is hashed as the target holds it now.
  BlockReader reader(target);
  for (Piece& piece : pieces_) {
    if (!piece.stale) continue;
    if (IoStatus status = HashTarget(reader, piece.offset, piece.size, piece.afterHash); !status)
      return status;
  }
  return {};
}

IoStatus RunJournal::HashEarlierBytes() {
  if (beforeHashed_) return {};
  std::vector<std::uint8_t> block;
  for (Piece& piece : pieces_) {
    Fingerprint print;
    for (std::uint64_t done = 0; done < piece.size;) {
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, kBlock));
      block.resize(take);
      if (IoStatus status = before_.Read(piece.stored + done, block.data(), take); !status)
        return status;
      print.Add(reinterpret_cast<const char*>(block.data()), take);
      done += take;
    }
    piece.beforeHash = print.Hash();
  }
  beforeHashed_ = true;
  return {};
}

// Uses capacity rather than size, to count the memory the list has reserved.
std::uint64_t RunJournal::JournalBytes() const {
  return before_.MemoryBytes() + before_.FileBytes() + after_.MemoryBytes() + after_.FileBytes() +
         pieces_.capacity() * sizeof(Piece);
}

void RunJournal::SetFolder(const std::string& folder) {
  before_.SetFolder(folder);
  after_.SetFolder(folder);
}

void RunHistory::Push(RunJournal&& run) {
  // Undone runs expect the bytes that stood before this run, so they could not be redone over it.
  undone_.clear();
  done_.push_back(std::move(run));
}

void RunHistory::Clear() {
  done_.clear();
  undone_.clear();
}

HistoryResult RunHistory::Undo(const std::string& path) {
  if (done_.empty()) return Refused("There is no run to undo.");
  RunJournal& run = done_.back();
  if (!run.complete_)
    return Refused(
        "The last run wrote bytes whose earlier values it could not read, so it "
        "cannot be undone.");
  if (IoStatus hashed = run.HashEarlierBytes(); !hashed)
    return Refused("Could not read back the bytes the last run replaced: " + hashed.Reason() + ".");
  File target;
  if (IoStatus opened = target.Open(path, File::Mode::ReadWrite); !opened)
    return Refused("Could not open the target file " + path + ": " + opened.Reason() + ".");
  // Every piece must hold the run's bytes, or the earlier ones where an Undo stopped part way.
  BlockReader reader(target);
  std::vector<bool> toUndo;
  for (const RunJournal::Piece& piece : run.pieces_) {
    std::uint64_t hash = 0;
    if (IoStatus status = HashTarget(reader, piece.offset, piece.size, hash); !status)
      return Refused("Could not read the target file " + path + " at position " + At(piece.offset) +
                     ": " + status.Reason() + ".");
    const bool mixed =
        hash != piece.afterHash && hash != piece.beforeHash && run.afterKept_ &&
        HoldsOneOrTheOther(reader, piece.offset, piece.size, run.before_, run.after_, piece.stored);
    if (hash != piece.afterHash && hash != piece.beforeHash && !mixed)
      return Refused("The target file " + path + " has changed since the last run: the bytes at " +
                     At(piece.offset) + " are not the ones it wrote, so it cannot be undone.");
    toUndo.push_back(hash != piece.beforeHash);
  }
  // The run's own bytes are kept first, for Redo.
  if (!run.afterKept_) {
    for (const RunJournal::Piece& piece : run.pieces_) {
      if (IoStatus status = ReadIntoStore(reader, piece.offset, piece.size, run.after_); !status)
        return Refused("Could not keep the bytes of the last run for Redo: " + status.Reason() +
                       ".");
    }
    run.afterKept_ = true;
  }
  BlockWriter writer(target, run.before_);
  IoStatus wrote;
  for (std::size_t k = run.pieces_.size(); wrote && k-- > 0;) {
    if (!toUndo[k]) continue;
    const RunJournal::Piece& piece = run.pieces_[k];
    wrote = writer.Put(piece.offset, piece.stored, piece.size);
  }
  if (wrote) wrote = writer.Flush();
  if (!wrote)
    return HistoryResult{HistoryResult::Outcome::PartWay,
                         "Undo stopped part way: the target file " + path +
                             " could not be written at position " + At(writer.failedAt()) + ": " +
                             wrote.Reason() +
                             ".\r\nIt is only partly put back; press Undo again to complete it."};
  std::uint64_t length = 0;
  IoStatus status = target.Size(length);
  if (status && length > run.lengthBefore_) status = target.Truncate(run.lengthBefore_);
  if (status) status = target.Close();
  if (!status)
    return HistoryResult{HistoryResult::Outcome::PartWay,
                         "Undo stopped part way: the target file " + path +
                             " could not be finished: " + status.Reason() +
                             ".\r\nPress Undo again to complete it."};
  const std::uint64_t changed = run.changed_;
  undone_.push_back(std::move(run));
  done_.pop_back();
  return HistoryResult{HistoryResult::Outcome::Done,
                       "Erode undone: " + std::to_string(changed) + " bytes put back"};
}

HistoryResult RunHistory::Redo(const std::string& path) {
  if (undone_.empty()) return Refused("There is no run to redo.");
  RunJournal& run = undone_.back();
  File target;
  if (IoStatus opened = target.Open(path, File::Mode::ReadWrite); !opened)
    return Refused("Could not open the target file " + path + ": " + opened.Reason() + ".");
  BlockReader reader(target);
  std::vector<bool> toRedo;
  for (const RunJournal::Piece& piece : run.pieces_) {
    std::uint64_t hash = 0;
    if (IoStatus status = HashTarget(reader, piece.offset, piece.size, hash); !status)
      return Refused("Could not read the target file " + path + " at position " + At(piece.offset) +
                     ": " + status.Reason() + ".");
    const bool mixed =
        hash != piece.afterHash && hash != piece.beforeHash &&
        HoldsOneOrTheOther(reader, piece.offset, piece.size, run.before_, run.after_, piece.stored);
    if (hash != piece.afterHash && hash != piece.beforeHash && !mixed)
      return Refused("The target file " + path +
                     " has changed since the run was undone: the "
                     "bytes at " +
                     At(piece.offset) +
                     " are not the ones it held, so the run cannot "
                     "be done again.");
    toRedo.push_back(hash != piece.afterHash);
  }
  IoStatus status;
  std::uint64_t length = 0;
  status = target.Size(length);
  if (status && length < run.lengthAfter_) status = target.Truncate(run.lengthAfter_);
  BlockWriter writer(target, run.after_);
  for (std::size_t k = 0; status && k < run.pieces_.size(); ++k) {
    if (!toRedo[k]) continue;
    const RunJournal::Piece& piece = run.pieces_[k];
    status = writer.Put(piece.offset, piece.stored, piece.size);
  }
  if (status) status = writer.Flush();
  if (status) status = target.Close();
  if (!status)
    return HistoryResult{HistoryResult::Outcome::PartWay,
                         "Redo stopped part way: the target file " + path +
                             " could not be "
                             "written: " +
                             status.Reason() + ".\r\nPress Redo again to complete it."};
  const std::uint64_t changed = run.changed_;
  done_.push_back(std::move(run));
  undone_.pop_back();
  return HistoryResult{HistoryResult::Outcome::Done,
                       "Erode done again: " + std::to_string(changed) + " bytes written"};
}

}  // namespace Quarnel32
