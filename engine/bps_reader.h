#pragma once
// Reads a BPS patch (bps_format.h) action by action, checking each against the sizes in its head:
// no action may write past the target's end, read past the source's, copy from before either's
// start or from target bytes not yet written, or run past the actions into the checksums.

#include <cstdint>
#include <string>

#include "engine/bps_format.h"
#include "engine/patch_reader.h"

namespace Quarnel32 {

class BpsReader {
 public:
  struct Action {
    BpsAction kind = BpsAction::SourceRead;
    std::uint64_t at = 0;      // the target offset its first byte goes to
    std::uint64_t length = 0;  // at least 1
    std::uint64_t from = 0;    // the offset in the source (SourceRead, SourceCopy) or target
  };
  struct Checksums {
    std::uint32_t source = 0;
    std::uint32_t target = 0;
    std::uint32_t patch = 0;
  };

  // reader: the patch at its start, of at least kBpsMinSize bytes.
  explicit BpsReader(PatchReader& reader);

  // Reads "BPS1", the sizes and the metadata.
  bool ReadHead();
  [[nodiscard]] std::uint64_t SourceSize() const { return sourceSize_; }
  [[nodiscard]] std::uint64_t TargetSize() const { return targetSize_; }

  // Reads the next action; a TargetRead's bytes are then next in the reader, for the caller to
  // take. False after the last action (with an empty Problem() when the actions build the whole
  // target), on a fault of form, or when reading fails (the reader's Failure()).
  bool Next(Action& action);
  // After the last action, the three checksums.
  bool ReadChecksums(Checksums& sums);

  [[nodiscard]] const std::string& Problem() const { return problem_; }

  // The smallest patch: "BPS1", three one-byte numbers and the checksums.
  static constexpr std::uint64_t kBpsMinSize = kBpsMagicSize + 3 + kBpsFooterSize;

 private:
  bool ReadNumber(std::uint64_t& value, std::uint64_t startedAt);
  bool Fault(std::string problem);
  bool Move(std::uint64_t& offset, std::uint64_t number, std::uint64_t startedAt);

  PatchReader& reader_;
  const std::uint64_t actionsEnd_;
  std::uint64_t sourceSize_ = 0;
  std::uint64_t targetSize_ = 0;
  std::uint64_t output_ = 0;
  std::uint64_t sourceOffset_ = 0;  // where the next SourceCopy moves from
  std::uint64_t targetOffset_ = 0;  // where the next TargetCopy moves from
  std::string problem_;
};

}  // namespace Quarnel32
