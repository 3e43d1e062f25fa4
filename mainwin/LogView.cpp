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
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/corruption_log.h"
#include "engine/outlets.h"
#include "ui/BusySignals.h"
#include "ui/boxes.h"
#include "ui/focus_marks.h"
#include "ui/fonts.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

// Rounds down also for negative numerators, so a point above the view maps to the line above.
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator) {
  // Division in C++ rounds towards zero: for y = -5 and a line height of 12 the quotient is 0 with
  // remainder -5, so 1 is taken off to give -1. The denominator must be positive.
  const std::int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// 7 by 3 gives 3 and 6 by 3 gives 2. Testing the remainder avoids adding to the numerator first,
// which could wrap round for very large values.
std::size_t CeilDiv(std::size_t numerator, std::size_t denominator) {
  return numerator / denominator + (numerator % denominator != 0 ? 1 : 0);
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
  ui::WhiteOnBlack(this);
  setFont(ui::Arial(6.75));
  measureFont();
  ui::MarkFocusOnFrame(this);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::followBar);
  connect(&BusySignals::Instance(), &BusySignals::began, this, &LogView::hold);
  connect(&BusySignals::Instance(), &BusySignals::ended, this, &LogView::release);
  updateScrollBars();
}

// Keeps only the pointer, so the log must live as long as it is shown here; null counts as an
// empty log. The selection and both scroll positions start again, since the old ones mean nothing
// in another log.
void LogView::setLog(const Quarnel32::CorruptionLog* log) {
  log_ = log;
  anchor_ = cursor_ = TextPos{};
  firstLine_ = 0;
  updateScrollBars();
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

// Ends a hold first, so that the counts used by the next steps come from the log itself, then
// scrolls to the log's end.
void LogView::refresh() {
  held_.reset();
  clampSelection();
  updateScrollBars();
  scrollToLine(lastFirstLine());
}

void LogView::hold() {
  if (held_) return;
  // A drag that scrolls on its own would scroll past the lines kept.
  autoScroll_.stop();
  selecting_ = false;
  // Filled as a local and moved into held_ last: once held_ is set, lineCount and lineText read
  // from it, and the lines could no longer be fetched from the log.
  Held held{lineCount(), maxLineLength(), firstLine_, {}};
  const auto rows = static_cast<std::size_t>(fullRows()) + 1;  // the last one may show in part
  const std::size_t end = std::min(held.count, firstLine_ + rows);
  for (std::size_t index = firstLine_; index < end; ++index) held.lines.push_back(lineText(index));
  held_ = std::move(held);
}

// Unlike refresh, leaves the view where it was, unless the log now ends too early for that top
// line. After a refresh during the hold there is nothing left to do.
void LogView::release() {
  if (!held_) return;
  held_.reset();
  clampSelection();
  updateScrollBars();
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
    // A line may now be shorter than the column noted for it, for instance empty because a hold
    // did not keep it. The length is stopped at 0 because mid takes a negative one as "up to the
    // end".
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
    Quarnel32::ShowError("The selection holds " + std::to_string(lines) + " lines, more than the " +
                         std::to_string(kMaxCopyLines) +
                         " that can be copied at once.\nSave Log as Text keeps the whole log.");
    return;
  }
  QGuiApplication::clipboard()->setText(selectedText());
}

bool LogView::event(QEvent* event) {
  // Copy and Select All belong to the log panel while it has the focus, whatever the window's
  // own shortcuts are.
  if (event->type() == QEvent::ShortcutOverride && IsOwnShortcut(static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key as an ordinary key press, which
    // keyPressEvent then handles.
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
  const std::size_t first = firstLine_;
  // The bound is the height in pixels, so a bottom row that shows only in part is drawn too; hold
  // keeps one line more than the full rows for this.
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
    // The range is empty on an empty line, or when the selection ends at column 0 of this line.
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
  // The height decides how many rows fit, and with it the last allowed top line; the width decides
  // the horizontal range.
  updateScrollBars();
}

void LogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Measured first, because the bar ranges are worked out from the new line height and character
    // width.
    measureFont();
    updateScrollBars();
    viewport()->update();
  }
}

