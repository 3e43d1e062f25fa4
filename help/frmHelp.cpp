#include "help/frmHelp.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include "help/help_topics.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/window_flags.h"

frmHelp::frmHelp(QWidget* owner) : QWidget(owner, ui::kFixedWindowFlags) {
  setObjectName("frmHelp");
  setWindowTitle("Help");
  setWindowIcon(ui::ProgramIcon());
  setFont(ui::Arial());
  ui::GreyFace(this);
  setFixedSize(ui::Twips(4575), ui::Twips(2370));
  createControls();
  AddHelpContext();
  // A click, and every selection change made with the keyboard, shows the topic.
  connect(lstHelp, &QListWidget::itemClicked, this, &frmHelp::ReadHelp);
  // A click that also changes the selection emits both signals, so ReadHelp may run twice; the
  // second run sets the same text again.
  connect(lstHelp, &QListWidget::itemSelectionChanged, this, &frmHelp::ReadHelp);
  lstHelp->installEventFilter(this);
}

// The list marks its first topic current, but not selected, when it takes the focus; an arrow
// key would then move past it. While nothing is selected, the first arrow selects that topic.
bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstHelp && event->type() == QEvent::KeyPress &&
      lstHelp->selectedItems().isEmpty()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      // currentRow is -1 when no item is current, and row 0 is taken then.
      lstHelp->setCurrentRow(lstHelp->currentRow() < 0 ? 0 : lstHelp->currentRow());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmHelp::createControls() {
  lstHelp = new QListWidget(this);
  lstHelp->setObjectName("lstHelp");
  lstHelp->setSelectionMode(QAbstractItemView::SingleSelection);
  lstHelp->setSortingEnabled(false);
  ui::WhiteOnBlack(lstHelp);
  ui::PlaceTwips(lstHelp, 120, 120, 1935, 2160);

  txtHelp = new QPlainTextEdit(this);
  txtHelp->setObjectName("txtHelp");
  txtHelp->setPlainText(
      QStringLiteral("Please select an item at left to get more information.\r\n"));
  txtHelp->setReadOnly(true);
  txtHelp->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui::WhiteOnBlack(txtHelp);
  ui::PlaceTwips(txtHelp, 2160, 120, 2295, 2160);

  setTabOrder(lstHelp, txtHelp);
}

void frmHelp::AddHelpContext() {
  for (const HelpTopic& topic : HelpTopics()) lstHelp->addItem(QString::fromLatin1(topic.name));
}

void frmHelp::ReadHelp() {
  const QList<QListWidgetItem*> selected = lstHelp->selectedItems();
  // With nothing selected the name is empty and matches no topic, so the loop ends without
  // touching the text.
  const QString name = selected.isEmpty() ? QString() : selected.first()->text();
  for (const HelpTopic& topic : HelpTopics()) {
    if (name == QLatin1String(topic.name)) {
      txtHelp->setPlainText(topic.text);
      return;
    }
  }
}
