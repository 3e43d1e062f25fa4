#pragma once
// A tool window beside the main window, as the slope and predefined values windows are: no icon,
// Arial 8.25, the grey face and a fixed size. The close box only hides it, so that the passes can
// still read its controls.

#include <QWidget>

class ToolWindow : public QWidget {
  Q_OBJECT

 public:
  ToolWindow(QWidget* owner, const char* caption, int widthTwips, int heightTwips);

 protected:
  void closeEvent(QCloseEvent* event) override;
};
