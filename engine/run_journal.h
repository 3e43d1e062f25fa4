#pragma once
// What a pass replaced, so that it can be undone and done again: the ranges of bytes it changed,
// with the bytes they held before, and a hash of what the run left there. Undo puts the earlier
// bytes back only while the run's own bytes still stand; Redo writes the run's bytes again only
// while the earlier ones stand. Runs are kept in a history from the load on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_store.h"
#include "engine/file_fingerprint.h"
#include "engine/file_io.h"
#include "engine/large_memory.h"

namespace Quarnel32 {

class RunJournal {
 public:
  // A range the pass wrote back: the bytes there before the pass and after it. Only the bytes
  // that differ are kept (short stretches of equal bytes between them ride along). Ranges come
  // in the order written; one may start inside the range before it (a word's high byte ends one
  // window and begins the next), and its earlier bytes there are the ones already kept.
  IoStatus Record(std::uint64_t offset, const std::uint8_t* before, const std::uint8_t* after,
                  std::size_t size);
  // Differences at least this many equal bytes apart are kept apart: recording the ranges around
  // them one by one keeps the same pieces as recording the range that holds them all.
  static constexpr std::size_t kApartBytes = 64;
  // Some bytes were written without their earlier values known (or kept): the run cannot be
  // undone, and what was kept goes.
  void MarkIncomplete();
  // How much memory the kept bytes may take before they go to a file.
  void SetBudget(std::size_t bytes);

  // After the pass: the file's lengths before and after, and the hash of every range as the
  // target now holds it.
  IoStatus Finish(File& target, std::uint64_t lengthBefore);

  // Nothing changed: no range, no change of length, and nothing unknown.
  [[nodiscard]] bool Empty() const {
    return complete_ && pieces_.empty() && lengthBefore_ == lengthAfter_;
  }
  [[nodiscard]] bool Complete() const { return complete_; }
  [[nodiscard]] std::uint64_t ChangedBytes() const { return changed_; }
  // Memory and file the journal takes, for what it costs a changed byte.
  [[nodiscard]] std::uint64_t JournalBytes() const;
  void SetFolder(const std::string& folder);

 private:
  friend class RunHistory;
  struct Piece {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t stored = 0;      // where its earlier bytes start in before_ (and after_)
    std::uint64_t afterHash = 0;   // of the run's bytes
    std::uint64_t beforeHash = 0;  // of the earlier bytes
    bool stale = false;  // a later range changed some of its bytes: hashed again at the end
  };
  IoStatus AddPiece(std::uint64_t offset, const std::uint8_t* before, const std::uint8_t* after,
                    std::size_t size);
  // Ends the last piece: its hash from what was added to it.
  void SealLast();
  // The hashes of the earlier bytes, made when first needed (by Undo) rather than during the pass.
  IoStatus HashEarlierBytes();

  std::vector<Piece, LargeAllocator<Piece>> pieces_;
  Fingerprint lastAfter_;  // of the last piece's bytes, while it may still grow
  ByteStore before_;
  ByteStore after_;  // filled when the run is undone, for Redo
  bool afterKept_ = false;
  bool beforeHashed_ = false;
  std::uint64_t lengthBefore_ = 0;
  std::uint64_t lengthAfter_ = 0;
  std::uint64_t changed_ = 0;
  bool complete_ = true;
};

// What Undo or Redo did: done, refused (nothing changed) or stopped part way; the text for the
// box or the status line.
struct HistoryResult {
  enum class Outcome { Done, Refused, PartWay };
  Outcome outcome = Outcome::Done;
  std::string text;
};

class RunHistory {
 public:
  // A pass that changed the file: it can be undone, and what was undone can no longer be redone.
  void Push(RunJournal&& run);
  void Clear();
  [[nodiscard]] bool CanUndo() const { return !done_.empty(); }
  [[nodiscard]] bool CanRedo() const { return !undone_.empty(); }
  [[nodiscard]] std::size_t Runs() const { return done_.size(); }
  // The run Undo would put back, if any.
  [[nodiscard]] const RunJournal* LastRun() const {
    return done_.empty() ? nullptr : &done_.back();
  }

  // Puts back the bytes of the last run over the target file at path.
  HistoryResult Undo(const std::string& path);
  // Writes the bytes of the last run undone again.
  HistoryResult Redo(const std::string& path);

 private:
  std::vector<RunJournal> done_;
  std::vector<RunJournal> undone_;
};

}  // namespace Quarnel32
