#pragma once
// The help window: nine topics on the left, the text of the selected one on the right.

#include <QWidget>

class QListWidget;
class QPlainTextEdit;

class frmHelp final : public QWidget {
  Q_OBJECT

 public:
  // Runs the load step, which fills the topic list.
  explicit frmHelp(QWidget* owner = nullptr);

  // Appends the nine topic names to lstHelp, in their fixed order.
  void AddHelpContext();
  // Shows the text of the selected topic; with no topic selected the text stays as it is.
  void ReadHelp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();

  QListWidget* lstHelp = nullptr;
  QPlainTextEdit* txtHelp = nullptr;
};
