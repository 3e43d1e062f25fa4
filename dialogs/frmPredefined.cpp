#include "dialogs/frmPredefined.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/focus_marks.h"
#include "ui/fonts.h"
#include "ui/twips.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Buttons inside a QDialog start as auto-default, and Enter pressed in a field would then click
  // one.
  button->setAutoDefault(false);
  ui::GreyFace(button);
  return button;
}

}  // namespace

frmPredefined::frmPredefined(QWidget* owner) : ToolWindow(owner, "Predefined Values", 2655, 5430) {
  setObjectName("frmPredefined");
  createControls();
  connect(Command1, &QPushButton::clicked, this, &frmPredefined::Command1Click);
  connect(Command2, &QPushButton::clicked, this, &frmPredefined::Command2Click);
  connect(cmdClear, &QPushButton::clicked, this, &frmPredefined::cmdClearClick);
}

void frmPredefined::createControls() {
  Lst = new QListWidget(this);
  Lst->setObjectName("Lst");
  Lst->setSelectionMode(QAbstractItemView::SingleSelection);
  // Entries stay in the order they were added, which is the order Entry counts in.
  Lst->setSortingEnabled(false);
  ui::WhiteOnBlack(Lst);
  ui::MarkFocusOnFrame(Lst);
  ui::PlaceTwips(Lst, 120, 120, 2415, 2790);

  Label1 = new QLabel("Value:", this);
  Label1->setObjectName("Label1");
  ui::PlaceTwips(Label1, 120, 3000, 1935, 255);

  txtAdd = ui::TextBox(this, "txtAdd", "0");
  ui::PlaceTwips(txtAdd, 120, 3270, 1695, 315);

  Command1 = Button(this, "Command1", "Add");
  ui::PlaceTwips(Command1, 1920, 3240, 615, 375);
  cmdClear = Button(this, "cmdClear", "Clear List");
  ui::PlaceTwips(cmdClear, 120, 3840, 2415, 375);
  Command2 = Button(this, "Command2", "Remove Selected");
  ui::PlaceTwips(Command2, 120, 4200, 2415, 375);

  Label2 = new QLabel(
      "The predefined value option reads though the list from first to last value and then resets.",
      this);
  Label2->setObjectName("Label2");
  Label2->setFont(ui::Font("Arial", 8.25, false, true));
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::PlaceTwips(Label2, 120, 4680, 2415, 615);

  setTabOrder(Lst, txtAdd);
  setTabOrder(txtAdd, Command1);
  setTabOrder(Command1, cmdClear);
  setTabOrder(cmdClear, Command2);
}

int frmPredefined::EntryCount() const { return Lst->count(); }

std::string frmPredefined::Entry(int index) const {
  // item() gives null outside the list. An entry added from an empty field also reads as an empty
  // string, so only EntryCount tells the two apart.
  const QListWidgetItem* item = Lst->item(index);
  return item ? item->text().toStdString() : std::string();
}

// The text goes in unchecked and stays in the field, so a second click adds a duplicate.
void frmPredefined::Command1Click() { Lst->addItem(txtAdd->text()); }

void frmPredefined::Command2Click() {
  const QList<QListWidgetItem*> selected = Lst->selectedItems();
  if (selected.isEmpty()) return;  // nothing selected: nothing to remove
  // Deleting an item also takes it out of its list widget.
  delete selected.first();
  // The list would select the entry that moved up, and a second click would remove that too.
  Lst->clearSelection();
}

void frmPredefined::cmdClearClick() { Lst->clear(); }
