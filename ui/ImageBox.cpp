/*
 * Paints the pixmap itself, stretched smoothly over the whole widget, in place of QLabel's own
 * painting.
 */
#include "ui/ImageBox.h"

#include <QPainter>

ImageBox::ImageBox(const QPixmap& picture, QWidget* parent) : QLabel(parent) {
  setPixmap(picture);
  setScaledContents(true);
}

void ImageBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), pixmap());
}
