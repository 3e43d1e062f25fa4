#include "engine/bps_reader.h"

#include <cstring>

#include "engine/bps_number.h"

namespace Quarnel32 {
namespace {

std::string ActionAt(std::uint64_t offset) {
  return "the action at byte " + std::to_string(offset) + " ";
}

}  // namespace

BpsReader::BpsReader(PatchReader& reader)
    : reader_(reader), actionsEnd_(reader.Size() - kBpsFooterSize) {}

bool BpsReader::Fault(std::string problem) {
  // A failed read is no fault of the patch's form: the caller reports the reader's failure.
  if (reader_.Failure().empty()) problem_ = std::move(problem);
  return false;
}

bool BpsReader::ReadNumber(std::uint64_t& value, std::uint64_t startedAt) {
  BpsNumberReader number;
  for (;;) {
    unsigned char byte = 0;
    if (reader_.Offset() >= actionsEnd_ || !reader_.Take(&byte, 1))
      return Fault("the number at byte " + std::to_string(startedAt) +
                   " runs past the end of the actions into the checksums");
    const BpsNumberReader::Step step = number.Add(byte);
    if (step == BpsNumberReader::Step::TooLarge)
      return Fault("the number at byte " + std::to_string(startedAt) + " is too large");
    if (step == BpsNumberReader::Step::Done) break;
  }
  value = number.Value();
  return true;
}

bool BpsReader::ReadHead() {
  unsigned char magic[kBpsMagicSize];
  if (!reader_.Take(magic, sizeof magic) || std::memcmp(magic, kBpsMagic, kBpsMagicSize) != 0)
    return Fault("it is not a BPS patch: it does not begin with \"BPS1\"");
  std::uint64_t metadataSize = 0;
  if (!ReadNumber(sourceSize_, reader_.Offset()) || !ReadNumber(targetSize_, reader_.Offset()) ||
      !ReadNumber(metadataSize, reader_.Offset()))
    return false;
  if (metadataSize > actionsEnd_ - reader_.Offset())
    return Fault("its metadata runs past the end of the patch");
  return reader_.Skip(metadataSize);
}

// Moves offset by a signed distance: the number's low bit the sign, the rest the distance.
bool BpsReader::Move(std::uint64_t& offset, std::uint64_t number, std::uint64_t startedAt) {
  const std::uint64_t distance = number >> 1;
  if (number & 1u) {
    if (distance > offset) return Fault(ActionAt(startedAt) + "copies from before the start");
    offset -= distance;
  } else {
    if (distance > UINT64_MAX - offset) return Fault(ActionAt(startedAt) + "copies from too far");
    offset += distance;
  }
  return true;
}

bool BpsReader::Next(Action& action) {
  if (reader_.Offset() == actionsEnd_) {
    if (output_ != targetSize_)
      return Fault("its actions build " + std::to_string(output_) + " of the target's " +
                   std::to_string(targetSize_) + " bytes");
    return false;
  }
  const std::uint64_t startedAt = reader_.Offset();
  std::uint64_t number = 0;
  if (!ReadNumber(number, startedAt)) return false;
  action.kind = static_cast<BpsAction>(number & 3u);
  action.length = (number >> 2) + 1;
  action.at = output_;
  if (action.length > targetSize_ - output_)
    return Fault(ActionAt(startedAt) + "writes past the end of the target (" +
                 std::to_string(targetSize_) + " bytes)");
  const auto pastSource = [this, startedAt] {
    return Fault(ActionAt(startedAt) + "reads past the end of the source (" +
                 std::to_string(sourceSize_) + " bytes)");
  };
  switch (action.kind) {
    case BpsAction::SourceRead:
      if (action.length > sourceSize_ || output_ > sourceSize_ - action.length) return pastSource();
      action.from = output_;
      break;
    case BpsAction::TargetRead:
      if (action.length > actionsEnd_ - reader_.Offset())
        return Fault(ActionAt(startedAt) + "runs past the end of the actions into the checksums");
      action.from = 0;
      break;
    case BpsAction::SourceCopy:
      if (!ReadNumber(number, startedAt) || !Move(sourceOffset_, number, startedAt)) return false;
      if (sourceOffset_ > sourceSize_ || action.length > sourceSize_ - sourceOffset_)
        return pastSource();
      action.from = sourceOffset_;
      sourceOffset_ += action.length;
      break;
    case BpsAction::TargetCopy:
      if (!ReadNumber(number, startedAt) || !Move(targetOffset_, number, startedAt)) return false;
      if (targetOffset_ >= output_)
        return Fault(ActionAt(startedAt) + "copies from a part of the target not yet written");
      action.from = targetOffset_;
      targetOffset_ += action.length;
      break;
  }
  output_ += action.length;
  return true;
}

bool BpsReader::ReadChecksums(Checksums& sums) {
  unsigned char bytes[kBpsFooterSize];
  if (!reader_.Take(bytes, sizeof bytes)) return Fault("its checksums are missing");
  const auto word = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  sums = {word(0), word(4), word(8)};
  return true;
}

}  // namespace Quarnel32
