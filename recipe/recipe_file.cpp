#include "recipe/recipe_file.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <ostream>

#include "engine/file_copy.h"
#include "engine/file_io.h"
#include "engine/outlets.h"
#include "recipe/recipe_json.h"

namespace recipe {
namespace {

std::string Native(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

RecipeRead Unreadable(const std::string& path, const std::string& reason) {
  RecipeRead read;
  read.unreadable = true;
  read.error = "Could not read the recipe " + Native(path) + ":\r\n" + reason + ".\r\n" +
               Quarnel32::kNothingChanged;
  return read;
}

// The whole file, or the reason it cannot be had. Only a regular file is opened: a pipe would
// wait for a writer and a device might never end.
std::optional<std::string> ReadWhole(const std::string& path, QByteArray& bytes) {
  Quarnel32::FileInfo info;
  if (Quarnel32::IoStatus status = Quarnel32::Inspect(path, info); !status) return status.Reason();
  if (info.kind == Quarnel32::FileKind::Missing) return std::string("There is no such file");
  if (info.kind != Quarnel32::FileKind::Regular)
    return std::string("It is ") + Quarnel32::KindName(info.kind) + ", not a file";
  if (info.size > kLargestRecipeBytes)
    return "It is larger than " + std::to_string(kLargestRecipeBytes >> 20) +
           " MiB, far more than any recipe";
  Quarnel32::File file;
  Quarnel32::IoStatus status = file.Open(path, Quarnel32::File::Mode::Read);
  // One byte more than measured, to see a file that grew since.
  const std::size_t capacity = static_cast<std::size_t>(info.size) + 1;
  bytes.resize(static_cast<qsizetype>(capacity));
  std::size_t got = 0;
  if (status) status = file.ReadAt(0, bytes.data(), capacity, got);
  if (!status) return status.Reason();
  if (got != info.size) return std::string("It changed while it was being read");
  bytes.resize(static_cast<qsizetype>(got));
  return std::nullopt;
}

}  // namespace

RecipeRead ReadRecipeFile(const std::string& path) {
  QByteArray bytes;
  if (auto reason = ReadWhole(path, bytes)) return Unreadable(path, *reason);
  RecipeParse parse = RecipeFromJson(bytes);
  RecipeRead read;
  if (parse.recipe) {
    read.recipe = std::move(parse.recipe);
    return read;
  }
  read.key = parse.problem.key;
  read.error = "The recipe " + Native(path) + " cannot be used:\r\n" + parse.problem.what +
               ".\r\n" + Quarnel32::kNothingChanged;
  return read;
}

std::string WriteRecipeFile(const std::string& path, const Recipe& recipe) {
  const QByteArray json = RecipeToJson(recipe);
  const Quarnel32::CopyResult written = Quarnel32::WriteWholeFile(
      path, [&json](std::ostream& out) { out.write(json.constData(), json.size()); });
  if (written) return {};
  return "Could not write the recipe " + Native(path) + ":\r\n" + written.Reason() +
         ".\r\nNothing was written; an earlier file of that name was left as it was.";
}

}  // namespace recipe
