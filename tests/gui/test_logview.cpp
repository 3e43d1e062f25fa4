// The log panel: scrolling to the newest lines, selecting by mouse and keyboard, copying, drawing
// only what is in view, a log of ten million lines and logs of billions.

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/corruption_log.h"
#include "mainwin/LogView.h"
#include "tests/gui/gui_test_support.h"
#include "ui/busy_work.h"
#include "ui/ui_thread.h"

using Quarnel32::CorruptionLog;

namespace {

// One run of count lines for positions 1, 2, 3..., each replaced with 63 (old value 9).
void AppendRun(CorruptionLog& log, std::size_t count, bool longForm = false,
               const std::string& typedStart = "&H1") {
  log.BeginRun(typedStart, longForm);
  for (std::size_t i = 0; i < count; ++i) {
    log.Append(static_cast<std::uint32_t>(i + 1), 9, 63, i == 0);
  }
}

QString Line(const CorruptionLog& log, std::size_t index) {
  return QString::fromStdString(log.Line(index));
}

// The log's text as a selection of every line holds it: without the CR LF after the last line.
QString TextWithoutFinalBreak(const CorruptionLog& log) {
  QString text = QString::fromStdString(log.Text());
  if (text.endsWith("\r\n")) text.chop(2);
  return text;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                    modifiers);
  QCoreApplication::sendEvent(target, &event);
}

