#pragma once
// The main window: every run setting as a control, the Erode, Restore and Re-Erode buttons, the
// log panel, the status line and the menu. The passes run in the engine; this window gathers the
// settings from its controls and shows what the engine reports.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "dialogs/value_source_windows.h"
#include "engine/passes.h"
#include "engine/run_settings.h"

class FrameBox;
class LogView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class StatusLine;
class WindowSeed;
class frmLoad;
class frmSaveText;

class frmMain final : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The settings as the controls hold them now; read afresh for every run.
  [[nodiscard]] Quarnel32::RunSettings ReadRunSettings() const;

  // The next predefined value's text, moving the predefined cursor.
  std::string getPreValue();

  // Makes path the target: on success the window shows it and both frames are enabled. Gives
  // false, with an error box and nothing changed, when the file cannot be loaded.
  bool LoadTargetFile(const std::string& path);

  // The two value-source dialogs, created at their first reference.
  [[nodiscard]] SlopeWindow& slopeWindow() { return slope_; }
  [[nodiscard]] PredefinedWindow& predefinedWindow() { return predefined_; }

  // Tools menu: recipes of every run setting, and the random seed (frmMain_menus_tools.cpp).
  // Each gives false, with an error box, when it could not; a recipe that is no good changes
  // nothing.
  bool SaveSettings(const QString& path);
  bool OpenSettings(const QString& path);
  [[nodiscard]] WindowSeed& randomSeed() { return *seed_; }

  // Client widths in twips with the log panel in view and out of view.
  static constexpr int kFullClientWidth = 10335;
  static constexpr int kNarrowClientWidth = 6615;
  static constexpr int kClientHeight = 4935;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void createMenu();
  void createToolsMenu();
  void createMainFrame();
  void createRangeFrame();
  void createSearchFrame();
  void createReplaceFrame();
  void createPowerFrame();
  void createErodeAsFrame();
  void createLogFrame();
  void createStatusLine();
  void setTabOrderOfControls();
  void connectHandlers();

  void cmdErodeClick();
  // The Erode command off the UI thread, its reports carried over to the windows.
  void RunErode(const Quarnel32::RunSettings& settings);
  void cmdRestoreClick();
  void cmdReErodeClick();
  void cmdSaveLogClick();
  void chkLogClick();
  void optLongClick();
  void mnuFile_LoadClick();
  void mnuFile_ExitClick();
  void mnuHelp_HelpClick();
  void mnuHelp_AboutClick();
  // The Edit menu (frmMain_menus_edit.cpp), inserted before the menu given.
  void createEditMenu(QMenu* before);
  void mnuEdit_UndoClick();
  void mnuEdit_RedoClick();
  void StepThroughHistory(bool undo);
  // Undo and Redo are offered only when there is a run to step to.
  void UpdateEditMenu();
  void mnuTools_SeedClick();
  void mnuTools_SaveSettingsClick();
  void mnuTools_OpenSettingsClick();
  // The click handler of the six replacement-mode options.
  void SwitchValueDialogs(const QRadioButton* clicked);

  void ShowLatestLog();
  void SetClientWidth(int twips);
  void FitStatusLine();
  void EndProgram();

  QWidget* client_ = nullptr;

  FrameBox* fraMain = nullptr;
  QLabel* lblFileName = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* lblByteSize = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* lblHexSize = nullptr;
  QLabel* Image1 = nullptr;

  FrameBox* Frame2 = nullptr;
  QLineEdit* txtStart = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* txtEnd = nullptr;

  FrameBox* Frame3 = nullptr;
  QRadioButton* optAllBytes = nullptr;
  QRadioButton* optSrchSpcfc = nullptr;
  QLineEdit* txtSpecific = nullptr;
  QRadioButton* optRange = nullptr;
  QLineEdit* txtRangeFrom = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* txtRangeTo = nullptr;

  FrameBox* Frame4 = nullptr;
  QRadioButton* optSpecificByte = nullptr;
  QLineEdit* txtRVal = nullptr;
  QRadioButton* optRandom = nullptr;
  QRadioButton* optIncrease = nullptr;
  QLineEdit* Text2 = nullptr;
  QRadioButton* optDecrease = nullptr;
  QRadioButton* optSlope = nullptr;
  QRadioButton* optPredefined = nullptr;

  FrameBox* Frame5 = nullptr;
  QRadioButton* optSetPower = nullptr;
  QLineEdit* txtPower = nullptr;
  QRadioButton* optRanPower = nullptr;

  FrameBox* Frame6 = nullptr;
  QRadioButton* optByte = nullptr;
  QRadioButton* optLong = nullptr;

  QCheckBox* chkBackup = nullptr;
  QCheckBox* chkLog = nullptr;
  QPushButton* cmdRestore = nullptr;
  QPushButton* cmdReErode = nullptr;
  QPushButton* cmdErode = nullptr;

  FrameBox* fraLog = nullptr;
  LogView* txtLog = nullptr;
  QPushButton* cmdSaveLog = nullptr;

  QLabel* lblStatus = nullptr;

  QAction* mnuFile_Load = nullptr;
  QAction* mnuFile_Exit = nullptr;
  QAction* mnuHelp_Help = nullptr;
  QAction* mnuHelp_About = nullptr;
  QAction* mnuEdit_Undo = nullptr;
  QAction* mnuEdit_Redo = nullptr;
  QAction* mnuTools_Seed = nullptr;
  QAction* mnuTools_SaveSettings = nullptr;
  QAction* mnuTools_OpenSettings = nullptr;
  WindowSeed* seed_ = nullptr;

  SlopeWindow slope_;
  PredefinedWindow predefined_;
  QPointer<frmLoad> loadDialog_;
  QPointer<frmSaveText> saveDialog_;
  std::unique_ptr<StatusLine> status_;
};
