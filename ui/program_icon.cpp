#include "ui/program_icon.h"

// The resource lives in a static library, so nothing registers it unless asked to once.
// Q_INIT_RESOURCE declares its function where it stands, so this must stay outside any namespace.
static void EnsureIconResource() {
  static bool registered = false;
  if (!registered) {
    Q_INIT_RESOURCE(quarnel);
    registered = true;
  }
}

namespace ui {

namespace {
bool iconFromTheme = false;
}  // namespace

QPixmap ProgramPixmap() {
  EnsureIconResource();
  return QPixmap(QStringLiteral(":/icons/quarnel.png"));
}

QIcon ProgramIcon() {
  const QIcon builtIn(ProgramPixmap());
  return iconFromTheme ? QIcon::fromTheme(QStringLiteral(QUARNEL_APP_ID), builtIn) : builtIn;
}

void SetProgramIconFromTheme(bool fromTheme) { iconFromTheme = fromTheme; }

}  // namespace ui
