#pragma once
// What the error box says when a pass stops because the target could not be read, written or
// closed. Both passes say it the same way.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quarnel32 {

enum class PassFault {
  Open,             // the target could not be opened again, at a position
  Read,             // a read at a position failed
  Write,            // a write at a position failed; `landed` of its bytes reached the file
  CloseAfterWrite,  // closing after the write at a position failed
  CloseAtEnd,       // closing after every write of the pass failed
};

struct PassFailure {
  PassFault fault = PassFault::Write;
  std::string path;
  std::int64_t position = 0;  // the first position not done (for CloseAfterWrite: the last done)
  std::string reason;
  bool logged = true;          // the pass was logging
  std::size_t landed = 0;      // for Write: bytes of the replacement that reached the file
  std::string putBackFailure;  // the reason the bytes after the position could not be put back
};

[[nodiscard]] std::string PassFailureText(const PassFailure& failure);

}  // namespace Quarnel32
