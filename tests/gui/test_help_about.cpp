// The help and about windows: their topics and texts, reading a topic by mouse and keyboard, the
// single instances that closing destroys, and the program icon they carry.

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include "help/frmAbout.h"
#include "help/frmHelp.h"
#include "help/help_windows.h"
#include "tests/gui/gui_test_support.h"
#include "ui/colours.h"
#include "ui/program_icon.h"
#include "ui/twips.h"

namespace {

// The lookup helpers search by object name on each call, so they hold no pointer into a window
// that a test may already have destroyed.
QListWidget* TopicList(QWidget& window) { return Find<QListWidget>(window, "lstHelp"); }
QPlainTextEdit* HelpText(QWidget& window) { return Find<QPlainTextEdit>(window, "txtHelp"); }
QPlainTextEdit* AboutText(QWidget& window) { return Find<QPlainTextEdit>(window, "txtAbout"); }

// Row texts from top to bottom. Comparing the result with kTopicNames therefore checks the order
// as well as the names, and a list filled twice would show up as eighteen entries.
QStringList Topics(QWidget& window) {
  QStringList topics;
  for (int i = 0; i < TopicList(window)->count(); ++i) topics << TopicList(window)->item(i)->text();
  return topics;
}

// The closing line break belongs to the expected text. toPlainText gives it back as an empty last
// paragraph, so leaving it out here would fail the comparison.
const QString kHelpInitialText =
    QStringLiteral("Please select an item at left to get more information.\n");

const QStringList kTopicNames = {
    "Ending Offset", "Erode as Byte",     "Erode as Long",        "Log Quarnel Process", "Power",
    "Random",        "Replacement Value", "Specific Replacement", "Starting Offset"};

// Clicks the middle of a row. The event goes to the viewport because that is the widget of an item
// view that takes mouse input, and visualItemRect is given in its coordinates. Nothing is scrolled
// here, so the row must exist and be in sight.
void ClickTopic(QWidget& window, int row) {
  QListWidget* list = TopicList(window);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

// Closes the window as its close box does and lets the deferred deletion happen.
void CloseAndDispose(QWidget* window) {
  window->close();
  // Closing only posts the deletion, and a posted deletion waits for control to return to the
  // event loop, which does not happen inside a test function. Sending it by hand, with no receiver
  // named, carries out the pending deletions of all objects; the pointer passed in must not be
  // used afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Paragraphs, not the lines seen on screen: word wrap adds no line break to toPlainText. A break
// after the last paragraph would add one more empty entry, which is what a check on the number of
// lines catches.
QStringList AboutLines(QWidget& window) {
  return AboutText(window)->toPlainText().split(QChar('\n'));
}

// Checks shared by both windows. A failing QCOMPARE or QVERIFY returns from this function alone,
// so the test is recorded as failed while its caller runs on with the next statement.
void CheckFixedTopLevel(QWidget& window, QWidget& owner, int widthTwips, int heightTwips) {
  QCOMPARE(window.parentWidget(), &owner);
  // A widget with a parent is normally drawn inside it. The window type makes this one a separate
  // window, while the parent checked above still owns and deletes it.
  QCOMPARE(window.windowType(), Qt::Window);
  QVERIFY(!window.isModal());
  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  // With the smallest size equal to the largest, the user cannot resize the window.
  QCOMPARE(window.minimumSize(), QSize(ui::Twips(widthTwips), ui::Twips(heightTwips)));
  QCOMPARE(window.maximumSize(), window.minimumSize());
  QCOMPARE(window.palette().color(QPalette::Window), ui::kFaceGrey);
  // Images of different formats do not compare equal even where they look the same, so both are
  // brought to one format first and the comparison is about the pixels.
  QCOMPARE(window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
           ui::ProgramPixmap().toImage().convertToFormat(QImage::Format_ARGB32));
}

// Types and deletes first, expecting no change, then selects and copies the whole text. The box
// needs some text beforehand, or the comparisons would prove nothing. The clipboard is the
// application's real one and keeps the copied text afterwards.
void CheckReadOnlyButCopyable(QPlainTextEdit* box) {
  const QString before = box->toPlainText();
  box->setFocus();
  QTest::keyClicks(box, "xyz");
  QTest::keyClick(box, Qt::Key_Backspace);
  QCOMPARE(box->toPlainText(), before);
  QVERIFY(box->isReadOnly());

  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), before);
}

}  // namespace

