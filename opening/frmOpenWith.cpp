#include "opening/frmOpenWith.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"
#include "ui/window_flags.h"

frmOpenWith::frmOpenWith(const QString& target, const opening::OpenWithChoice& choice,
                         QWidget* owner)
    : QDialog(owner, ui::kFileDialogFlags) {
  setObjectName("frmOpenWith");
  setWindowTitle("Open Target With");
  setWindowIcon(ui::ProgramIcon());
  setFont(ui::Arial());
  ui::GreyFace(this);
  createControls(target);
  optDefaultApp->setChecked(choice.defaultApplication);
  optProgram->setChecked(!choice.defaultApplication);
  txtProgram->setText(QDir::toNativeSeparators(choice.program));
  updateOpen();
}

void frmOpenWith::createControls(const QString& target) {
  auto* lblTarget =
      new QLabel(QStringLiteral("Open %1 with:").arg(QDir::toNativeSeparators(target)), this);
  lblTarget->setObjectName("lblTarget");
  lblTarget->setTextFormat(Qt::PlainText);
  optDefaultApp = new QRadioButton("The desktop's &default application for its type", this);
  optDefaultApp->setObjectName("optDefaultApp");
  optProgram = new QRadioButton("This &program:", this);
  optProgram->setObjectName("optProgram");
  txtProgram = ui::TextBox(this, "txtProgram", {});
  txtProgram->setMinimumWidth(320);
  txtProgram->setToolTip("The program gets the target's path as its one argument.");
  cmdBrowse = new QPushButton("&Browse...", this);
  cmdBrowse->setObjectName("cmdBrowse");
  cmdOpen = new QPushButton("&Open", this);
  cmdOpen->setObjectName("cmdOpen");
  cmdOpen->setDefault(true);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblTarget, 0, 0, 1, 3);
  grid->addWidget(optDefaultApp, 1, 0, 1, 3);
  grid->addWidget(optProgram, 2, 0);
  grid->addWidget(txtProgram, 2, 1);
  grid->addWidget(cmdBrowse, 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOpen);
  buttons->addWidget(cmdCancel);
  grid->addLayout(buttons, 3, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(optDefaultApp, &QRadioButton::toggled, this, &frmOpenWith::updateOpen);
  // Typing a program chooses it.
  connect(txtProgram, &QLineEdit::textEdited, this, [this] { optProgram->setChecked(true); });
  connect(txtProgram, &QLineEdit::textChanged, this, &frmOpenWith::updateOpen);
  connect(cmdBrowse, &QPushButton::clicked, this, &frmOpenWith::cmdBrowseClick);
  connect(cmdOpen, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

opening::OpenWithChoice frmOpenWith::choice() const {
  return {optDefaultApp->isChecked(), txtProgram->text().trimmed()};
}

void frmOpenWith::cmdBrowseClick() {
  const QString current = txtProgram->text().trimmed();
  const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
  const QString picked =
      QFileDialog::getOpenFileName(this, "Choose the program to open the target with", folder);
  if (picked.isEmpty()) return;
  txtProgram->setText(QDir::toNativeSeparators(picked));
  optProgram->setChecked(true);
}

// A program must be named before it can be opened with.
void frmOpenWith::updateOpen() {
  cmdOpen->setEnabled(optDefaultApp->isChecked() || !txtProgram->text().trimmed().isEmpty());
}
