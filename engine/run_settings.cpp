/*
 * Reduces a run's option flags to one search filter and one replacement mode, and supplies slope
 * settings and predefined values, the latter through a cursor in the shared State().
 */
#include "engine/run_settings.h"

#include "engine/quarnel32.h"
#include "engine/slope.h"

namespace Quarnel32 {

SearchFilter SearchFilterOf(const RunSettings& settings) {
  // The first flag set wins; with none set, all bytes match.
  if (settings.optSrchSpcfc) return SearchFilter::SpecificValue;
  if (settings.optRange) return SearchFilter::Range;
  return SearchFilter::AllBytes;
}

ReplacementMode ReplacementModeOf(const RunSettings& settings) {
  if (settings.optRandom) return ReplacementMode::Random;
  if (settings.optIncrease) return ReplacementMode::Increase;
  if (settings.optDecrease) return ReplacementMode::Decrease;
  if (settings.optSlope) return ReplacementMode::Slope;
  if (settings.optPredefined) return ReplacementMode::Predefined;
  return ReplacementMode::SpecificValue;
}

SlopeSettings SlopeSettingsHolder::ReadSlopeSettings() {
  // The first reading creates the source, as the first reference creates the slope dialog.
  if (!created) {
    created = true;
    SlopeLoadStep(settings.txtSlopeStart);
  }
  return settings;
}

std::string getPreValue(PredefinedSource& source) {
  const int count = source.EntryCount();
  if (count <= 0) return {};
  std::int32_t& cursor = State().predefinedCursor;
  // A cursor past the end, also after the list shrank, starts over: with 3 entries, 3 becomes 0.
  if (cursor > count - 1 || cursor < 0) cursor = 0;
  return source.Entry(cursor++);
}

}  // namespace Quarnel32
