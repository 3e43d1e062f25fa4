/*
 * Keeps what a pass replaced in a target file and puts it back or writes it again. Record cuts
 * each written range into stretches that differ, and AddPiece turns these into pieces whose
 * earlier bytes go to before_. Finish must follow the last Record and come before Push, as it
 * completes the hashes. Undo and Redo move a run between done_ and undone_; both check every piece
 * against its two hashes before the first write, so a refusal leaves the target as it was. A run
 * stopped part way stays in its list, and the same call resumes it.
 */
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
// 1 MiB, the most that a hash or copy loop holds in one buffer, however large the piece is.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Reads a piece's bytes from the target, block by block, into a hash.
IoStatus HashTarget(const File& target, std::uint64_t offset, std::uint64_t size,
                    std::uint64_t& hash) {
  Fingerprint print;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    std::size_t got = 0;
    if (IoStatus status = target.ReadAt(offset + done, block.data(), take, got); !status)
      return status;
    // Bytes past the end of the file count as zeros, as TargetWindow fills them when it keeps the
    // original. After an Undo has cut the file, a piece beyond the end therefore still matches its
    // beforeHash.
    if (got < take) std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
    print.Add(reinterpret_cast<const char*>(block.data()), take);
    done += take;
  }
  hash = print.Hash();
  return {};
}

// Copies size bytes between the target and a store, in blocks.
IoStatus WriteFromStore(File& target, std::uint64_t offset, const ByteStore& store,
                        std::uint64_t stored, std::uint64_t size) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    // Blocks written before a failure stay in the target; this is how a piece comes to hold a mix
    // of old and new bytes.
    if (IoStatus status = store.Read(stored + done, block.data(), take); !status) return status;
    std::size_t written = 0;
    if (IoStatus status = target.WriteAt(offset + done, block.data(), take, written); !status)
      return status;
    done += take;
  }
  return {};
}

IoStatus ReadIntoStore(const File& target, std::uint64_t offset, std::uint64_t size,
                       ByteStore& store) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    std::size_t got = 0;
    if (IoStatus status = target.ReadAt(offset + done, block.data(), take, got); !status)
      return status;
    // Zeros stand in for bytes past the end, so exactly size bytes are appended and the offsets in
    // the store stay in step with those in before_.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
    if (IoStatus status = store.Append(block.data(), take); !status) return status;
    done += take;
  }
  return {};
}

// Whether every byte of a piece in the target is either its earlier byte or the run's: what a
// piece holds where an Undo or Redo stopped part way through it.
bool HoldsOneOrTheOther(const File& target, std::uint64_t offset, std::uint64_t size,
                        const ByteStore& earlier, const ByteStore& own, std::uint64_t stored) {
  std::vector<std::uint8_t> now, a, b;
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    now.resize(take);
    a.resize(take);
    b.resize(take);
    std::size_t got = 0;
    // A short read is no match here. Undo cuts the file only after its last piece and Redo
    // lengthens it before its first, so a piece either of them left half written lies wholly
    // inside the file.
    if (!target.ReadAt(offset + done, now.data(), take, got) || got < take) return false;
    // One offset serves both stores, because the run's bytes were appended piece by piece in the
    // order and sizes of the earlier ones.
    if (!earlier.Read(stored + done, a.data(), take) || !own.Read(stored + done, b.data(), take))
      return false;
    for (std::size_t i = 0; i < take; ++i)
      if (now[i] != a[i] && now[i] != b[i]) return false;
    done += take;
  }
  return true;
}

// Messages count positions from 1, so offset 255 is shown as position 256, in hexadecimal.
std::string At(std::uint64_t offset) { return "&H" + HexRender(static_cast<std::int64_t>(offset + 1)); }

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

// Where the next byte that differs lies, from i on (size when none does), eight bytes at a time.
std::size_t NextDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t i,
                           std::size_t size) {
  while (i + 8 <= size && Word(a + i) == Word(b + i)) i += 8;
  while (i < size && a[i] == b[i]) ++i;
  // The word loop stops at the first unequal word or near the end, and the byte loop finds the
  // exact place. From 0 with a difference at 13, i goes to 8 by words, then to 13 by bytes.
  return i;
}

