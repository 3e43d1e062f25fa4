#pragma once
// How the patch commands ask for a file: Qt's file dialog, or in tests canned answers. The
// dialogs are process-wide, as the message boxes are.

#include <string>

class QWidget;

class PatchFileDialogs {
 public:
  virtual ~PatchFileDialogs() = default;
  // The file to write a patch to, starting at proposed (a path ending in ".ips" or ".bps"), in
  // native form; empty when the user cancels.
  virtual std::string ChooseExportFile(QWidget* parent, const std::string& proposed) = 0;
  // The patch to apply, starting in folder, in native form; empty when the user cancels.
  virtual std::string ChoosePatchFile(QWidget* parent, const std::string& folder) = 0;

  // The objectNames of the two dialogs of Qt's.
  static constexpr const char* kExportName = "dlgExportPatch";
  static constexpr const char* kApplyName = "dlgApplyPatch";
};

// Installs dialogs (null puts back Qt's file dialog). The caller keeps them alive while installed.
void SetPatchFileDialogs(PatchFileDialogs* dialogs);
[[nodiscard]] PatchFileDialogs& PatchFiles();
