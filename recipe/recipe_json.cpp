#include "recipe/recipe_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>

#include "recipe/recipe_fields.h"

namespace recipe {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kSeedKey = QStringLiteral("seed");
constexpr double kLargestSeed = 4294967295.0;

template <typename Settings>
QJsonObject SectionToJson(const WindowKeys<Settings>& keys, const Settings& settings) {
  QJsonObject section;
  for (const auto& text : keys.texts) section[text.key] = Q(settings.*text.field);
  for (const auto& group : keys.groups) {
    for (const auto& option : group.options) section[option.key] = settings.*option.field;
  }
  for (const auto& check : keys.checks) section[check.key] = settings.*check.field;
  return section;
}

// A failed check: the problem, or nothing when all is well.
using Check = std::optional<RecipeProblem>;

RecipeProblem Problem(const std::string& key, const std::string& what) {
  return {key, "the key " + key + " " + what};
}

bool IsWholeNumber(const QJsonValue& value, double low, double high) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return std::floor(number) == number && number >= low && number <= high;
}

// Every key of the object must be one of known.
Check OnlyKnownKeys(const QJsonObject& object, const QStringList& known, const std::string& in) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!known.contains(it.key())) return Problem(in + it.key().toStdString(), "is not known");
  }
  return std::nullopt;
}

// A key that must be there.
Check Missing(const QJsonObject& object, const char* key, const std::string& path) {
  if (!object.contains(QLatin1String(key))) return Problem(path, "is missing");
  return std::nullopt;
}

template <typename Settings>
QStringList KnownKeys(const WindowKeys<Settings>& keys) {
  QStringList known;
  for (const auto& text : keys.texts) known << text.key;
  for (const auto& group : keys.groups) {
    for (const auto& option : group.options) known << option.key;
  }
  for (const auto& check : keys.checks) known << check.key;
  return known;
}

template <typename Settings>
Check ReadFlag(const QJsonObject& object, const FlagKey<Settings>& flag, const std::string& in,
               Settings& settings) {
  const std::string path = in + flag.key;
  if (auto missing = Missing(object, flag.key, path)) return missing;
  const QJsonValue value = object.value(QLatin1String(flag.key));
  if (!value.isBool()) return Problem(path, "must be true or false");
  settings.*flag.field = value.toBool();
  return std::nullopt;
}

template <typename Settings>
Check ReadGroup(const QJsonObject& object, const OptionGroup<Settings>& group,
                const std::string& in, Settings& settings) {
  QStringList options, selected;
  for (const auto& option : group.options) {
    if (auto problem = ReadFlag(object, option, in, settings)) return problem;
    const QString path = QString::fromStdString(in + option.key);
    options << path;
    if (settings.*option.field) selected << path;
  }
  if (selected.size() == 1) return std::nullopt;
  const std::string which = selected.isEmpty()
                                ? std::string("none is")
                                : selected.join(QStringLiteral(" and ")).toStdString() + " are";
  return RecipeProblem{options.front().toStdString(),
                       "exactly one of the options " +
                           options.join(QStringLiteral(", ")).toStdString() + " (" + group.caption +
                           ") must be true, but " + which};
}

template <typename Settings>
Check ReadSection(const QJsonObject& document, const WindowKeys<Settings>& keys,
                  Settings& settings) {
  const std::string name = keys.window;
  if (auto missing = Missing(document, keys.window, name)) return missing;
  const QJsonValue value = document.value(QLatin1String(keys.window));
  if (!value.isObject()) return Problem(name, "must hold an object of the window's settings");
  const QJsonObject section = value.toObject();
  const std::string in = name + ".";
  if (auto unknown = OnlyKnownKeys(section, KnownKeys(keys), in)) return unknown;
  for (const auto& text : keys.texts) {
    const std::string path = in + text.key;
    if (auto missing = Missing(section, text.key, path)) return missing;
    const QJsonValue field = section.value(QLatin1String(text.key));
    if (!field.isString()) return Problem(path, "must be a text in quotes");
    settings.*text.field = field.toString().toStdString();
  }
  for (const auto& group : keys.groups) {
    if (auto problem = ReadGroup(section, group, in, settings)) return problem;
  }
  for (const auto& check : keys.checks) {
    if (auto problem = ReadFlag(section, check, in, settings)) return problem;
  }
  return std::nullopt;
}