void Drag(LogView& view, QPoint from, QPoint to) {
  QWidget* viewport = view.viewport();
  SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void ShiftClick(LogView& view, QPoint at) {
  SendMouse(view.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::ShiftModifier);
}

int RowHeight(const LogView& view) { return QFontMetrics(view.font()).lineSpacing(); }

// Middle of a row of the view, at the left edge or the right edge of the view.
QPoint RowStart(const LogView& view, int row) {
  return QPoint(0, row * RowHeight(view) + RowHeight(view) / 2);
}
QPoint RowEnd(const LogView& view, int row) {
  return QPoint(view.viewport()->width() - 1, RowStart(view, row).y());
}

// Selects the whole row by dragging across it, and gives the selected text.
QString SelectRow(LogView& view, int row) {
  Drag(view, RowStart(view, row), RowEnd(view, row));
  return view.selectedText();
}

int CountPixels(const QImage& image, const std::function<bool(QRgb)>& test) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

int BrightPixels(const QImage& image) {
  return CountPixels(image, [](QRgb pixel) { return qGray(pixel) > 128; });
}

void ShowWide(LogView& view) {
  view.resize(500, 200);  // wide enough for every test line to fit
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// A log of more lines than an int counts, in a few bytes: one progression at the positions 1, 2,
// 3... (the position wraps at 32 bits), so the lines in view all differ and each tells which line
// it is.
void AppendHugeRun(CorruptionLog& log, std::size_t count) {
  log.BeginRun("&H1", false);
  log.AppendProgression(1, 1, count, 9, 63);
}

void AddHugeLogRows() {
  QTest::addColumn<quint64>("lines");
  QTest::newRow("2^31 - 1 lines: one bar step a line") << quint64{INT_MAX};
  QTest::newRow("2^31 + 1000 lines") << (quint64{1} << 31) + 1000;
  QTest::newRow("three billion lines") << quint64{3'000'000'000};
  QTest::newRow("2^33 + 12345 lines") << (quint64{1} << 33) + 12345;
}

int FullRows(const LogView& view) { return view.viewport()->height() / RowHeight(view); }

// Whether the top row shows line first, and the last full row the line that many rows further.
bool ShowsLinesFrom(LogView& view, const CorruptionLog& log, std::size_t first) {
  const int last = FullRows(view) - 1;
  return SelectRow(view, 0) == Line(log, first) &&
         SelectRow(view, last) == Line(log, first + static_cast<std::size_t>(last));
}

}  // namespace

class TestLogView : public QObject {
  Q_OBJECT

 private slots:
  void hasTheLookOfTheLogPanel_data();
  void hasTheLookOfTheLogPanel();
  void refreshShowsTheNewestLines_data();
  void refreshShowsTheNewestLines();
  void selectAllHoldsTheLogText_data();
  void selectAllHoldsTheLogText();
  void keyboardSelectsAllAndCopies();
  void selectionSurvivesDroppedLines();
  void mouseSelects_data();
  void mouseSelects();
  void dragStopsInsideALine();
  void dragBeyondTheEnds_data();
  void dragBeyondTheEnds();
  void keysScroll_data();
  void keysScroll();
  void horizontalRangeReachesTheEndOfTheLongestLine();
  void paintsOnlyWhatItHolds_data();
  void paintsOnlyWhatItHolds();
  void showsTenMillionLines();
  void keysReachEveryLineOfAHugeLog_data() { AddHugeLogRows(); }
  void keysReachEveryLineOfAHugeLog();
  void barReachesBothEndsOfAHugeLog_data() { AddHugeLogRows(); }
  void barReachesBothEndsOfAHugeLog();
  void copiesLinesOfAHugeLog_data() { AddHugeLogRows(); }
  void copiesLinesOfAHugeLog();
  void refusesToCopyAHugeSelection();
  void holdsWhatItShowsWhileBusyWorkChangesTheLog();
};

void TestLogView::hasTheLookOfTheLogPanel_data() {
  QTest::addColumn<int>("group");  // the colours hold in the disabled panel too
  QTest::newRow("active") << int(QPalette::Active);
  QTest::newRow("disabled") << int(QPalette::Disabled);
}

void TestLogView::hasTheLookOfTheLogPanel() {
  QFETCH(int, group);
  LogView view;
  QCOMPARE(view.font().family(), QString("Arial"));
  QCOMPARE(view.font().pointSizeF(), 6.75);
  QVERIFY(!view.font().bold());
  QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const auto colourGroup = static_cast<QPalette::ColorGroup>(group);
  QCOMPARE(view.palette().color(colourGroup, QPalette::Base), QColor(Qt::black));
  QCOMPARE(view.palette().color(colourGroup, QPalette::Text), QColor(Qt::white));
}

void TestLogView::refreshShowsTheNewestLines_data() {
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("added");
  QTest::newRow("empty, then one line") << 0 << 1;
  QTest::newRow("one line, then a few") << 1 << 3;
  QTest::newRow("a few, then beyond a page") << 5 << 40;
  QTest::newRow("many, then many more") << 5000 << 20000;
  QTest::newRow("many, then none") << 3000 << 0;
}

void TestLogView::refreshShowsTheNewestLines() {
  QFETCH(int, first);
  QFETCH(int, added);
  CorruptionLog log;
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  QScrollBar* bar = view.verticalScrollBar();
  const int fullRows = view.viewport()->height() / RowHeight(view);
  QVERIFY(fullRows > 1);

  for (int count : {first, added}) {
    AppendRun(log, static_cast<std::size_t>(count), count % 2 == 1);
    view.refresh();
    const int lines = static_cast<int>(log.LineCount());
    QCOMPARE(bar->pageStep(), fullRows);
    QCOMPARE(bar->maximum(), std::max(0, lines - fullRows));
    QCOMPARE(bar->value(), bar->maximum());
    if (lines == 0) continue;
    // The last line sits in the last full row in view, or in its own row when the log is short.
    const int lastRow = lines - 1 - bar->value();
    QVERIFY(lastRow < fullRows);
    QCOMPARE(SelectRow(view, lastRow), Line(log, log.LineCount() - 1));
    QCOMPARE(SelectRow(view, 0), Line(log, static_cast<std::size_t>(bar->value())));
  }
}

void TestLogView::selectAllHoldsTheLogText_data() {
  QTest::addColumn<int>("shortLines");
  QTest::addColumn<int>("longLines");
  QTest::newRow("empty") << 0 << 0;
  QTest::newRow("one short line") << 1 << 0;
  QTest::newRow("one long line") << 0 << 1;
  QTest::newRow("two runs") << 7 << 12;
}

void TestLogView::selectAllHoldsTheLogText() {
  QFETCH(int, shortLines);
  QFETCH(int, longLines);
  CorruptionLog log;
  if (shortLines > 0) AppendRun(log, static_cast<std::size_t>(shortLines), false, "&H01");
  if (longLines > 0) AppendRun(log, static_cast<std::size_t>(longLines), true, "&Ha");
  LogView view;
  view.setLog(&log);
  view.refresh();
  QVERIFY(view.selectedText().isEmpty());
  view.selectAll();
  QCOMPARE(view.selectedText(), TextWithoutFinalBreak(log));
}

void TestLogView::keyboardSelectsAllAndCopies() {
  CorruptionLog log;
  AppendRun(log, 30);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  QGuiApplication::clipboard()->setText("before");

  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));  // nothing selected yet

  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(view.selectedText(), TextWithoutFinalBreak(log));
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), TextWithoutFinalBreak(log));
}

