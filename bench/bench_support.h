#pragma once
// What the benchmarks share: sinks that show nothing, and the median of a few runs.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/outlets.h"

namespace bench {

// The status line and the message boxes of a benchmark: nobody looks, nothing waits.
class Silent final : public Quarnel32::StatusSink, public Quarnel32::MessageSink {
 public:
  void SetStatus(const std::string&) override {}
  void ShowPutOffset(const Quarnel32::PutOffset&, bool) override {}
  void ShowMessage(Quarnel32::MessageIcon, const std::string&, const std::string&) override {}
};

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
