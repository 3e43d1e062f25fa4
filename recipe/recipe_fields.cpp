#include "recipe/recipe_fields.h"

namespace recipe {

using Quarnel32::RunSettings;
using Quarnel32::SlopeSettings;

const WindowKeys<RunSettings>& MainWindowKeys() {
  static const WindowKeys<RunSettings> keys{
      "frmMain",
      {
          {"txtStart", &RunSettings::txtStart},
          {"txtEnd", &RunSettings::txtEnd},
          {"txtPower", &RunSettings::txtPower},
          {"txtSpecific", &RunSettings::txtSpecific},
          {"txtRangeFrom", &RunSettings::txtRangeFrom},
          {"txtRangeTo", &RunSettings::txtRangeTo},
          {"txtRVal", &RunSettings::txtRVal},
          {"Text2", &RunSettings::Text2},
      },
      {
          {"Frame3",
           "Search for:",
           {{"optAllBytes", &RunSettings::optAllBytes},
            {"optSrchSpcfc", &RunSettings::optSrchSpcfc},
            {"optRange", &RunSettings::optRange}}},
          {"Frame5",
           "Power",
           {{"optSetPower", &RunSettings::optSetPower},
            {"optRanPower", &RunSettings::optRanPower}}},
          {"Frame6",
           "Erode as:",
           {{"optByte", &RunSettings::optByte}, {"optLong", &RunSettings::optLong}}},
          // Last: applying a recipe selects the replacement mode after the others, so the value
          // dialog it shows is the last window to come up.
          {"Frame4",
           "Replace Value:",
           {{"optSpecificByte", &RunSettings::optSpecificByte},
            {"optRandom", &RunSettings::optRandom},
            {"optIncrease", &RunSettings::optIncrease},
            {"optDecrease", &RunSettings::optDecrease},
            {"optSlope", &RunSettings::optSlope},
            {"optPredefined", &RunSettings::optPredefined}}},
      },
      {
          {"chkBackup", &RunSettings::chkBackup},
          {"chkLog", &RunSettings::chkLog},
      },
  };
  return keys;
}

const WindowKeys<SlopeSettings>& SlopeWindowKeys() {
  static const WindowKeys<SlopeSettings> keys{
      "frmSlopeSet",
      {
          {"txtSlopeStart", &SlopeSettings::txtSlopeStart},
          {"txtSlopeStop", &SlopeSettings::txtSlopeStop},
      },
      {
          {"frmSlopeSet",
           "Slope Up Only / Slope Up & Down",
           {{"optSlopeUp", &SlopeSettings::optSlopeUp},
            {"optSlopeDown", &SlopeSettings::optSlopeDown}}},
      },
      {},
  };
  return keys;
}

}  // namespace recipe
