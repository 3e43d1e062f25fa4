#pragma once
// Shared by the window tests: finding and clicking controls, the next tab stop, reading a file,
// the checks of layout and look that several windows share, message boxes recorded instead of
// shown, and a fresh process state with the program folder in a temporary folder.

#include <QByteArray>
#include <QRect>
#include <QString>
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

// A left mouse click in the middle of the button, check box or option button of that name.
void Click(QWidget& window, const QString& name);

// The next control that the Tab key reaches.
[[nodiscard]] QWidget* NextTabStop(QWidget* from);

// The control before to in the tab order, enabled and shown, from which Tab comes to it.
[[nodiscard]] QWidget* PreviousTabStop(QWidget* to);

// Presses key on the control that has the focus in window, whether or not window is active.
void PressOnFocus(QWidget& window, Qt::Key key);

// The name of the control that has the focus in window.
[[nodiscard]] QString FocusName(QWidget& window);

// The whole file, or "<unreadable>" when it cannot be read.
[[nodiscard]] QByteArray ReadFile(const QString& path);

// A rectangle in twips, in pixels.
[[nodiscard]] QRect InPixels(const QRect& twips);

// The control of that name is a child of window, placed at twips, in Arial 8.25 pt.
void CheckLaidOutInTwips(QWidget& window, const QString& name, const QRect& twips);

// window is a tool window of owner with that caption, of a fixed size in twips, on the grey face.
void CheckToolWindow(QWidget& window, QWidget& owner, const QString& caption, int widthTwips,
                     int heightTwips);

// White text on black.
void CheckWhiteOnBlack(QWidget* box);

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

// Points the settings the program remembers between runs at a folder of the test program's own,
// and empties them, so that no test sees another's and none touches the user's.
void FreshSettings();

// Writes an executable script into folder that writes its first argument, exactly, to the file
// writesTo; gives its path. A program to start that the test can watch.
[[nodiscard]] QString WriteArgumentRecorder(const QString& folder, const QString& writesTo);

// Resets the process state and the remembered settings, and points the program folder at a new
// temporary folder that holds an empty "Backup" folder.
class FreshProcess {
 public:
  FreshProcess();
  [[nodiscard]] QString programFolder() const { return dir_.path(); }
  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};
