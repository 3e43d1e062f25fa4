// The controls of the main window: kinds, containers, geometry in twips, captions, initial texts,
// fonts, colours, borders, tool tips, the menu and the tab order.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <utility>
#include <vector>

#include "mainwin/LogView.h"
#include "mainwin/frmMain.h"
#include "ui/FrameBox.h"
#include "ui/ImageBox.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/fonts.h"
#include "ui/program_icon.h"
#include "ui/twips.h"

namespace {

// Left, top, width and height in twips, relative to the container.
struct Place {
  int left, top, width, height;
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// Stands in the status line until the first status text or position replaces it.
const char* const kCredit = "Quarnel v.3 by the Quarnel developers";
const char* const kNumberTip = "This value is a number, not hex.";
const char* const kSizeTip = "Size of File in bits";

QFont BoldFont() { return ui::Arial(8.25, true); }
QFont ButtonFont() { return ui::Font("Verdana", 9); }

// Names and places a new widget and hands it back with its own type, so a caller can create and
// assign it in one expression. The parent passed to the widget's constructor owns it, and the
// place is relative to that parent.
template <typename Widget>
Widget* Placed(Widget* widget, const char* name, const Place& at) {
  widget->setObjectName(QString::fromLatin1(name));
  ui::PlaceTwips(widget, at.left, at.top, at.width, at.height);
  return widget;
}

FrameBox* Frame(QWidget* in, const char* name, const char* caption, const Place& at) {
  auto* frame = Placed(new FrameBox(QString::fromLatin1(caption), in), name, at);
  frame->setFont(BoldFont());
  return frame;
}

// Does without Placed, because the object name already goes in through ui::TextBox; only the
// place, alignment and font are left to set.
QLineEdit* TextBox(QWidget* in, const char* name, const char* text, const Place& at) {
  QLineEdit* box = ui::TextBox(in, QString::fromLatin1(name), QString::fromLatin1(text));
  ui::PlaceTwips(box, at.left, at.top, at.width, at.height);
  box->setAlignment(Qt::AlignCenter);
  box->setFont(BoldFont());
  return box;
}

// Radio buttons with the same parent exclude each other in Qt, so the frame passed as the
// container decides which options form one group. Moving an option to another frame would change
// what it excludes.
QRadioButton* Option(QWidget* in, const char* name, const char* caption, const Place& at) {
  auto* option = Placed(new QRadioButton(QString::fromLatin1(caption), in), name, at);
  option->setFont(BoldFont());
  return option;
}

QCheckBox* CheckBox(QWidget* in, const char* name, const char* caption, const Place& at) {
  auto* check = Placed(new QCheckBox(QString::fromLatin1(caption), in), name, at);
  check->setFont(ui::Arial());
  // Both boxes start checked. For chkLog this agrees with the full client width the constructor
  // sets; setChecked does not emit clicked, so chkLogClick does not run for it.
  check->setChecked(true);
  return check;
}

QPushButton* Button(QWidget* in, const char* name, const char* caption, const Place& at) {
  auto* button = Placed(new QPushButton(QString::fromLatin1(caption), in), name, at);
  button->setFont(ButtonFont());
  return button;
}

// A flat caption beside other controls: bold, no border, the window's text colour.
QLabel* Caption(QWidget* in, const char* name, const char* text, Qt::Alignment alignment,
                const Place& at) {
  auto* label = Placed(new QLabel(QString::fromLatin1(text), in), name, at);
  label->setFont(BoldFont());
  // Callers give the horizontal part only; vertical centring is added here for all captions.
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

// A value shown in a thin border: the file name and the two sizes.
QLabel* ValueLabel(QWidget* in, const char* name, const char* text, const QColor& colour,
                   const QFont& font, const Place& at) {
  auto* label = Placed(new QLabel(QString::fromLatin1(text), in), name, at);
  // QLabel otherwise guesses whether a text is rich text, and a file path that looks like markup
  // would not be shown as it is spelled.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setLineWidth(1);
  ui::TextColour(label, colour);
  return label;
}

}  // namespace

void frmMain::createMenu() {
  QMenu* mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFile_Load = mnuFile->addAction("&Load");
  mnuFile_Load->setObjectName("mnuFile_Load");
  mnuFile_Load->setShortcut(QKeySequence(Qt::Key_F1));
  mnuFile->addSeparator()->setObjectName("mnuFile_Space001");
  mnuFile_Exit = mnuFile->addAction("E&xit");
  mnuFile_Exit->setObjectName("mnuFile_Exit");

  QMenu* mnuHelp = menuBar()->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelp_Help = mnuHelp->addAction("&Help");
  mnuHelp_Help->setObjectName("mnuHelp_Help");
  mnuHelp_About = mnuHelp->addAction("&About");
  mnuHelp_About->setObjectName("mnuHelp_About");

  // The menus beyond File and Help go between them, each inserted before Help, in the order File,
  // Edit, View, Target, Patch, Tools, Help.
  createEditMenu(mnuHelp);
  createViewMenu(mnuHelp);
  createTargetMenu(mnuHelp);
  createPatchMenu(mnuHelp);
  createToolsMenu();
}

void frmMain::createMainFrame() {
  fraMain = Frame(client_, "fraMain", "", {0, 0, 6615, 4575});
  fraMain->setFont(ui::Arial());

  lblFileName =
      ValueLabel(fraMain, "lblFileName", "Load a file...", kRed, BoldFont(), {120, 240, 6375, 255});
  Label5 = Caption(fraMain, "Label5", "Bit Size:", Qt::AlignRight, {3840, 690, 735, 255});
  lblByteSize = ValueLabel(fraMain, "lblByteSize", "0", kBlue, ui::Arial(), {4680, 690, 1215, 255});
  lblByteSize->setToolTip(kSizeTip);
  Label6 = Caption(fraMain, "Label6", "Hex Size:", Qt::AlignHCenter, {3840, 960, 735, 255});
  lblHexSize = ValueLabel(fraMain, "lblHexSize", "0", kBlue, ui::Arial(), {4680, 960, 1215, 255});
  lblHexSize->setToolTip(kSizeTip);

  Image1 = Placed(new ImageBox(ui::ProgramPixmap(), fraMain), "Image1", {6000, 720, 480, 480});

  createRangeFrame();
  createSearchFrame();
  createReplaceFrame();
  createPowerFrame();
  createErodeAsFrame();

  chkBackup = CheckBox(fraMain, "chkBackup", "Backup File", {120, 3960, 1215, 255});
  chkLog = CheckBox(fraMain, "chkLog", "Log Corruption", {120, 4200, 1695, 255});
  cmdRestore = Button(fraMain, "cmdRestore", "Restore", {1920, 3960, 1455, 495});
  cmdReErode = Button(fraMain, "cmdReErode", "Re-Erode", {3480, 3960, 1455, 495});
  cmdErode = Button(fraMain, "cmdErode", "Erode", {5040, 3960, 1455, 495});
}

// Both ends are plain texts: ReadRunSettings passes them to the engine as strings, without
// converting them.
void frmMain::createRangeFrame() {
  Frame2 = Frame(fraMain, "Frame2", "Range of Quarnel:", {120, 600, 3615, 615});
  txtStart = TextBox(Frame2, "txtStart", "1", {120, 240, 1455, 255});
  Label7 = Caption(Frame2, "Label7", "to", Qt::AlignHCenter, {1680, 240, 255, 255});
  txtEnd = TextBox(Frame2, "txtEnd", "1000", {2040, 240, 1455, 255});
}

// The three options form one group with All Bytes chosen at the start. The text boxes are not tied
// to their options here, so their texts are read whichever option is checked.
void frmMain::createSearchFrame() {
  Frame3 = Frame(fraMain, "Frame3", "Search for:", {120, 1320, 3615, 1335});
  optAllBytes = Option(Frame3, "optAllBytes", "All Bytes", {120, 240, 1095, 255});
  optAllBytes->setChecked(true);
  optSrchSpcfc = Option(Frame3, "optSrchSpcfc", "Specific Byte:", {120, 600, 1575, 255});
  txtSpecific = TextBox(Frame3, "txtSpecific", "0", {1800, 600, 1695, 285});
  optRange = Option(Frame3, "optRange", "Range:", {120, 960, 855, 255});
  txtRangeFrom = TextBox(Frame3, "txtRangeFrom", "0", {1800, 960, 615, 285});
  Label1 = Caption(Frame3, "Label1", "to", Qt::AlignHCenter, {2520, 960, 255, 255});
  txtRangeTo = TextBox(Frame3, "txtRangeTo", "0", {2880, 960, 615, 285});
}

// Six options form one group. A click on any of them goes through SwitchValueDialogs, which shows
// or hides the slope and predefined values windows; the initial setChecked opens neither.
void frmMain::createReplaceFrame() {
  Frame4 = Frame(fraMain, "Frame4", "Replace Value:", {3840, 1320, 2655, 1815});
  optSpecificByte = Option(Frame4, "optSpecificByte", "Specific Byte:", {120, 240, 1455, 255});
  optSpecificByte->setChecked(true);
  txtRVal = TextBox(Frame4, "txtRVal", "63", {1920, 240, 615, 255});
  txtRVal->setToolTip(kNumberTip);
  optRandom = Option(Frame4, "optRandom", "Random Byte", {120, 480, 1455, 255});
  optIncrease = Option(Frame4, "optIncrease", "Increase By:", {360, 720, 1455, 255});
  // One amount serves both Increase By and Decrease By, so it stands between their rows: top 870,
  // with the options at 720 and 960.
  Text2 = TextBox(Frame4, "Text2", "0", {1920, 870, 615, 285});
  optDecrease = Option(Frame4, "optDecrease", "Decrease By:", {360, 960, 1455, 255});
  optSlope = Option(Frame4, "optSlope", "Slope", {120, 1200, 855, 255});
  optPredefined = Option(Frame4, "optPredefined", "Predefined Values", {120, 1440, 2415, 255});
}

void frmMain::createPowerFrame() {
  Frame5 = Frame(fraMain, "Frame5", "Power", {120, 2760, 3615, 1095});
  optSetPower = Option(Frame5, "optSetPower", "Preset Power:", {120, 240, 1815, 255});
  optSetPower->setChecked(true);
  txtPower = TextBox(Frame5, "txtPower", "1", {2040, 240, 1455, 255});
  optRanPower =
      Option(Frame5, "optRanPower", "Random Power    (from 1 byte to 4Kb)", {120, 720, 3375, 255});
}

void frmMain::createErodeAsFrame() {
  Frame6 = Frame(fraMain, "Frame6", "Erode as:", {3840, 3240, 2655, 615});
  optByte = Option(Frame6, "optByte", "Byte", {120, 240, 735, 255});
  optByte->setChecked(true);
  ui::TextColour(optByte, kRed);
  optLong = Option(Frame6, "optLong", "Long", {1800, 240, 735, 255});
  ui::TextColour(optLong, kRed);
}

// The frame starts 105 twips right of the main frame, which ends at 6615, and its own right edge
// is 6720 + 3615 = 10335, the full client width. At the narrow width it therefore lies wholly
// outside the client area. Keep these numbers in step with the width constants.
void frmMain::createLogFrame() {
  fraLog = Frame(client_, "fraLog", "Log Window", {6720, 0, 3615, 4575});
  txtLog = Placed(new LogView(fraLog), "txtLog", {120, 240, 3375, 3735});
  txtLog->setFont(ui::Arial(6.75));
  cmdSaveLog = Button(fraLog, "cmdSaveLog", "Save Log as Text", {840, 4080, 1935, 375});
}

// The line ends at 4680 + 255 = 4935, which is kClientHeight, so it closes the window at the
// bottom. The width given here is only the first one: FitStatusLine matches it to the client area
// at each resize.
void frmMain::createStatusLine() {
  lblStatus = Placed(new QLabel(QString::fromLatin1(kCredit), client_), "lblStatus",
                     {0, 4680, kFullClientWidth, 255});
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  lblStatus->setLineWidth(1);
  lblStatus->setFont(ui::Arial());
  ui::GreyFace(lblStatus);
}

// Frames and labels never take the focus; the rest follow their tab numbers.
void frmMain::setTabOrderOfControls() {
  std::vector<std::pair<int, QWidget*>> order = {
      {3, cmdErode},      {4, chkBackup},     {10, txtStart},        {11, txtEnd},
      {14, txtSpecific},  {15, optSrchSpcfc}, {16, optAllBytes},     {17, optRange},
      {18, txtRangeFrom}, {20, txtRangeTo},   {22, optSpecificByte}, {23, optRandom},
      {24, optIncrease},  {25, Text2},        {26, optDecrease},     {27, txtRVal},
      {29, txtPower},     {31, optByte},      {32, optLong},         {33, optSetPower},
      {34, optRanPower},  {35, cmdReErode},   {36, cmdRestore},      {37, optPredefined},
      {38, optSlope},     {39, chkLog},       {41, cmdSaveLog},      {42, txtLog},
  };
  std::sort(order.begin(), order.end());
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1].second, order[i].second);
}
