#pragma once
// The engine's reports while a pass runs on a worker thread: while this lives, they go through
// sinks that carry each call over to the UI thread, to the sinks installed before.

#include "engine/outlets.h"
#include "mainwin/UiThreadMessageSink.h"
#include "mainwin/UiThreadStatusSink.h"

class ReportsToUiThread {
 public:
  ReportsToUiThread() : status_(Quarnel32::Status()), messages_(Quarnel32::Messages()) {
    Quarnel32::SetStatusSink(&status_);
    Quarnel32::SetMessageSink(&messages_);
  }
  ~ReportsToUiThread() {
    Quarnel32::SetStatusSink(&status_.shown());
    Quarnel32::SetMessageSink(&messages_.shown());
  }
  ReportsToUiThread(const ReportsToUiThread&) = delete;
  ReportsToUiThread& operator=(const ReportsToUiThread&) = delete;

 private:
  UiThreadStatusSink status_;
  UiThreadMessageSink messages_;
};
