// The main window driven through its controls: the state it starts in, loading a file, a run,
// the refused runs, Restore and Re-Erode, the log panel switch, the power rule for words, the
// switching of the value dialogs, the help and about windows, saving the log and ending the
// program.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>
#include <utility>

#include "dialogs/frmPredefined.h"
#include "dialogs/frmSlopeSet.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "help/frmAbout.h"
#include "help/frmHelp.h"
#include "help/help_windows.h"
#include "mainwin/LogView.h"
#include "mainwin/MessageBoxSink.h"
#include "mainwin/StatusLine.h"
#include "mainwin/frmMain.h"
#include "targetfile/frmLoad.h"
#include "targetfile/frmSaveText.h"
#include "tests/gui/gui_test_support.h"
#include "ui/twips.h"

// Drives a real frmMain inside a test program and checks what comes out: control texts, the
// engine's log, the recorded messages and the bytes on disk. A typical test builds a Session,
// writes and loads a small target file, sets the range and options through the controls, clicks a
// button and compares the file with bytes worked out by hand. The engine state and the message
// sink are global to the process, so a test sets up its own surroundings first and a replaced sink
// has to be given back. Modal dialogs block the code that opens them; helpers based on zero-delay
// timers reach into such a dialog from its own event loop.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

QAction* Menu(QWidget& window, const char* name) { return Find<QAction>(window, name); }
QLineEdit* Box(QWidget& window, const char* name) { return Find<QLineEdit>(window, name); }
QLabel* Label(QWidget& window, const char* name) { return Find<QLabel>(window, name); }
// Looks the control up as QAbstractButton, the common base of push buttons, check boxes and radio
// buttons, so that isChecked() can be asked of an option and of a check box through the same
// helper.
QAbstractButton* Button(QWidget& window, const char* name) {
  return Find<QAbstractButton>(window, name);
}
QString StatusText(QWidget& window) { return Label(window, "lblStatus")->text(); }
int ClientWidth(frmMain& window) { return window.centralWidget()->width(); }

// Target files live apart from the program folder, as a user's files do.
class TargetFolder {
 public:
  // Returns the full path in native separators, the form the tests compare with the window title
  // and the file label. The QFile is local, so it is flushed and closed on return and a load that
  // follows sees the complete content. A failed open or a short write aborts the whole test
  // program, since nothing after it would mean anything.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir::toNativeSeparators(dir_.filePath(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(path));
    return path;
  }
  // Gives the path a name would have without creating the file, which is how
  // failedLoadChangesNothing gets a path that does not exist.
  [[nodiscard]] QString path(const QString& name) const {
    return QDir::toNativeSeparators(dir_.filePath(name));
  }

 private:
  QTemporaryDir dir_;
};

// Takes ints so that byte values can be written as plain decimal numbers; the cast keeps the low
// eight bits, so values from 0 to 255 are meant. A string literal would not do for content with
// zeros in it, because it would end at the first one.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

// Reads the engine's own log, independent of the panel. ShownLog reads what the panel displays;
// typicalRun compares both with the same expected lines, so a panel that lags behind the engine is
// noticed.
QStringList LogLines() {
  QStringList lines;
  const Quarnel32::CorruptionLog& log = Quarnel32::State().log;
  for (std::size_t i = 0; i < log.LineCount(); ++i) lines << QString::fromStdString(log.Line(i));
  return lines;
}

// What the log panel shows: every line, as a selection of all of them gives it.
QString ShownLog(QWidget& window) {
  auto* view = Find<LogView>(window, "txtLog");
  view->selectAll();
  return view->selectedText();
}

// Runs action, which opens a modal dialog, and hands the dialog to use once it is up.
void WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& use) {
  bool used = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    // Set before use runs, so the check after action tells "no dialog came up" apart from a
    // failure inside use. A QVERIFY in the lambda leaves the lambda alone, not the test that
    // called WithModal.
    used = true;
    use(dialog);
    // A dialog that use left open is closed here; otherwise its event loop would go on and action
    // would not return.
    if (dialog->isVisible()) dialog->close();
  });
  action();
  QVERIFY(used);
}

// A new instance of the window of that objectName.
std::unique_ptr<QWidget> MakeWindow(const QString& name) {
  if (name == "frmMain") return std::make_unique<frmMain>();
  if (name == "frmSlopeSet") return std::make_unique<frmSlopeSet>();
  if (name == "frmPredefined") return std::make_unique<frmPredefined>();
  if (name == "frmLoad") return std::make_unique<frmLoad>([](const std::string&) { return false; });
  if (name == "frmSaveText") return std::make_unique<frmSaveText>();
  qFatal("no window named %s", qPrintable(name));
}

// Records the messages together with the status line's text at the moment each one opens.
class StatusWitness final : public Quarnel32::MessageSink {
 public:
  explicit StatusWitness(QWidget& window) : window_(window) { Quarnel32::SetMessageSink(this); }
  ~StatusWitness() override { Quarnel32::SetMessageSink(nullptr); }
  void ShowMessage(Quarnel32::MessageIcon, const std::string& title, const std::string&) override {
    // Reads the label at the moment of the call, while the pass is still waiting for the message
    // to return. An entry looks like "Completion 100% | Put Offset: &H4".
    seen << QString::fromStdString(title) + " | " + StatusText(window_);
  }
  QStringList seen;

 private:
  QWidget& window_;
};

// Counts paint events as they reach the widget. The filter returns false, so the widget still
// paints normally and the count does not alter what is measured.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// Hands every message box that opens to see, then presses its OK, once its own loop runs.
class BoxCloser final : public QObject {
 public:
  explicit BoxCloser(std::function<void(QMessageBox*)> see) : see_(std::move(see)) {
    qApp->installEventFilter(this);
  }
  ~BoxCloser() override { qApp->removeEventFilter(this); }
  int closed = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box == nullptr || event->type() != QEvent::Show) return false;
    // At the Show event the box is not yet inside its event loop, so see and the click are put off
    // to that loop. The box is the timer's context object: should it be destroyed first, the
    // lambda does not run on a dangling pointer.
    QTimer::singleShot(0, box, [this, box] {
      see_(box);
      box->button(QMessageBox::Ok)->click();
      ++closed;
    });
    return false;
  }

 private:
  std::function<void(QMessageBox*)> see_;
};

// A fresh process with the main window and a target folder; messages are recorded.
struct Session {
  FreshProcess process;
  MessageRecorder messages;
  frmMain window;
  TargetFolder files;

