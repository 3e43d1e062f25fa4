#pragma once
// Reads an IPS patch (ips_format.h) from its start to its end, checking its form, and tells a
// visitor what each record writes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/patch_reader.h"

namespace Quarnel32 {

class IpsVisitor {
 public:
  virtual ~IpsVisitor() = default;
  // Each gives false to stop the reading.
  virtual bool Write(std::uint64_t offset, const unsigned char* bytes, std::size_t size) = 0;
  virtual bool Fill(std::uint64_t offset, unsigned char value, std::size_t size) = 0;
  virtual bool SetLength(std::uint64_t length) = 0;
};

struct IpsReading {
  bool complete = false;  // read to its end and well formed, the visitor never stopping it
  std::string problem;    // what is wrong with the patch, when it is not well formed
};

// Reads the whole patch, telling visitor (when not null) every record in order and progress the
// bytes read so far. Stops at the first fault in its form, when reading fails (reader.Failure())
// or when the visitor gives false.
IpsReading ReadIps(PatchReader& reader, IpsVisitor* visitor,
                   const std::function<void(std::uint64_t done)>& progress = {});

}  // namespace Quarnel32
