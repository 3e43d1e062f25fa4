// The slope settings window: its controls, its effect on the slope state at creation and on every
// change of the start field, its single instance, and the slope generator reading it.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <string>

#include "dialogs/frmSlopeSet.h"
#include "dialogs/value_source_windows.h"
#include "engine/quarnel32.h"
#include "engine/slope.h"
#include "tests/gui/gui_test_support.h"
#include "ui/busy_work.h"

using Quarnel32::State;

namespace {

// Takes a plain QWidget, so the same helper serves a bare frmSlopeSet and the window that a
// SlopeWindow holds.
QLineEdit* StartBox(QWidget& window) { return Find<QLineEdit>(window, "txtSlopeStart"); }
QLineEdit* StopBox(QWidget& window) { return Find<QLineEdit>(window, "txtSlopeStop"); }

// Writes the engine's state behind the window's back. Tests plant a pair here that the window
// would not produce itself, then look whether a later action overwrote it.
void SetSlopeState(int value, bool direction) {
  State().slope.value = value;
  State().slope.direction = direction;
}

}  // namespace

class TestSlopeDialog : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and again before each data row, so slope state
  // left by one row does not reach the next.
  void init() { fresh_ = std::make_unique<FreshProcess>(); }
  // Destroys the old object before init() makes its successor; assigning the new one alone would
  // build it while the old one still lived.
  void cleanup() { fresh_.reset(); }

  void controlsAreLaidOutInTwips_data();
  void controlsAreLaidOutInTwips();
  void windowIsAFixedToolWindowWithItsTexts();
  void numberBoxesAreWhiteOnBlackWithTheirTip_data();
  void numberBoxesAreWhiteOnBlackWithTheirTip();
  void creationStartsTheSlopeRisingFromTheStartField();
  void typingTwentyGivesTwoThenTwentyThenTheNextStepRises();
  void startTextSetsTheSlopeValue_data();
  void startTextSetsTheSlopeValue();
  void stopFieldAndOptionsLeaveTheSlopeStateAlone();
  void hidingAndShowingKeepsTextsOptionAndState();
  void closeBoxOnlyHides();
  void peekDoesNotCreateButReadDoes();
  void aStepThatCreatesTheWindowYieldsTheStartLimit_data();
  void aStepThatCreatesTheWindowYieldsTheStartLimit();
  void generatorFollowsTheWindowsLimitsAndVariant();
  void tabReachesTheSelectedOption_data();
  void tabReachesTheSelectedOption();
  void arrowsSwitchTheVariant();

 private:
  std::unique_ptr<FreshProcess> fresh_;
};

// Each rectangle is x, y, width, height. At 15 twips to a pixel all of them come out whole: Label1
// is 975 / 15 = 65 pixels wide and 255 / 15 = 17 high, so no row depends on rounding.
void TestSlopeDialog::controlsAreLaidOutInTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::newRow("Label1") << "Label1" << QRect(120, 120, 975, 255);
  QTest::newRow("txtSlopeStart") << "txtSlopeStart" << QRect(1080, 120, 615, 255);
  QTest::newRow("Label2") << "Label2" << QRect(1920, 120, 255, 255);
  QTest::newRow("txtSlopeStop") << "txtSlopeStop" << QRect(2400, 120, 615, 255);
  QTest::newRow("optSlopeUp") << "optSlopeUp" << QRect(240, 480, 2775, 255);
  QTest::newRow("optSlopeDown") << "optSlopeDown" << QRect(240, 720, 2775, 255);
  QTest::newRow("Label3") << "Label3" << QRect(120, 1080, 2895, 1335);
}

void TestSlopeDialog::controlsAreLaidOutInTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  frmSlopeSet window;
  CheckLaidOutInTwips(window, name, twips);
}

