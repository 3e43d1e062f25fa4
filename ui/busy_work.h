#pragma once
// Long work (a pass over a large file, a copy, saving a large log) runs off the UI thread, so
// that the windows stay painted: meanwhile they take no input and show the busy cursor, while
// the boxes and progress windows that the work itself opens work as usual.

#include <functional>

class QWidget;

namespace ui {

// Runs work on a worker thread and returns once it is done, rethrowing what it threw; this
// thread's event loop runs meanwhile. Called while busy already, it runs work at once.
void RunBusy(const std::function<void()>& work);

[[nodiscard]] bool IsBusy();

// Lets a window opened during busy work take input, as a progress window with Cancel must.
void AllowInputWhileBusy(QWidget* window);

// The usual cursor while it lives, over a window that takes input during busy work.
class UsualCursor {
 public:
  UsualCursor();
  ~UsualCursor();
  UsualCursor(const UsualCursor&) = delete;
  UsualCursor& operator=(const UsualCursor&) = delete;

 private:
  bool set_ = false;
};

}  // namespace ui