// Tests take the same route: a plain QWidget serves as owner, ShowHelpWindow or ShowAboutWindow
// opens the window for it, and OpenHelpWindow or OpenAboutWindow returns the open instance, or
// null when there is none. The owner is local to the test, so its end also takes down windows that
// are still open.
class TestHelpAbout : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void programIconIsAYellowFaceOfThirtyTwoPixels_data();
  void programIconIsAYellowFaceOfThirtyTwoPixels();

  void helpWindowLooksAsLaidOut_data();
  void helpWindowLooksAsLaidOut();
  void helpListsNineTopicsUnselectedWithTheInitialText();
  void clickingATopicShowsItsText_data();
  void clickingATopicShowsItsText();
  void startingOffsetHasTwoParagraphsWithOneEmptyLine();
  void arrowKeysShowEachTopicInTurn();
  void readHelpWithoutSelectionLeavesTheText();
  void helpTextIsReadOnlyButCopyable();
  void showingAgainRaisesTheSameHelpWindow();
  void closingDestroysAndReopeningStartsAfresh();
  void helpAndAboutLeaveTheOwnerUsable();
  void closingTheOwnerTakesThemAlong();

  void aboutWindowLooksAsLaidOut();
  void aboutShowsTwelveLines();
  void reopeningAboutGivesTheSameText();
  void aboutTextIsReadOnlyButCopyable();
};

// Runs after each test function and after each data row. It disposes of a window that is still
// open, so that the next test does not get an instance with an earlier selection and an earlier
// owner.
void TestHelpAbout::cleanup() {
  if (frmHelp* help = OpenHelpWindow()) CloseAndDispose(help);
  if (frmAbout* about = OpenAboutWindow()) CloseAndDispose(about);
}

// Points are column and row in the icon, counted from its top left corner.
void TestHelpAbout::programIconIsAYellowFaceOfThirtyTwoPixels_data() {
  QTest::addColumn<QPoint>("skin");
  QTest::newRow("forehead") << QPoint(16, 4);
  QTest::newRow("left cheek") << QPoint(5, 12);
  QTest::newRow("right cheek") << QPoint(26, 12);
}

void TestHelpAbout::programIconIsAYellowFaceOfThirtyTwoPixels() {
  QFETCH(QPoint, skin);
  const QImage icon = ui::ProgramPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(icon.size(), QSize(32, 32));
  QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);  // round, on a clear background
  const QColor colour = icon.pixelColor(skin);
  // Ranges instead of one exact colour leave room for shading: yellow is much red and green with
  // little blue. A pixel of 255, 220, 0 passes, while white fails on its blue of 255.
  QVERIFY2(colour.red() > 200 && colour.green() > 150 && colour.blue() < 120,
           qPrintable(colour.name()));
  QVERIFY(!ui::ProgramIcon().isNull());
}

// Left, top, width and height in twips. The list ends at 120 + 1935 = 2055 and the text box begins
// at 2160, which leaves a gap of 105. The text box ends at 2160 + 2295 = 4455, which is 120 short
// of the window's width of 4575.
void TestHelpAbout::helpWindowLooksAsLaidOut_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::newRow("lstHelp") << "lstHelp" << QRect(120, 120, 1935, 2160);
  QTest::newRow("txtHelp") << "txtHelp" << QRect(2160, 120, 2295, 2160);
}

void TestHelpAbout::helpWindowLooksAsLaidOut() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp* help = OpenHelpWindow();
  // Stops the test here when no window opened, before the pointer is followed below.
  QVERIFY(help);
  QCOMPARE(help->windowTitle(), QString("Help"));
  CheckFixedTopLevel(*help, owner, 4575, 2370);
  CheckLaidOutInTwips(*help, name, twips);
  CheckWhiteOnBlack(Find(*help, name));
  QCOMPARE(HelpText(*help)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(HelpText(*help)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // With sorting off, the order of the topics is the order in which the list was filled.
  QVERIFY(!TopicList(*help)->isSortingEnabled());
}

// Opening the window selects no topic, so the invitation to pick one is still in the text box.
void TestHelpAbout::helpListsNineTopicsUnselectedWithTheInitialText() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  QCOMPARE(Topics(help), kTopicNames);
  QVERIFY(TopicList(help)->selectedItems().isEmpty());
  QCOMPARE(HelpText(help)->toPlainText(), kHelpInitialText);
}

