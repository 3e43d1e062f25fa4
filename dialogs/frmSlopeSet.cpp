/*
 * Builds the window for the slope limits and direction, and passes them to the engine in two ways.
 * Settings takes a snapshot of the controls whenever it is called. The start value is also pushed
 * into the engine's slope state, once during construction and again at each change of its text.
 * The stop value and the direction have no such push and are seen only through Settings.
 */
#include "dialogs/frmSlopeSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "engine/slope.h"
#include "ui/boxes.h"
#include "ui/option_groups.h"
#include "ui/twips.h"

namespace {

const char* const kNumberTip = "This value is a number, not hex.";
const char* const kExplanation =
    " The slope features creates a slope in your replacement values.  Default will slope from 0 "
    "to 255 using all the values in between.  Sloping up will go from 0 to 255, 0 to 255.  Sloping "
    "Up/Down will go 0 to 255 to 0 to 255.";

QLineEdit* NumberBox(QWidget* parent, const char* name, const char* text) {
  QLineEdit* box = ui::TextBox(parent, QString::fromLatin1(name), QString::fromLatin1(text));
  box->setToolTip(QString::fromLatin1(kNumberTip));
  return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

frmSlopeSet::frmSlopeSet(QWidget* owner) : ToolWindow(owner, "Slope Values", 3150, 2565) {
  setObjectName("frmSlopeSet");
  createControls();
  // Reads the start field, so the controls must exist by now.
  LoadStep();
  // Connected after the load step: the initial text is not a change.
  connect(txtSlopeStart, &QLineEdit::textChanged, this, &frmSlopeSet::ApplySlopeStart);
}

void frmSlopeSet::createControls() {
  Label1 = Label(this, "Label1", "Slope from:");
  ui::PlaceTwips(Label1, 120, 120, 975, 255);
  txtSlopeStart = NumberBox(this, "txtSlopeStart", "0");
  ui::PlaceTwips(txtSlopeStart, 1080, 120, 615, 255);
  Label2 = Label(this, "Label2", "to");
  ui::PlaceTwips(Label2, 1920, 120, 255, 255);
  txtSlopeStop = NumberBox(this, "txtSlopeStop", "255");
  ui::PlaceTwips(txtSlopeStop, 2400, 120, 615, 255);

  // Both options share this window as parent, so they form one exclusive group.
  optSlopeUp = new QRadioButton("Slope Up Only", this);
  optSlopeUp->setObjectName("optSlopeUp");
  // One option is checked from the start, and a click in an exclusive group only moves the check,
  // so Settings reports one direction as true and the other as false.
  optSlopeUp->setChecked(true);
  ui::PlaceTwips(optSlopeUp, 240, 480, 2775, 255);
  // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
  optSlopeDown = new QRadioButton("Slope Up && Down", this);
  optSlopeDown->setObjectName("optSlopeDown");
  ui::PlaceTwips(optSlopeDown, 240, 720, 2775, 255);

  Label3 = Label(this, "Label3", kExplanation);
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::PlaceTwips(Label3, 120, 1080, 2895, 1335);

  setTabOrder(txtSlopeStart, txtSlopeStop);
  setTabOrder(txtSlopeStop, optSlopeUp);
  setTabOrder(optSlopeUp, optSlopeDown);
}

Quarnel32::SlopeSettings frmSlopeSet::Settings() const {
  Quarnel32::SlopeSettings settings;
  // The limits leave as the raw text of the fields; no number is parsed here.
  settings.txtSlopeStart = txtSlopeStart->text().toStdString();
  settings.txtSlopeStop = txtSlopeStop->text().toStdString();
  settings.optSlopeUp = optSlopeUp->isChecked();
  settings.optSlopeDown = optSlopeDown->isChecked();
  return settings;
}

bool frmSlopeSet::focusNextPrevChild(bool next) {
  // The lambda names the base class because an unqualified call would enter this override again
  // and recurse.
  return ui::StepToNextTabStop(this, [this, next] { return ToolWindow::focusNextPrevChild(next); });
}

void frmSlopeSet::LoadStep() { Quarnel32::SlopeLoadStep(txtSlopeStart->text().toStdString()); }

// Runs at every edit, not when the field is left: typing 2 after a 1 passes "12" at once.
void frmSlopeSet::ApplySlopeStart(const QString& text) {
  Quarnel32::SlopeStartChanged(text.toStdString());
}
