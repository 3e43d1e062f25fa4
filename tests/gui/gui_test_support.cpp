#include "tests/gui/gui_test_support.h"

#include <QDir>

#include "engine/quarnel32.h"

FreshProcess::FreshProcess() {
  Quarnel32::ResetState();
  QDir(dir_.path()).mkdir("Backup");
  Quarnel32::State().programFolder = QDir::toNativeSeparators(dir_.path()).toStdString();
}