// Rows 0 to 7, the topics of a single paragraph; row 8 has a test of its own. Texts are compared
// character by character, including the double spaces and the spelling, so a change of wording in
// the window has to be repeated here.
void TestHelpAbout::clickingATopicShowsItsText_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("text");
  QTest::newRow("Ending Offset")
      << 0
      << "This is the offset that the corruption will end at.  If this value is higher than the "
         "size of the file, then the program will glitch.";
  QTest::newRow("Erode as Byte")
      << 1
      << "Does the entire process using bytes.  Bytes store numerical values using 0 through 255, "
         "and can be stored in a single hex offset.";
  QTest::newRow("Erode as Long")
      << 2
      << "Does the entire process using Longs or Integers.  Using this method you can edit numbers "
         "using 0 though 65,535, and are stored in two hex offsets.  For best results in this "
         "method, don't use a power lower than 2.";
  QTest::newRow("Log Quarnel Process")
      << 3
      << "Enabling this option logs the quarnel process.  Good to use when you enable the specific "
         "overwrite option, so you know what offsets have been written.";
  QTest::newRow("Power")
      << 4
      << "The Power value (in hex) is what determines the 'power' of the corruption.  1 corrupts "
         "every byte, 1000 does every KB, 600 ever 600 bytes, etc.";
  QTest::newRow("Random")
      << 5
      << "If the Random checkbox is checked, it will generate a random value from 0 to 255 "
         "everytime it hits a newbyte.  This can be useful if used correctly.";
  QTest::newRow("Replacement Value")
      << 6
      << "This is the value, ranging from 0 to 255, that will be put into every byte the is "
         "corrupted.  Be sure to use a value that you know is friendly, or won't completely bug "
         "out the file.";
  QTest::newRow("Specific Replacement")
      << 7
      << "The Specific Replacement seeks out a specific value in the corruption process and "
         "replaces it with the specified value.  For example, if you set the Specific Value "
         "option to 100, during the corruption process, only offsets with the value of 100 will "
         "be corrupted to the value you specify.";
}

void TestHelpAbout::clickingATopicShowsItsText() {
  QFETCH(int, row);
  QFETCH(QString, text);
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  ClickTopic(help, row);
  QCOMPARE(HelpText(help)->toPlainText(), text);
  // Blocks are paragraphs, so word wrap in the narrow box does not raise this count.
  QCOMPARE(HelpText(help)->document()->blockCount(), 1);  // one paragraph, no line break
}

void TestHelpAbout::startingOffsetHasTwoParagraphsWithOneEmptyLine() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  ClickTopic(help, 8);
  const QStringList lines = HelpText(help)->toPlainText().split(QChar('\n'));
  // Paragraph, empty line, paragraph. The number is checked first because the lines are then read
  // by index.
  QCOMPARE(lines.size(), 3);
  QVERIFY2(lines[0].startsWith("This is the offset that the corruption will start at.  The value "
                               "can not be 0 or the program will glitch. "),
           qPrintable(lines[0]));
  // The end of the first paragraph is checked loosely: a 1 occurs somewhere in it, and no space is
  // left before the line break.
  QVERIFY(lines[0].contains("1"));
  QVERIFY(!lines[0].endsWith(' '));
  QCOMPARE(lines[1], QString());
  QCOMPARE(lines[2], QString("(Note:  If your used to viewing your file from hte offset 0, then "
                             "add 1 to the offset.)"));
}

