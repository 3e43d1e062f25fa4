#pragma once
// The slope settings tool window: the two limits and the variant that the slope generator reads at
// every step. It has no buttons; its only effects are on the slope state, at creation and whenever
// the start field changes.

#include "engine/run_settings.h"
#include "ui/ToolWindow.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class frmSlopeSet final : public ToolWindow {
  Q_OBJECT

 public:
  // Runs the load step: the slope state starts rising from the start field's value.
  explicit frmSlopeSet(QWidget* owner = nullptr);

  // The three settings as the controls hold them now.
  [[nodiscard]] Quarnel32::SlopeSettings Settings() const;

 protected:
  bool focusNextPrevChild(bool next) override;

 private:
  void createControls();
  void LoadStep();
  void ApplySlopeStart(const QString& text);

  QLabel* Label1 = nullptr;
  QLineEdit* txtSlopeStart = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* txtSlopeStop = nullptr;
  QRadioButton* optSlopeUp = nullptr;
  QRadioButton* optSlopeDown = nullptr;
  QLabel* Label3 = nullptr;
};