void TestSlopeDialog::windowIsAFixedToolWindowWithItsTexts() {
  QWidget owner;
  // The owner is declared before the slope window, so it is destroyed after it and stays valid for
  // as long as the window refers to it.
  SlopeWindow slope(&owner);
  frmSlopeSet& window = slope.Instance();
  // The size is in the unit of the layout table: Label3 ends at 120 + 2895 = 3015 across and 1080
  // + 1335 = 2415 down, which leaves a margin inside 3150 by 2565.
  CheckToolWindow(window, owner, "Slope Values", 3150, 2565);

  QCOMPARE(Find<QLabel>(window, "Label1")->text(), QString("Slope from:"));
  QCOMPARE(Find<QLabel>(window, "Label2")->text(), QString("to"));
  // The comparison is exact, so the leading space and the double spaces after full stops count.
  // The literals are joined with nothing between them; each piece carries its own blank at the
  // end.
  QCOMPARE(
      Find<QLabel>(window, "Label3")->text(),
      QString(" The slope features creates a slope in your replacement values.  Default will "
              "slope from 0 to 255 using all the values in between.  Sloping up will go from 0 "
              "to 255, 0 to 255.  Sloping Up/Down will go 0 to 255 to 0 to 255."));
  QVERIFY(Find<QLabel>(window, "Label3")->wordWrap());
  QCOMPARE(Find<QRadioButton>(window, "optSlopeUp")->text(), QString("Slope Up Only"));
  // A doubled ampersand shows as one.
  QCOMPARE(Find<QRadioButton>(window, "optSlopeDown")->text(), QString("Slope Up && Down"));
  QCOMPARE(StartBox(window)->text(), QString("0"));
  QCOMPARE(StopBox(window)->text(), QString("255"));
  QVERIFY(Find<QRadioButton>(window, "optSlopeUp")->isChecked());
  QVERIFY(!Find<QRadioButton>(window, "optSlopeDown")->isChecked());

  // Tab order: the two fields, then the two options.
  QCOMPARE(NextTabStop(StartBox(window)), StopBox(window));
  // This is only the chain of tab stops. Where the Tab key really goes depends on which option is
  // selected, and tabReachesTheSelectedOption covers that.
  QCOMPARE(NextTabStop(StopBox(window)), Find<QRadioButton>(window, "optSlopeUp"));
  QCOMPARE(NextTabStop(Find<QRadioButton>(window, "optSlopeUp")),
           Find<QRadioButton>(window, "optSlopeDown"));
}

void TestSlopeDialog::numberBoxesAreWhiteOnBlackWithTheirTip_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("txtSlopeStart") << "txtSlopeStart";
  QTest::newRow("txtSlopeStop") << "txtSlopeStop";
}

void TestSlopeDialog::numberBoxesAreWhiteOnBlackWithTheirTip() {
  QFETCH(QString, name);
  frmSlopeSet window;
  QLineEdit* box = Find<QLineEdit>(window, name);
  QCOMPARE(box->toolTip(), QString("This value is a number, not hex."));
  CheckWhiteOnBlack(box);
}

void TestSlopeDialog::creationStartsTheSlopeRisingFromTheStartField() {
  // Both values are the opposite of what creation must leave, so a window that did not touch the
  // state would fail. The window is never shown: constructing it is enough.
  SetSlopeState(77, false);
  frmSlopeSet window;
  QCOMPARE(State().slope.value, 0);
  QCOMPARE(State().slope.direction, true);
}

void TestSlopeDialog::typingTwentyGivesTwoThenTwentyThenTheNextStepRises() {
  SlopeWindow slope(nullptr);
  slope.Show();
  QLineEdit* start = StartBox(slope.Instance());
  // The field starts with "0"; without clearing it the typed digits would join that text instead
  // of replacing it.
  start->selectAll();
  QTest::keyClick(start, Qt::Key_Delete);
  QCOMPARE(State().slope.value, 0);  // an empty field reads as 0

  std::vector<int> seen;
  // Directly connected slots run in the order of their connection. This one is added after the
  // window was built, so it records the value the window has already stored for that keystroke.
  connect(start, &QLineEdit::textChanged, this, [&seen] { seen.push_back(State().slope.value); });
  QTest::keyClicks(start, "20");
  // One value for each key: "2" gives 2, then "20" gives 20.
  QCOMPARE(seen, (std::vector<int>{2, 20}));
  QCOMPARE(State().slope.direction, true);

  // The value is 20 and rising, far from the stop limit of 255, so one step makes 21.
  Quarnel32::DoSlopeNumber(slope);
  QCOMPARE(State().slope.value, 21);
}