// One past the last differing byte of the stretch that starts at first: it ends where kGap equal
// bytes in a row follow.
std::size_t StretchEnd(const std::uint8_t* a, const std::uint8_t* b, std::size_t first,
                       std::size_t size) {
  // The byte at first is known to differ, so the stretch holds at least one byte. Since whole
  // words are tested, up to 38 equal bytes can be bridged when the last word checked begins 31
  // bytes after end.
  std::size_t end = first + 1;
  std::size_t j = end;
  while (j < size && j - end < kGap) {
    if (j + 8 <= size) {
      // If byte 2 is the highest that differs, say 0xFF0000, there are 40 leading zero bits, or 5
      // bytes, and end becomes j + 3, one past it.
      const std::uint64_t differ = Word(a + j) ^ Word(b + j);
      // The highest differing byte of the word (little-endian: the top set bit's byte).
      if (differ != 0) end = j + 8 - static_cast<std::size_t>(__builtin_clzll(differ) >> 3);
      j += 8;
    } else {
      // With fewer than eight bytes left, a word would read past the buffers.
      if (a[j] != b[j]) end = j + 1;
      ++j;
    }
  }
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

// Needs the target still open, with all of the run's writes done.
IoStatus RunJournal::Finish(File& target, std::uint64_t lengthBefore) {
  lengthBefore_ = lengthBefore;
  if (IoStatus status = target.Size(lengthAfter_); !status) return status;
  if (!complete_) return {};
  SealLast();
  // A piece a later range changed is hashed as the target holds it now.
  for (Piece& piece : pieces_) {
    // Other pieces keep the hash built while they were recorded, which saves reading them back.
    if (!piece.stale) continue;
    if (IoStatus status = HashTarget(target, piece.offset, piece.size, piece.afterHash); !status)
      return status;
  }
  return {};
}

// Works from before_ alone, without the target. The flag is set only after the last piece, so a
// failure part way makes the next call start over.
IoStatus RunJournal::HashEarlierBytes() {
  if (beforeHashed_) return {};
  std::vector<std::uint8_t> block;
  for (Piece& piece : pieces_) {
    Fingerprint print;
    for (std::uint64_t done = 0; done < piece.size;) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - done, kBlock));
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
  // Only the newest run is ever tried, so an incomplete one also bars the way to the older runs.
  if (!run.complete_)
    return Refused("The last run wrote bytes whose earlier values it could not read, so it "
                   "cannot be undone.");
  if (IoStatus hashed = run.HashEarlierBytes(); !hashed)
    return Refused("Could not read back the bytes the last run replaced: " + hashed.Reason() + ".");
  File target;
  if (IoStatus opened = target.Open(path, File::Mode::ReadWrite); !opened)
    return Refused("Could not open the target file " + path + ": " + opened.Reason() + ".");
  // Every piece must hold the run's bytes, or the earlier ones where an Undo stopped part way.
  std::vector<bool> toUndo;
  for (const RunJournal::Piece& piece : run.pieces_) {
    std::uint64_t hash = 0;
    if (IoStatus status = HashTarget(target, piece.offset, piece.size, hash); !status)
      return Refused("Could not read the target file " + path + " at position " +
                     At(piece.offset) + ": " + status.Reason() + ".");
    // The byte comparison needs the run's bytes in after_, which exist only once an Undo has got
    // past keeping them.
    const bool mixed = hash != piece.afterHash && hash != piece.beforeHash &&
                       run.afterKept_ &&
                       HoldsOneOrTheOther(target, piece.offset, piece.size, run.before_,
                                          run.after_, piece.stored);
    if (hash != piece.afterHash && hash != piece.beforeHash && !mixed)
      return Refused("The target file " + path + " has changed since the last run: the bytes at " +
                     At(piece.offset) + " are not the ones it wrote, so it cannot be undone.");
    // Pieces that already hold their earlier bytes are skipped, which lets a second Undo pick up
    // where the first stopped.
    toUndo.push_back(hash != piece.beforeHash);
  }
  // The run's own bytes are kept first, for Redo.
  if (!run.afterKept_) {
    // Must come before the first write, as the target is the only source of these bytes. The flag
    // stops a resumed Undo from reading bytes already put back.
    for (const RunJournal::Piece& piece : run.pieces_) {
      if (IoStatus status = ReadIntoStore(target, piece.offset, piece.size, run.after_); !status)
        return Refused("Could not keep the bytes of the last run for Redo: " + status.Reason() +
                       ".");
    }
    run.afterKept_ = true;
  }
  for (std::size_t k = run.pieces_.size(); k-- > 0;) {
    if (!toUndo[k]) continue;
    const RunJournal::Piece& piece = run.pieces_[k];
    if (IoStatus status = WriteFromStore(target, piece.offset, run.before_, piece.stored, piece.size);
        !status)
      return HistoryResult{HistoryResult::Outcome::PartWay,
                           "Undo stopped part way: the target file " + path +
                               " could not be written at position " + At(piece.offset) + ": " +
                               status.Reason() +
                               ".\r\nIt is only partly put back; press Undo again to complete it."};
  }
  std::uint64_t length = 0;
  IoStatus status = target.Size(length);
  // Bytes the run added past the old end go only now: if it grew a file from 1000 to 1004 bytes,
  // the pieces are written first, then the last 4 are cut off.
  if (status && length > run.lengthBefore_) status = target.Truncate(run.lengthBefore_);
  // A failed Close counts as a failed Undo, so the run stays in done_.
  if (status) status = target.Close();
  if (!status)
    return HistoryResult{HistoryResult::Outcome::PartWay,
                         "Undo stopped part way: the target file " + path +
                             " could not be finished: " + status.Reason() +
                             ".\r\nPress Undo again to complete it."};
  // Read before the move, since run still refers to the element that is moved from and then
  // popped.
  const std::uint64_t changed = run.changed_;
  undone_.push_back(std::move(run));
  done_.pop_back();
  return HistoryResult{HistoryResult::Outcome::Done,
                       "Erode undone: " + std::to_string(changed) + " bytes put back"};
}