void TestHelpAbout::arrowKeysShowEachTopicInTurn() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  QListWidget* list = TopicList(help);
  // As the list leaves itself on taking the focus: the first topic current, nothing selected.
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                          QItemSelectionModel::NoUpdate);
  QTest::keyClick(list,
                  Qt::Key_Down);  // nothing selected yet: the first arrow shows the first topic
  QCOMPARE(list->currentRow(), 0);
  QString previous = HelpText(help)->toPlainText();
  QVERIFY(previous.startsWith("This is the offset that the corruption will end at."));
  for (int row = 1; row < kTopicNames.size(); ++row) {
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), row);
    const QString shown = HelpText(help)->toPlainText();
    QVERIFY2(shown != previous, qPrintable(kTopicNames[row]));
    previous = shown;
  }
  QVERIFY(previous.endsWith("add 1 to the offset.)"));  // the last topic, Starting Offset
  QTest::keyClick(list, Qt::Key_Home);
  QVERIFY(
      HelpText(help)->toPlainText().startsWith("This is the offset that the corruption will "
                                               "end at."));
}

// Two cases without a selection: a window just opened keeps its initial text, and one whose
// selection was cleared keeps the topic shown last instead of going back to the initial text.
void TestHelpAbout::readHelpWithoutSelectionLeavesTheText() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  help.ReadHelp();
  QCOMPARE(HelpText(help)->toPlainText(), kHelpInitialText);

  ClickTopic(help, 4);
  const QString power = HelpText(help)->toPlainText();
  TopicList(help)->clearSelection();
  help.ReadHelp();
  QCOMPARE(HelpText(help)->toPlainText(), power);
}

void TestHelpAbout::helpTextIsReadOnlyButCopyable() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp& help = *OpenHelpWindow();
  // Starting Offset contains line breaks, so the copied text must keep the paragraphs apart as
  // well.
  ClickTopic(help, 8);
  CheckReadOnlyButCopyable(HelpText(help));
}

// Row 5 is selected before the second call, so a window that was rebuilt or refilled would show
// itself by a lost selection, another text or repeated topics.
void TestHelpAbout::showingAgainRaisesTheSameHelpWindow() {
  QWidget owner;
  ShowHelpWindow(&owner);
  frmHelp* first = OpenHelpWindow();
  ClickTopic(*first, 5);
  const QString shown = HelpText(*first)->toPlainText();
  ShowHelpWindow(&owner);
  QCOMPARE(OpenHelpWindow(), first);
  QCOMPARE(TopicList(*first)->currentRow(), 5);
  QCOMPARE(HelpText(*first)->toPlainText(), shown);
  QCOMPARE(Topics(*first), kTopicNames);
  // Counts the owner's children directly, which would also reveal a second window that
  // OpenHelpWindow does not report.
  QCOMPARE(owner.findChildren<frmHelp*>().size(), 1);

  ShowAboutWindow(&owner);
  frmAbout* about = OpenAboutWindow();
  ShowAboutWindow(&owner);
  QCOMPARE(OpenAboutWindow(), about);
  QCOMPARE(owner.findChildren<frmAbout*>().size(), 1);
}

void TestHelpAbout::closingDestroysAndReopeningStartsAfresh() {
  QWidget owner;
  ShowHelpWindow(&owner);
  // A QPointer turns null when its object is deleted, which is how the test can tell a destroyed
  // window from one that is merely closed.
  QPointer<frmHelp> first = OpenHelpWindow();
  ClickTopic(*first, 2);

  first->close();
  QCOMPARE(OpenHelpWindow(), nullptr);  // gone at once, even before the deletion
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(first.isNull());

  ShowHelpWindow(&owner);
  frmHelp& again = *OpenHelpWindow();
  QCOMPARE(Topics(again), kTopicNames);  // nine, not eighteen
  QVERIFY(TopicList(again)->selectedItems().isEmpty());
  QCOMPARE(HelpText(again)->toPlainText(), kHelpInitialText);
}

// Neither window may be modal: a button on the owner still takes a click, exactly once, and both
// windows stay open while it does.
void TestHelpAbout::helpAndAboutLeaveTheOwnerUsable() {
  QWidget owner;
  auto* button = new QPushButton("Erode", &owner);
  owner.show();
  ShowHelpWindow(&owner);
  ShowAboutWindow(&owner);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QSignalSpy clicked(button, &QPushButton::clicked);
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(clicked.size(), 1);
  QVERIFY(OpenHelpWindow()->isVisible());
  QVERIFY(OpenAboutWindow()->isVisible());
}

