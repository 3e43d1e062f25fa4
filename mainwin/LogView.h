#pragma once
// The log panel: shows the lines of the engine's compact log and draws only the lines in view, so a
// log of ten million lines costs no more to show than a short one. Read-only; the user can select
// lines by mouse or with Ctrl+A and copy them. While work off the UI thread may change the log,
// the panel holds the lines it shows and reads nothing of the log.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>

#include <compare>
#include <cstddef>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace Quarnel32 {
class CorruptionLog;
}

class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent = nullptr);

  // Shows the lines of log (not owned; nullptr shows nothing) from the first, nothing selected.
  void setLog(const Quarnel32::CorruptionLog* log);
  // Takes in the lines added or dropped since the last call and scrolls the newest lines into view;
  // ends a hold.
  void refresh();

  // Keeps showing the lines in view as they are, without reading the log, until release().
  void hold();
  void release();

  // The selected characters, lines joined with CR LF as in the log's text; a selection never holds
  // the CR LF after the last line.
  [[nodiscard]] QString selectedText() const;
  void selectAll();
  // Puts the selected text on the clipboard; with nothing selected the clipboard is left alone.
  // A selection of more than kMaxCopyLines lines is refused with an error box.
  void copy();

  static constexpr std::size_t kMaxCopyLines = 4'000'000;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // A place between two characters: line index and the column (in UTF-16 units) of that line.
  struct TextPos {
    std::size_t line = 0;
    qsizetype column = 0;
    auto operator<=>(const TextPos&) const = default;
  };

  static constexpr int kMargin = 2;         // pixels left of the text, as in a text box
  static constexpr int kAutoScrollMs = 50;  // one step of scrolling while dragging outside

  [[nodiscard]] std::size_t lineCount() const;
  [[nodiscard]] int fullRows() const;
  [[nodiscard]] std::size_t lastFirstLine() const;
  [[nodiscard]] std::size_t linesPerBarStep() const;
  [[nodiscard]] int barValueOf(std::size_t firstLine) const;
  void followBar(int value);
  void syncBar();
  void scrollToLine(std::size_t firstLine);
  void scrollLinesBy(int lines);
  [[nodiscard]] QString lineText(std::size_t index) const;
  [[nodiscard]] bool hasSelection() const;
  [[nodiscard]] TextPos endOfLine(std::size_t index) const;
  [[nodiscard]] TextPos posAt(QPoint viewportPos) const;
  [[nodiscard]] int textLeft() const;
  void layOut(QTextLayout& layout) const;
  void measureFont();
  void updateScrollBars();
  void clampSelection();
  void extendSelectionTo(QPoint viewportPos);
  void drawLine(QPainter& painter, std::size_t index, int top, const TextPos& from,
                const TextPos& to) const;

  // What a hold keeps: the line count, the longest line and the lines in view.
  struct Held {
    std::size_t count = 0;
    std::size_t maxLineLength = 0;
    std::size_t first = 0;
    std::vector<QString> lines;
  };

  [[nodiscard]] std::size_t maxLineLength() const;

  const Quarnel32::CorruptionLog* log_ = nullptr;
  std::optional<Held> held_;
  // The line in the top row. The vertical bar only holds ints, so it follows this value (one step
  // per line while the log fits, several lines a step beyond) instead of being it.
  std::size_t firstLine_ = 0;
  bool syncingBar_ = false;  // the bar is being set from firstLine_, not moved by the user
  int lineHeight_ = 1;
  int charWidth_ = 1;  // widest printable ASCII character: bounds the width of any log line
  int spaceWidth_ = 1;
  TextPos anchor_;  // where the selection began
  TextPos cursor_;  // where it ends; equal to anchor_ when nothing is selected
  bool selecting_ = false;
  QPoint dragPos_;
  QBasicTimer autoScroll_;
};
