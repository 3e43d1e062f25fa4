#pragma once
// What the program remembers between runs (the Open With choice, the recent targets): the
// per-user settings of organisation and application "Quarnel".

#include <QSettings>

namespace opening {

class ProgramSettings final : public QSettings {
 public:
  ProgramSettings() : QSettings(QStringLiteral("Quarnel"), QStringLiteral("Quarnel")) {}
};

}  // namespace opening