void TestSlopeDialog::startTextSetsTheSlopeValue_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");  // the value before the change is 7
  // This row and the next belong together: rounding halves up would turn 2.5 into 3, and cutting
  // off the fraction would turn 3.5 into 3. Only rounding to even gives 2 and 4.
  QTest::newRow("half rounds to even, down") << "2.5" << 2;
  QTest::newRow("half rounds to even, up") << "3.5" << 4;
  QTest::newRow("trailing letters ignored") << "12abc" << 12;
  // FF is 15 * 16 + 15 = 255.
  QTest::newRow("hexadecimal prefix") << "&HFF" << 255;
  QTest::newRow("empty reads as zero") << "" << 0;
  // The lowest value of a signed 16-bit number is still accepted; the last row goes one below it.
  QTest::newRow("negative") << "-32768" << -32768;
  // The highest signed 16-bit value is 32767, so the change is dropped and the 7 set before it
  // stays.
  QTest::newRow("too large for 16 bits leaves it") << "40000" << 7;
  QTest::newRow("too small for 16 bits leaves it") << "-32769" << 7;
}

void TestSlopeDialog::startTextSetsTheSlopeValue() {
  QFETCH(QString, text);
  QFETCH(int, expected);
  // Set up before the window, so that a message raised during creation would be recorded too.
  MessageRecorder messages;
  frmSlopeSet window;
  StartBox(window)->setText("7");
  QCOMPARE(State().slope.value, 7);
  // Creation set the direction to true, so it is turned here to make an unwanted reset by the next
  // change visible.
  State().slope.direction = false;

  StartBox(window)->setText(text);
  QCOMPARE(State().slope.value, expected);
  QCOMPARE(State().slope.direction, false);  // the start field never turns the direction
  QVERIFY(messages.messages.empty());
}

void TestSlopeDialog::stopFieldAndOptionsLeaveTheSlopeStateAlone() {
  frmSlopeSet window;
  window.show();
  // Comes after the window was made, because creation itself sets the state to 0 and rising.
  SetSlopeState(5, false);
  StopBox(window)->setText("9");
  // setText leaves the cursor at the end, so the typed digits follow the "9" and the field reads
  // "999". The stop field is thus changed both by code and by keyboard.
  QTest::keyClicks(StopBox(window), "99");
  QTest::mouseClick(Find<QRadioButton>(window, "optSlopeDown"), Qt::LeftButton);
  QCOMPARE(State().slope.value, 5);
  QCOMPARE(State().slope.direction, false);

  const Quarnel32::SlopeSettings settings = window.Settings();
  QCOMPARE(settings.txtSlopeStop, std::string("999"));
  QVERIFY(settings.optSlopeDown);
  QVERIFY(!settings.optSlopeUp);
}

void TestSlopeDialog::hidingAndShowingKeepsTextsOptionAndState() {
  QWidget owner;
  SlopeWindow slope(&owner);
  slope.Show();
  StartBox(slope.Instance())->setText("10");
  StopBox(slope.Instance())->setText("12");
  Find<QRadioButton>(slope.Instance(), "optSlopeDown")->setChecked(true);
  // Must follow the texts, since writing "10" into the start field sets the value to 10. With 11
  // and falling planted, a second run of the load step on showing would be noticed.
  SetSlopeState(11, false);

  frmSlopeSet* const first = &slope.Instance();
  slope.Hide();
  QVERIFY(slope.Instance().isHidden());
  slope.Show();
  QVERIFY(slope.Instance().isVisible());

  QCOMPARE(&slope.Instance(), first);
  const Quarnel32::SlopeSettings settings = slope.ReadSlopeSettings();
  QCOMPARE(settings.txtSlopeStart, std::string("10"));
  QCOMPARE(settings.txtSlopeStop, std::string("12"));
  QVERIFY(settings.optSlopeDown);
  QCOMPARE(State().slope.value, 11);
  QCOMPARE(State().slope.direction, false);
}

