#include "mainwin/recipe_window.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "mainwin/frmMain.h"
#include "recipe/recipe_fields.h"

namespace {

template <typename Control>
Control* Named(QWidget& window, const char* name) {
  auto* control = window.findChild<Control*>(QString::fromLatin1(name));
  Q_ASSERT_X(control, "recipe", name);
  return control;
}

// What a click does to an option or check box that it changes. QAbstractButton::click() does
// nothing on a disabled button, and the main frame is disabled until a file is loaded.
void ClickTo(QAbstractButton* button, bool checked) {
  if (!button || button->isChecked() == checked) return;
  button->setChecked(checked);
  emit button->clicked(checked);
}

void TypeText(QLineEdit* box, const std::string& text) {
  const QString typed = QString::fromStdString(text);
  if (box && box->text() != typed) box->setText(typed);
}

template <typename Settings>
void ApplySettings(QWidget& window, const recipe::WindowKeys<Settings>& keys,
                   const Settings& settings) {
  for (const auto& group : keys.groups) {
    for (const auto& option : group.options) {
      if (settings.*option.field) ClickTo(Named<QAbstractButton>(window, option.key), true);
    }
  }
  for (const auto& check : keys.checks)
    ClickTo(Named<QAbstractButton>(window, check.key), settings.*check.field);
  for (const auto& text : keys.texts)
    TypeText(Named<QLineEdit>(window, text.key), settings.*text.field);
}

std::vector<std::string> PredefinedEntries(PredefinedWindow& list) {
  std::vector<std::string> entries;
  if (!list.Exists()) return entries;
  for (int i = 0; i < list.EntryCount(); ++i) entries.push_back(list.Entry(i));
  return entries;
}

void ApplyPredefined(PredefinedWindow& list, const std::vector<std::string>& entries) {
  if (PredefinedEntries(list) == entries) return;
  frmPredefined& dialog = list.Instance();
  auto* txtAdd = Named<QLineEdit>(dialog, "txtAdd");
  const QString typed = txtAdd->text();
  Named<QPushButton>(dialog, "cmdClear")->click();
  auto* add = Named<QPushButton>(dialog, "Command1");
  for (const std::string& entry : entries) {
    txtAdd->setText(QString::fromStdString(entry));
    add->click();
  }
  txtAdd->setText(typed);
}

bool SameSlope(const Quarnel32::SlopeSettings& a, const Quarnel32::SlopeSettings& b) {
  return a.txtSlopeStart == b.txtSlopeStart && a.txtSlopeStop == b.txtSlopeStop &&
         a.optSlopeUp == b.optSlopeUp && a.optSlopeDown == b.optSlopeDown;
}

}  // namespace

recipe::Recipe RecipeFromWindow(frmMain& window, std::optional<std::uint32_t> seed) {
  recipe::Recipe made;
  made.main = window.ReadRunSettings();
  made.slope = window.slopeWindow().PeekSlopeSettings();
  made.predefined = PredefinedEntries(window.predefinedWindow());
  made.seed = seed;
  return made;
}

void ApplyRecipeToWindow(frmMain& window, const recipe::Recipe& recipe) {
  ApplySettings(window, recipe::MainWindowKeys(), recipe.main);
  SlopeWindow& slope = window.slopeWindow();
  if (!SameSlope(slope.PeekSlopeSettings(), recipe.slope))
    ApplySettings(slope.Instance(), recipe::SlopeWindowKeys(), recipe.slope);
  ApplyPredefined(window.predefinedWindow(), recipe.predefined);
}
