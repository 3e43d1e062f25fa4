#pragma once
// The seed the user chose for the random source, if any. Choosing one restarts the source from
// it, and while one is set the window's title ends in " [seed N]" after whatever title the window
// gives itself; without one the title is the window's own, untouched.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

class WindowSeed final : public QObject {
  Q_OBJECT

 public:
  explicit WindowSeed(QWidget* window);

  [[nodiscard]] std::optional<std::uint32_t> Seed() const { return seed_; }
  // A seed restarts the random source from it; none restarts it at its fixed start.
  void Set(std::optional<std::uint32_t> seed);

  [[nodiscard]] static QString TitleSuffix(std::uint32_t seed);

 private:
  void TitleChanged(const QString& title);
  void ShowInTitle();

  QWidget* window_;
  std::optional<std::uint32_t> seed_;
  QString ownTitle_;  // the title the window last gave itself
  QString shown_;     // the title as shown, with the seed
};
