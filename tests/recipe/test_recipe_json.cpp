// Recipes as JSON: the written document, round trips of random recipes, every kind of refusal
// naming its key, and random damage that must never crash the reader.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "recipe/recipe.h"
#include "recipe/recipe_fields.h"
#include "recipe/recipe_json.h"
#include "tests/recipe/random_recipes.h"

namespace recipe {
namespace {

QJsonObject DefaultDocument() { return QJsonDocument::fromJson(RecipeToJson(Recipe{})).object(); }

QByteArray ToJson(const QJsonObject& document) { return QJsonDocument(document).toJson(); }

// The recipe of the program as it starts, written out by hand: the format of version 1.
const char* const kDefaultRecipe = R"({
  "format": "Quarnel recipe",
  "version": 1,
  "frmMain": {
    "txtStart": "1", "txtEnd": "1000", "txtPower": "1", "txtSpecific": "0",
    "txtRangeFrom": "0", "txtRangeTo": "0", "txtRVal": "63", "Text2": "0",
    "optAllBytes": true, "optSrchSpcfc": false, "optRange": false,
    "optSetPower": true, "optRanPower": false,
    "optByte": true, "optLong": false,
    "optSpecificByte": true, "optRandom": false, "optIncrease": false, "optDecrease": false,
    "optSlope": false, "optPredefined": false,
    "chkBackup": true, "chkLog": true
  },
  "frmSlopeSet": {"txtSlopeStart": "0", "txtSlopeStop": "255", "optSlopeUp": true,
                  "optSlopeDown": false},
  "frmPredefined": {"Lst": []}
})";

TEST(RecipeJson, TheInitialSettingsAreWrittenAsTheKnownDocument) {
  EXPECT_EQ(QJsonDocument::fromJson(RecipeToJson(Recipe{})),
            QJsonDocument::fromJson(kDefaultRecipe));
}

TEST(RecipeJson, TheKnownDocumentReadsAsTheInitialSettings) {
  const RecipeParse parse = RecipeFromJson(kDefaultRecipe);
  ASSERT_TRUE(parse.recipe) << parse.problem.what;
  EXPECT_TRUE(SameRecipe(*parse.recipe, Recipe{}));
}

// Changing one field of the settings changes the document at its key and nowhere else, so each key
// is paired with its own field.
template <typename Settings>
void CheckEachKeyHasItsField(const WindowKeys<Settings>& keys, Settings Recipe::*part) {
  const QJsonObject before = DefaultDocument().value(QLatin1String(keys.window)).toObject();
  const auto changedOnlyAt = [&](const Recipe& changed, const char* key) {
    const QJsonObject after = QJsonDocument::fromJson(RecipeToJson(changed))
                                  .object()
                                  .value(QLatin1String(keys.window))
                                  .toObject();
    for (auto it = before.begin(); it != before.end(); ++it) {
      EXPECT_EQ(after.value(it.key()) != it.value(), it.key() == QLatin1String(key))
          << keys.window << "." << it.key().toStdString() << " after changing " << key;
    }
  };
  for (const auto& text : keys.texts) {
    Recipe changed;
    changed.*part.*text.field = "changed";
    changedOnlyAt(changed, text.key);
  }
  std::size_t flags = 0;
  for (const auto& group : keys.groups) {
    for (const auto& option : group.options) {
      Recipe changed;
      changed.*part.*option.field = !(changed.*part.*option.field);
      changedOnlyAt(changed, option.key);
      ++flags;
    }
  }
  for (const auto& check : keys.checks) {
    Recipe changed;
    changed.*part.*check.field = !(changed.*part.*check.field);
    changedOnlyAt(changed, check.key);
    ++flags;
  }
  EXPECT_EQ(static_cast<std::size_t>(before.size()), keys.texts.size() + flags);
}

TEST(RecipeJson, EachKeyHoldsItsOwnSetting) {
  CheckEachKeyHasItsField(MainWindowKeys(), &Recipe::main);
  CheckEachKeyHasItsField(SlopeWindowKeys(), &Recipe::slope);
  EXPECT_EQ(DefaultDocument().value("frmMain").toObject().size(), 23);  // every run setting
}

TEST(RecipeJson, RandomRecipesComeBackUnchanged) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 2000; ++i) {
    const Recipe made = testing_support::RandomRecipe(random);
    const RecipeParse parse = RecipeFromJson(RecipeToJson(made));
    ASSERT_TRUE(parse.recipe) << "case " << i << ": " << parse.problem.what;
    ASSERT_TRUE(SameRecipe(*parse.recipe, made)) << "case " << i;
  }
}

TEST(RecipeJson, ASeedIsWrittenOnlyWhenOneIsSet) {
  EXPECT_FALSE(DefaultDocument().contains("seed"));
  Recipe seeded;
  seeded.seed = 4294967295u;
  const QJsonObject document = QJsonDocument::fromJson(RecipeToJson(seeded)).object();
  EXPECT_EQ(document.value("seed").toInteger(), 4294967295LL);
}

