#include "mainwin/LogView.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimerEvent>
#include <algorithm>
#include <string>
#include <climits>

#include "engine/outlets.h"
#include <cstdint>

#include "engine/corruption_log.h"
#include "mainwin/look.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Scroll bars hold ints; one step of the vertical bar is one line.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

// Rounds down also for negative numerators, so a point above the view maps to the line above.
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

bool IsOwnShortcut(QKeyEvent* event) {
  return event == QKeySequence::Copy || event == QKeySequence::SelectAll;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  look::WhiteOnBlack(this);
  setFont(look::Arial(6.75));
  measureFont();
  updateScrollBars();
}

void LogView::setLog(const Quarnel32::CorruptionLog* log) {
  log_ = log;
  anchor_ = cursor_ = TextPos{};
  updateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

void LogView::refresh() {
  clampSelection();
  updateScrollBars();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

QString LogView::selectedText() const {
  if (!hasSelection()) return {};
  const TextPos from = std::min(anchor_, cursor_);
  const TextPos to = std::max(anchor_, cursor_);
  QString text;
  for (std::size_t index = from.line; index <= to.line; ++index) {
    const QString line = lineText(index);
    const qsizetype start = index == from.line ? from.column : 0;
    const qsizetype end = index == to.line ? to.column : line.size();
    if (index != from.line) text += kLineBreak;
    text += QStringView(line).mid(start, std::max<qsizetype>(0, end - start));
  }
  return text;
}

void LogView::selectAll() {
  anchor_ = TextPos{};
  cursor_ = lineCount() == 0 ? TextPos{} : endOfLine(lineCount() - 1);
  viewport()->update();
}

void LogView::copy() {
  if (!hasSelection()) return;
  const std::size_t lines = std::max(anchor_, cursor_).line - std::min(anchor_, cursor_).line + 1;
  if (lines > kMaxCopyLines) {
    // The clipboard takes one string: a selection of millions of lines would hold gigabytes.
    Quarnel32::ShowError("The selection holds " + std::to_string(lines) +
                         " lines, more than the " + std::to_string(kMaxCopyLines) +
                         " that can be copied at once.\nSave Log as Text keeps the whole log.");
    return;
  }
  QGuiApplication::clipboard()->setText(selectedText());
}

bool LogView::event(QEvent* event) {
  // Copy and Select All belong to the log panel while it has the focus, whatever the window's
  // own shortcuts are.
  if (event->type() == QEvent::ShortcutOverride && IsOwnShortcut(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void LogView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().brush(QPalette::Base));
  const std::size_t count = lineCount();
  if (count == 0) return;
  const TextPos from = std::min(anchor_, cursor_);
  const TextPos to = std::max(anchor_, cursor_);
  const auto first = static_cast<std::size_t>(verticalScrollBar()->value());
  for (int top = 0; top < viewport()->height(); top += lineHeight_) {
    const std::size_t index = first + static_cast<std::size_t>(top / lineHeight_);
    if (index >= count) break;
    drawLine(painter, index, top, from, to);
  }
}

void LogView::drawLine(QPainter& painter, std::size_t index, int top, const TextPos& from,
                       const TextPos& to) const {
  QTextLayout layout(lineText(index), font(), viewport());
  layOut(layout);
  QList<QTextLayout::FormatRange> selections;
  const bool selected = hasSelection() && from.line <= index && index <= to.line;
  if (selected) {
    const qsizetype start = index == from.line ? from.column : 0;
    const qsizetype end = index == to.line ? to.column : layout.text().size();
    if (end > start) {
      QTextCharFormat format;
      format.setBackground(palette().brush(QPalette::Highlight));
      format.setForeground(palette().brush(QPalette::HighlightedText));
      selections.append({static_cast<int>(start), static_cast<int>(end - start), format});
    }
  }
  painter.setPen(palette().color(QPalette::Text));
  layout.draw(&painter, QPointF(textLeft(), top), selections);
  if (selected && index < to.line) {
    // The line break is selected too: show it as a space's width of highlight.
    const qreal left = textLeft() + layout.lineAt(0).naturalTextWidth();
    painter.fillRect(QRectF(left, top, spaceWidth_, lineHeight_),
                     palette().brush(QPalette::Highlight));
  }
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void LogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    measureFont();
    updateScrollBars();
    viewport()->update();
  }
}

void LogView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::MoveToStartOfDocument) {
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event == QKeySequence::MoveToEndOfDocument) {
    vertical->triggerAction(QAbstractSlider::SliderToMaximum);
  } else if (event == QKeySequence::MoveToStartOfLine) {
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event == QKeySequence::MoveToEndOfLine) {
    horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
  } else {
    // Arrows and Page Up / Page Down step the scroll bars.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const TextPos pos = posAt(event->position().toPoint());
  if (!event->modifiers().testFlag(Qt::ShiftModifier)) anchor_ = pos;
  cursor_ = pos;
  selecting_ = true;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !event->buttons().testFlag(Qt::LeftButton)) return;
  extendSelectionTo(event->position().toPoint());
  if (viewport()->rect().contains(dragPos_)) {
    autoScroll_.stop();
  } else if (!autoScroll_.isActive()) {
    autoScroll_.start(kAutoScrollMs, this);
  }
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    selecting_ = false;
    autoScroll_.stop();
  }
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(tr("&Copy"), this, &LogView::copy);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(hasSelection());
  QAction* selectAllAction = menu.addAction(tr("Select &All"), this, &LogView::selectAll);
  selectAllAction->setShortcut(QKeySequence::SelectAll);
  selectAllAction->setEnabled(lineCount() > 0);
  menu.exec(event->globalPos());
}

