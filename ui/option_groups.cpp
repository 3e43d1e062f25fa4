#include "ui/option_groups.h"

#include <QRadioButton>

#include <utility>
#include <vector>

namespace ui {
namespace {

// Options that share a parent and exclude each other form a group.
bool GroupHasSelection(const QRadioButton* option) {
  for (const QObject* sibling : option->parent()->children()) {
    const auto* other = qobject_cast<const QRadioButton*>(sibling);
    if (other != nullptr && other->autoExclusive() && other->isChecked()) return true;
  }
  return false;
}

}  // namespace

bool StepToNextTabStop(QWidget* window, const std::function<bool()>& move) {
  // Qt's own step decides everything else: only these options stop taking the focus by Tab
  // while it looks.
  std::vector<std::pair<QRadioButton*, Qt::FocusPolicy>> leftOut;
  for (QRadioButton* option : window->findChildren<QRadioButton*>()) {
    if (option->window() != window || option->isChecked() || !option->autoExclusive() ||
        !GroupHasSelection(option))
      continue;
    leftOut.emplace_back(option, option->focusPolicy());
    option->setFocusPolicy(Qt::ClickFocus);
  }
  const bool moved = move();
  for (const auto& [option, policy] : leftOut) option->setFocusPolicy(policy);
  return moved;
}

}  // namespace ui
