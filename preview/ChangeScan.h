#pragma once
// One look for the target's changed ranges, on a worker thread, told back to the UI thread as it
// goes. Deleting it stops the look and drops whatever it had not told yet, so that a newer
// refresh of the preview replaces an older one's look.

#include <QFutureWatcher>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "preview/changed_ranges.h"

namespace preview {

// What the worker hands over: a batch of ranges, or at the very end how the look ended.
struct ChangeNews {
  std::vector<ChangedRange> ranges;
  std::optional<ChangeScanEnd> end;
};

class ChangeScan final : public QObject {
  Q_OBJECT

 public:
  ChangeScan(const std::string& target, const std::string& copy, QObject* parent = nullptr);
  ~ChangeScan() override;

  // More ranges than a list can usefully hold are not listed.
  static constexpr std::size_t kMaxRanges = 10'000;
  static constexpr int kProgressSteps = 1000;

 signals:
  void found(const std::vector<preview::ChangedRange>& ranges);
  void progressed(int steps);  // of kProgressSteps
  void ended(const preview::ChangeScanEnd& end);

 private:
  void tellResults(int begin, int end);

  QFutureWatcher<ChangeNews> watcher_;
};

}  // namespace preview