Check ReadPredefined(const QJsonObject& document, std::vector<std::string>& entries) {
  const std::string name = kPredefinedWindow;
  if (auto missing = Missing(document, kPredefinedWindow, name)) return missing;
  const QJsonValue value = document.value(QLatin1String(kPredefinedWindow));
  if (!value.isObject()) return Problem(name, "must hold an object with the list Lst");
  const QJsonObject section = value.toObject();
  const std::string in = name + ".";
  if (auto unknown = OnlyKnownKeys(section, {QLatin1String(kPredefinedList)}, in)) return unknown;
  const std::string path = in + kPredefinedList;
  if (auto missing = Missing(section, kPredefinedList, path)) return missing;
  const QJsonValue list = section.value(QLatin1String(kPredefinedList));
  if (!list.isArray()) return Problem(path, "must be a list of texts in square brackets");
  const QJsonArray array = list.toArray();
  for (qsizetype i = 0; i < array.size(); ++i) {
    if (!array.at(i).isString())
      return Problem(path + "[" + std::to_string(i) + "]", "must be a text in quotes");
    entries.push_back(array.at(i).toString().toStdString());
  }
  return std::nullopt;
}

Check ReadSeed(const QJsonObject& document, std::optional<std::uint32_t>& seed) {
  if (!document.contains(kSeedKey)) return std::nullopt;
  const QJsonValue value = document.value(kSeedKey);
  if (!IsWholeNumber(value, 0, kLargestSeed))
    return Problem("seed", "must be a whole number from 0 to 4294967295");
  seed = static_cast<std::uint32_t>(value.toDouble());
  return std::nullopt;
}

// The format and the version come first: a newer recipe may well hold keys this one does not know.
Check ReadHeader(const QJsonObject& document) {
  if (document.value(kFormatKey) != QJsonValue(QLatin1String(kFormatName)))
    return Problem(
        "format", std::string("must be \"") + kFormatName + "\": the file is not a Quarnel recipe");
  const QJsonValue version = document.value(kVersionKey);
  if (!IsWholeNumber(version, -1e15, 1e15)) return Problem("version", "must be a whole number");
  if (version.toDouble() != kVersion)
    return RecipeProblem{"version", "version " + std::to_string(version.toInteger()) +
                                        " is not known: this program reads version " +
                                        std::to_string(kVersion) + " recipes"};
  return OnlyKnownKeys(
      document,
      {kFormatKey, kVersionKey, QLatin1String(MainWindowKeys().window),
       QLatin1String(SlopeWindowKeys().window), QLatin1String(kPredefinedWindow), kSeedKey},
      "");
}

Check ReadDocument(const QJsonObject& document, Recipe& recipe) {
  if (auto problem = ReadHeader(document)) return problem;
  if (auto problem = ReadSection(document, MainWindowKeys(), recipe.main)) return problem;
  if (auto problem = ReadSection(document, SlopeWindowKeys(), recipe.slope)) return problem;
  if (auto problem = ReadPredefined(document, recipe.predefined)) return problem;
  return ReadSeed(document, recipe.seed);
}

}  // namespace

QByteArray RecipeToJson(const Recipe& recipe) {
  QJsonObject document;
  document[kFormatKey] = QLatin1String(kFormatName);
  document[kVersionKey] = kVersion;
  document[MainWindowKeys().window] = SectionToJson(MainWindowKeys(), recipe.main);
  document[SlopeWindowKeys().window] = SectionToJson(SlopeWindowKeys(), recipe.slope);
  QJsonArray entries;
  for (const std::string& entry : recipe.predefined) entries.append(Q(entry));
  document[kPredefinedWindow] = QJsonObject{{kPredefinedList, entries}};
  if (recipe.seed) document[kSeedKey] = static_cast<qint64>(*recipe.seed);
  return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

RecipeParse RecipeFromJson(const QByteArray& json) {
  RecipeParse parse;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    parse.problem = {"", "it is not JSON: " + error.errorString().toStdString() + " at byte " +
                             std::to_string(error.offset + 1)};
    return parse;
  }
  if (!document.isObject()) {
    parse.problem = {"", "it holds no JSON object in braces"};
    return parse;
  }
  Recipe recipe;
  if (auto problem = ReadDocument(document.object(), recipe)) {
    parse.problem = *problem;
    return parse;
  }
  parse.recipe = std::move(recipe);
  return parse;
}

}  // namespace recipe