void TestSlopeDialog::closeBoxOnlyHides() {
  QWidget owner;
  SlopeWindow slope(&owner);
  slope.Show();
  StartBox(slope.Instance())->setText("30");
  SetSlopeState(31, false);
  // A QPointer turns null when its object is destroyed, so it can be tested after the close
  // without touching a dead window.
  QPointer<frmSlopeSet> window = &slope.Instance();

  window->close();
  // A window deleted on close goes through a deferred delete, which waits for the event loop.
  // Delivering those events now makes such a deletion happen before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(window);
  QVERIFY(window->isHidden());
  QVERIFY(slope.Exists());
  QCOMPARE(slope.ReadSlopeSettings().txtSlopeStart, std::string("30"));
  // The load step did not run again.
  QCOMPARE(State().slope.value, 31);
  QCOMPARE(State().slope.direction, false);
}

void TestSlopeDialog::peekDoesNotCreateButReadDoes() {
  QWidget owner;
  SlopeWindow slope(&owner);
  SetSlopeState(9, false);

  // Without a window, peeking answers with the texts and option a new window would have, and
  // leaves the planted 9 alone.
  const Quarnel32::SlopeSettings peeked = slope.PeekSlopeSettings();
  QVERIFY(!slope.Exists());
  QVERIFY(owner.findChildren<frmSlopeSet*>().isEmpty());
  QCOMPARE(peeked.txtSlopeStart, std::string("0"));
  QCOMPARE(peeked.txtSlopeStop, std::string("255"));
  QVERIFY(peeked.optSlopeUp);
  QVERIFY(!peeked.optSlopeDown);
  QCOMPARE(State().slope.value, 9);

  // The result is not needed; the call is made for its side effect. It creates the window, whose
  // load step replaces 9 and falling by 0 and rising.
  slope.ReadSlopeSettings();
  QVERIFY(slope.Exists());
  QCOMPARE(owner.findChildren<frmSlopeSet*>().size(), 1);
  QVERIFY(slope.Instance().isHidden());  // reading creates without showing
  QCOMPARE(State().slope.value, 0);
  QCOMPARE(State().slope.direction, true);

  // Once created, peeking sees the controls.
  StopBox(slope.Instance())->setText("64");
  QCOMPARE(slope.PeekSlopeSettings().txtSlopeStop, std::string("64"));
  QCOMPARE(owner.findChildren<frmSlopeSet*>().size(), 1);
}

void TestSlopeDialog::aStepThatCreatesTheWindowYieldsTheStartLimit_data() {
  QTest::addColumn<bool>("onWorker");
  QTest::newRow("on the UI thread") << false;
  QTest::newRow("on a worker thread") << true;
}

// A pass on a worker thread gets the same step; the window is made on the UI thread.
void TestSlopeDialog::aStepThatCreatesTheWindowYieldsTheStartLimit() {
  QFETCH(bool, onWorker);
  SlopeWindow slope(nullptr);
  // Had the window existed already, a step from 40 would give 41. Here the step first creates it,
  // which resets the value, and the result is the start limit 0 itself, not 1.
  SetSlopeState(40, true);
  if (onWorker) {
    // The checks below read the state at once, so they rely on RunBusy returning only after the
    // work is done.
    ui::RunBusy([&slope] { Quarnel32::DoSlopeNumber(slope); });
  } else {
    Quarnel32::DoSlopeNumber(slope);
  }
  QVERIFY(slope.Exists());
  // Widgets must live on the thread of the application object, also when a worker's step caused
  // their creation.
  QCOMPARE(slope.Instance().thread(), qApp->thread());
  QCOMPARE(State().slope.value, 0);
  QCOMPARE(State().slope.direction, true);
}

