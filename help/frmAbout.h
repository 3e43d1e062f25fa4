#pragma once
// The about window: the program's name, what it does and its credits, in one read-only box.

#include <QWidget>

class QPlainTextEdit;

class frmAbout final : public QWidget {
  Q_OBJECT

 public:
  // Runs the load step, which builds the text from the box's initial text.
  explicit frmAbout(QWidget* owner = nullptr);

 private:
  void createControls();
  void LoadStep();

  QPlainTextEdit* txtAbout = nullptr;
};
