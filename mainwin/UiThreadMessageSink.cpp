/*
 * Shows each message box through the UI thread; capturing by reference relies on OnUiThread
 * returning only afterwards.
 */
#include "mainwin/UiThreadMessageSink.h"

#include "ui/busy_work.h"
#include "ui/ui_thread.h"

void UiThreadMessageSink::ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                                      const std::string& text) {
  ui::OnUiThread([&] {
    const ui::UsualCursor cursor;
    shown_.ShowMessage(icon, title, text);
  });
}
