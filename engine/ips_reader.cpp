#include "engine/ips_reader.h"

#include <cstring>
#include <vector>

#include "engine/ips_format.h"

namespace Quarnel32 {
namespace {

std::uint64_t BigEndian(const unsigned char* bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

IpsReading Problem(const PatchReader& reader, std::string problem) {
  IpsReading reading;
  // A failed read is no fault of the patch's form: the caller reports the reader's failure.
  if (reader.Failure().empty()) reading.problem = std::move(problem);
  return reading;
}

std::string At(std::uint64_t offset) { return std::to_string(offset); }

}  // namespace

IpsReading ReadIps(PatchReader& reader, IpsVisitor* visitor,
                   const std::function<void(std::uint64_t done)>& progress) {
  unsigned char head[kIpsMagicSize];
  if (!reader.Take(head, sizeof head) || std::memcmp(head, kIpsMagic, kIpsMagicSize) != 0)
    return Problem(reader, "it is not an IPS patch: it does not begin with \"PATCH\"");
  std::vector<unsigned char> data(kIpsMaxRecord);
  for (;;) {
    const std::uint64_t recordAt = reader.Offset();
    const auto runsPast = [recordAt] {
      return "the record at byte " + At(recordAt) + " runs past the end of the patch";
    };
    unsigned char offsetBytes[3];
    if (!reader.Take(offsetBytes, 3))
      return Problem(reader,
                     "it ends at byte " + At(reader.Size()) + " without its end marker \"EOF\"");
    if (std::memcmp(offsetBytes, kIpsEnd, 3) == 0) break;
    const std::uint64_t offset = BigEndian(offsetBytes, 3);
    unsigned char lengthBytes[2];
    if (!reader.Take(lengthBytes, 2)) return Problem(reader, runsPast());
    const auto length = static_cast<std::size_t>(BigEndian(lengthBytes, 2));
    if (length > 0) {
      if (!reader.Take(data.data(), length)) return Problem(reader, runsPast());
      if (visitor && !visitor->Write(offset, data.data(), length)) return {};
    } else {
      unsigned char run[3];
      if (!reader.Take(run, 3)) return Problem(reader, runsPast());
      const auto runLength = static_cast<std::size_t>(BigEndian(run, 2));
      if (runLength == 0)
        return Problem(reader, "the run record at byte " + At(recordAt) + " has a length of 0");
      if (visitor && !visitor->Fill(offset, run[2], runLength)) return {};
    }
    if (progress) progress(reader.Offset());
  }
  const std::uint64_t after = reader.Remaining();
  if (after == 3) {
    unsigned char lengthBytes[3];
    if (!reader.Take(lengthBytes, 3)) return {};
    if (visitor && !visitor->SetLength(BigEndian(lengthBytes, 3))) return {};
  } else if (after != 0) {
    return Problem(reader, "it has " + At(after) +
                               " bytes after its end marker \"EOF\", where "
                               "only a 3-byte length may follow");
  }
  if (progress) progress(reader.Offset());
  IpsReading reading;
  reading.complete = true;
  return reading;
}

}  // namespace Quarnel32