QJsonObject Section(const QJsonObject& document, const char* name) {
  return document.value(QLatin1String(name)).toObject();
}

// Changes one key of a section.
std::function<void(QJsonObject&)> Set(const char* section, const char* key, QJsonValue value) {
  return [=](QJsonObject& document) {
    QJsonObject inner = Section(document, section);
    if (value.isUndefined()) {
      inner.remove(QLatin1String(key));
    } else {
      inner[QLatin1String(key)] = value;
    }
    document[QLatin1String(section)] = inner;
  };
}

std::function<void(QJsonObject&)> SetTop(const char* key, QJsonValue value) {
  return [=](QJsonObject& document) {
    if (value.isUndefined()) {
      document.remove(QLatin1String(key));
    } else {
      document[QLatin1String(key)] = value;
    }
  };
}

std::function<void(QJsonObject&)> Both(std::function<void(QJsonObject&)> first,
                                       std::function<void(QJsonObject&)> second) {
  return [=](QJsonObject& document) {
    first(document);
    second(document);
  };
}

struct Refusal {
  const char* name;
  std::function<void(QJsonObject&)> change;
  const char* key;     // the key the problem names
  const char* phrase;  // part of what it says
};

const QJsonValue kRemoved = QJsonValue(QJsonValue::Undefined);

const Refusal kRefusals[] = {
    {"format_missing", SetTop("format", kRemoved), "format", "not a Quarnel recipe"},
    {"format_other", SetTop("format", "Other recipe"), "format", "not a Quarnel recipe"},
    {"version_missing", SetTop("version", kRemoved), "version", "must be a whole number"},
    {"version_as_text", SetTop("version", "1"), "version", "must be a whole number"},
    {"version_fraction", SetTop("version", 1.5), "version", "must be a whole number"},
    {"version_newer", SetTop("version", 2), "version", "version 2 is not known"},
    {"version_zero", SetTop("version", 0), "version", "version 0 is not known"},
    {"unknown_top_key", SetTop("colour", "red"), "colour", "is not known"},
    {"unknown_main_key", Set("frmMain", "txtColour", "red"), "frmMain.txtColour", "is not known"},
    {"unknown_slope_key", Set("frmSlopeSet", "optSlopeSideways", true),
     "frmSlopeSet.optSlopeSideways", "is not known"},
    {"unknown_list_key", Set("frmPredefined", "txtAdd", "0"), "frmPredefined.txtAdd",
     "is not known"},
    {"main_missing", SetTop("frmMain", kRemoved), "frmMain", "is missing"},
    {"main_not_object", SetTop("frmMain", QJsonArray{}), "frmMain", "must hold an object"},
    {"slope_missing", SetTop("frmSlopeSet", kRemoved), "frmSlopeSet", "is missing"},
    {"list_section_missing", SetTop("frmPredefined", kRemoved), "frmPredefined", "is missing"},
    {"text_missing", Set("frmMain", "txtEnd", kRemoved), "frmMain.txtEnd", "is missing"},
    {"option_missing", Set("frmMain", "optLong", kRemoved), "frmMain.optLong", "is missing"},
    {"check_missing", Set("frmMain", "chkBackup", kRemoved), "frmMain.chkBackup", "is missing"},
    {"list_missing", Set("frmPredefined", "Lst", kRemoved), "frmPredefined.Lst", "is missing"},
    {"text_as_number", Set("frmMain", "txtStart", 1), "frmMain.txtStart", "must be a text"},
    {"text_as_null", Set("frmMain", "txtRVal", QJsonValue::Null), "frmMain.txtRVal",
     "must be a text"},
    {"slope_text_as_number", Set("frmSlopeSet", "txtSlopeStop", 255), "frmSlopeSet.txtSlopeStop",
     "must be a text"},
    {"option_as_text", Set("frmMain", "optRandom", "true"), "frmMain.optRandom",
     "must be true or false"},
    {"check_as_number", Set("frmMain", "chkLog", 1), "frmMain.chkLog", "must be true or false"},
    {"list_as_text", Set("frmPredefined", "Lst", "10,20"), "frmPredefined.Lst", "must be a list"},
    {"entry_as_number", Set("frmPredefined", "Lst", QJsonArray{"10", "20", 30}),
     "frmPredefined.Lst[2]", "must be a text"},
    {"two_replacements", Set("frmMain", "optRandom", true), "frmMain.optSpecificByte",
     "frmMain.optSpecificByte and frmMain.optRandom are"},
    {"no_replacement", Set("frmMain", "optSpecificByte", false), "frmMain.optSpecificByte",
     "none is"},
    {"no_search", Set("frmMain", "optAllBytes", false), "frmMain.optAllBytes", "Search for:"},
    {"two_powers", Set("frmMain", "optRanPower", true), "frmMain.optSetPower", "Power"},
    {"no_erode_as", Set("frmMain", "optByte", false), "frmMain.optByte", "Erode as:"},
    {"both_slope_variants", Set("frmSlopeSet", "optSlopeDown", true), "frmSlopeSet.optSlopeUp",
     "frmSlopeSet.optSlopeUp and frmSlopeSet.optSlopeDown are"},
    {"seed_negative", SetTop("seed", -1), "seed", "from 0 to 4294967295"},
    {"seed_too_large", SetTop("seed", 4294967296.0), "seed", "from 0 to 4294967295"},
    {"seed_fraction", SetTop("seed", 1.5), "seed", "whole number"},
    {"seed_as_text", SetTop("seed", "1234"), "seed", "whole number"},
    {"seed_null", SetTop("seed", QJsonValue::Null), "seed", "whole number"},
};

