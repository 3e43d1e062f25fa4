#include "engine/bps_apply.h"

#include <algorithm>
#include <vector>

#include "engine/apply_progress.h"
#include "engine/bps_reader.h"
#include "engine/crc32.h"
#include "engine/patched_file.h"

namespace Quarnel32 {
namespace {

using End = ApplyResult::End;

constexpr std::size_t kBlock = std::size_t{1} << 20;

ApplyResult Result(End end, std::string problem, bool touched = false) {
  ApplyResult result;
  result.end = end;
  result.format = PatchFormat::Bps;
  result.problem = std::move(problem);
  result.targetTouched = touched;
  return result;
}

std::size_t Part(std::uint64_t rest) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(rest, kBlock));
}

// What the first pass over the patch learnt.
struct Checked {
  BpsReader::Checksums sums;
  std::uint64_t targetSize = 0;
  bool inPlace = true;        // no SourceCopy reads bytes already rewritten
  bool copiesTarget = false;  // a TargetCopy reads bytes the patch built
};

// Builds the target action by action into output, from source (the file as it is) and the patch,
// taking the target's CRC-32 on the way. In place, output is source, and SourceRead finds its
// bytes where they are. A dry run writes nothing and only takes the CRC-32 of what it would
// build; it cannot perform a TargetCopy, whose bytes would come from what it built.
class Builder {
 public:
  enum class Writes { Yes, DryRun };
  Builder(PatchReader& patch, PatchedFile& source, PatchedFile& output, bool inPlace,
          Writes writes = Writes::Yes)
      : patch_(patch),
        source_(source),
        output_(output),
        inPlace_(inPlace),
        dryRun_(writes == Writes::DryRun),
        block_(kBlock) {}

  bool Perform(const BpsReader::Action& action) {
    switch (action.kind) {
      case BpsAction::SourceRead:
        return inPlace_ ? Hash(action) : Copy(source_, action.from, action.at, action.length);
      case BpsAction::TargetRead: return TargetRead(action);
      case BpsAction::SourceCopy: return Copy(source_, action.from, action.at, action.length);
      case BpsAction::TargetCopy: return !dryRun_ && TargetCopy(action);
    }
    return false;
  }
  [[nodiscard]] std::uint32_t Crc() const { return crc_.Value(); }

 private:
  bool Hash(const BpsReader::Action& action) {
    for (std::uint64_t done = 0; done < action.length;) {
      const std::size_t part = Part(action.length - done);
      if (!Read(source_, action.at + done, block_.data(), part)) return false;
      crc_.Add(block_.data(), part);
      done += part;
    }
    return true;
  }

  // A dry run reads the file, which nothing writes meanwhile, a block at a time: a patch of many
  // small actions would otherwise cost a read call each.
  bool Read(PatchedFile& from, std::uint64_t offset, unsigned char* data, std::size_t size) {
    if (!dryRun_) return from.Read(offset, data, size);
    while (size > 0) {
      if (cached_.empty() || offset < cachedAt_ || offset >= cachedAt_ + cached_.size()) {
        cachedAt_ = offset - offset % kBlock;
        if (cachedAt_ >= from.Size()) return from.Read(offset, data, size);  // fails as it should
        cached_.resize(Part(from.Size() - cachedAt_));
        if (!from.Read(cachedAt_, cached_.data(), cached_.size())) {
          cached_.clear();
          return false;
        }
      }
      const auto within = static_cast<std::size_t>(offset - cachedAt_);
      const std::size_t take = std::min(size, cached_.size() - within);
      std::copy_n(cached_.data() + within, take, data);
      data += take;
      offset += take;
      size -= take;
    }
    return true;
  }

  bool Put(std::uint64_t at, const unsigned char* bytes, std::size_t size) {
    crc_.Add(bytes, size);
    return dryRun_ || output_.Write(at, bytes, size);
  }

  bool TargetRead(const BpsReader::Action& action) {
    for (std::uint64_t done = 0; done < action.length;) {
      const std::size_t part = Part(action.length - done);
      if (!patch_.Take(block_.data(), part) || !Put(action.at + done, block_.data(), part))
        return false;
      done += part;
    }
    return true;
  }

  // Copies in pieces no longer than limit, so that a copy from just behind where it writes reads
  // only bytes already written.
  bool Copy(PatchedFile& from, std::uint64_t source, std::uint64_t at, std::uint64_t length,
            std::uint64_t limit = kBlock) {
    for (std::uint64_t done = 0; done < length;) {
      const auto part =
          static_cast<std::size_t>(std::min<std::uint64_t>(Part(length - done), limit));
      if (!Read(from, source + done, block_.data(), part) || !Put(at + done, block_.data(), part))
        return false;
      done += part;
    }
    return true;
  }

