#pragma once
// The target's bytes as rows of offset, hex and characters, white on black, with the bytes that
// differ from the working copy on red. Only the rows in view are read, when they come into view,
// so that a file of any length shows at once.

#include <QAbstractScrollArea>

#include <cstdint>
#include <string>

#include "preview/changed_ranges.h"
#include "preview/hex_rows.h"

class QPainter;

class HexView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit HexView(QWidget* parent = nullptr);

  // Shows size bytes of target, marking where copy differs (copy empty: nothing marked). The
  // same target again keeps the rows in view.
  void showFile(const std::string& target, std::uint64_t size, const std::string& copy);
  void clear();
  // Brings the range's first row into view, second from the top, and frames the range.
  void jumpTo(const preview::ChangedRange& range);

  [[nodiscard]] std::uint64_t topRow() const { return topRow_; }
  [[nodiscard]] int visibleRowCount() const;
  [[nodiscard]] const preview::RowBytes& rowsInView() const { return rows_; }
  // The bytes read from the files so far.
  [[nodiscard]] std::uint64_t bytesRead() const { return reader_.bytesRead(); }
  // The hex cell of the byte at offset in the viewport; empty when it is not in view.
  [[nodiscard]] QRect hexCell(std::uint64_t offset) const;
  // Wide enough for the three columns of the file on show, so that no part of a row is hidden.
  [[nodiscard]] QSize minimumSizeHint() const override;

  static inline const QColor kChangedBackground{255, 0, 0};
  static inline const QColor kFrameColour{255, 255, 0};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  [[nodiscard]] std::uint64_t rowCount() const;
  [[nodiscard]] std::uint64_t lastTopRow() const;
  [[nodiscard]] int hexX(int column) const;
  [[nodiscard]] int charX(int column) const;
  [[nodiscard]] int contentWidth() const;
  void setTopRow(std::uint64_t row);
  void updateScrollBars();
  void readRows();
  void paintRow(QPainter& painter, int row) const;

  std::string target_;
  std::uint64_t size_ = 0;
  preview::RowReader reader_;
  preview::RowBytes rows_;
  std::uint64_t topRow_ = 0;
  preview::ChangedRange framed_;
  bool hasFrame_ = false;
  bool settingScroll_ = false;  // the scroll bar follows topRow_, not the other way round
  int digits_ = 8;
  int charWidth_ = 0;
  int rowHeight_ = 0;
};