TEST(RecipeJson, MovingTheSelectionWithinAGroupKeepsItGood) {
  QJsonObject document = DefaultDocument();
  Both(Set("frmMain", "optSpecificByte", false), Set("frmMain", "optSlope", true))(document);
  const RecipeParse parse = RecipeFromJson(ToJson(document));
  ASSERT_TRUE(parse.recipe) << parse.problem.what;
  EXPECT_TRUE(parse.recipe->main.optSlope);
  EXPECT_FALSE(parse.recipe->main.optSpecificByte);
}

class RecipeRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(RecipeRefusals, NameTheKeyAndGiveNoRecipe) {
  const Refusal& row = GetParam();
  QJsonObject document = DefaultDocument();
  row.change(document);
  const RecipeParse parse = RecipeFromJson(ToJson(document));
  EXPECT_FALSE(parse.recipe);
  EXPECT_EQ(parse.problem.key, row.key);
  EXPECT_NE(parse.problem.what.find(row.key), std::string::npos) << parse.problem.what;
  EXPECT_NE(parse.problem.what.find(row.phrase), std::string::npos) << parse.problem.what;
}

INSTANTIATE_TEST_SUITE_P(RecipeJson, RecipeRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& row) {
                           return std::string(row.param.name);
                         });

struct NotARecipe {
  const char* name;
  const char* text;
  const char* phrase;
};

const NotARecipe kNotRecipes[] = {
    {"empty", "", "not JSON"},
    {"garbage_after", "{} x", "not JSON"},
    {"cut_short", "{\"format\": \"Quarnel recipe\", \"version\": 1", "not JSON"},
    {"array", "[1, 2]", "no JSON object"},
    {"deep_nesting", "", "not JSON"},  // filled in below
    {"plain_text", "txtStart=1", "not JSON"},
};

class NotRecipes : public testing::TestWithParam<NotARecipe> {};

TEST_P(NotRecipes, AreRefusedAsAWhole) {
  QByteArray text = GetParam().text;
  if (std::string(GetParam().name) == "deep_nesting")
    text = QByteArray(5000, '[') + QByteArray(5000, ']');
  const RecipeParse parse = RecipeFromJson(text);
  EXPECT_FALSE(parse.recipe);
  EXPECT_EQ(parse.problem.key, "");
  EXPECT_NE(parse.problem.what.find(GetParam().phrase), std::string::npos) << parse.problem.what;
}

INSTANTIATE_TEST_SUITE_P(RecipeJson, NotRecipes, testing::ValuesIn(kNotRecipes),
                         [](const testing::TestParamInfo<NotARecipe>& row) {
                           return std::string(row.param.name);
                         });

// Damage of every sort: cut, bytes changed, inserted or doubled. The reader must give either a
// recipe that writes back as itself or a problem, and never crash (the sanitizer build runs this).
TEST(RecipeJson, DamagedDocumentsNeverCrashTheReader) {
  std::mt19937 random(7);
  const char kBytes[] = "{}[]\",:0123456789.-eEtruefalsn \\u\n\xC3\xFF";
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    QByteArray text = RecipeToJson(testing_support::RandomRecipe(random));
    for (int damage = static_cast<int>(random() % 4); damage >= 0; --damage) {
      const auto at = static_cast<qsizetype>(random() % static_cast<std::uint32_t>(text.size()));
      const char byte = kBytes[random() % (sizeof kBytes - 1)];
      switch (random() % 4) {
        case 0: text.truncate(at); break;
        case 1: text[at] = byte; break;
        case 2: text.insert(at, byte); break;
        default: text.insert(at, text.mid(at, 20)); break;
      }
      if (text.isEmpty()) text = "{";
    }
    const RecipeParse parse = RecipeFromJson(text);
    if (!parse.recipe) {
      ASSERT_FALSE(parse.problem.what.empty()) << "case " << i;
      continue;
    }
    ++accepted;
    const RecipeParse again = RecipeFromJson(RecipeToJson(*parse.recipe));
    ASSERT_TRUE(again.recipe) << "case " << i;
    ASSERT_TRUE(SameRecipe(*again.recipe, *parse.recipe)) << "case " << i;
  }
  // Damage inside a text or to white space leaves a good recipe: both outcomes are exercised.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace recipe
