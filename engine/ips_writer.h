#pragma once
// Writes an IPS patch from what a comparison finds: a record for every stretch of changed bytes
// (stretches a few equal bytes apart share one), runs of one value as run records, records of at
// most 65535 bytes, none starting at the offset that reads as "EOF", and the new length when the
// changed file is shorter.

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/change_scan.h"

namespace Quarnel32 {

class IpsWriter final : public ChangeSink {
 public:
  // Both sizes must pass IpsCanExpress.
  IpsWriter(std::ostream& out, std::uint64_t originalSize, std::uint64_t changedSize);

  void Same(const unsigned char* bytes, std::size_t size) override;
  void Changed(const unsigned char* bytes, std::size_t size) override;
  // Writes the last record, the end marker and the new length when there is one.
  void Finish();

 private:
  void Start(std::uint64_t offset, unsigned char before);
  void Add(const unsigned char* bytes, std::size_t size);
  void WriteRecords();
  [[nodiscard]] std::size_t RunAt(std::size_t index, std::size_t limit) const;
  void WriteOffset(std::uint64_t offset);
  void WritePlain(std::uint64_t offset, const unsigned char* bytes, std::size_t size);
  void WriteRun(std::uint64_t offset, unsigned char value, std::size_t size);

  std::ostream& out_;
  const std::uint64_t originalSize_;
  const std::uint64_t changedSize_;
  std::uint64_t position_ = 0;  // of the next byte told
  unsigned char last_ = 0;      // the byte before position_
  // The changed bytes not yet written, from recordStart_; before_ is the byte before them.
  std::vector<unsigned char> record_;
  std::uint64_t recordStart_ = 0;
  unsigned char before_ = 0;
  // Equal bytes right after the record, which it takes in when more changes follow closely.
  std::vector<unsigned char> held_;
};

}  // namespace Quarnel32
