#pragma once
// The predefined values tool window: the list of values that the Predefined Values mode writes one
// after another. The list lives only here; the byte pass reads it through PredefinedWindow.

#include <string>

#include "ui/ToolWindow.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmPredefined final : public ToolWindow {
  Q_OBJECT

 public:
  explicit frmPredefined(QWidget* owner = nullptr);

  [[nodiscard]] int EntryCount() const;
  // The entry at a 0-based index, as typed (UTF-8); empty for an index outside the list.
  [[nodiscard]] std::string Entry(int index) const;

 private:
  void createControls();
  void Command1Click();
  void Command2Click();
  void cmdClearClick();

  QListWidget* Lst = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* txtAdd = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* Command2 = nullptr;
  QLabel* Label2 = nullptr;
};
