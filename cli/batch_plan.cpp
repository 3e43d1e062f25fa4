#include "cli/batch_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>

namespace cli {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The name without its last extension, and the extension with its dot. A name that is all
// extension (".profile") has none.
std::pair<QString, QString> SplitName(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  if (dot <= 0) return {name, QString()};
  return {name.left(dot), name.mid(dot)};
}

std::string InFolder(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir(folder).filePath(name)).toStdString();
}

// The same file whatever way it is named: links followed where the file exists.
QString Identity(const std::string& path) {
  const QFileInfo info(Q(path));
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

struct Naming {
  const Options& options;
  std::optional<std::uint32_t> firstSeed;
  bool logFolder = false;  // --log names a folder
};

CopyJob Job(const Naming& naming, const QString& folder, const QString& name,
            std::optional<std::uint32_t> seed, bool variant) {
  CopyJob job;
  job.path = InFolder(folder, name);
  job.seed = seed;
  const QString& log = Q(naming.options.log);
  if (naming.logFolder) {
    job.log = InFolder(log, Q(NamedAfter(name.toStdString(), kLogSuffix)));
  } else if (!log.isEmpty()) {
    job.log = naming.options.log;
  }
  if (variant) job.recipe = InFolder(folder, Q(NamedAfter(name.toStdString(), kRecipeSuffix)));
  return job;
}

TargetJob PlanTarget(const Naming& naming, const std::string& target) {
  const Options& options = naming.options;
  const QFileInfo info(Q(target));
  TargetJob job;
  job.target = target;
  job.inPlace = options.inPlace;
  if (options.inPlace) {
    job.copies.push_back(Job(naming, info.path(), info.fileName(), naming.firstSeed, false));
    job.copies.back().path = target;  // named as given
    return job;
  }
  const QString folder = options.out.empty() ? info.path() : Q(options.out);
  if (!options.variants) {
    job.copies.push_back(Job(naming, folder, Q(TaggedName(info.fileName().toStdString(), kCopyTag)),
                             naming.firstSeed, false));
    return job;
  }
  for (std::uint32_t i = 0; i < *options.variants; ++i) {
    const std::string tag = std::string("v").append(std::to_string(i + 1));
    job.copies.push_back(Job(naming, folder, Q(TaggedName(info.fileName().toStdString(), tag)),
                             *naming.firstSeed + i, true));
  }
  return job;
}

std::string Native(const std::string& path) {
  return QDir::toNativeSeparators(Q(path)).toStdString();
}

// No file is made twice, and no made file is a target (which a copy must never touch).
std::string Collision(const BatchPlan& plan) {
  QSet<QString> targets, made;
  for (const TargetJob& job : plan.targets) {
    const QString identity = Identity(job.target);
    if (targets.contains(identity)) return "the target " + Native(job.target) + " is named twice";
    targets.insert(identity);
  }
  for (const TargetJob& job : plan.targets) {
    for (const CopyJob& copy : job.copies) {
      for (const std::string* file : {&copy.path, &copy.log, &copy.recipe}) {
        if (file->empty() || (file == &copy.path && job.inPlace)) continue;
        const QString identity = Identity(*file);
        if (targets.contains(identity))
          return "the file " + Native(*file) + " would be made over one of the targets";
        if (made.contains(identity)) return "the file " + Native(*file) + " would be made twice";
        made.insert(identity);
      }
    }
  }
  return {};
}

std::string CheckedNaming(const Options& options, std::optional<std::uint32_t> recipeSeed,
                          Naming& naming) {
  naming.firstSeed = options.seed ? options.seed : recipeSeed;
  if (options.variants) {
    if (!naming.firstSeed)
      return "--variants needs a first seed: give --seed N or use a recipe with a seed";
    if (std::uint64_t{*naming.firstSeed} + *options.variants - 1 > 4294967295ull)
      return "the seeds of the variants would pass 4294967295";
  }
  if (!options.out.empty() && !QFileInfo(Q(options.out)).isDir())
    return "--out " + options.out + ": there is no such folder";
  naming.logFolder = !options.log.empty() && QFileInfo(Q(options.log)).isDir();
  const std::size_t copies =
      options.targets.size() * (options.variants ? *options.variants : std::size_t{1});
  if (!options.log.empty() && !naming.logFolder && copies > 1)
    return "--log " + options.log +
           " names one file, but this call makes more than one copy: give a folder for their logs";
  return {};
}

}  // namespace

std::string TaggedName(const std::string& fileName, const std::string& tag) {
  const auto [stem, extension] = SplitName(Q(fileName));
  return (stem + "." + Q(tag) + extension).toStdString();
}

std::string NamedAfter(const std::string& fileName, const std::string& suffix) {
  return (SplitName(Q(fileName)).first + Q(suffix)).toStdString();
}

BatchPlan PlanBatch(const Options& options, std::optional<std::uint32_t> recipeSeed) {
  BatchPlan plan;
  Naming naming{options, std::nullopt, false};
  plan.problem = CheckedNaming(options, recipeSeed, naming);
  if (!plan.problem.empty()) return plan;
  for (const std::string& target : options.targets)
    plan.targets.push_back(PlanTarget(naming, target));
  plan.problem = Collision(plan);
  if (!plan.problem.empty()) plan.targets.clear();
  return plan;
}

}  // namespace cli
