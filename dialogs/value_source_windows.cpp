#include "dialogs/value_source_windows.h"

// The windows are children of the owner, which normally deletes them; deleting them here as well
// covers an owner that outlives its sources, or none at all.

SlopeWindow::SlopeWindow(QWidget* owner) : owner_(owner) {}

SlopeWindow::~SlopeWindow() { delete window_; }

frmSlopeSet& SlopeWindow::Instance() {
  if (!window_) window_ = new frmSlopeSet(owner_);
  return *window_;
}

bool SlopeWindow::Exists() const { return !window_.isNull(); }

void SlopeWindow::Show() { Instance().show(); }

void SlopeWindow::Hide() { Instance().hide(); }

Quarnel32::SlopeSettings SlopeWindow::ReadSlopeSettings() { return Instance().Settings(); }

Quarnel32::SlopeSettings SlopeWindow::PeekSlopeSettings() {
  return window_ ? window_->Settings() : Quarnel32::SlopeSettings{};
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

int PredefinedWindow::EntryCount() { return Instance().EntryCount(); }

std::string PredefinedWindow::Entry(int index) { return Instance().Entry(index); }
