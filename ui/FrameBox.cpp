#include "ui/FrameBox.h"

#include <QPainter>
#include <QStyle>

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
  // The style's own group box tints its inside and puts the caption above the border; this one
  // keeps the grey of the window it sits on.
  setAutoFillBackground(true);
}

void FrameBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const int lineTop = metrics.height() / 2;
  const QRect border = rect().adjusted(0, lineTop, -2, -2);

  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(border);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(border.translated(1, 1));

  if (title().isEmpty()) return;
  const QRect gap(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding,
                  metrics.height());
  painter.fillRect(gap, palette().brush(QPalette::Window));
  style()->drawItemText(&painter, gap, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                        isEnabled(), title(), QPalette::WindowText);
}
