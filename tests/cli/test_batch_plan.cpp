// What a call of quarnel-cli is to make: the names of copies, logs and recipes, the seeds of the
// variants, and the plans refused before anything is touched.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cctype>
#include <functional>
#include <string>

#include "cli/batch_plan.h"

namespace cli {
namespace {

struct Name {
  const char* file;
  const char* tag;
  const char* tagged;
  const char* log;
};

class Names : public testing::TestWithParam<Name> {};

TEST_P(Names, GoBeforeTheLastExtension) {
  EXPECT_EQ(TaggedName(GetParam().file, GetParam().tag), GetParam().tagged);
  EXPECT_EQ(NamedAfter(GetParam().tagged, kLogSuffix), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    BatchPlan, Names,
    testing::Values(Name{"game.bin", "v1", "game.v1.bin", "game.v1.log.txt"},
                    Name{"game.bin", "v16", "game.v16.bin", "game.v16.log.txt"},
                    Name{"game.bin", "eroded", "game.eroded.bin", "game.eroded.log.txt"},
                    Name{"rom.tar.gz", "v2", "rom.tar.v2.gz", "rom.tar.v2.log.txt"},
                    Name{"Super Mario Bros. (USA).nes", "v1", "Super Mario Bros. (USA).v1.nes",
                         "Super Mario Bros. (USA).v1.log.txt"},
                    Name{"README", "v3", "README.v3", "README.log.txt"},
                    Name{".profile", "v1", ".profile.v1", ".profile.log.txt"}),
    [](const testing::TestParamInfo<Name>& row) {
      std::string name = std::string(row.param.file) + "_" + row.param.tag;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

class Plans : public testing::Test {
 protected:
  [[nodiscard]] std::string Path(const QString& name) const {
    return QDir::toNativeSeparators(dir_.filePath(name)).toStdString();
  }
  void MakeFolder(const QString& name) const { QDir(dir_.path()).mkpath(name); }
  Options Base(std::vector<std::string> targets) const {
    Options options;
    options.recipe = Path("r.json");
    options.targets = std::move(targets);
    return options;
  }

  QTemporaryDir dir_;
};

TEST_F(Plans, OneCopyBesideTheTargetWithTheSeedOfTheRecipe) {
  const BatchPlan plan = PlanBatch(Base({Path("game.bin")}), 7);
  ASSERT_EQ(plan.problem, "");
  ASSERT_EQ(plan.targets.size(), 1u);
  ASSERT_EQ(plan.targets[0].copies.size(), 1u);
  const CopyJob& copy = plan.targets[0].copies[0];
  EXPECT_EQ(copy.path, Path("game.eroded.bin"));
  EXPECT_EQ(copy.seed, std::optional<std::uint32_t>(7));
  EXPECT_EQ(copy.log, "");
  EXPECT_EQ(copy.recipe, "");
  EXPECT_FALSE(plan.targets[0].inPlace);
}

TEST_F(Plans, VariantsTakeSeedsFromTheGivenOneOnAndAreNamedAfterTheirNumber) {
  MakeFolder("out");
  MakeFolder("logs");
  Options options = Base({Path("game.bin"), Path("other/demo.rom")});
  options.seed = 100;
  options.variants = 3;
  options.out = Path("out");
  options.log = Path("logs");
  const BatchPlan plan = PlanBatch(options, 7);
  ASSERT_EQ(plan.problem, "");
  ASSERT_EQ(plan.targets.size(), 2u);
  for (const TargetJob& job : plan.targets) {
    ASSERT_EQ(job.copies.size(), 3u);
    const std::string stem = job.target == Path("game.bin") ? "game" : "demo";
    const std::string extension = stem == "game" ? ".bin" : ".rom";
    for (std::uint32_t i = 0; i < 3; ++i) {
      const std::string tag = stem + ".v" + std::to_string(i + 1);
      const CopyJob& copy = job.copies[i];
      EXPECT_EQ(copy.path, Path("out/" + QString::fromStdString(tag + extension)));
      EXPECT_EQ(copy.seed, std::optional<std::uint32_t>(100 + i));
      EXPECT_EQ(copy.log, Path("logs/" + QString::fromStdString(tag + ".log.txt")));
      EXPECT_EQ(copy.recipe, Path("out/" + QString::fromStdString(tag + ".recipe.json")));
    }
  }
}

TEST_F(Plans, InPlaceChangesTheTargetAndNamesItsLogAfterIt) {
  MakeFolder("logs");
  Options options = Base({Path("game.bin")});
  options.inPlace = true;
  options.log = Path("logs");
  const BatchPlan plan = PlanBatch(options, std::nullopt);
  ASSERT_EQ(plan.problem, "");
  const CopyJob& copy = plan.targets[0].copies[0];
  EXPECT_TRUE(plan.targets[0].inPlace);
  EXPECT_EQ(copy.path, Path("game.bin"));
  EXPECT_FALSE(copy.seed);
  EXPECT_EQ(copy.log, Path("logs/game.log.txt"));
}

TEST_F(Plans, ALogFileServesOneCopy) {
  Options options = Base({Path("game.bin")});
  options.log = Path("run.log");
  const BatchPlan plan = PlanBatch(options, std::nullopt);
  ASSERT_EQ(plan.problem, "");
  EXPECT_EQ(plan.targets[0].copies[0].log, Path("run.log"));
}

struct Refused {
  const char* name;
  std::function<void(Options&)> change;
  std::optional<std::uint32_t> recipeSeed;
  const char* says;
};

// A row is named by its name in test output, not by its bytes.
void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

class RefusedPlans : public Plans, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedPlans, MakeNothing) {
  MakeFolder("logs");
  Options options = Base({"game.bin"});
  // Paths in the rows are relative to the test's folder.
  GetParam().change(options);
  for (std::string* path : {&options.out, &options.log}) {
    if (!path->empty()) *path = Path(QString::fromStdString(*path));
  }
  for (std::string& target : options.targets) target = Path(QString::fromStdString(target));
  const BatchPlan plan = PlanBatch(options, GetParam().recipeSeed);
  EXPECT_NE(plan.problem.find(GetParam().says), std::string::npos) << plan.problem;
  EXPECT_TRUE(plan.targets.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BatchPlan, RefusedPlans,
    testing::Values(Refused{"variants_without_seed", [](Options& o) { o.variants = 2; },
                            std::nullopt, "--variants needs a first seed"},
                    Refused{"seeds_past_the_largest",
                            [](Options& o) {
                              o.variants = 2;
                              o.seed = 4294967295u;
                            },
                            std::nullopt, "would pass 4294967295"},
                    Refused{"out_missing", [](Options& o) { o.out = "nowhere"; }, std::nullopt,
                            "there is no such folder"},
                    Refused{"log_file_for_two_targets",
                            [](Options& o) {
                              o.targets = {"a.bin", "b.bin"};
                              o.log = "run.log";
                            },
                            std::nullopt, "names one file"},
                    Refused{"log_file_for_variants",
                            [](Options& o) {
                              o.variants = 2;
                              o.log = "run.log";
                            },
                            1, "names one file"},
                    Refused{"target_named_twice",
                            [](Options& o) {
                              o.targets = {"a.bin", "./a.bin"};
                            },
                            std::nullopt, "is named twice"},
                    Refused{"copy_over_a_target",
                            [](Options& o) {
                              o.targets = {"game.bin", "game.eroded.bin"};
                            },
                            std::nullopt, "would be made over one of the targets"},
                    Refused{"log_over_the_target",
                            [](Options& o) {
                              o.targets = {"game.log.txt"};
                              o.inPlace = true;
                              o.log = "game.log.txt";
                            },
                            std::nullopt, "would be made over one of the targets"},
                    Refused{"same_name_from_two_folders",
                            [](Options& o) {
                              o.targets = {"a/game.bin", "b/game.bin"};
                              o.out = "logs";
                            },
                            std::nullopt, "would be made twice"}),
    [](const testing::TestParamInfo<Refused>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cli
