// Specific search with values that are not plain old values (fractions, negatives, values past a
// word, a negative zero): the fast pass replaces exactly the positions, and writes exactly the
// lines, that one access at a time does, for bytes and words, the log on and off.

#include <string>
#include <utility>

#include "engine/conversions.h"
#include "engine/passes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/reference_pass.h"

using namespace Quarnel32;
using testing_support::Bytes;

namespace {

struct SearchCase {
  const char* name;
  const char* search;
};

class SearchValue : public testing_support::EngineTest,
                    public ::testing::WithParamInterface<SearchCase> {
 protected:
  // Every byte value, then words 0, 1, 255, 256, 65535 and a run of zeros, twice over (once at an
  // odd offset, so the word pass meets every pair).
  static Bytes File() {
    Bytes file;
    for (const int shift : {0, 1}) {
      file.resize(file.size() + static_cast<std::size_t>(shift), 0);
      for (int b = 0; b < 256; ++b) file.push_back(static_cast<std::uint8_t>(b));
      for (const int word : {0, 1, 255, 256, 65535}) {
        file.push_back(static_cast<std::uint8_t>(word & 0xFF));
        file.push_back(static_cast<std::uint8_t>(word >> 8));
      }
      file.resize(file.size() + 7, 0);
    }
    return file;
  }

  // The file and the log one pass leaves.
  std::pair<Bytes, std::string> Run(bool word, bool log, bool reference) {
    settings.txtStart = std::string(1, '1');
    settings.optAllBytes = false;
    settings.optSrchSpcfc = true;
    settings.txtSpecific = GetParam().search;
    settings.optSpecificByte = true;
    settings.optByte = !word;
    settings.optLong = word;
    settings.chkLog = log;
    settings.chkBackup = false;
    const Bytes file = File();
    settings.txtEnd = HexRender(static_cast<std::int64_t>(file.size()));
    SetTarget(file);
    State().log.Clear();
    PassPlan plan;
    EXPECT_FALSE(PlanPass(Inputs(), word, plan));
    if (reference) {
      RunReferencePass(plan, Inputs());
    } else {
      RunPass(plan, Inputs(), State().targetPath);
    }
    return {Target(), LogText()};
  }
};

TEST_P(SearchValue, ReplacesWhatOneAccessAtATimeReplaces) {
  for (const bool word : {false, true}) {
    for (const bool log : {false, true}) {
      SCOPED_TRACE(word ? (log ? "word, log on" : "word, log off")
                        : (log ? "byte, log on" : "byte, log off"));
      const auto reference = Run(word, log, true);
      const auto fast = Run(word, log, false);
      EXPECT_EQ(fast.first, reference.first);
      EXPECT_EQ(fast.second, reference.second);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    NotPlainOldValues, SearchValue,
    ::testing::Values(SearchCase{"Zero", "0"}, SearchCase{"NegativeZero", "-0"},
                      SearchCase{"Fraction", "2.5"}, SearchCase{"Negative", "-1"},
                      SearchCase{"LargestWord", "65535"}, SearchCase{"PastAWord", "65536"},
                      SearchCase{"Huge", "1E+30"}, SearchCase{"Hex", "&HFF"},
                      SearchCase{"ByteMax", "255"}),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.name); });

}  // namespace
