#include "preview/ChangeScan.h"

#include <QPromise>
#include <QtConcurrent>

#include <utility>

namespace preview {

namespace {

int Steps(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done >= total) return ChangeScan::kProgressSteps;
  return static_cast<int>(static_cast<long double>(done) * ChangeScan::kProgressSteps /
                          static_cast<long double>(total));
}

void Scan(QPromise<ChangeNews>& promise, const std::string& target, const std::string& copy) {
  promise.setProgressRange(0, ChangeScan::kProgressSteps);
  ChangeScanHooks hooks;
  hooks.found = [&promise](std::vector<ChangedRange>&& ranges) {
    promise.addResult(ChangeNews{std::move(ranges), std::nullopt});
  };
  hooks.progress = [&promise](std::uint64_t done, std::uint64_t total) {
    promise.setProgressValue(Steps(done, total));
    return !promise.isCanceled();
  };
  const ChangeScanEnd end = FindChangedRanges(target, copy, ChangeScan::kMaxRanges, hooks);
  promise.addResult(ChangeNews{{}, end});
}

}  // namespace

ChangeScan::ChangeScan(const std::string& target, const std::string& copy, QObject* parent)
    : QObject(parent) {
  connect(&watcher_, &QFutureWatcherBase::resultsReadyAt, this, &ChangeScan::tellResults);
  connect(&watcher_, &QFutureWatcherBase::progressValueChanged, this, &ChangeScan::progressed);
  watcher_.setFuture(QtConcurrent::run(Scan, target, copy));
}

// Stops the worker at its next block, without waiting for it.
ChangeScan::~ChangeScan() { watcher_.cancel(); }

void ChangeScan::tellResults(int begin, int end) {
  for (int i = begin; i < end; ++i) {
    const ChangeNews news = watcher_.future().resultAt(i);
    if (news.end) {
      emit ended(*news.end);
    } else {
      emit found(news.ranges);
    }
  }
}

}  // namespace preview
