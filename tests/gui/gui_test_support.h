#pragma once
// Shared by the window tests: message boxes recorded instead of shown, a status line recorded, and
// a fresh process state with the program folder in a temporary folder.

#include <QTemporaryDir>
#include <QWidget>
#include <QtGlobal>
#include <string>
#include <vector>

#include "engine/outlets.h"

// The control of that objectName inside window; the test program stops when there is none.
template <typename Control = QWidget>
Control* Find(QWidget& window, const QString& name) {
  auto* control = window.findChild<Control*>(name);
  if (!control) qFatal("no control named %s", qPrintable(name));
  return control;
}

struct RecordedMessage {
  Quarnel32::MessageIcon icon;
  std::string title;
  std::string text;
};

class MessageRecorder final : public Quarnel32::MessageSink {
 public:
  MessageRecorder() { Quarnel32::SetMessageSink(this); }
  ~MessageRecorder() override { Quarnel32::SetMessageSink(nullptr); }
  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override {
    messages.push_back({icon, title, text});
  }
  std::vector<RecordedMessage> messages;
};

// Resets the process state and points the program folder at a new temporary folder that holds
// an empty "Backup" folder.
class FreshProcess {
 public:
  FreshProcess();
  [[nodiscard]] QString programFolder() const { return dir_.path(); }
  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};
