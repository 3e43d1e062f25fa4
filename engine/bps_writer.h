#pragma once
// Writes a BPS patch from what a comparison finds: equal stretches as SourceRead, changed ones as
// TargetRead with their bytes, no metadata, and the three checksums.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/bps_format.h"
#include "engine/change_scan.h"
#include "engine/crc32.h"

namespace Quarnel32 {

class BpsWriter final : public ChangeSink {
 public:
  BpsWriter(std::ostream& out, std::uint64_t sourceSize, std::uint64_t targetSize);

  void Same(const unsigned char* bytes, std::size_t size) override;
  void Changed(const unsigned char* bytes, std::size_t size) override;
  // Writes the last action and the checksums of the source, the target and the patch.
  void Finish(std::uint32_t sourceCrc, std::uint32_t targetCrc);

 private:
  void WriteSourceRead();
  void WriteTargetRead();
  void WriteAction(BpsAction kind, std::uint64_t length);
  void WriteCrc(std::uint32_t crc);
  void Put(const void* data, std::size_t size);

  std::ostream& out_;
  Crc32 patchCrc_;
  std::uint64_t sourceRead_ = 0;           // equal bytes not yet written as an action
  std::vector<unsigned char> targetRead_;  // changed bytes not yet written
};

}  // namespace Quarnel32