  // A copy from closer behind than its length repeats the bytes between: those are read once and
  // written again and again.
  bool TargetCopy(const BpsReader::Action& action) {
    const std::uint64_t distance = action.at - action.from;
    if (distance >= action.length || distance >= kBlock)
      return Copy(output_, action.from, action.at, action.length, distance);
    const auto period = static_cast<std::size_t>(distance);
    if (!output_.Read(action.from, block_.data(), period)) return false;
    const std::size_t filled = kBlock / period * period;
    for (std::size_t at = period; at < filled; at += period)
      std::copy_n(block_.data(), period, block_.data() + at);
    for (std::uint64_t done = 0; done < action.length;) {
      const auto part =
          static_cast<std::size_t>(std::min<std::uint64_t>(filled, action.length - done));
      if (!Put(action.at + done, block_.data(), part)) return false;
      done += part;
    }
    return true;
  }

  PatchReader& patch_;
  PatchedFile& source_;
  PatchedFile& output_;
  const bool inPlace_;
  const bool dryRun_;
  std::vector<unsigned char> block_;
  std::vector<unsigned char> cached_;  // of the file, from cachedAt_, in a dry run
  std::uint64_t cachedAt_ = 0;
  Crc32 crc_;
};

std::uint32_t StoredCrc(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads the patch to its end: an empty text when its last four bytes are the CRC-32 of the rest.
std::string CheckPatchCrc(PatchReader& reader, ApplyProgress& progress) {
  while (reader.Remaining() > 4) {
    if (!reader.Skip(Part(reader.Remaining() - 4))) return {};
    progress.At(reader.Offset());
  }
  const std::uint32_t computed = reader.Crc();
  unsigned char stored[4];
  if (!reader.Take(stored, sizeof stored)) return {};
  if (StoredCrc(stored) != computed)
    return "it is damaged: its own checksum differs from its contents";
  return {};
}

// Reads the patch's actions to their end without applying them.
std::string CheckActions(PatchReader& reader, PatchedFile& file, Checked& checked,
                         ApplyProgress& progress) {
  BpsReader bps(reader);
  if (!bps.ReadHead()) return bps.Problem();
  if (bps.SourceSize() != file.Size())
    return "it was made for another file: one of " + std::to_string(bps.SourceSize()) +
           " bytes, and this one has " + std::to_string(file.Size());
  BpsReader::Action action;
  while (bps.Next(action)) {
    if (action.kind == BpsAction::TargetRead && !reader.Skip(action.length)) return {};
    if (action.kind == BpsAction::SourceCopy && action.from < action.at) checked.inPlace = false;
    if (action.kind == BpsAction::TargetCopy) checked.copiesTarget = true;
    progress.At(reader.Size() + reader.Offset());
  }
  if (!bps.Problem().empty() || !reader.Failure().empty()) return bps.Problem();
  checked.targetSize = bps.TargetSize();
  if (!bps.ReadChecksums(checked.sums)) return bps.Problem();
  return {};
}

// The file's CRC-32, read whole.
bool FileCrc(PatchedFile& file, std::uint32_t& crc, ApplyProgress& progress, std::uint64_t base) {
  std::vector<unsigned char> block(kBlock);
  Crc32 sum;
  for (std::uint64_t done = 0; done < file.Size();) {
    const std::size_t part = Part(file.Size() - done);
    if (!file.Read(done, block.data(), part)) return false;
    sum.Add(block.data(), part);
    done += part;
    progress.At(base + done);
  }
  crc = sum.Value();
  return true;
}

// The CRC-32 of what the patch builds, from the file and the patch, with nothing written.
bool DryRunCrc(PatchReader& reader, PatchedFile& file, std::uint32_t& crc, ApplyProgress& progress,
               std::uint64_t base) {
  reader.Rewind();
  BpsReader bps(reader);
  Builder builder(reader, file, file, true, Builder::Writes::DryRun);
  bool built = bps.ReadHead();
  BpsReader::Action action;
  while (built && bps.Next(action)) {
    built = builder.Perform(action);
    progress.At(base + action.at + action.length);
  }
  crc = builder.Crc();
  return built && bps.Problem().empty() && reader.Failure().empty();
}

// Writes the result built in scratch over the file, with its length.
bool WriteOver(PatchedFile& scratch, PatchedFile& file, std::uint64_t length,
               ApplyProgress& progress) {
  std::vector<unsigned char> block(kBlock);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t part = Part(length - done);
    if (!scratch.Read(done, block.data(), part) || !file.Write(done, block.data(), part))
      return false;
    done += part;
    progress.At(length + done);
  }
  return length == file.Size() || file.SetLength(length);
}

}  // namespace

