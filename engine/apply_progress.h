#pragma once
// The progress of one step of applying a patch, passed on about once a mebibyte, not per record.

#include <cstdint>

#include "engine/patch_apply.h"

namespace Quarnel32 {

class ApplyProgress {
 public:
  ApplyProgress(const ApplyOptions& options, ApplyStep step, std::uint64_t total)
      : options_(options), step_(step), total_(total) {}

  void At(std::uint64_t done) {
    if (!options_.progress || (done < next_ && done < total_)) return;
    next_ = done + kEvery;
    options_.progress(step_, done, total_);
  }

 private:
  static constexpr std::uint64_t kEvery = std::uint64_t{1} << 20;
  const ApplyOptions& options_;
  const ApplyStep step_;
  const std::uint64_t total_;
  std::uint64_t next_ = 0;
};

}  // namespace Quarnel32
