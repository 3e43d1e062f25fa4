#pragma once
// Tools > Random Seed...: a seed for the random source, typed or drawn anew, or the way back to
// its fixed start. The dialog only chooses; the window applies the choice.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QDoubleSpinBox;
class QPushButton;

class SeedDialog final : public QDialog {
  Q_OBJECT

 public:
  // Draws a new seed for the New button.
  using Draw = std::function<std::uint32_t()>;

  // Shows current, or a newly drawn seed when none is set.
  SeedDialog(std::optional<std::uint32_t> current, Draw draw, QWidget* parent = nullptr);

  // After the dialog was accepted: the seed, or none for the fixed start.
  [[nodiscard]] std::optional<std::uint32_t> chosenSeed() const { return chosen_; }

  // Seeds from the system's source of randomness, never from the program's random source,
  // whose place in its sequence must not move.
  [[nodiscard]] static std::uint32_t DrawFromSystem();

 private:
  void cmdNewSeedClick();
  void cmdFixedStartClick();
  void OkClick();

  Draw draw_;
  QDoubleSpinBox* txtSeed = nullptr;
  QPushButton* cmdNewSeed = nullptr;
  QPushButton* cmdFixedStart = nullptr;
  std::optional<std::uint32_t> chosen_;
};