void LogView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* horizontal = horizontalScrollBar();
  // The key sequences are tested before plain Up and Down, because a sequence can be one of those
  // keys with a modifier, as Command+Up is on macOS. Apart from Select All, these keys move the
  // view and leave the selection alone.
  if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::MoveToStartOfDocument) {
    scrollToLine(0);
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event == QKeySequence::MoveToEndOfDocument) {
    scrollToLine(lastFirstLine());
  } else if (event == QKeySequence::MoveToStartOfLine) {
    horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event == QKeySequence::MoveToEndOfLine) {
    horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
  } else if (event == QKeySequence::MoveToPreviousPage) {
    scrollLinesBy(-fullRows());
  } else if (event == QKeySequence::MoveToNextPage) {
    scrollLinesBy(fullRows());
  } else if (event->key() == Qt::Key_Up) {
    scrollLinesBy(-1);
  } else if (event->key() == Qt::Key_Down) {
    scrollLinesBy(1);
  } else {
    // Left and Right step the horizontal bar.
    QAbstractScrollArea::keyPressEvent(event);
    // The base class decides whether the key was used, so the accept below is skipped.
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
  // With Shift the old anchor stays and the click extends the selection; without it both ends
  // meet, which selects nothing.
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
    // Started only when idle: a restart on every mouse move would keep putting off the next tick.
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
  QScrollBar* horizontal = horizontalScrollBar();
  // Each tick moves one step on every side the pointer lies beyond, so a pointer past a corner
  // scrolls both ways.
  if (dragPos_.y() < area.top()) scrollLinesBy(-1);
  if (dragPos_.y() > area.bottom()) scrollLinesBy(1);
  if (dragPos_.x() < area.left()) horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (dragPos_.x() > area.right()) horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The pointer may have stayed still, but the text under it has moved, so the selection's end is
  // worked out again.
  extendSelectionTo(dragPos_);
}

// Only schedules a repaint, which takes its position from firstLine_ and the horizontal bar;
// followBar has updated firstLine_ by the time it runs.
void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

std::size_t LogView::lineCount() const {
  if (held_) return held_->count;
  return log_ ? log_->LineCount() : 0;
}

std::size_t LogView::maxLineLength() const {
  if (held_) return held_->maxLineLength;
  return log_ ? log_->MaxLineLength() : 0;
}

// Needs an index below lineCount: without a hold log_ is used with no null test, and the callers
// rule a null log out because its count is 0.
QString LogView::lineText(std::size_t index) const {
  if (held_) {
    const bool kept = index >= held_->first && index - held_->first < held_->lines.size();
    // A held line outside the copied rows reads as empty, although the count still includes it.
    return kept ? held_->lines[index - held_->first] : QString();
  }
  try {
    return QString::fromStdString(log_->Line(index));
  } catch (const std::exception& failure) {
    // The log's file could not be read back: the line says so rather than the panel failing.
    return QStringLiteral("(this line could not be read back from the log's file: %1)")
        .arg(QString::fromLocal8Bit(failure.what()));
  }
}

// The count test keeps positions left over from a longer log from being used on an empty one.
bool LogView::hasSelection() const { return anchor_ != cursor_ && lineCount() > 0; }

LogView::TextPos LogView::endOfLine(std::size_t index) const {
  return TextPos{index, lineText(index).size()};
}

LogView::TextPos LogView::posAt(QPoint viewportPos) const {
  const std::size_t count = lineCount();
  if (count == 0) return {};
  const std::int64_t index =
      static_cast<std::int64_t>(firstLine_) + FloorDiv(viewportPos.y(), lineHeight_);
  // Above the first line is its start, below the last line is its end, as in a text box.
  if (index < 0) return TextPos{};
  if (static_cast<std::uint64_t>(index) >= count) return endOfLine(count - 1);
  const auto line = static_cast<std::size_t>(index);
  QTextLayout layout(lineText(line), font(), viewport());
  layOut(layout);
  // Gives the gap between characters nearest to the point. The layout is made as in drawLine, so a
  // click matches what is painted.
  const int column = layout.lineAt(0).xToCursor(viewportPos.x() - textLeft());
  return TextPos{line, column};
}

int LogView::textLeft() const { return kMargin - horizontalScrollBar()->value(); }

void LogView::layOut(QTextLayout& layout) const {
  QTextOption option;
  // One log line must stay one row, since painting and posAt both work out rows from lineHeight_
  // alone.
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
  // At least 1, because it is used as a divisor.
  lineHeight_ = std::max(1, metrics.lineSpacing());
  spaceWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
  charWidth_ = 1;
  // The widest printable ASCII character serves updateScrollBars as the width of every character.
  for (char c = ' '; c <= '~'; ++c) {
    charWidth_ = std::max(charWidth_, metrics.horizontalAdvance(QLatin1Char(c)));
  }
}

