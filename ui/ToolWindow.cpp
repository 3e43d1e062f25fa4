#include "ui/ToolWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/twips.h"
#include "ui/window_flags.h"

ToolWindow::ToolWindow(QWidget* owner, const char* caption, int widthTwips, int heightTwips)
    : QWidget(owner, ui::kToolWindowFlags) {
  setWindowTitle(QString::fromLatin1(caption));
  // A blank icon: a window without an icon of its own takes its owner's.
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  setWindowIcon(QIcon(blank));
  setFont(ui::Arial());
  ui::GreyFace(this);
  setFixedSize(ui::Twips(widthTwips), ui::Twips(heightTwips));
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  hide();
  event->ignore();
}
