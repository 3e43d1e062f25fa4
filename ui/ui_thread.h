#pragma once
// Calls from work running on a worker thread into the windows, which belong to the UI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <type_traits>

namespace ui {

[[nodiscard]] inline bool OnTheUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs call on the UI thread and gives its result: at once when called there, and from any other
// thread by waiting until the UI thread's event loop has run it. Calls queued so keep their order.
template <typename Call>
auto OnUiThread(Call&& call) -> std::invoke_result_t<Call&> {
  using Result = std::invoke_result_t<Call&>;
  if (OnTheUiThread()) return call();
  QCoreApplication* app = QCoreApplication::instance();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        app, [&call] { call(); }, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace ui
