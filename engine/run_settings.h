#pragma once
// The settings a run reads, under the names of the main window's controls and with their initial
// values. The main window fills a RunSettings from its controls for every run; the value-source
// interfaces below are the slope and predefined values dialogs, or holders of the same settings
// where no window is (tests, benchmarks).

#include <string>
#include <vector>

namespace Quarnel32 {

struct RunSettings {
  std::string txtStart = "1";
  std::string txtEnd = "1000";
  bool optSetPower = true;
  std::string txtPower = "1";
  bool optRanPower = false;
  bool optAllBytes = true;
  bool optSrchSpcfc = false;
  std::string txtSpecific = "0";
  bool optRange = false;
  std::string txtRangeFrom = "0";
  std::string txtRangeTo = "0";
  bool optSpecificByte = true;
  std::string txtRVal = "63";
  bool optRandom = false;
  bool optIncrease = false;
  bool optDecrease = false;
  std::string Text2 = "0";  // takes no part in a run
  bool optSlope = false;
  bool optPredefined = false;
  bool optByte = true;
  bool optLong = false;
  bool chkBackup = true;
  bool chkLog = true;
};

enum class SearchFilter { AllBytes, SpecificValue, Range };
enum class ReplacementMode { SpecificValue, Random, Increase, Decrease, Slope, Predefined };

[[nodiscard]] SearchFilter SearchFilterOf(const RunSettings& settings);
[[nodiscard]] ReplacementMode ReplacementModeOf(const RunSettings& settings);

struct SlopeSettings {
  std::string txtSlopeStart = "0";
  std::string txtSlopeStop = "255";
  bool optSlopeUp = true;
  bool optSlopeDown = false;
};

// Where the slope generator reads its limits and variant: the slope dialog, or a holder.
class SlopeSettingsSource {
 public:
  virtual ~SlopeSettingsSource() = default;
  // Reads the settings; when the source does not exist yet, reading creates it, which runs its
  // load step (SlopeLoadStep) first.
  virtual SlopeSettings ReadSlopeSettings() = 0;
  // The settings as they are, or as a newly created source would hold them; no side effect.
  virtual SlopeSettings PeekSlopeSettings() = 0;
};

class SlopeSettingsHolder final : public SlopeSettingsSource {
 public:
  SlopeSettings settings;
  bool created = false;
  SlopeSettings ReadSlopeSettings() override;
  SlopeSettings PeekSlopeSettings() override { return settings; }
};

// Where the predefined values come from: the list of the predefined values dialog, or a holder.
class PredefinedSource {
 public:
  virtual ~PredefinedSource() = default;
  [[nodiscard]] virtual int EntryCount() = 0;
  [[nodiscard]] virtual std::string Entry(int index) = 0;  // 0-based
};

class PredefinedListHolder final : public PredefinedSource {
 public:
  std::vector<std::string> entries;
  int EntryCount() override { return static_cast<int>(entries.size()); }
  std::string Entry(int index) override { return entries.at(static_cast<std::size_t>(index)); }
};

// The next predefined value's text, through the predefined cursor (which it moves). Empty when the
// list is empty.
[[nodiscard]] std::string getPreValue(PredefinedSource& source);

// Everything a run reads.
struct RunInputs {
  const RunSettings& settings;
  SlopeSettingsSource& slope;
  PredefinedSource& predefined;
};

}  // namespace Quarnel32