void TestLogView::selectionSurvivesDroppedLines() {
  CorruptionLog log;
  AppendRun(log, 100);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  view.selectAll();
  log.TruncateTo(40);
  view.refresh();
  QCOMPARE(view.selectedText(), TextWithoutFinalBreak(log));
  QVERIFY(!view.grab().isNull());

  log.Clear();
  view.refresh();
  QVERIFY(view.selectedText().isEmpty());
  QCOMPARE(view.verticalScrollBar()->maximum(), 0);
  QVERIFY(!view.grab().isNull());
}

void TestLogView::mouseSelects_data() {
  QTest::addColumn<bool>("backwards");
  QTest::addColumn<bool>("byShiftClick");
  QTest::newRow("drag down") << false << false;
  QTest::newRow("drag up") << true << false;
  QTest::newRow("shift-click below") << false << true;
  QTest::newRow("shift-click above") << true << true;
}

void TestLogView::mouseSelects() {
  QFETCH(bool, backwards);
  QFETCH(bool, byShiftClick);
  CorruptionLog log;
  AppendRun(log, 60, true);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.verticalScrollBar()->setValue(10);  // rows 2 and 3 show lines 12 and 13

  QPoint from = RowStart(view, 2);
  QPoint to = RowEnd(view, 3);
  if (backwards) std::swap(from, to);
  if (byShiftClick) {
    Drag(view, from, from);
    QVERIFY(view.selectedText().isEmpty());
    ShiftClick(view, to);
  } else {
    Drag(view, from, to);
  }
  const QString expected = Line(log, 12) + "\r\n" + Line(log, 13);
  QCOMPARE(view.selectedText(), expected);

  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);

  // A plain click drops the selection.
  Drag(view, RowStart(view, 5), RowStart(view, 5));
  QVERIFY(view.selectedText().isEmpty());
}

void TestLogView::dragStopsInsideALine() {
  CorruptionLog log;
  AppendRun(log, 10, true);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  const QString second = Line(log, 2);
  const int middle = QFontMetrics(view.font()).horizontalAdvance(second) / 2;

  Drag(view, RowStart(view, 1), QPoint(middle, RowStart(view, 2).y()));
  const QString selected = view.selectedText();
  const QString head = Line(log, 1) + "\r\n";
  QVERIFY2(selected.startsWith(head), qPrintable(selected));
  const QString tail = selected.mid(head.size());
  QVERIFY2(!tail.isEmpty() && tail.size() < second.size(), qPrintable(tail));
  QVERIFY(second.startsWith(tail));
}

void TestLogView::dragBeyondTheEnds_data() {
  QTest::addColumn<bool>("upwards");
  QTest::newRow("above the first line") << true;
  QTest::newRow("below the last line") << false;
}

