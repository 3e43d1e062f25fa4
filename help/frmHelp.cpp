#include "help/frmHelp.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include "help/help_topics.h"
#include "help/program_icon.h"
#include "help/window_style.h"
#include "mainwin/look.h"

frmHelp::frmHelp(QWidget* owner) : QWidget(owner, help_style::kFixedWindowFlags) {
  setObjectName("frmHelp");
  setWindowTitle("Help");
  setWindowIcon(ProgramIcon());
  setFont(look::Arial());
  look::GreyFace(this);
  setFixedSize(look::Twips(4575), look::Twips(2370));
  createControls();
  AddHelpContext();
  // A click, and every selection change made with the keyboard, shows the topic.
  connect(lstHelp, &QListWidget::itemClicked, this, &frmHelp::ReadHelp);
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
  look::WhiteOnBlack(lstHelp);
  look::PlaceTwips(lstHelp, 120, 120, 1935, 2160);

  txtHelp = new QPlainTextEdit(this);
  txtHelp->setObjectName("txtHelp");
  txtHelp->setPlainText(QStringLiteral("Please select an item at left to get more information.\r\n"));
  txtHelp->setReadOnly(true);
  txtHelp->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  look::WhiteOnBlack(txtHelp);
  look::PlaceTwips(txtHelp, 2160, 120, 2295, 2160);

  setTabOrder(lstHelp, txtHelp);
}

void frmHelp::AddHelpContext() {
  for (const HelpTopic& topic : HelpTopics()) lstHelp->addItem(QString::fromLatin1(topic.name));
}

void frmHelp::ReadHelp() {
  const QList<QListWidgetItem*> selected = lstHelp->selectedItems();
  const QString name = selected.isEmpty() ? QString() : selected.first()->text();
  for (const HelpTopic& topic : HelpTopics()) {
    if (name == QLatin1String(topic.name)) {
      txtHelp->setPlainText(topic.text);
      return;
    }
  }
}
