#include "mainwin/SeedDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <random>
#include <utility>

#include "ui/colours.h"
#include "ui/fonts.h"

namespace {

// Every 32-bit seed; a double holds each of them exactly.
constexpr double kLargestSeed = 4294967295.0;

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

SeedDialog::SeedDialog(std::optional<std::uint32_t> current, Draw draw, QWidget* parent)
    : QDialog(parent), draw_(std::move(draw)) {
  setObjectName("frmSeed");
  setWindowTitle("Random Seed");
  setFont(ui::Arial());
  ui::GreyFace(this);

  auto* label = new QLabel("&Seed:", this);
  txtSeed = new QDoubleSpinBox(this);
  txtSeed->setObjectName("txtSeed");
  txtSeed->setDecimals(0);
  txtSeed->setRange(0, kLargestSeed);
  txtSeed->setValue(static_cast<double>(current ? *current : draw_()));
  label->setBuddy(txtSeed);
  cmdNewSeed = Button(this, "cmdNewSeed", "&New");
  cmdFixedStart = Button(this, "cmdFixedStart", "&Fixed Start");
  cmdFixedStart->setToolTip("No seed: the random source starts as it does when the program starts");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(txtSeed, 0, 1);
  grid->addWidget(cmdNewSeed, 0, 2);
  grid->addWidget(cmdFixedStart, 1, 1, 1, 2);
  grid->addWidget(buttons, 2, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdNewSeed, &QPushButton::clicked, this, &SeedDialog::cmdNewSeedClick);
  connect(cmdFixedStart, &QPushButton::clicked, this, &SeedDialog::cmdFixedStartClick);
  connect(buttons, &QDialogButtonBox::accepted, this, &SeedDialog::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  txtSeed->setFocus();
}

std::uint32_t SeedDialog::DrawFromSystem() {
  std::random_device device;
  return static_cast<std::uint32_t>(device());
}

void SeedDialog::cmdNewSeedClick() { txtSeed->setValue(static_cast<double>(draw_())); }

void SeedDialog::cmdFixedStartClick() {
  chosen_.reset();
  accept();
}

void SeedDialog::OkClick() {
  // A value still being typed counts as typed.
  txtSeed->interpretText();
  chosen_ = static_cast<std::uint32_t>(txtSeed->value());
  accept();
}
