#include "mainwin/WindowSeed.h"

#include <QWidget>

#include "engine/quarnel32.h"

WindowSeed::WindowSeed(QWidget* window)
    : QObject(window), window_(window), ownTitle_(window->windowTitle()), shown_(ownTitle_) {
  connect(window_, &QWidget::windowTitleChanged, this, &WindowSeed::TitleChanged);
}

void WindowSeed::Set(std::optional<std::uint32_t> seed) {
  seed_ = seed;
  if (seed_) {
    Quarnel32::State().random.Restart(*seed_);
  } else {
    Quarnel32::State().random.Restart();
  }
  ShowInTitle();
}

QString WindowSeed::TitleSuffix(std::uint32_t seed) {
  return QStringLiteral(" [seed %1]").arg(seed);
}

// A title that is not the one shown here is the window's own (a load sets one): the seed goes
// after it.
void WindowSeed::TitleChanged(const QString& title) {
  if (title == shown_) return;
  ownTitle_ = title;
  ShowInTitle();
}

void WindowSeed::ShowInTitle() {
  shown_ = seed_ ? ownTitle_ + TitleSuffix(*seed_) : ownTitle_;
  if (window_->windowTitle() != shown_) window_->setWindowTitle(shown_);
}
