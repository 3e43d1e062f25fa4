// The Tools menu: recipes of every setting a run reads, saved and opened, and the random seed.

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include "engine/outlets.h"
#include "mainwin/SeedDialog.h"
#include "mainwin/WindowSeed.h"
#include "mainwin/frmMain.h"
#include "mainwin/recipe_window.h"
#include "recipe/recipe_file.h"

namespace {

const char* const kRecipeFilter = "Quarnel recipes (*.json);;All files (*)";

QAction* Entry(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

// Inserted before the Help menu, after whatever menus come before it.
void frmMain::createToolsMenu() {
  auto* mnuTools = new QMenu("&Tools", menuBar());
  mnuTools->setObjectName("mnuTools");
  auto* mnuHelp = menuBar()->findChild<QMenu*>("mnuHelp");
  menuBar()->insertMenu(mnuHelp ? mnuHelp->menuAction() : nullptr, mnuTools);
  mnuTools_Seed = Entry(mnuTools, "mnuTools_Seed", "&Random Seed...");
  mnuTools_SaveSettings = Entry(mnuTools, "mnuTools_SaveSettings", "&Save Settings As...");
  mnuTools_OpenSettings = Entry(mnuTools, "mnuTools_OpenSettings", "&Open Settings...");
  connect(mnuTools_Seed, &QAction::triggered, this, &frmMain::mnuTools_SeedClick);
  connect(mnuTools_SaveSettings, &QAction::triggered, this, &frmMain::mnuTools_SaveSettingsClick);
  connect(mnuTools_OpenSettings, &QAction::triggered, this, &frmMain::mnuTools_OpenSettingsClick);
  seed_ = new WindowSeed(this);
}

bool frmMain::SaveSettings(const QString& path) {
  const std::string error =
      recipe::WriteRecipeFile(path.toStdString(), RecipeFromWindow(*this, seed_->Seed()));
  if (!error.empty()) Quarnel32::ShowError(error);
  return error.empty();
}

bool frmMain::OpenSettings(const QString& path) {
  const recipe::RecipeRead read = recipe::ReadRecipeFile(path.toStdString());
  if (!read.recipe) {
    Quarnel32::ShowError(read.error);
    return false;
  }
  ApplyRecipeToWindow(*this, *read.recipe);
  // A recipe without a seed means the fixed start, as at the start of the program.
  seed_->Set(read.recipe->seed);
  return true;
}

void frmMain::mnuTools_SeedClick() {
  SeedDialog dialog(seed_->Seed(), &SeedDialog::DrawFromSystem, this);
  if (dialog.exec() == QDialog::Accepted) seed_->Set(dialog.chosenSeed());
}

void frmMain::mnuTools_SaveSettingsClick() {
  QFileDialog dialog(this, "Save Settings As", QString(), kRecipeFilter);
  dialog.setObjectName("dlgSaveSettings");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("json");
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    SaveSettings(dialog.selectedFiles().constFirst());
}

void frmMain::mnuTools_OpenSettingsClick() {
  QFileDialog dialog(this, "Open Settings", QString(), kRecipeFilter);
  dialog.setObjectName("dlgOpenSettings");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    OpenSettings(dialog.selectedFiles().constFirst());
}
