#include "dialogs/value_source_windows.h"

#include "ui/ui_thread.h"

// The windows are children of the owner, which normally deletes them; deleting them here as well
// covers an owner that outlives its sources, or none at all. A pass on a worker thread reads them
// through the UI thread, which also creates them there.

SlopeWindow::SlopeWindow(QWidget* owner) : owner_(owner) {}

SlopeWindow::~SlopeWindow() { delete window_; }

frmSlopeSet& SlopeWindow::Instance() {
  if (!window_) window_ = new frmSlopeSet(owner_);
  return *window_;
}

bool SlopeWindow::Exists() const { return !window_.isNull(); }

void SlopeWindow::Show() { Instance().show(); }

void SlopeWindow::Hide() { Instance().hide(); }

Quarnel32::SlopeSettings SlopeWindow::ReadSlopeSettings() {
  return ui::OnUiThread([this] { return Instance().Settings(); });
}

Quarnel32::SlopeSettings SlopeWindow::PeekSlopeSettings() {
  return ui::OnUiThread(
      [this] { return window_ ? window_->Settings() : Quarnel32::SlopeSettings{}; });
}

PredefinedWindow::PredefinedWindow(QWidget* owner) : owner_(owner) {}

PredefinedWindow::~PredefinedWindow() { delete window_; }

frmPredefined& PredefinedWindow::Instance() {
  if (!window_) window_ = new frmPredefined(owner_);
  return *window_;
}

bool PredefinedWindow::Exists() const { return !window_.isNull(); }

void PredefinedWindow::Show() { Instance().show(); }

void PredefinedWindow::Hide() { Instance().hide(); }

int PredefinedWindow::EntryCount() {
  return ui::OnUiThread([this] { return Instance().EntryCount(); });
}

std::string PredefinedWindow::Entry(int index) {
  return ui::OnUiThread([this, index] { return Instance().Entry(index); });
}