// Needs no check of complete_ or afterKept_: a run reaches undone_ only through a finished Undo,
// which has seen to both.
HistoryResult RunHistory::Redo(const std::string& path) {
  if (undone_.empty()) return Refused("There is no run to redo.");
  RunJournal& run = undone_.back();
  File target;
  if (IoStatus opened = target.Open(path, File::Mode::ReadWrite); !opened)
    return Refused("Could not open the target file " + path + ": " + opened.Reason() + ".");
  std::vector<bool> toRedo;
  for (const RunJournal::Piece& piece : run.pieces_) {
    std::uint64_t hash = 0;
    if (IoStatus status = HashTarget(target, piece.offset, piece.size, hash); !status)
      return Refused("Could not read the target file " + path + " at position " +
                     At(piece.offset) + ": " + status.Reason() + ".");
    const bool mixed = hash != piece.afterHash && hash != piece.beforeHash &&
                       HoldsOneOrTheOther(target, piece.offset, piece.size, run.before_,
                                          run.after_, piece.stored);
    if (hash != piece.afterHash && hash != piece.beforeHash && !mixed)
      return Refused("The target file " + path + " has changed since the run was undone: the "
                     "bytes at " + At(piece.offset) + " are not the ones it held, so the run cannot "
                     "be done again.");
    toRedo.push_back(hash != piece.afterHash);
  }
  IoStatus status;
  std::uint64_t length = 0;
  status = target.Size(length);
  // The length comes first, so that every piece is written inside the file and a Redo that stops
  // can be recognised piece by piece.
  if (status && length < run.lengthAfter_) status = target.Truncate(run.lengthAfter_);
  // The first failure ends the loop through status, and the later steps are skipped with it.
  for (std::size_t k = 0; status && k < run.pieces_.size(); ++k) {
    if (!toRedo[k]) continue;
    const RunJournal::Piece& piece = run.pieces_[k];
    status = WriteFromStore(target, piece.offset, run.after_, piece.stored, piece.size);
  }
  if (status) status = target.Close();
  if (!status)
    return HistoryResult{HistoryResult::Outcome::PartWay,
                         "Redo stopped part way: the target file " + path + " could not be "
                         "written: " + status.Reason() + ".\r\nPress Redo again to complete it."};
  const std::uint64_t changed = run.changed_;
  // Goes straight to done_ rather than through Push, which would clear the other runs still
  // waiting for Redo.
  done_.push_back(std::move(run));
  undone_.pop_back();
  return HistoryResult{HistoryResult::Outcome::Done,
                       "Erode done again: " + std::to_string(changed) + " bytes written"};
}

}  // namespace Quarnel32