void TestLogView::dragBeyondTheEnds() {
  QFETCH(bool, upwards);
  CorruptionLog log;
  AppendRun(log, 5);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  const QPoint beyond =
      upwards ? QPoint(RowEnd(view, 0).x(), -5) : QPoint(0, view.viewport()->height() - 1);
  Drag(view, RowStart(view, 2), beyond);
  const QString expected = upwards ? Line(log, 0) + "\r\n" + Line(log, 1) + "\r\n"
                                   : Line(log, 2) + "\r\n" + Line(log, 3) + "\r\n" + Line(log, 4);
  QCOMPARE(view.selectedText(), expected);
}

void TestLogView::keysScroll_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("lines");  // lines moved; pages as multiples of 1000; ends as +-1000000
  QTest::newRow("down") << int(Qt::Key_Down) << 0 << 1;
  QTest::newRow("up") << int(Qt::Key_Up) << 0 << -1;
  QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 1000;
  QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << -1000;
  QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 1000000;
  QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << -1000000;
}

void TestLogView::keysScroll() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, lines);
  CorruptionLog log;
  AppendRun(log, 500);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  QScrollBar* bar = view.verticalScrollBar();
  const int start = 200;
  bar->setValue(start);

  int expected = start + lines;
  if (std::abs(lines) == 1000) expected = start + lines / 1000 * bar->pageStep();
  if (lines == 1000000) expected = bar->maximum();
  if (lines == -1000000) expected = 0;
  QTest::keyClick(&view, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(bar->value(), expected);
  QCOMPARE(SelectRow(view, 0), Line(log, static_cast<std::size_t>(expected)));
}

void TestLogView::horizontalRangeReachesTheEndOfTheLongestLine() {
  CorruptionLog log;
  LogView view;
  view.resize(200, 150);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.setLog(&log);
  view.refresh();
  QCOMPARE(view.horizontalScrollBar()->maximum(), 0);

  // The typed start text of the first line makes it the longest.
  AppendRun(log, 20, true, "&H" + std::string(60, '0') + "1");
  view.refresh();
  view.verticalScrollBar()->setValue(0);
  QScrollBar* bar = view.horizontalScrollBar();
  QVERIFY(bar->maximum() > 0);

  // With the bar at its end, the end of the longest line is in view: a click at the right edge
  // lands at it. End and Home move the bar; a shift-click at the left edge completes the line.
  QTest::keyClick(&view, Qt::Key_End);
  QCOMPARE(bar->value(), bar->maximum());
  Drag(view, RowEnd(view, 0), RowEnd(view, 0));
  QTest::keyClick(&view, Qt::Key_Home);
  QCOMPARE(bar->value(), 0);
  ShiftClick(view, RowStart(view, 0));
  QCOMPARE(view.selectedText(), Line(log, 0));
}

void TestLogView::paintsOnlyWhatItHolds_data() {
  QTest::addColumn<bool>("hasLog");
  QTest::addColumn<int>("lines");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("selectAll");
  QTest::newRow("no log") << false << 0 << true << true;
  QTest::newRow("empty log") << true << 0 << true << true;
  QTest::newRow("lines") << true << 50 << true << false;
  QTest::newRow("lines selected") << true << 50 << true << true;
  QTest::newRow("lines, disabled") << true << 50 << false << false;
}