ApplyResult ApplyBps(PatchReader& reader, const std::string& target, const ApplyOptions& options) {
  if (reader.Size() < BpsReader::kBpsMinSize)
    return Result(End::Refused, "it is too short to be a BPS patch (" +
                                    std::to_string(reader.Size()) + " bytes)");
  PatchedFile file;
  if (!file.Open(target, &options.scratchFolder)) return Result(End::Failed, file.Failure());
  ApplyProgress checking(options, ApplyStep::Checking, 2 * reader.Size() + file.Size());
  std::string problem = CheckPatchCrc(reader, checking);
  Checked checked;
  if (problem.empty() && reader.Failure().empty()) {
    reader.Rewind();
    problem = CheckActions(reader, file, checked, checking);
  }
  if (!reader.Failure().empty()) return Result(End::Failed, reader.Failure());
  if (!problem.empty()) return Result(End::Refused, problem);
  std::uint32_t sourceCrc = 0;
  if (!FileCrc(file, sourceCrc, checking, 2 * reader.Size()))
    return Result(End::Failed, file.Failure());
  if (sourceCrc != checked.sums.source)
    return Result(End::Refused, "it was made for another file (checksum differs)");
  if (!checked.inPlace && options.scratchFolder.empty())
    return Result(End::Refused,
                  "it copies from parts of the file it has already rewritten, and "
                  "there is no folder to build the result in first");
  // The result's checksum is known before anything is written: a patch whose copies read only
  // the file and the patch builds its result once without writing it; one that copies from what
  // it built is built in a temporary file first, where there is a folder for one.
  const std::string wrong =
      "the patch was made wrongly: what it builds has another checksum "
      "than the one it gives for its result";
  if (checked.copiesTarget && !options.scratchFolder.empty()) checked.inPlace = false;
  if (checked.inPlace && !checked.copiesTarget) {
    const std::uint64_t base = 2 * reader.Size() + file.Size();
    ApplyProgress verifying(options, ApplyStep::Checking, base + checked.targetSize);
    std::uint32_t resultCrc = 0;
    if (!DryRunCrc(reader, file, resultCrc, verifying, base)) {
      if (!reader.Failure().empty()) return Result(End::Failed, reader.Failure());
      if (!file.Failure().empty()) return Result(End::Failed, file.Failure());
      return Result(End::Failed, "the patch changed while it was being checked");
    }
    if (resultCrc != checked.sums.target) return Result(End::Refused, wrong);
  }

  PatchedFile scratch;
  if (!checked.inPlace && !scratch.OpenTemporary(options.scratchFolder))
    return Result(End::Failed, scratch.Failure());
  PatchedFile& output = checked.inPlace ? file : scratch;
  ApplyProgress patching(options, ApplyStep::Patching,
                         checked.inPlace ? checked.targetSize : 2 * checked.targetSize);
  reader.Rewind();
  BpsReader bps(reader);
  Builder builder(reader, file, output, checked.inPlace);
  bool built = bps.ReadHead();
  BpsReader::Action action;
  while (built && bps.Next(action)) {
    built = builder.Perform(action);
    patching.At(action.at + action.length);
  }
  built = built && bps.Problem().empty() && reader.Failure().empty();
  if (built && checked.inPlace && checked.targetSize < file.Size())
    built = file.SetLength(checked.targetSize);
  const auto failed = [&] {
    std::string failure = !output.Failure().empty() ? output.Failure() : file.Failure();
    if (failure.empty()) failure = reader.Failure();
    if (failure.empty()) failure = "the patch changed while it was being applied: " + bps.Problem();
    file.TakeBack(failure);
    return Result(End::Failed, failure, file.Touched());
  };
  if (!built) return failed();
  if (builder.Crc() != checked.sums.target) {
    // Only when the result was built in place without a dry run, or the files changed meanwhile.
    std::string failure = wrong;
    if (file.TakeBack(failure)) return Result(End::Refused, wrong);
    return Result(End::Failed, failure, true);
  }
  if (!checked.inPlace && !WriteOver(scratch, file, checked.targetSize, patching)) return failed();
  if (!file.Finish()) return failed();
  ApplyResult result = Result(End::Applied, {});
  result.length = file.Size();
  return result;
}

}  // namespace Quarnel32
