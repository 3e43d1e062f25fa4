#include "mainwin/StatusLine.h"

#include <QLabel>

#include <utility>

StatusLine::StatusLine(QLabel* label, std::function<void()> atLastPosition)
    : label_(label), atLastPosition_(std::move(atLastPosition)) {}

void StatusLine::SetStatus(const std::string& text) {
  label_->setText(QString::fromStdString(text));
}

void StatusLine::ShowPutOffset(const Quarnel32::PutOffset& offset, bool last) {
  label_->setText(QString::fromStdString(offset.Text()));
  // The first position and the last skip the 16 ms wait, so the final one gets painted.
  if (last || !sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kRepaintIntervalMs) {
    label_->repaint();
    sinceRepaint_.start();
  }
  if (last && atLastPosition_) atLastPosition_();
}
