#pragma once
// The single instances of the two value-source tool windows. Each is created at its first
// reference (shown, hidden or read) and then stays, shown or hidden, until its owner goes; the
// passes read it through the engine's source interfaces, from any thread: the reading, and so the
// creation, is done on the UI thread.

#include <QPointer>
#include <QWidget>

#include <string>

#include "dialogs/frmPredefined.h"
#include "dialogs/frmSlopeSet.h"
#include "engine/run_settings.h"

class SlopeWindow final : public Quarnel32::SlopeSettingsSource {
 public:
  explicit SlopeWindow(QWidget* owner);  // owner = the main window; nothing is created yet
  ~SlopeWindow() override;
  SlopeWindow(const SlopeWindow&) = delete;
  SlopeWindow& operator=(const SlopeWindow&) = delete;

  frmSlopeSet& Instance();  // created at first reference; creation runs the load step
  [[nodiscard]] bool Exists() const;
  void Show();  // modeless, beside the owner
  void Hide();
  Quarnel32::SlopeSettings ReadSlopeSettings() override;
  // Without creating: the controls, or the initial values when the window does not exist yet.
  Quarnel32::SlopeSettings PeekSlopeSettings() override;

 private:
  QWidget* owner_;
  QPointer<frmSlopeSet> window_;
};

class PredefinedWindow final : public Quarnel32::PredefinedSource {
 public:
  explicit PredefinedWindow(QWidget* owner);
  ~PredefinedWindow() override;
  PredefinedWindow(const PredefinedWindow&) = delete;
  PredefinedWindow& operator=(const PredefinedWindow&) = delete;

  frmPredefined& Instance();
  [[nodiscard]] bool Exists() const;
  void Show();
  void Hide();
  int EntryCount() override;
  std::string Entry(int index) override;  // 0-based, the entry text as typed (UTF-8)

 private:
  QWidget* owner_;
  QPointer<frmPredefined> window_;
};