void TestLogView::paintsOnlyWhatItHolds() {
  QFETCH(bool, hasLog);
  QFETCH(int, lines);
  QFETCH(bool, enabled);
  QFETCH(bool, selectAll);
  CorruptionLog log;
  AppendRun(log, static_cast<std::size_t>(lines));
  LogView view;
  ShowWide(view);
  view.setLog(hasLog ? &log : nullptr);
  view.refresh();
  // A highlight that grey anti-aliased text on black can never produce.
  const QColor highlight(255, 0, 255);
  QPalette palette = view.palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Highlight, highlight);
  }
  view.setPalette(palette);
  view.setEnabled(enabled);
  const int ink = BrightPixels(view.viewport()->grab().toImage());
  if (selectAll) view.selectAll();

  const QImage image = view.viewport()->grab().toImage();
  QVERIFY(!image.isNull());
  const int highlighted =
      CountPixels(image, [&highlight](QRgb pixel) { return pixel == highlight.rgb(); });
  if (lines == 0) {
    QCOMPARE(ink, 0);
    QCOMPARE(highlighted, 0);
    return;
  }
  QVERIFY(ink > 0);  // text is drawn, disabled or not
  // Selected text lies on the highlight, which covers more than the text's own strokes.
  if (selectAll) {
    QVERIFY2(highlighted > ink, qPrintable(QString("%1 %2").arg(highlighted).arg(ink)));
  } else {
    QCOMPARE(highlighted, 0);
  }
  if (!enabled) {
    view.selectAll();
    QCOMPARE(view.selectedText(), TextWithoutFinalBreak(log));  // the content is kept
  }
}

void TestLogView::showsTenMillionLines() {
  constexpr std::size_t kLines = 10'000'000;
  CorruptionLog log;
  AppendRun(log, kLines);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  QScrollBar* bar = view.verticalScrollBar();
  QCOMPARE(bar->maximum(), static_cast<int>(kLines) - bar->pageStep());
  QCOMPARE(bar->value(), bar->maximum());

  const QImage image = view.viewport()->grab().toImage();
  QVERIFY(BrightPixels(image) > 0);
  QCOMPARE(SelectRow(view, bar->pageStep() - 1), Line(log, kLines - 1));

  // Selecting every line only marks the ends; drawing stays with the lines in view.
  view.selectAll();
  QVERIFY(!view.viewport()->grab().isNull());
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(bar->value(), 0);
  QCOMPARE(SelectRow(view, 0), Line(log, 0));
}

void TestLogView::keysReachEveryLineOfAHugeLog() {
  QFETCH(quint64, lines);
  const auto count = static_cast<std::size_t>(lines);
  CorruptionLog log;
  AppendHugeRun(log, count);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  const auto rows = static_cast<std::size_t>(FullRows(view));
  QVERIFY(rows > 1);
  const std::size_t end = count - rows;  // the top line when the last line fills the last row
  QScrollBar* bar = view.verticalScrollBar();
  QVERIFY2(ShowsLinesFrom(view, log, end), qPrintable(SelectRow(view, 0)));
  QCOMPARE(bar->value(), bar->maximum());

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::size_t top;  // the top line after the key
  };
  const std::vector<Step> steps = {
      {Qt::Key_Home, Qt::ControlModifier, 0},       {Qt::Key_PageDown, Qt::NoModifier, rows},
      {Qt::Key_Down, Qt::NoModifier, rows + 1},     {Qt::Key_Up, Qt::NoModifier, rows},
      {Qt::Key_PageUp, Qt::NoModifier, 0},          {Qt::Key_Up, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::ControlModifier, end},      {Qt::Key_PageUp, Qt::NoModifier, end - rows},
      {Qt::Key_Up, Qt::NoModifier, end - rows - 1}, {Qt::Key_PageDown, Qt::NoModifier, end - 1},
      {Qt::Key_Down, Qt::NoModifier, end},          {Qt::Key_Down, Qt::NoModifier, end},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&view, step.key, step.modifiers);
    QVERIFY2(
        ShowsLinesFrom(view, log, step.top),
        qPrintable(
            QString("line %1 expected on top, not: %2").arg(step.top).arg(SelectRow(view, 0))));
    // The bar stands at its ends exactly when the first or the last line is in view.
    QCOMPARE(bar->value() == 0, step.top == 0);
    QCOMPARE(bar->value() == bar->maximum(), step.top == end);
  }
}

