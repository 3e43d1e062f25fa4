#pragma once
// The file layer's faults, shared by its implementations for each system (not for other callers).

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_io.h"

namespace Quarnel32::file_faults {

// Whether a file opened now at path is the one the installed faults name.
[[nodiscard]] bool Names(const std::string& path);

// How much of a transfer of size bytes at offset may go through: all of it without a fault; the
// bytes before the limit when it reaches one; none, with the fault's error, when it starts there.
struct Allowance {
  std::size_t size = 0;
  int error = 0;
};
[[nodiscard]] Allowance Allow(bool faulted, bool write, std::uint64_t offset, std::size_t size);

// Whether a truncation to size is a write the faults stop; gives their error.
[[nodiscard]] int TruncateError(bool faulted, std::uint64_t size);

// Counts a Close() of a faulted file; gives the error when it is the one that fails.
[[nodiscard]] int CloseError(bool faulted);

// Whether the faults apply to this file at all (copies that skip reads and writes must not).
[[nodiscard]] bool Active(bool faulted);

}  // namespace Quarnel32::file_faults