  QString load(const QString& name, const QByteArray& bytes) {
    const QString path = files.write(name, bytes);
    if (!window.LoadTargetFile(path.toStdString())) qFatal("cannot load %s", qPrintable(path));
    return path;
  }
  void setRange(const char* start, const char* end) {
    Box(window, "txtStart")->setText(start);
    Box(window, "txtEnd")->setText(end);
  }
  // Shows the window and makes it the active one, where the keys go.
  void activate() {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }
  [[nodiscard]] QString workingCopy() const { return process.path("quarnel.dat"); }
  [[nodiscard]] QString backup(const QString& name) const { return process.path("Backup/" + name); }
};

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  // --- The window as it opens -------------------------------------------------------------

  void controlsAtStart_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    // The row name doubles as the control's objectName. Positions are in twips relative to the
    // container, where "client" is the window's central widget. In text, nullptr and "" differ:
    // nullptr means the text is not checked, while "" demands an empty one, as for the untitled
    // fraMain.
    struct Row {
      const char *name, *kind, *container;
      int left, top, width, height;
      const char* text;
    };
    // The numbers are twips, fifteen to a pixel: the status line's width of 10335 comes out as 689
    // pixels, which is the full client width that logPanelSwitch expects.
    const Row rows[] = {
        {"fraMain", "QGroupBox", "client", 0, 0, 6615, 4575, ""},
        {"fraLog", "QGroupBox", "client", 6720, 0, 3615, 4575, "Log Window"},
        {"lblStatus", "QLabel", "client", 0, 4680, 10335, 255, nullptr},
        {"txtLog", "LogView", "fraLog", 120, 240, 3375, 3735, nullptr},
        {"cmdSaveLog", "QPushButton", "fraLog", 840, 4080, 1935, 375, "Save Log as Text"},
        {"lblFileName", "QLabel", "fraMain", 120, 240, 6375, 255, "Load a file..."},
        {"Label5", "QLabel", "fraMain", 3840, 690, 735, 255, "Bit Size:"},
        {"lblByteSize", "QLabel", "fraMain", 4680, 690, 1215, 255, "0"},
        {"Label6", "QLabel", "fraMain", 3840, 960, 735, 255, "Hex Size:"},
        {"lblHexSize", "QLabel", "fraMain", 4680, 960, 1215, 255, "0"},
        {"Image1", "QLabel", "fraMain", 6000, 720, 480, 480, nullptr},
        {"Frame2", "QGroupBox", "fraMain", 120, 600, 3615, 615, "Range of Quarnel:"},
        {"Frame3", "QGroupBox", "fraMain", 120, 1320, 3615, 1335, "Search for:"},
        {"Frame4", "QGroupBox", "fraMain", 3840, 1320, 2655, 1815, "Replace Value:"},
        {"Frame5", "QGroupBox", "fraMain", 120, 2760, 3615, 1095, "Power"},
        {"Frame6", "QGroupBox", "fraMain", 3840, 3240, 2655, 615, "Erode as:"},
        {"chkBackup", "QCheckBox", "fraMain", 120, 3960, 1215, 255, "Backup File"},
        {"chkLog", "QCheckBox", "fraMain", 120, 4200, 1695, 255, "Log Corruption"},
        {"cmdRestore", "QPushButton", "fraMain", 1920, 3960, 1455, 495, "Restore"},
        {"cmdReErode", "QPushButton", "fraMain", 3480, 3960, 1455, 495, "Re-Erode"},
        {"cmdErode", "QPushButton", "fraMain", 5040, 3960, 1455, 495, "Erode"},
        {"txtStart", "QLineEdit", "Frame2", 120, 240, 1455, 255, "1"},
        {"Label7", "QLabel", "Frame2", 1680, 240, 255, 255, "to"},
        {"txtEnd", "QLineEdit", "Frame2", 2040, 240, 1455, 255, "1000"},
        {"optAllBytes", "QRadioButton", "Frame3", 120, 240, 1095, 255, "All Bytes"},
        {"optSrchSpcfc", "QRadioButton", "Frame3", 120, 600, 1575, 255, "Specific Byte:"},
        {"txtSpecific", "QLineEdit", "Frame3", 1800, 600, 1695, 285, "0"},
        {"optRange", "QRadioButton", "Frame3", 120, 960, 855, 255, "Range:"},
        {"txtRangeFrom", "QLineEdit", "Frame3", 1800, 960, 615, 285, "0"},
        {"Label1", "QLabel", "Frame3", 2520, 960, 255, 255, "to"},
        {"txtRangeTo", "QLineEdit", "Frame3", 2880, 960, 615, 285, "0"},
        {"optSpecificByte", "QRadioButton", "Frame4", 120, 240, 1455, 255, "Specific Byte:"},
        {"txtRVal", "QLineEdit", "Frame4", 1920, 240, 615, 255, "63"},
        {"optRandom", "QRadioButton", "Frame4", 120, 480, 1455, 255, "Random Byte"},
        {"optIncrease", "QRadioButton", "Frame4", 360, 720, 1455, 255, "Increase By:"},
        {"Text2", "QLineEdit", "Frame4", 1920, 870, 615, 285, "0"},
        {"optDecrease", "QRadioButton", "Frame4", 360, 960, 1455, 255, "Decrease By:"},
        {"optSlope", "QRadioButton", "Frame4", 120, 1200, 855, 255, "Slope"},
        {"optPredefined", "QRadioButton", "Frame4", 120, 1440, 2415, 255, "Predefined Values"},
        {"optSetPower", "QRadioButton", "Frame5", 120, 240, 1815, 255, "Preset Power:"},
        {"txtPower", "QLineEdit", "Frame5", 2040, 240, 1455, 255, "1"},
        {"optRanPower", "QRadioButton", "Frame5", 120, 720, 3375, 255,
         "Random Power    (from 1 byte to 4Kb)"},
        {"optByte", "QRadioButton", "Frame6", 120, 240, 735, 255, "Byte"},
        {"optLong", "QRadioButton", "Frame6", 1800, 240, 735, 255, "Long"},
    };
    for (const Row& r : rows) {
      QTest::newRow(r.name) << r.kind << r.container << QRect(r.left, r.top, r.width, r.height)
                            << (r.text ? QString::fromLatin1(r.text) : QString());
    }
  }

  void controlsAtStart() {
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    FreshProcess process;
    frmMain window;
    // The current row's name is the objectName to look for, so the rows need no separate name
    // column.
    QWidget* control = Find(window, QTest::currentDataTag());
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), InPixels(twips));
    if (text.isNull()) return;
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
      QCOMPARE(box->text(), text);
      // alignment() also carries the vertical flag, so the horizontal part is masked out before
      // the comparison. The same mask is used for the labels in look().
      QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      QVERIFY(!box->isReadOnly());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QCOMPARE(button->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      QCOMPARE(label->text(), text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
      QCOMPARE(frame->title(), text);
    }
  }

  void textBoxesHaveNoLengthLimitOfTheirOwn_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    const std::pair<const char*, const char*> boxes[] = {
        {"frmMain", "txtStart"},
        {"frmMain", "txtEnd"},
        {"frmMain", "txtSpecific"},
        {"frmMain", "txtRangeFrom"},
        {"frmMain", "txtRangeTo"},
        {"frmMain", "txtRVal"},
        {"frmMain", "Text2"},
        {"frmMain", "txtPower"},
        {"frmSlopeSet", "txtSlopeStart"},
        {"frmSlopeSet", "txtSlopeStop"},
        {"frmPredefined", "txtAdd"},
        {"frmLoad", "txtFileName"},
        {"frmSaveText", "txtFileName"},
    };
    for (const auto& [window, box] : boxes) QTest::addRow("%s.%s", window, box) << window << box;
  }

  void textBoxesHaveNoLengthLimitOfTheirOwn() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    FreshProcess process;
    MessageRecorder messages;
    TargetFolder files;
    const std::unique_ptr<QWidget> shown = MakeWindow(window);
    // The unique_ptr owns the window. A window that deleted itself on closing would be deleted a
    // second time by the pointer.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    // The main window's boxes take input once a file is loaded.
    if (auto* main = qobject_cast<frmMain*>(shown.get()))
      QVERIFY(main->LoadTargetFile(files.write("game.bin", "abc").toStdString()));
    shown->show();
    QLineEdit* edit = Box(*shown, qPrintable(box));

    // Three times Qt's default limit of 32,767 characters.
    const QString text = QString("0123456789").repeated(10'000);
    // A read-only box takes no paste, so its text is set from code; setText also cuts at
    // maxLength, so a limit would show either way. The other boxes go through the clipboard, as
    // with a user: Ctrl+A first, so that the paste replaces the old text and does not add to it,
    // which would spoil the length check.
    if (edit->isReadOnly()) {
      edit->setText(text);  // the open-file dialog fills its name box itself
    } else {
      QGuiApplication::clipboard()->setText(text);
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(edit->text().size(), text.size());
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->maxLength(), INT_MAX);  // the largest limit Qt takes
  }

  void stateAtStart() {
    FreshProcess process;
    frmMain window;
    QCOMPARE(window.windowTitle(), QString("Quarnel v.3"));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(!Find(window, "fraMain")->isEnabled());
    QVERIFY(!Find(window, "fraLog")->isEnabled());
    QVERIFY(window.menuBar()->isEnabled());

    // Exactly one option of each frame is selected, and these are the ones.
    const auto options = window.findChildren<QRadioButton*>();
    // Three options under Search for, six under Replace Value, two under Power and two under Erode
    // as make thirteen. The fixed count makes a new option show up here, so that its starting
    // state gets considered as well.
    QCOMPARE(options.size(), 13);
    QStringList selected;
    for (QRadioButton* option : options) {
      if (option->isChecked()) selected << option->objectName();
    }
    // Sorted so that the comparison does not depend on the order in which the controls were
    // created. Four names, one per group, also prove that no group starts without a selection.
    selected.sort();
    QCOMPARE(selected.join(' '), QString("optAllBytes optByte optSetPower optSpecificByte"));
    QVERIFY(Find<QCheckBox>(window, "chkBackup")->isChecked());
    QVERIFY(Find<QCheckBox>(window, "chkLog")->isChecked());
    QCOMPARE(ShownLog(window), QString());

    // The credit: one line with the program's name and version.
    const QString credit = StatusText(window);
    QVERIFY(credit.startsWith("Quarnel v.3 "));
    QVERIFY(!credit.contains('\n') && !credit.contains('@'));

    QCOMPARE(Box(window, "txtRVal")->toolTip(), QString("This value is a number, not hex."));
    QCOMPARE(Label(window, "lblByteSize")->toolTip(), QString("Size of File in bits"));
    QCOMPARE(Label(window, "lblHexSize")->toolTip(), QString("Size of File in bits"));

    auto* image = Label(window, "Image1");
    QVERIFY(!image->pixmap().isNull());
    QVERIFY(image->hasScaledContents());
  }

  void menu() {
    FreshProcess process;
    frmMain window;
    QCOMPARE(Find<QMenu>(window, "mnuFile")->title(), QString("&File"));
    QCOMPARE(Find<QMenu>(window, "mnuHelp")->title(), QString("&Help"));
    QCOMPARE(Menu(window, "mnuFile_Load")->text(), QString("&Load"));
    QCOMPARE(Menu(window, "mnuFile_Load")->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(Menu(window, "mnuFile_Space001")->isSeparator());
    QCOMPARE(Menu(window, "mnuFile_Exit")->text(), QString("E&xit"));
    QCOMPARE(Menu(window, "mnuHelp_Help")->text(), QString("&Help"));
    QCOMPARE(Menu(window, "mnuHelp_About")->text(), QString("&About"));
    const QList<QAction*> fileEntries = Find<QMenu>(window, "mnuFile")->actions();
    QCOMPARE(fileEntries,
             (QList<QAction*>{Menu(window, "mnuFile_Load"), Menu(window, "mnuFile_Space001"),
                              Menu(window, "mnuFile_Exit")}));
  }

  void look() {
    FreshProcess process;
    frmMain window;
    QCOMPARE(window.palette().color(QPalette::Window), QColor(212, 208, 199));
    // Every text box is white on black and bold; the log is white on black in Arial 6.75.
    QStringList notWhiteOnBlackBold;
    // Gathers the names of the boxes that do not fit and checks the list afterwards, so one
    // failure names them all; a QVERIFY inside the loop would stop at the first.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
      if (box->palette().color(QPalette::Base) != QColor(Qt::black) ||
          box->palette().color(QPalette::Text) != QColor(Qt::white) || !box->font().bold())
        notWhiteOnBlackBold << box->objectName();
    }
    QVERIFY2(notWhiteOnBlackBold.isEmpty(), qPrintable(notWhiteOnBlackBold.join(", ")));
    auto* log = Find(window, "txtLog");
    CheckWhiteOnBlack(log);
    QCOMPARE(log->font().pointSizeF(), 6.75);
    QVERIFY(!log->font().bold());

    QStringList notBold;
    for (QRadioButton* option : window.findChildren<QRadioButton*>()) {
      if (!option->font().bold()) notBold << option->objectName();
    }
    QVERIFY2(notBold.isEmpty(), qPrintable(notBold.join(", ")));

    const QColor red(255, 0, 0), blue(0, 0, 255);
    QCOMPARE(Find(window, "lblFileName")->palette().color(QPalette::WindowText), red);
    QCOMPARE(Find(window, "optByte")->palette().color(QPalette::WindowText), red);
    QCOMPARE(Find(window, "optLong")->palette().color(QPalette::WindowText), red);
    QCOMPARE(Find(window, "lblByteSize")->palette().color(QPalette::WindowText), blue);
    QCOMPARE(Find(window, "lblHexSize")->palette().color(QPalette::WindowText), blue);

    QVERIFY(Label(window, "lblStatus")->autoFillBackground());
    QCOMPARE(Label(window, "Label5")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(Label(window, "Label6")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(Label(window, "lblStatus")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  }

  void commandButtonsAreGreyInVerdanaNine_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"cmdErode", "cmdRestore", "cmdReErode", "cmdSaveLog"})
      QTest::newRow(name) << name;
  }

  void commandButtonsAreGreyInVerdanaNine() {
    QFETCH(QString, name);
    FreshProcess process;
    frmMain window;
    QWidget* button = Find(window, name);
    QCOMPARE(button->palette().color(QPalette::Button), QColor(212, 208, 199));
    QCOMPARE(button->font().family(), QString("Verdana"));
    QCOMPARE(button->font().pointSizeF(), 9.0);
    QVERIFY(!button->font().bold());
  }

  void captionsAreBold_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"fraLog", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6",
                             "lblFileName", "Label1", "Label5", "Label6", "Label7"})
      QTest::newRow(name) << name;
  }

  void captionsAreBold() {
    QFETCH(QString, name);
    FreshProcess process;
    frmMain window;
    QVERIFY(Find(window, name)->font().bold());
  }

  void controlsInTheWindowFont_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"lblStatus", "lblByteSize", "lblHexSize", "chkBackup", "chkLog"})
      QTest::newRow(name) << name;
  }

  void controlsInTheWindowFont() {
    QFETCH(QString, name);
    FreshProcess process;
    frmMain window;
    const QFont font = Find(window, name)->font();
    QVERIFY(!font.bold());
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(font.family(), QString("Arial"));
  }

  void labelBorders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("framed");
    for (const char* name : {"lblFileName", "lblByteSize", "lblHexSize", "lblStatus"})
      QTest::newRow(name) << name << true;
    // These are plain captions beside a box or a value, whereas the framed labels above display
    // something that changes at run time.
    for (const char* name : {"Label1", "Label5", "Label6", "Label7"})
      QTest::newRow(name) << name << false;
  }

  void labelBorders() {
    QFETCH(QString, name);
    QFETCH(bool, framed);
    FreshProcess process;
    frmMain window;
    QCOMPARE(Label(window, qPrintable(name))->frameShape() != QFrame::NoFrame, framed);
  }

  void tabOrder() {
    FreshProcess process;
    frmMain window;
    const QStringList expected = {
        "cmdErode",        "chkBackup",   "txtStart",    "txtEnd",        "txtSpecific",
        "optSrchSpcfc",    "optAllBytes", "optRange",    "txtRangeFrom",  "txtRangeTo",
        "optSpecificByte", "optRandom",   "optIncrease", "Text2",         "optDecrease",
        "txtRVal",         "txtPower",    "optByte",     "optLong",       "optSetPower",
        "optRanPower",     "cmdReErode",  "cmdRestore",  "optPredefined", "optSlope",
        "chkLog",          "cmdSaveLog",  "txtLog"};
    QWidget* first = Find(window, "cmdErode");
    QStringList chain = {first->objectName()};
    for (QWidget* widget = NextTabStop(first); widget != first && chain.size() < expected.size();
         widget = NextTabStop(widget))
      chain << widget->objectName();
    QCOMPARE(chain, expected);
    QStringList takeFocus;
    for (QLabel* label : window.findChildren<QLabel*>()) {
      if (label->focusPolicy() & Qt::TabFocus) takeFocus << label->objectName();
    }
    for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
      if (frame->focusPolicy() & Qt::TabFocus) takeFocus << frame->objectName();
    }
    QVERIFY2(takeFocus.isEmpty(), qPrintable(takeFocus.join(", ")));
  }

  // Before a load, clicks and keys aimed inside the frames do nothing; F1 opens the load dialog.
  void nothingWorksBeforeALoadButTheMenu() {
    FreshProcess process;
    MessageRecorder messages;
    frmMain window;
    window.show();
    window.activateWindow();
    // The F1 press further down is a menu shortcut, and Qt matches a window's shortcuts while that
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    Click(window, "cmdErode");
    Click(window, "optLong");
    Click(window, "chkLog");
    QTest::keyClicks(Box(window, "txtStart"), "9");
    QVERIFY(messages.messages.empty());
    QCOMPARE(Box(window, "txtStart")->text(), QString("1"));
    QVERIFY(Button(window, "optByte")->isChecked());
    QVERIFY(Button(window, "chkLog")->isChecked());
    // Unticking Log Corruption narrows the window, so the full width is a second sign that the
    // click on chkLog had no effect.
    QCOMPARE(ClientWidth(window), ui::Twips(frmMain::kFullClientWidth));

    QString opened;
    // The dialog blocks inside the key press, so it is inspected from the timer in WithModal,
    // which also closes it, as this handler leaves it open.
    WithModal([&] { QTest::keyClick(&window, Qt::Key_F1); },
              [&](QWidget* dialog) { opened = dialog->metaObject()->className(); });
    QCOMPARE(opened, QString("frmLoad"));
  }

  // --- Loading ------------------------------------------------------------------------------

  void loadShowsTheFile_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << 0 << "0"
                           << "0";
    QTest::newRow("4096 bytes") << 4096 << "4096"
                                << "1000";
    QTest::newRow("2000 bytes") << 2000 << "2000"
                                << "7D0";
    QTest::newRow("255 bytes") << 255 << "255"
                               << "FF";
  }

  void loadShowsTheFile() {
    QFETCH(int, length);
    QFETCH(QString, decimal);
    QFETCH(QString, hex);
    Session s;
    // A value a load would not leave behind, so the later check for 1 proves that loading puts the
    // cursor back.
    Quarnel32::State().predefinedCursor = 5;
    const QByteArray bytes(length, '\x2A');
    const QString path = s.load("game.bin", bytes);

    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + path);
    QVERIFY(Find(s.window, "fraMain")->isEnabled());
    QVERIFY(Find(s.window, "fraLog")->isEnabled());
    QCOMPARE(Label(s.window, "lblFileName")->text(), path);
    QCOMPARE(Label(s.window, "lblByteSize")->text(), decimal);
    QCOMPARE(Label(s.window, "lblHexSize")->text(), hex);
    QCOMPARE(StatusText(s.window), QString("Ready..."));
    QCOMPARE(Quarnel32::State().predefinedCursor, 1);
    QCOMPARE(QString::fromStdString(Quarnel32::State().targetPath), path);
    QCOMPARE(ReadFile(s.workingCopy()), bytes);
    QVERIFY(s.messages.messages.empty());
  }

  void loadThroughTheLoadDialog() {
    Session s;
    const QString path = s.files.write("game.bin", QByteArray(16, '\0'));
    WithModal([&] { Menu(s.window, "mnuFile_Load")->trigger(); },
              [&](QWidget* dialog) {
                QCOMPARE(dialog->objectName(), QString("frmLoad"));
                // The path is typed into the dialog's name box and Load is pressed, so this covers
                // the way from the dialog back into the main window that Session::load leaves out.
                Box(*dialog, "txtFileName")->setText(path);
                Click(*dialog, "cmdLoad");
              });
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + path);
    QCOMPARE(Label(s.window, "lblByteSize")->text(), QString("16"));
    QVERIFY(Find(s.window, "fraMain")->isEnabled());
    QCOMPARE(StatusText(s.window), QString("Ready..."));
  }

  // A file that cannot be loaded leaves the window, the target and the working copy alone.
  void failedLoadChangesNothing() {
    Session s;
    const QString first = s.load("first.bin", Bytes({1, 2, 3}));
    // A marker text: a load that touched the status line, even to write "Ready..." again, would be
    // noticed.
    Quarnel32::SetStatus("before");
    QVERIFY(!s.window.LoadTargetFile(s.files.path("missing.bin").toStdString()));

    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    QCOMPARE(s.messages.messages[0].title, std::string("Error:"));
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + first);
    QCOMPARE(Label(s.window, "lblFileName")->text(), first);
    QCOMPARE(Label(s.window, "lblByteSize")->text(), QString("3"));
    QCOMPARE(StatusText(s.window), QString("before"));
    QCOMPARE(QString::fromStdString(Quarnel32::State().targetPath), first);
    QCOMPARE(ReadFile(s.workingCopy()), Bytes({1, 2, 3}));
  }

  // Without a working copy the file is still loaded, and the user is told.
  void loadWithoutAWorkingCopyWarns() {
    Session s;
    QDir(s.process.programFolder()).mkdir("quarnel.dat");  // a folder where the copy must go
    // Session::load aborts on failure, so getting past this line already proves that the load
    // succeeded in spite of the missing copy.
    const QString path = s.load("game.bin", Bytes({1, 2, 3}));
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + path);
    QVERIFY(Find(s.window, "fraMain")->isEnabled());
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    QVERIFY(!s.messages.messages[0].text.empty());
  }

  // --- Runs ---------------------------------------------------------------------------------

  void typicalRun() {
    Session s;
    // Created after the Session, so it takes over as the sink. The comparison of seen with a
    // single entry therefore also shows that neither the load nor the run put up another message.
    StatusWitness witness(s.window);
    const QString path = s.load("game.bin", QByteArray(16, '\0'));
    s.setRange("1", "4");
    Click(s.window, "cmdErode");

    // Offsets count from 1, so positions 1 to 4 are the first four bytes. The 63 is the starting
    // text of txtRVal, which the test leaves alone; the remaining twelve bytes must stay zero.
    QCOMPARE(ReadFile(path), QByteArray(4, 63) + QByteArray(12, '\0'));
    const QStringList expected = {"Replaced offset &H1 with 63", "Replaced offset &H2 with 63",
                                  "Replaced offset &H3 with 63", "Replaced offset &H4 with 63"};
    QCOMPARE(LogLines(), expected);
    QCOMPARE(ShownLog(s.window), expected.join("\r\n"));
    // The last position is on the status line while the completion message is open.
    QCOMPARE(witness.seen, QStringList{"Completion 100% | Put Offset: &H4"});
    QCOMPARE(StatusText(s.window), QString("Finished Corruption!"));
    // The backup holds the sixteen zeros from before the run, so it has to be made before the
    // first byte is written.
    QCOMPARE(ReadFile(s.backup("game.bin")), QByteArray(16, '\0'));
  }

  void completionMessage() {
    Session s;
    s.load("game.bin", QByteArray(8, '\0'));
    // A range inside the file, so neither the first nor the last byte takes part; the message is
    // the same fixed text whatever the range.
    s.setRange("2", "3");
    Click(s.window, "cmdErode");
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Information);
    QCOMPARE(s.messages.messages[0].title, std::string("Completion 100%"));
    QCOMPARE(s.messages.messages[0].text, std::string("Corruption Process Completed!"));
  }

  // With the program's own sink the completion message is a real modal box on the UI thread; the
  // pass waits for it to be closed before it writes "Finished Corruption!".
  void completionBoxIsARealModalBoxThePassWaitsFor() {
    Session s;
    MessageBoxSink boxes;
    // Puts the real box in place of the recorder. BoxCloser has to exist before the click, because
    // the click does not come back until the box is closed.
    Quarnel32::SetMessageSink(&boxes);
    s.load("game.bin", QByteArray(8, '\0'));
    s.setRange("1", "3");
    QString text, statusWhileOpen;
    bool modal = false, onUiThread = false;
    BoxCloser closer([&](QMessageBox* box) {
      text = box->text();
      modal = box->isModal() && QApplication::activeModalWidget() == box;
      onUiThread = box->thread() == qApp->thread();
      statusWhileOpen = StatusText(s.window);
    });
    Click(s.window, "cmdErode");
    // Hands the sink back to the recorder before boxes is destroyed; the program would otherwise
    // keep a pointer to a dead object while the Session is taken down.
    Quarnel32::SetMessageSink(&s.messages);
    QCOMPARE(closer.closed, 1);
    QCOMPARE(text, QString("Corruption Process Completed!"));
    QVERIFY(modal);
    QVERIFY(onUiThread);
    QCOMPARE(statusWhileOpen, QString("Put Offset: &H3"));
    QCOMPARE(StatusText(s.window), QString("Finished Corruption!"));
  }

  // The settings are read from the controls at the moment of the run.
  void runReadsTheControls() {
    Session s;
    const QString path = s.load("game.bin", Bytes({0, 9, 0, 9, 0, 9}));
    s.setRange("2", "6");
    Box(s.window, "txtPower")->setText("2");
    Click(s.window, "optSrchSpcfc");
    Box(s.window, "txtSpecific")->setText("9");
    Box(s.window, "txtRVal")->setText("7");
    Find<QCheckBox>(s.window, "chkBackup")->setChecked(false);
    Click(s.window, "cmdErode");
    QCOMPARE(ReadFile(path), Bytes({0, 7, 0, 7, 0, 7}));
    QCOMPARE(LogLines(),
             (QStringList{"Replaced offset &H2(9) with 7", "Replaced offset &H4(9) with 7",
                          "Replaced offset &H6(9) with 7"}));
    QVERIFY(!QFile::exists(s.backup("game.bin")));

    // Unticked, Log Corruption keeps the log as it was.
    Click(s.window, "chkLog");
    Click(s.window, "cmdErode");
    QCOMPARE(LogLines().size(), 3);
  }

  void wordRun() {
    Session s;
    const QString path = s.load("game.bin", QByteArray(6, '\0'));
    // Words start at 1, 3 and 5, and the last one covers bytes 5 and 6, so an end of 5 fills the
    // six-byte file exactly.
    s.setRange("1", "5");
    Click(s.window, "optLong");
    QCOMPARE(Box(s.window, "txtPower")->text(), QString("2"));  // a word at every second byte
    // 258 is 1 * 256 + 2. The low byte is written first, so each word appears in the file as 2, 1.
    Box(s.window, "txtRVal")->setText("258");
    Click(s.window, "cmdErode");
    QCOMPARE(ReadFile(path), Bytes({2, 1, 2, 1, 2, 1}));
    QCOMPARE(StatusText(s.window), QString("Finished Corruption!"));
  }

  void refusedRunsChangeNothing_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    const QString startMessage = QString::fromLatin1(Quarnel32::kStartCheckMessage);
    QTest::newRow("start 0") << "0"
                             << "4" << startMessage;
    QTest::newRow("start -1") << "-1"
                              << "4" << startMessage;
    QTest::newRow("start empty") << ""
                                 << "4" << startMessage;
    QTest::newRow("start 0A") << "0A"
                              << "4" << startMessage;
    QTest::newRow("end one past the length")
        << "1"
        << "11"
        << "Ending Offset larger than file size!  The file is 16 bytes long.";
  }

  void refusedRunsChangeNothing() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    Session s;
    const QByteArray original(16, '\x05');
    const QString path = s.load("game.bin", original);
    // toLatin1() makes temporaries that live until the end of this statement, which is long enough
    // because setRange copies the text into the boxes.
    s.setRange(start.toLatin1(), end.toLatin1());
    Click(s.window, "cmdErode");

    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    QCOMPARE(s.messages.messages[0].title, std::string("Error:"));
    QCOMPARE(QString::fromStdString(s.messages.messages[0].text), message);
    QCOMPARE(ReadFile(path), original);
    // The file, the log, the status line and the Backup folder are all as they were, so the check
    // of the range has to come before the backup and before the first write. "Ready..." is what
    // the load left there.
    QVERIFY(LogLines().isEmpty());
    QCOMPARE(StatusText(s.window), QString("Ready..."));
    QVERIFY(!QFile::exists(s.backup("game.bin")));
  }

  void endEqualToTheLengthRuns() {
    Session s;
    const QString path = s.load("game.bin", QByteArray(16, '\0'));
    // Hexadecimal F to 10 is 15 to 16, the last two bytes of the file. This is the largest end
    // allowed; the refused "11" in the rows above is the value right after it.
    s.setRange("F", "10");
    Click(s.window, "cmdErode");
    QCOMPARE(ReadFile(path), QByteArray(14, '\0') + QByteArray(2, 63));
    QCOMPARE(LogLines(),
             (QStringList{"Replaced offset &HF with 63", "Replaced offset &H10 with 63"}));
  }

  // --- Restore and Re-Erode -----------------------------------------------------------------

  void restorePutsTheFileBack() {
    Session s;
    const QByteArray original = Bytes({10, 20, 30, 40, 50});
    const QString path = s.load("game.bin", original);
    s.setRange("1", "5");
    Click(s.window, "cmdErode");
    QVERIFY(ReadFile(path) != original);
    const std::size_t messagesBefore = s.messages.messages.size();

    Click(s.window, "cmdRestore");
    QCOMPARE(ReadFile(path), original);
    QCOMPARE(StatusText(s.window), QString("File Restored"));
    Click(s.window, "cmdRestore");  // twice: still the working copy
    QCOMPARE(ReadFile(path), original);
    // A successful Restore reports on the status line alone, so the number of messages stays at
    // what the run left.
    QCOMPARE(s.messages.messages.size(), messagesBefore);
    QCOMPARE(s.window.windowTitle(), "Quarnel v.3 - " + path);
  }

  void restoreWithoutAWorkingCopyRefuses() {
    Session s;
    const QString path = s.load("game.bin", Bytes({10, 20, 30}));
    s.setRange("1", "3");
    Click(s.window, "cmdErode");
    const QByteArray corrupted = ReadFile(path);
    // The run made a file under Backup, since Backup File starts ticked, and that file is still
    // there. Restore does not fall back on it: without the working copy it shows an error and
    // leaves the target as the run left it.
    QVERIFY(QFile::remove(s.workingCopy()));
    s.messages.messages.clear();

    Click(s.window, "cmdRestore");
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    QCOMPARE(ReadFile(path), corrupted);
    QCOMPARE(StatusText(s.window), QString("Finished Corruption!"));
  }

  // Increase By shows whether a run started from the restored file: each run adds one.
  void reErodeRestoresThenRuns() {
    Session s;
    const QByteArray original = Bytes({10, 20, 30, 40});
    const QString path = s.load("game.bin", original);
    s.setRange("1", "4");
    Click(s.window, "optIncrease");
    Click(s.window, "cmdErode");
    QCOMPARE(ReadFile(path), Bytes({11, 21, 31, 41}));

    Click(s.window, "cmdReErode");
    // 10 becomes 11 again. Without the restore the second run would have started from 11 and given
    // 12.
    QCOMPARE(ReadFile(path), Bytes({11, 21, 31, 41}));
    QCOMPARE(ReadFile(s.backup("game.bin")), original);  // the backup is of the restored file
    // Four lines from each run: neither Restore nor a new run empties the log.
    QCOMPARE(LogLines().size(), 8);
    QCOMPARE(StatusText(s.window), QString("Finished Corruption!"));
    QCOMPARE(s.messages.messages.size(), std::size_t{2});
  }

  void reErodeRefusedLeavesTheFileRestored() {
    Session s;
    const QByteArray original = Bytes({10, 20, 30, 40});
    const QString path = s.load("game.bin", original);
    s.setRange("1", "4");
    Click(s.window, "cmdErode");
    // The range is spoilt after a good run, so the restore can succeed while the run is refused.
    // Restoring comes first and is not undone by the refusal, which is why the file ends up with
    // its original bytes and not the eroded ones.
    s.setRange("1", "5");  // one past the length
    s.messages.messages.clear();

    Click(s.window, "cmdReErode");
    QCOMPARE(ReadFile(path), original);
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].text,
             std::string("Ending Offset larger than file size!  The file is 4 bytes long."));
    QCOMPARE(LogLines().size(), 4);
  }

  void reErodeWithoutAWorkingCopyDoesNotRun() {
    Session s;
    const QString path = s.load("game.bin", Bytes({10, 20, 30, 40}));
    s.setRange("1", "4");
    Click(s.window, "cmdErode");
    const QByteArray corrupted = ReadFile(path);
    QVERIFY(QFile::remove(s.workingCopy()));
    // Makes an unwanted run visible: the bytes now hold 63, and a run that went ahead without the
    // restore would turn them into 1.
    Box(s.window, "txtRVal")->setText("1");
    s.messages.messages.clear();

    Click(s.window, "cmdReErode");
    QCOMPARE(s.messages.messages.size(), std::size_t{1});
    QCOMPARE(s.messages.messages[0].icon, Quarnel32::MessageIcon::Error);
    QCOMPARE(ReadFile(path), corrupted);
    QCOMPARE(LogLines().size(), 4);
  }

  // --- The log panel switch -----------------------------------------------------------------

  void logPanelSwitch() {
    Session s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    const int full = ui::Twips(frmMain::kFullClientWidth);
    const int narrow = ui::Twips(frmMain::kNarrowClientWidth);
    // 10335 and 6615 twips at fifteen to the pixel. The narrow width equals that of fraMain, and
    // fraLog starts at 6720 twips, or 448 pixels, so the whole log panel lies beyond the right
    // edge of a 441-pixel window.
    QCOMPARE(full, 689);
    QCOMPARE(narrow, 441);
    QCOMPARE(ClientWidth(s.window), full);
    QCOMPARE(Label(s.window, "lblStatus")->width(), full);

    s.load("game.bin", QByteArray(8, '\0'));
    s.setRange("1", "3");
    Click(s.window, "cmdErode");
    const QString shown = ShownLog(s.window);
    QVERIFY(!shown.isEmpty());

    Click(s.window, "chkLog");
    // Lets pending resize events be handled before the widths are read.
    QCoreApplication::processEvents();
    QCOMPARE(ClientWidth(s.window), narrow);
    QCOMPARE(s.window.width(), narrow);
    QCOMPARE(Label(s.window, "lblStatus")->width(), narrow);
    QVERIFY(!Find(s.window, "txtLog")->isEnabled());
    QVERIFY(!Find(s.window, "cmdSaveLog")->isEnabled());
    // The frame itself stays enabled and in place; hiding works through the narrower window, and
    // the two controls inside are disabled so that they cannot be reached by keyboard while out of
    // sight.
    QVERIFY(Find(s.window, "fraLog")->isEnabled());
    QCOMPARE(Find(s.window, "fraLog")->geometry(), ui::TwipsRect(6720, 0, 3615, 4575));
    // Equal limits mean the user cannot resize the window. They have to be moved together with the
    // width at each switch; old limits would hold the window at its former size.
    QCOMPARE(s.window.minimumSize(), s.window.maximumSize());

    Click(s.window, "chkLog");
    QCoreApplication::processEvents();
    QCOMPARE(ClientWidth(s.window), full);
    QCOMPARE(s.window.width(), full);
    QCOMPARE(Label(s.window, "lblStatus")->width(), full);
    QVERIFY(Find(s.window, "txtLog")->isEnabled());
    QVERIFY(Find(s.window, "cmdSaveLog")->isEnabled());
    QCOMPARE(ShownLog(s.window), shown);
    QCOMPARE(s.window.minimumSize(), s.window.maximumSize());
  }

  // --- The power rule for words -------------------------------------------------------------

  void longAdjustsThePower_data() {
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("afterLong");
    QTest::newRow("1") << "1"
                       << "2";
    QTest::newRow("01") << "01"
                        << "01";
    QTest::newRow("blank before") << " 1"
                                  << " 1";
    QTest::newRow("blank after") << "1 "
                                 << "1 ";
    QTest::newRow("2") << "2"
                       << "2";
    QTest::newRow("10") << "10"
                        << "10";
  }

  void longAdjustsThePower() {
    QFETCH(QString, power);
    QFETCH(QString, afterLong);
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    Box(s.window, "txtPower")->setText(power);
    Click(s.window, "optLong");
    QCOMPARE(Box(s.window, "txtPower")->text(), afterLong);
    // Going back to Byte does not undo the change; a power of 2 set by Long stays 2.
    Click(s.window, "optByte");
    QCOMPARE(Box(s.window, "txtPower")->text(), afterLong);
  }

  // --- The value dialogs --------------------------------------------------------------------

  void valueDialogSwitching_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("slopeShown");
    QTest::addColumn<bool>("predefinedShown");
    QTest::newRow("Slope") << QStringList{"optSlope"} << true << false;
    QTest::newRow("Predefined") << QStringList{"optPredefined"} << false << true;
    QTest::newRow("Slope, then Predefined")
        << QStringList{"optSlope", "optPredefined"} << false << true;
    QTest::newRow("Predefined, then Slope")
        << QStringList{"optPredefined", "optSlope"} << true << false;
    QTest::newRow("Slope twice") << QStringList{"optSlope", "optSlope"} << true << false;
    QTest::newRow("Slope, Predefined, Random")
        << QStringList{"optSlope", "optPredefined", "optRandom"} << false << false;
    for (const char* other : {"optSpecificByte", "optRandom", "optIncrease", "optDecrease"}) {
      QTest::addRow("Predefined, then %s", other)
          << QStringList{"optPredefined", other} << false << false;
      QTest::addRow("Slope, then %s", other) << QStringList{"optSlope", other} << false << false;
      QTest::addRow("%s alone", other) << QStringList{other} << false << false;
    }
    QTest::newRow("Slope again after Random")
        << QStringList{"optSlope", "optRandom", "optSlope"} << true << false;
  }

  void valueDialogSwitching() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, slopeShown);
    QFETCH(bool, predefinedShown);
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    // Loading a file does not create the dialogs; the first click on an option of Replace Value
    // does.
    QVERIFY(!s.window.slopeWindow().Exists());
    QVERIFY(!s.window.predefinedWindow().Exists());
    for (const QString& option : clicks) Click(s.window, option);
    // After any of the six options both dialogs exist, shown or hidden.
    QVERIFY(s.window.slopeWindow().Exists());
    QVERIFY(s.window.predefinedWindow().Exists());
    QCOMPARE(s.window.slopeWindow().Instance().isVisible(), slopeShown);
    QCOMPARE(s.window.predefinedWindow().Instance().isVisible(), predefinedShown);
    QVERIFY(s.window.isEnabled());  // neither dialog blocks the main window
  }

  void otherOptionsLeaveTheDialogsAlone() {
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    // The options of the other three groups. A handler attached to one option too many would
    // create a dialog here.
    for (const char* option : {"optAllBytes", "optSrchSpcfc", "optRange", "optSetPower",
                               "optRanPower", "optByte", "optLong"}) {
      Click(s.window, option);
    }
    QVERIFY(!s.window.slopeWindow().Exists());
    QVERIFY(!s.window.predefinedWindow().Exists());
  }

  void hiddenSlopeDialogKeepsItsSettings() {
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    Click(s.window, "optSlope");
    // The text is changed from code and not confirmed in any way. It survives because switching
    // options hides the dialog and shows the same one again.
    Box(s.window.slopeWindow().Instance(), "txtSlopeStop")->setText("100");
    Click(s.window, "optRandom");
    QVERIFY(!s.window.slopeWindow().Instance().isVisible());
    Click(s.window, "optSlope");
    QVERIFY(s.window.slopeWindow().Instance().isVisible());
    QCOMPARE(Box(s.window.slopeWindow().Instance(), "txtSlopeStop")->text(), QString("100"));
  }

  // The option groups are independent: each frame keeps its own selection.
  void optionGroupsAreIndependent() {
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    // Two options carry the caption "Specific Byte:". optSrchSpcfc belongs to Search for and
    // optSpecificByte to Replace Value, so selecting the first must leave the second as it was.
    Click(s.window, "optSrchSpcfc");
    QVERIFY(Button(s.window, "optSpecificByte")->isChecked());
    Click(s.window, "optRandom");
    QVERIFY(Button(s.window, "optSrchSpcfc")->isChecked());
    QVERIFY(Button(s.window, "optSetPower")->isChecked());
    QVERIFY(Button(s.window, "optByte")->isChecked());
    QVERIFY(!Button(s.window, "optSpecificByte")->isChecked());
    QVERIFY(!Button(s.window, "optAllBytes")->isChecked());
  }

  void slopeRunThroughTheWindow() {
    Session s;
    const QString path = s.load("game.bin", QByteArray(4, '\0'));
    s.setRange("1", "4");
    Click(s.window, "optSlope");
    Box(s.window.slopeWindow().Instance(), "txtSlopeStart")->setText("5");
    Box(s.window.slopeWindow().Instance(), "txtSlopeStop")->setText("7");
    Click(s.window, "cmdErode");
    // The dialog was already there when the run began, and the first byte gets 6, one step past
    // the start of 5. The value then reaches the stop of 7, goes back to 5 and continues with 6.
    // Compare slopeRunMakesTheSlopeWindow, where the first byte gets the start value itself.
    QCOMPARE(ReadFile(path), Bytes({6, 7, 5, 6}));
  }

  // The slope window may not exist when a pass starts: the pass's first step makes it, on the UI
  // thread, and takes the start limit.
  void slopeRunMakesTheSlopeWindow() {
    Session s;
    const QString path = s.load("game.bin", QByteArray(4, '\0'));
    s.setRange("1", "4");
    // setChecked emits toggled but not clicked, and the dialogs are made on a click, so this
    // selects Slope without creating its window. A click here would defeat the purpose of the
    // test.
    Find<QRadioButton>(s.window, "optSlope")->setChecked(true);  // not clicked: no window
    QVERIFY(!s.window.slopeWindow().Exists());
    Click(s.window, "cmdErode");
    QVERIFY(s.window.slopeWindow().Exists());
    // Widgets have to live on the thread of the application object, so a pass working elsewhere
    // must have the window made there. It is also made hidden: a run must not bring up a dialog
    // the user did not ask for.
    QCOMPARE(s.window.slopeWindow().Instance().thread(), qApp->thread());
    QVERIFY(s.window.slopeWindow().Instance().isHidden());
    QCOMPARE(ReadFile(path), Bytes({0, 1, 2, 3}));
  }

  void predefinedRunThroughTheWindow() {
    Session s;
    const QString path = s.load("game.bin", Bytes({0, 9, 0, 9}));
    s.setRange("1", "4");
    Click(s.window, "optSrchSpcfc");
    Click(s.window, "optPredefined");
    auto* list = Find<QListWidget>(s.window.predefinedWindow().Instance(), "Lst");
    list->addItems({"5", "6", "7"});
    // With the cursor at 1 after the load, the first value taken is "6", not "5": the cursor
    // counts the entries from 0.
    QCOMPARE(QString::fromStdString(s.window.getPreValue()), QString("6"));
    // Puts the cursor back, so the direct call above has no influence on the run.
    Quarnel32::State().predefinedCursor = 1;
    Click(s.window, "cmdErode");
    // Four positions going round the list from the cursor give 6, 7, 5, 6. The search value is the
    // starting 0, so positions 1 and 3 match and get 6 and 5; the values that fall on the two 9s
    // are used up without being written.
    QCOMPARE(ReadFile(path), Bytes({6, 9, 5, 9}));
  }

  // --- Help and About -----------------------------------------------------------------------

  void helpAndAboutAreSingleWindows() {
    FreshProcess process;
    frmMain window;
    window.show();
    Menu(window, "mnuHelp_Help")->trigger();
    frmHelp* help = OpenHelpWindow();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    Menu(window, "mnuHelp_Help")->trigger();
    // The same pointer as before: choosing Help again brings back the open window and does not
    // make a second one.
    QCOMPARE(OpenHelpWindow(), help);

    Menu(window, "mnuHelp_About")->trigger();
    frmAbout* about = OpenAboutWindow();
    QVERIFY(about != nullptr);
    Menu(window, "mnuHelp_About")->trigger();
    QCOMPARE(OpenAboutWindow(), about);

    int visibleHelp = 0, visibleAbout = 0;
    // Counts the windows themselves, because comparing pointers would miss a stray extra window
    // that OpenHelpWindow or OpenAboutWindow does not return.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      visibleHelp += qobject_cast<frmHelp*>(top) != nullptr;
      visibleAbout += qobject_cast<frmAbout*>(top) != nullptr;
    }
    QCOMPARE(visibleHelp, 1);
    QCOMPARE(visibleAbout, 1);
    QVERIFY(window.isEnabled());  // both open without blocking the main window
    help->close();
    about->close();
  }

  // --- The keyboard in the option groups ---------------------------------------------------

  // Tab and Backtab stop at the selected option of each group, at that option's own place in the
  // tab order, and pass over the others; the rest of the cycle keeps its order.
  void tabStopsAtTheSelectedOptionOfEachGroup_data() {
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QStringList>("stops");
    // The 28 stops of tabOrder without the nine unselected options leave 19 in each row. With
    // "other options" the stop for Replace Value moves behind cmdRestore, because optSlope has its
    // place there in the tab order and not beside its neighbours in the frame.
    QTest::newRow("initial options")
        << QStringList{}
        << QStringList{"cmdErode",        "chkBackup",   "txtStart",     "txtEnd",
                       "txtSpecific",     "optAllBytes", "txtRangeFrom", "txtRangeTo",
                       "optSpecificByte", "Text2",       "txtRVal",      "txtPower",
                       "optByte",         "optSetPower", "cmdReErode",   "cmdRestore",
                       "chkLog",          "cmdSaveLog",  "txtLog"};
    QTest::newRow("other options")
        << QStringList{"optRange", "optSlope", "optRanPower", "optLong"}
        << QStringList{"cmdErode", "chkBackup",    "txtStart",    "txtEnd",     "txtSpecific",
                       "optRange", "txtRangeFrom", "txtRangeTo",  "Text2",      "txtRVal",
                       "txtPower", "optLong",      "optRanPower", "cmdReErode", "cmdRestore",
                       "optSlope", "chkLog",       "cmdSaveLog",  "txtLog"};
    QTest::newRow("Specific Byte under Search for, Random Byte")
        << QStringList{"optSrchSpcfc", "optRandom"}
        << QStringList{"cmdErode",     "chkBackup",    "txtStart",   "txtEnd",      "txtSpecific",
                       "optSrchSpcfc", "txtRangeFrom", "txtRangeTo", "optRandom",   "Text2",
                       "txtRVal",      "txtPower",     "optByte",    "optSetPower", "cmdReErode",
                       "cmdRestore",   "chkLog",       "cmdSaveLog", "txtLog"};
  }

  void tabStopsAtTheSelectedOptionOfEachGroup() {
    QFETCH(QStringList, select);
    QFETCH(QStringList, stops);
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    for (const QString& option : select) Click(s.window, option);
    Find(s.window, "cmdErode")->setFocus(Qt::TabFocusReason);
    QStringList forward = {FocusName(s.window)};
    // One press for each stop, so the last one has to arrive back at the starting control. The
    // list therefore ends with a second cmdErode, which proves that the cycle closes.
    for (qsizetype i = 0; i < stops.size(); ++i) {
      PressOnFocus(s.window, Qt::Key_Tab);
      forward << FocusName(s.window);
    }
    QCOMPARE(forward, stops + QStringList{"cmdErode"});
    QStringList backward = {FocusName(s.window)};
    for (qsizetype i = 0; i < stops.size(); ++i) {
      PressOnFocus(s.window, Qt::Key_Backtab);
      // Put in front, so that the names met while going backwards read in forward order and can be
      // compared with the same list of stops.
      backward.prepend(FocusName(s.window));
    }
    QCOMPARE(backward, QStringList{"cmdErode"} + stops.mid(1) + QStringList{"cmdErode"});
    // Tab moves the focus only: every selection is as it was.
    for (const QString& option : select) QVERIFY(Button(s.window, qPrintable(option))->isChecked());
  }

  // The arrow keys move to the next option of the group and select it, with what selecting it
  // does; Tab then leaves the group from there, and Backtab comes back to it.
  void arrowsMoveAndSelectWithinAGroup_data() {
    QTest::addColumn<QString>("from");
    // The key travels as an int, a type the test columns know already, and is cast back to Qt::Key
    // where it is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Search for, down") << "optAllBytes" << int(Qt::Key_Down) << "optSrchSpcfc";
    QTest::newRow("Search for, down again") << "optSrchSpcfc" << int(Qt::Key_Down) << "optRange";
    QTest::newRow("Search for, up") << "optRange" << int(Qt::Key_Up) << "optSrchSpcfc";
    QTest::newRow("Replace Value, down") << "optSpecificByte" << int(Qt::Key_Down) << "optRandom";
    QTest::newRow("Replace Value, to Slope") << "optDecrease" << int(Qt::Key_Down) << "optSlope";
    QTest::newRow("Replace Value, up") << "optPredefined" << int(Qt::Key_Up) << "optSlope";
    QTest::newRow("Power, down") << "optSetPower" << int(Qt::Key_Down) << "optRanPower";
    QTest::newRow("Power, up") << "optRanPower" << int(Qt::Key_Up) << "optSetPower";
    QTest::newRow("Erode as, right") << "optByte" << int(Qt::Key_Right) << "optLong";
    QTest::newRow("Erode as, left") << "optLong" << int(Qt::Key_Left) << "optByte";
  }

  void arrowsMoveAndSelectWithinAGroup() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    Click(s.window, from);
    // Clicking some of these options shows a dialog, which may take the activation, so the main
    // window is made active after the click and not before it.
    s.activate();
    Find(s.window, from)->setFocus(Qt::TabFocusReason);
    PressOnFocus(s.window, static_cast<Qt::Key>(key));
    QCOMPARE(FocusName(s.window), to);
    QVERIFY(Button(s.window, qPrintable(to))->isChecked());
    QVERIFY(!Button(s.window, qPrintable(from))->isChecked());
    // Leaving the group and coming back must end at the new option. This shows that the arrow
    // moved the group's tab stop along with the selection.
    PressOnFocus(s.window, Qt::Key_Tab);
    QVERIFY(FocusName(s.window) != to);
    PressOnFocus(s.window, Qt::Key_Backtab);
    QCOMPARE(FocusName(s.window), to);
  }

  // An arrow onto Slope selects it as a click does, and so shows the slope window.
  void arrowOntoSlopeShowsTheSlopeWindow() {
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    Click(s.window, "optDecrease");
    s.activate();
    Find(s.window, "optDecrease")->setFocus(Qt::TabFocusReason);
    PressOnFocus(s.window, Qt::Key_Down);
    QVERIFY(s.window.slopeWindow().Instance().isVisible());
    // The slope window has just come up, so the main window is activated again before the next key
    // is sent to it.
    s.activate();
    PressOnFocus(s.window, Qt::Key_Down);
    QCOMPARE(FocusName(s.window), QString("optPredefined"));
    QVERIFY(!s.window.slopeWindow().Instance().isVisible());
    QVERIFY(s.window.predefinedWindow().Instance().isVisible());
  }

  // --- Focus marks --------------------------------------------------------------------------

  // The controls that the style draws alike with and without the focus show it; without it they
  // look as they always did.
  void focusIsVisible_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::newRow("log panel") << "frmMain"
                               << "txtLog";
    QTest::newRow("empty predefined values list") << "frmPredefined"
                                                  << "Lst";
    QTest::newRow("default Load button") << "frmLoad"
                                         << "cmdLoad";
    QTest::newRow("default Save button") << "frmSaveText"
                                         << "cmdSave";
    QTest::newRow("empty file list of the open-file dialog") << "frmLoad"
                                                             << "File";
    QTest::newRow("empty file list of the save dialog") << "frmSaveText"
                                                        << "File";
  }

  void focusIsVisible() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    FreshProcess process;
    MessageRecorder messages;
    TargetFolder files;
    const QString previousFolder = QDir::currentPath();
    QTemporaryDir emptyFolder;
    // An empty folder gives empty file lists, the case these rows are about: with no entry to
    // highlight, the focus has to be visible on the list itself. The former folder is set again as
    // soon as the window is built, since the current folder belongs to the whole process.
    QDir::setCurrent(emptyFolder.path());  // the file lists open at the current folder
    std::unique_ptr<QWidget> shown = MakeWindow(window);
    QDir::setCurrent(previousFolder);
    // The log panel lies in a frame that is disabled until a file is loaded, and a disabled
    // control cannot take the focus.
    if (auto* main = qobject_cast<frmMain*>(shown.get()))
      QVERIFY(main->LoadTargetFile(files.write("game.bin", "abc").toStdString()));
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    QWidget* marked = Find(*shown, control);

    // Starts one stop earlier, so a single Tab moves the focus onto the control and a single
    // Backtab takes it off. The three pictures then differ in nothing but the focus, and the last
    // must match the first pixel for pixel, so no mark may be left behind.
    PreviousTabStop(marked)->setFocus(Qt::TabFocusReason);
    const QImage before = marked->grab().toImage();
    PressOnFocus(*shown, Qt::Key_Tab);
    QCOMPARE(FocusName(*shown), control);
    const QImage focused = marked->grab().toImage();
    PressOnFocus(*shown, Qt::Key_Backtab);
    QVERIFY(FocusName(*shown) != control);
    const QImage after = marked->grab().toImage();

    QVERIFY2(focused != before, "the focus shows");
    QCOMPARE(after, before);
  }

  // --- The status line during a pass -------------------------------------------------------

  // A pass offers its position every few thousand bytes: the line shows each one, but repaints at
  // most once per 16 ms, and always for the last position.
  void statusLineRepaintsAtScreenRate() {
    QLabel label;
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    PaintCounter paints(label);
    int lastReports = 0;
    // The callback is how a pass learns that its last position is on the screen; it must fire for
    // the final offer and stay silent for the others.
    StatusLine line(&label, [&] { ++lastReports; });

    QElapsedTimer clock;
    clock.start();
    constexpr int kOffers = 20000;
    // No event loop runs during this loop, so the paint events counted are those that
    // ShowPutOffset causes directly. The text must follow each offer even where the repaint is
    // left out, which is why the label ends at 20000, or 4E20 in hex.
    for (int i = 1; i <= kOffers; ++i) line.ShowPutOffset({std::uint64_t(i), nullptr}, false);
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(label.text(), QString("Put Offset: &H4E20"));
    QVERIFY(paints.count >= 1);  // the first offer of a pass is shown at once
    // The limit follows the time really taken, so a slow machine does not fail the test: 50 ms
    // allow 50 / 16 + 1, that is 4 repaints.
    QVERIFY2(paints.count <= elapsedMs / 16 + 1,
             qPrintable(QString("%1 repaints in %2 ms").arg(paints.count).arg(elapsedMs)));
    QCOMPARE(lastReports, 0);

    const int before = paints.count;
    const std::string typed = "&Ha";
    // The offer carries the offset as the user typed it, and that text is shown as it stands:
    // "&Ha", not "&HA". Being the last position, it is painted at once, even if fewer than 16 ms
    // have passed since the previous repaint.
    line.ShowPutOffset({10, &typed}, true);
    QCOMPARE(label.text(), QString("Put Offset: &Ha"));
    QCOMPARE(paints.count, before + 1);
    QCOMPARE(lastReports, 1);

    line.SetStatus("Finished Corruption!");
    QCOMPARE(label.text(), QString("Finished Corruption!"));
  }

  // --- Message boxes ------------------------------------------------------------------------

  void messageBoxes_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("error") << true << int(QMessageBox::Critical);
    QTest::newRow("information") << false << int(QMessageBox::Information);
  }

  // The program's own sink shows a real box: the title, the lines of the text, the icon, one OK.
  void messageBoxes() {
    QFETCH(bool, error);
    QFETCH(int, icon);
    MessageBoxSink sink;
    QString title, text;
    int shownIcon = -1;
    QList<QAbstractButton*> buttons;
    WithModal(
        [&] {
          sink.ShowMessage(
              error ? Quarnel32::MessageIcon::Error : Quarnel32::MessageIcon::Information,
              "Error:", "first line\r\nsecond line");
        },
        [&](QWidget* shown) {
          auto* box = qobject_cast<QMessageBox*>(shown);
          QVERIFY(box != nullptr);
          title = box->windowTitle();
          text = box->text();
          shownIcon = box->icon();
          buttons = box->buttons();
          QCOMPARE(box->standardButton(buttons.value(0)), QMessageBox::Ok);
          buttons.value(0)->click();
        });
    QCOMPARE(title, QString("Error:"));
    QCOMPARE(text, QString("first line\nsecond line"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(buttons.size(), 1);
  }

  // --- Saving the log -----------------------------------------------------------------------

  void saveLogThroughTheSaveDialog() {
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    s.setRange("1", "2");
    Click(s.window, "cmdErode");
    QTemporaryDir logs;
    const QString saved = QDir(logs.path()).filePath("mylog.txt");
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(logs.path());  // the dialog's folder list opens at the current folder

    // This click returns while the dialog is still open, so the dialog can be handled directly and
    // WithModal is not needed.
    Click(s.window, "cmdSaveLog");
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->objectName(), QString("frmSaveText"));
    QVERIFY(dialog->isModal());
    // The proposed name is the target's file name with "_Text.txt" added. Further down, "mylog"
    // typed without an extension is saved as mylog.txt.
    QCOMPARE(Box(*dialog, "txtFileName")->text(), QString("game.bin_Text.txt"));
    Box(*dialog, "txtFileName")->setText("mylog");
    Click(*dialog, "cmdSave");
    QVERIFY(!dialog->isVisible());
    QDir::setCurrent(previousFolder);
    // Each log line ends with CR LF, and one more CR LF closes the file.
    QCOMPARE(ReadFile(saved),
             QByteArray("Replaced offset &H1 with 63\r\nReplaced offset &H2 with 63\r\n\r\n"));

    // Opened again, the hidden dialog comes back as it was left; Cancel writes nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Click(s.window, "cmdSaveLog");
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QCOMPARE(Box(*dialog, "txtFileName")->text(), QString("mylog"));
    Box(*dialog, "txtFileName")->setText("other");
    Click(*dialog, "cmdCancel");
    QVERIFY(!dialog->isVisible());
    QVERIFY(!QFile::exists(QDir(logs.path()).filePath("other.txt")));

    // The close box discards it: the next opening proposes a name from the current target.
    QPointer<QWidget> closed = dialog;
    Click(s.window, "cmdSaveLog");
    closed->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    // A new target is loaded between the two openings, so the proposed name shows whether the
    // dialog was really made afresh: a reused one would still hold its earlier text.
    s.load("second.bin", QByteArray(2, '\0'));
    Click(s.window, "cmdSaveLog");
    QCOMPARE(Box(*QApplication::activeModalWidget(), "txtFileName")->text(),
             QString("second.bin_Text.txt"));
    Click(*QApplication::activeModalWidget(), "cmdCancel");
  }

  // --- Ending the program -------------------------------------------------------------------

  void endingTheProgram_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("File, Exit") << true;
    QTest::newRow("close box") << false;
  }

  // Ends the event loop at once, with the help window and the slope dialog open and the predefined
  // values dialog hidden; the value dialogs refuse to be closed (they only hide).
  void endingTheProgram() {
    QFETCH(bool, byMenu);
    Session s;
    s.load("game.bin", QByteArray(4, '\0'));
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    // Predefined first and Slope second leaves the predefined dialog existing but hidden and the
    // slope dialog visible, so both states are present when the program is told to end.
    Click(s.window, "optPredefined");
    Click(s.window, "optSlope");
    Menu(s.window, "mnuHelp_Help")->trigger();

    bool stuck = false;
    // Queued before exec() and run by its event loop: ending a loop that has not started yet would
    // have no effect.
    QTimer::singleShot(0, &s.window, [&] {
      if (byMenu) {
        Menu(s.window, "mnuFile_Exit")->trigger();
      } else {
        s.window.close();
      }
    });
    // Ends a loop that Exit failed to end, so the failure shows as a failure, not a hang.
    QTimer::singleShot(20000, &s.window, [&] {
      stuck = true;
      QCoreApplication::exit(1);
    });
    // The loop has to return 0 by itself, with other windows still open. The rescue timer would
    // make it return 1 after 20 seconds and set stuck.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!stuck);
  }
};

// Supplies main() with an application object and runs the slots of the class. The class is
// declared in a .cpp file, so the generated .moc file has to be included after it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