// The owner is held by a unique_ptr so that it can be destroyed in the middle of the test. A
// parent deletes its children at once, so no deferred deletion has to be sent, and the Open
// functions must then return null instead of a stale pointer.
void TestHelpAbout::closingTheOwnerTakesThemAlong() {
  auto owner = std::make_unique<QWidget>();
  ShowHelpWindow(owner.get());
  ShowAboutWindow(owner.get());
  QPointer<frmHelp> help = OpenHelpWindow();
  QPointer<frmAbout> about = OpenAboutWindow();
  owner.reset();
  QVERIFY(help.isNull());
  QVERIFY(about.isNull());
  QCOMPARE(OpenHelpWindow(), nullptr);
  QCOMPARE(OpenAboutWindow(), nullptr);
}

void TestHelpAbout::aboutWindowLooksAsLaidOut() {
  QWidget owner;
  ShowAboutWindow(&owner);
  frmAbout* about = OpenAboutWindow();
  QVERIFY(about);
  QCOMPARE(about->windowTitle(), QString("About"));
  CheckFixedTopLevel(*about, owner, 4680, 3465);
  QPlainTextEdit* box = AboutText(*about);
  // The box is 15 twips wider and higher than the window of 4680 by 3465 and starts at its corner,
  // so its right and bottom edges fall outside the visible area.
  QCOMPARE(box->geometry(), InPixels(QRect(0, 0, 4695, 3480)));
  QCOMPARE(box->font().family(), QString("MS Sans Serif"));
  QCOMPARE(box->font().pointSizeF(), 8.25);
  CheckWhiteOnBlack(box);
  QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Alignment is a set of flags, so the centring flag is tested by itself and a vertical flag
  // beside it does not matter.
  QVERIFY(box->document()->defaultTextOption().alignment() & Qt::AlignHCenter);
}

void TestHelpAbout::aboutShowsTwelveLines() {
  QWidget owner;
  ShowAboutWindow(&owner);
  const QStringList lines = AboutLines(*OpenAboutWindow());
  QCOMPARE(lines.size(), 12);  // no line break after the last
  QList<int> empty;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) empty << i;
  }
  QCOMPARE(empty, (QList<int>{0, 1, 3, 4, 6, 8, 10}));
  QCOMPARE(lines[2], QString("Quarnel v.3"));
  QCOMPARE(lines[5], QString("Quarnel is a simple program I created that corrupts files.  The "
                             "results of this tool can be quite interesting, depending upon what "
                             "type of file you use it on.  Beware, it does NOT back up your "
                             "files!"));
  QVERIFY2(lines[7].startsWith("Quarnel v.3 "), qPrintable(lines[7]));             // the credit
  QVERIFY2(lines[9].endsWith('.') && lines[9].size() > 20, qPrintable(lines[9]));  // the idea
  QVERIFY2(lines[11].contains("Quarnel v.3") &&
               lines[11].contains(QRegularExpression("\\b(19|20)\\d\\d\\b")),
           qPrintable(lines[11]));  // the rights: program, version, year and holder
}

// Showing the window while it is open must not append the text again, and a new window built after
// closing must arrive at the same text.
void TestHelpAbout::reopeningAboutGivesTheSameText() {
  QWidget owner;
  ShowAboutWindow(&owner);
  QPointer<frmAbout> first = OpenAboutWindow();
  const QString text = AboutText(*first)->toPlainText();
  ShowAboutWindow(&owner);
  QCOMPARE(AboutText(*OpenAboutWindow())->toPlainText(), text);  // not built twice

  CloseAndDispose(first);
  QVERIFY(first.isNull());
  QCOMPARE(OpenAboutWindow(), nullptr);
  ShowAboutWindow(&owner);
  QCOMPARE(AboutText(*OpenAboutWindow())->toPlainText(), text);
}

void TestHelpAbout::aboutTextIsReadOnlyButCopyable() {
  QWidget owner;
  ShowAboutWindow(&owner);
  // The text begins with two empty lines, and the copy has to include them.
  CheckReadOnlyButCopyable(AboutText(*OpenAboutWindow()));
}

// The macro supplies main with a QApplication. The .moc include after it is needed because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestHelpAbout)
#include "test_help_about.moc"