int LogView::fullRows() const { return std::max(1, viewport()->height() / lineHeight_); }

// The top line when the last line fills the last full row.
std::size_t LogView::lastFirstLine() const {
  const auto rows = static_cast<std::size_t>(fullRows());
  return lineCount() > rows ? lineCount() - rows : 0;
}

// One while every top line fits in the bar's int range, so the bar counts lines; more for a log
// of billions of lines.
std::size_t LogView::linesPerBarStep() const {
  // 3,000,000,000 top lines need a step of 2. The lower limit of 1 covers a log that fits the
  // view, where the division gives 0.
  return std::max<std::size_t>(1, CeilDiv(lastFirstLine(), INT_MAX));
}

// Rounds down, except that the bar stands at its end exactly when the last line is in view.
int LogView::barValueOf(std::size_t firstLine) const {
  const std::size_t step = linesPerBarStep();
  const std::size_t last = lastFirstLine();
  return static_cast<int>(firstLine >= last ? CeilDiv(last, step) : firstLine / step);
}

// The user moved the bar (dragged, clicked, wheeled): the view takes the line at that step.
void LogView::followBar(int value) {
  if (syncingBar_) return;
  const std::size_t step = linesPerBarStep();
  // The end of the bar can stand for more than the last top line: in the same example value 4
  // times 2 is 8, which is cut to 7.
  firstLine_ = std::min(static_cast<std::size_t>(std::max(value, 0)) * step, lastFirstLine());
}

// Sets the bar from firstLine_ without letting the bar's own signal round the line to a step.
void LogView::syncBar() {
  const std::size_t step = linesPerBarStep();
  QScrollBar* vertical = verticalScrollBar();
  syncingBar_ = true;
  // The range comes before the value, since the bar cuts a value to its range. A new range can
  // itself move the bar and emit the signal, so syncingBar_ is already set.
  vertical->setRange(0, barValueOf(lastFirstLine()));
  vertical->setSingleStep(1);
  const auto rows = static_cast<std::size_t>(fullRows());
  // The page is counted in bar steps, and stays at least 1 when one step covers more lines than
  // the view.
  vertical->setPageStep(static_cast<int>(std::max<std::size_t>(1, rows / step)));
  vertical->setValue(barValueOf(firstLine_));
  syncingBar_ = false;
}

void LogView::scrollToLine(std::size_t firstLine) {
  firstLine_ = std::min(firstLine, lastFirstLine());
  syncBar();
  viewport()->update();
}

void LogView::scrollLinesBy(int lines) {
  // Widened before abs, as the lowest int has no positive counterpart in int.
  const auto distance = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(lines)));
  scrollToLine(lines < 0 ? firstLine_ - std::min(firstLine_, distance) : firstLine_ + distance);
}

void LogView::updateScrollBars() {
  // The log may have become shorter or the view taller since the top line was set.
  firstLine_ = std::min(firstLine_, lastFirstLine());
  syncBar();

  // No line is wider than its length in the widest characters; measuring every line would
  // defeat drawing only the lines in view.
  const auto longest = static_cast<std::int64_t>(std::min<std::size_t>(maxLineLength(), INT_MAX));
  // 80 characters at a charWidth_ of 10 take 800 pixels plus a margin on each side. The sum is
  // done in 64 bits because a very long line could pass the int range.
  const std::int64_t contentWidth = longest == 0 ? 0 : 2 * kMargin + longest * charWidth_;
  QScrollBar* horizontal = horizontalScrollBar();
  // Text narrower than the view gives a negative difference, which becomes 0, so there is nothing
  // to scroll.
  horizontal->setRange(0, ClampToInt(contentWidth - viewport()->width()));
  horizontal->setSingleStep(charWidth_);
  horizontal->setPageStep(std::max(1, viewport()->width()));
}

// Moves an end that lies past the last line to the end of that line; columns on lines that still
// exist are left as they are.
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
  // Kept for timerEvent, which goes on scrolling towards this point when no further mouse moves
  // arrive.
  dragPos_ = viewportPos;
  cursor_ = posAt(viewportPos);
  viewport()->update();
}