void LogView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != autoScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  const QRect area = viewport()->rect();
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  if (dragPos_.y() < area.top()) vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPos_.y() > area.bottom()) vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (dragPos_.x() < area.left()) horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPos_.x() > area.right()) horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  extendSelectionTo(dragPos_);
}

void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

std::size_t LogView::lineCount() const { return log_ ? log_->LineCount() : 0; }

QString LogView::lineText(std::size_t index) const {
  return QString::fromStdString(log_->Line(index));
}

bool LogView::hasSelection() const { return anchor_ != cursor_ && lineCount() > 0; }

LogView::TextPos LogView::endOfLine(std::size_t index) const {
  return TextPos{index, lineText(index).size()};
}

LogView::TextPos LogView::posAt(QPoint viewportPos) const {
  const std::size_t count = lineCount();
  if (count == 0) return {};
  const std::int64_t index = verticalScrollBar()->value() + FloorDiv(viewportPos.y(), lineHeight_);
  // Above the first line is its start, below the last line is its end, as in a text box.
  if (index < 0) return TextPos{};
  if (static_cast<std::uint64_t>(index) >= count) return endOfLine(count - 1);
  const auto line = static_cast<std::size_t>(index);
  QTextLayout layout(lineText(line), font(), viewport());
  layOut(layout);
  const int column = layout.lineAt(0).xToCursor(viewportPos.x() - textLeft());
  return TextPos{line, column};
}

int LogView::textLeft() const { return kMargin - horizontalScrollBar()->value(); }

void LogView::layOut(QTextLayout& layout) const {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setNumColumns(static_cast<int>(layout.text().size()));
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
}

void LogView::measureFont() {
  const QFontMetrics metrics(font());
  lineHeight_ = std::max(1, metrics.lineSpacing());
  spaceWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
  charWidth_ = 1;
  for (char c = ' '; c <= '~'; ++c) {
    charWidth_ = std::max(charWidth_, metrics.horizontalAdvance(QLatin1Char(c)));
  }
}

void LogView::updateScrollBars() {
  const int fullLines = std::max(1, viewport()->height() / lineHeight_);
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, ClampToInt(static_cast<std::int64_t>(lineCount()) - fullLines));
  vertical->setSingleStep(1);
  vertical->setPageStep(fullLines);

  // No line is wider than its length in the widest characters; measuring every line would
  // defeat drawing only the lines in view.
  const auto longest =
      static_cast<std::int64_t>(std::min<std::size_t>(log_ ? log_->MaxLineLength() : 0, INT_MAX));
  const std::int64_t contentWidth = longest == 0 ? 0 : 2 * kMargin + longest * charWidth_;
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, ClampToInt(contentWidth - viewport()->width()));
  horizontal->setSingleStep(charWidth_);
  horizontal->setPageStep(std::max(1, viewport()->width()));
}

void LogView::clampSelection() {
  const std::size_t count = lineCount();
  for (TextPos* pos : {&anchor_, &cursor_}) {
    if (count == 0) {
      *pos = TextPos{};
    } else if (pos->line >= count) {
      *pos = endOfLine(count - 1);
    }
  }
}

void LogView::extendSelectionTo(QPoint viewportPos) {
  dragPos_ = viewportPos;
  cursor_ = posAt(viewportPos);
  viewport()->update();
}