void TestSlopeDialog::generatorFollowsTheWindowsLimitsAndVariant() {
  SlopeWindow slope(nullptr);
  // Instance() creates the window before the first step, so that step already counts on from 10
  // instead of yielding the start limit.
  StartBox(slope.Instance())->setText("10");
  StopBox(slope.Instance())->setText("12");
  auto steps = [&slope](int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
      Quarnel32::DoSlopeNumber(slope);
      values.push_back(State().slope.value);
    }
    return values;
  };
  // Rising only: 10 goes to 11 and 12, and after the stop limit starts over at 10.
  QCOMPARE(steps(4), (std::vector<int>{11, 12, 10, 11}));

  Find<QRadioButton>(slope.Instance(), "optSlopeDown")->setChecked(true);
  // The field already reads "10", and setting an equal text signals no change. Emptying it first
  // makes the next line a real change that puts the value back to 10.
  StartBox(slope.Instance())->setText("");
  StartBox(slope.Instance())->setText("10");  // back to the start limit, still rising
  // Up and down: each limit appears once at its turning point, 12 between two 11s and then 10,
  // before the value rises again.
  QCOMPARE(steps(5), (std::vector<int>{11, 12, 11, 10, 11}));
}

void TestSlopeDialog::tabReachesTheSelectedOption_data() {
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("from");
  QTest::addColumn<bool>("backward");
  QTest::addColumn<QString>("to");
  // For each option as the selected one, the four rows enter and leave the pair in both
  // directions. Past the options, Tab wraps round to the start field, and Backtab from there comes
  // back to the selected option.
  for (const char* selected : {"optSlopeUp", "optSlopeDown"}) {
    QTest::addRow("%s selected, into the options", selected)
        << selected << "txtSlopeStop" << false << selected;
    QTest::addRow("%s selected, out of the options", selected)
        << selected << selected << false << "txtSlopeStart";
    QTest::addRow("%s selected, back into the options", selected)
        << selected << "txtSlopeStart" << true << selected;
    QTest::addRow("%s selected, back out of the options", selected)
        << selected << selected << true << "txtSlopeStop";
  }
}

// Tab and Backtab reach the two options only at the selected one.
void TestSlopeDialog::tabReachesTheSelectedOption() {
  QFETCH(QString, selected);
  QFETCH(QString, from);
  QFETCH(bool, backward);
  QFETCH(QString, to);
  frmSlopeSet window;
  window.show();
  Find<QRadioButton>(window, selected)->setChecked(true);
  Find(window, from)->setFocus(Qt::TabFocusReason);
  PressOnFocus(window, backward ? Qt::Key_Backtab : Qt::Key_Tab);
  QCOMPARE(FocusName(window), to);
  // Moving the focus through the pair must not change the selection.
  QVERIFY(Find<QRadioButton>(window, selected)->isChecked());
}

// Down selects Up & Down, Up selects Up Only again; the focus goes along.
void TestSlopeDialog::arrowsSwitchTheVariant() {
  frmSlopeSet window;
  window.show();
  window.activateWindow();
  // Keyboard focus belongs to the active window, and activation is up to the window system, so the
  // test waits for it before pressing keys.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  Find(window, "optSlopeUp")->setFocus(Qt::TabFocusReason);
  PressOnFocus(window, Qt::Key_Down);
  QCOMPARE(FocusName(window), QString("optSlopeDown"));
  QVERIFY(Find<QRadioButton>(window, "optSlopeDown")->isChecked());
  // The settings handed to the generator must follow the button, not only its look.
  QCOMPARE(window.Settings().optSlopeDown, true);
  PressOnFocus(window, Qt::Key_Up);
  QCOMPARE(FocusName(window), QString("optSlopeUp"));
  QVERIFY(Find<QRadioButton>(window, "optSlopeUp")->isChecked());
}

QTEST_MAIN(TestSlopeDialog)
#include "test_slope_dialog.moc"