void TestLogView::barReachesBothEndsOfAHugeLog() {
  QFETCH(quint64, lines);
  const auto count = static_cast<std::size_t>(lines);
  CorruptionLog log;
  AppendHugeRun(log, count);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  const std::size_t end = count - static_cast<std::size_t>(FullRows(view));
  QScrollBar* bar = view.verticalScrollBar();

  // Dragging the slider: to the top, to the middle, to the bottom.
  bar->setSliderDown(true);
  bar->setSliderPosition(0);
  QVERIFY(ShowsLinesFrom(view, log, 0));
  bar->setSliderPosition(bar->maximum() / 2);
  const QString secondRow = SelectRow(view, 1);
  QVERIFY(SelectRow(view, 0) != Line(log, 0));
  bar->setSliderPosition(bar->maximum());
  QVERIFY2(ShowsLinesFrom(view, log, end), qPrintable(SelectRow(view, 0)));
  bar->setSliderDown(false);

  // Half-way down the arrows still move by one line, however many lines a bar step stands for.
  bar->setValue(bar->maximum() / 2);
  QTest::keyClick(&view, Qt::Key_Down);
  QCOMPARE(SelectRow(view, 0), secondRow);
}

void TestLogView::copiesLinesOfAHugeLog() {
  QFETCH(quint64, lines);
  const auto count = static_cast<std::size_t>(lines);
  MessageRecorder messages;
  CorruptionLog log;
  AppendHugeRun(log, count);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  const int rows = FullRows(view);
  const std::size_t top = count - static_cast<std::size_t>(rows);

  const int row = rows - 2;
  QCOMPARE(SelectRow(view, row), Line(log, top + static_cast<std::size_t>(row)));
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), Line(log, top + static_cast<std::size_t>(row)));

  Drag(view, RowStart(view, 1), RowStart(view, 1));
  ShiftClick(view, RowEnd(view, 3));
  const QString expected =
      Line(log, top + 1) + "\r\n" + Line(log, top + 2) + "\r\n" + Line(log, top + 3);
  QCOMPARE(view.selectedText(), expected);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);

  // Ctrl+A takes in every line: far too many to copy, and the refusal counts them all.
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  QCOMPARE(messages.messages.size(), std::size_t{1});
  const QString refusal = QString::fromStdString(messages.messages[0].text);
  QVERIFY2(refusal.contains(QString(" %1 lines").arg(lines)), qPrintable(refusal));
}

void TestLogView::refusesToCopyAHugeSelection() {
  MessageRecorder messages;
  CorruptionLog log;
  log.BeginRun("&H1", false);
  log.AppendProgression(1, 1, LogView::kMaxCopyLines + 1, 0, 63);
  LogView view;
  ShowWide(view);
  view.setLog(&log);
  view.refresh();
  QGuiApplication::clipboard()->setText("before");
  view.selectAll();
  view.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
  QCOMPARE(messages.messages.size(), std::size_t{1});
  QCOMPARE(messages.messages[0].title, std::string("Error:"));
}

// Work off the UI thread may change the log: meanwhile the panel shows the lines it showed,
// reading nothing of the log; a refresh afterwards shows the new lines.
void TestLogView::holdsWhatItShowsWhileBusyWorkChangesTheLog() {
  CorruptionLog log;
  AppendRun(log, 3);
  LogView view;
  view.resize(300, 200);
  view.setLog(&log);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.refresh();
  const QImage before = view.grab().toImage();
  QImage during;
  ui::RunBusy([&] {
    log.Clear();
    AppendRun(log, 50, false, "&H7");
    ui::OnUiThread([&] { during = view.grab().toImage(); });
  });
  QCOMPARE(during, before);
  view.refresh();
  QVERIFY(view.grab().toImage() != before);
  view.selectAll();
  QCOMPARE(view.selectedText(), TextWithoutFinalBreak(log));
}

QTEST_MAIN(TestLogView)
#include "test_logview.moc"
