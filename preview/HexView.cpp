#include "preview/HexView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kMargin = 4;         // pixels left of the offsets
constexpr int kGapCharacters = 2;  // between the columns
constexpr std::size_t kRowBytes = preview::kBytesPerRow;
const QColor kOffsetColour(160, 160, 160);

}  // namespace

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("hexPreview");
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(9);
  viewport()->setFont(font);
  const QFontMetrics metrics(font);
  charWidth_ = metrics.horizontalAdvance(QLatin1Char('0'));
  rowHeight_ = metrics.height() + 2;
  QPalette colours = viewport()->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::white);
  viewport()->setPalette(colours);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
}

void HexView::showFile(const std::string& target, std::uint64_t size, const std::string& copy) {
  if (target != target_) {
    topRow_ = 0;
    hasFrame_ = false;
  }
  target_ = target;
  size_ = size;
  if (const int digits = preview::OffsetDigits(size); digits != digits_) {
    digits_ = digits;
    updateGeometry();  // a longer offset column needs more room
  }
  reader_ = preview::RowReader(target, copy);
  topRow_ = std::min(topRow_, lastTopRow());
  updateScrollBars();
  readRows();
}

void HexView::clear() { showFile({}, 0, {}); }

void HexView::jumpTo(const preview::ChangedRange& range) {
  framed_ = range;
  hasFrame_ = true;
  const std::uint64_t row = range.first / kRowBytes;
  setTopRow(row > 0 ? row - 1 : 0);
}

int HexView::visibleRowCount() const {
  return rowHeight_ > 0 ? (viewport()->height() + rowHeight_ - 1) / rowHeight_ : 0;
}

std::uint64_t HexView::rowCount() const { return (size_ + kRowBytes - 1) / kRowBytes; }

// The last row can come up to the bottom, not beyond.
std::uint64_t HexView::lastTopRow() const {
  const auto whole = static_cast<std::uint64_t>(std::max(1, viewport()->height() / rowHeight_));
  return rowCount() > whole ? rowCount() - whole : 0;
}

int HexView::hexX(int column) const {
  return kMargin + (digits_ + kGapCharacters + 3 * column + (column >= 8 ? 1 : 0)) * charWidth_;
}

int HexView::charX(int column) const {
  return hexX(preview::kBytesPerRow) + (kGapCharacters * charWidth_) + column * charWidth_;
}

int HexView::contentWidth() const { return charX(preview::kBytesPerRow) + kMargin; }

QSize HexView::minimumSizeHint() const {
  const int frame = 2 * frameWidth();
  return {contentWidth() + verticalScrollBar()->sizeHint().width() + frame,
          4 * rowHeight_ + horizontalScrollBar()->sizeHint().height() + frame};
}

QRect HexView::hexCell(std::uint64_t offset) const {
  if (offset < rows_.offset || offset - rows_.offset >= rows_.bytes.size()) return {};
  const auto index = static_cast<int>(offset - rows_.offset);
  const int row = index / preview::kBytesPerRow;
  const int column = index % preview::kBytesPerRow;
  const int left = hexX(column) - charWidth_ / 2 - horizontalScrollBar()->value();
  return {left, row * rowHeight_, 3 * charWidth_, rowHeight_};
}

void HexView::setTopRow(std::uint64_t row) {
  topRow_ = std::min(row, lastTopRow());
  updateScrollBars();
  readRows();
}

void HexView::updateScrollBars() {
  const preview::ScrollMap map(lastTopRow());
  settingScroll_ = true;
  verticalScrollBar()->setRange(0, map.Maximum());
  verticalScrollBar()->setPageStep(std::max(1, visibleRowCount() - 1));
  verticalScrollBar()->setValue(map.ToValue(topRow_));
  horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  settingScroll_ = false;
}

void HexView::readRows() {
  const std::size_t want = static_cast<std::size_t>(visibleRowCount()) * kRowBytes;
  rows_ = reader_.Read(topRow_ * kRowBytes, want);
  viewport()->update();
}

void HexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const std::size_t shown = static_cast<std::size_t>(visibleRowCount()) * kRowBytes;
  topRow_ = std::min(topRow_, lastTopRow());
  updateScrollBars();
  // Rows read already serve a smaller view; a taller one needs the rows below them.
  if (rows_.offset != topRow_ * kRowBytes || rows_.bytes.size() < shown) readRows();
}

void HexView::scrollContentsBy(int, int dy) {
  if (settingScroll_) return;
  if (dy != 0) {
    topRow_ = preview::ScrollMap(lastTopRow()).ToRow(verticalScrollBar()->value());
    readRows();
  } else {
    viewport()->update();
  }
}

void HexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Qt::black);
  if (!rows_.error.empty()) {
    painter.setPen(Qt::white);
    painter.drawText(viewport()->rect().adjusted(kMargin, kMargin, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Cannot read %1").arg(QString::fromStdString(rows_.error)));
    return;
  }
  painter.translate(-horizontalScrollBar()->value(), 0);
  const int rows = static_cast<int>((rows_.bytes.size() + kRowBytes - 1) / kRowBytes);
  for (int row = 0; row < rows; ++row) paintRow(painter, row);
}

void HexView::paintRow(QPainter& painter, int row) const {
  const int top = row * rowHeight_;
  const int baseline = top + 1 + painter.fontMetrics().ascent();
  const std::uint64_t rowOffset = rows_.offset + static_cast<std::uint64_t>(row) * kRowBytes;
  painter.setPen(kOffsetColour);
  painter.drawText(kMargin, baseline, QString::fromStdString(preview::HexText(rowOffset, digits_)));
  for (int column = 0; column < preview::kBytesPerRow; ++column) {
    const std::size_t index =
        static_cast<std::size_t>(row) * kRowBytes + static_cast<std::size_t>(column);
    if (index >= rows_.bytes.size()) return;
    const unsigned char byte = rows_.bytes[index];
    const QRect hex(hexX(column) - charWidth_ / 2, top, 3 * charWidth_, rowHeight_);
    const QRect character(charX(column), top, charWidth_, rowHeight_);
    if (rows_.changed[index]) {
      painter.fillRect(hex, kChangedBackground);
      painter.fillRect(character, kChangedBackground);
    }
    const std::uint64_t offset = rowOffset + static_cast<std::uint64_t>(column);
    if (hasFrame_ && offset >= framed_.first && offset <= framed_.last) {
      painter.setPen(kFrameColour);
      painter.drawRect(hex.adjusted(0, 0, -1, -1));
      painter.drawRect(character.adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::white);
    painter.drawText(hexX(column), baseline, QString::fromStdString(preview::HexText(byte, 2)));
    painter.drawText(character.left(), baseline,
                     QString(QLatin1Char(preview::ShownCharacter(byte))));
  }
}
