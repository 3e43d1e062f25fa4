// quarnel-cli run as a program over small files, each result compared with the Erode command run
// through the engine directly: the same bytes and the same log text. Then the variants' names and
// seeds, the backup of --in-place, and every exit code with what it prints.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "cli/console_sinks.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"
#include "engine/slope.h"
#include "recipe/recipe.h"
#include "recipe/recipe_file.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/small_tmpfs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Finished {
  int code = -1;
  std::string out, err;
};

// Bytes of every value, in an order that is not plain counting.
Bytes Sample(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
  return bytes;
}

class CliRun : public testing::Test {
 protected:
  [[nodiscard]] std::string Path(const QString& name) const {
    return QDir::toNativeSeparators(dir_.filePath(name)).toStdString();
  }
  void Write(const QString& name, const Bytes& bytes) const {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  [[nodiscard]] Bytes Read(const QString& name) const {
    return testing_support::ReadFile(Path(name));
  }
  [[nodiscard]] bool Exists(const QString& name) const {
    return QFileInfo::exists(dir_.filePath(name));
  }
  [[nodiscard]] QStringList Files() const {
    return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  void WriteRecipe(const recipe::Recipe& made, const QString& name = "r.json") const {
    ASSERT_EQ(recipe::WriteRecipeFile(Path(name), made), "");
  }

  // The tool, run in the test's folder; program: another copy of it, for its program folder.
  Finished Run(const QStringList& arguments, const QString& program = QUARNEL_CLI) const {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(120000)) return finished;
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
  }

  // The tool with XDG_DATA_HOME set, which holds the per-user data folder.
  Finished RunWithData(const QStringList& arguments, const QString& program,
                       const QString& dataHome) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForFinished(120000)) return finished;
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
  }

  // A copy of the tool in a folder of its own, which is then its program folder.
  QString ToolIn(const QString& folder, bool withBackup) const {
    QDir(dir_.path()).mkpath(folder);
    if (withBackup) QDir(dir_.path()).mkpath(folder + "/Backup");
    const QString tool = dir_.filePath(folder + "/quarnel-cli");
    if (!QFile::copy(QUARNEL_CLI, tool)) ADD_FAILURE() << "cannot copy the tool";
    return tool;
  }

  QTemporaryDir dir_;
};

struct Reference {
  Bytes bytes;
  std::string log;  // as Save Log as Text writes it
  std::vector<testing_support::Message> messages;
};

// The Erode command through the engine, in the state of a window started afresh with the recipe
// opened and the file loaded: the slope dialog made and then given the recipe's start.
Reference RunEngine(const recipe::Recipe& made, const Bytes& original, const std::string& folder,
                    std::optional<std::uint32_t> seed, bool backup = false) {
  Quarnel32::ResetState();
  testing_support::Recorders recorders;
  const std::string target = folder + "/reference.bin";
  testing_support::WriteFile(target, original);
  Quarnel32::State().programFolder = folder;
  Quarnel32::MakeTarget(target);
  if (seed) Quarnel32::State().random.Restart(*seed);
  Quarnel32::SlopeSettingsHolder slope;
  slope.settings = made.slope;
  slope.created = true;
  Quarnel32::SlopeLoadStep("0");
  if (made.slope.txtSlopeStart != "0") Quarnel32::SlopeStartChanged(made.slope.txtSlopeStart);
  Quarnel32::PredefinedListHolder list;
  list.entries = made.predefined;
  Quarnel32::RunSettings settings = made.main;
  settings.chkBackup = backup;
  (void)Quarnel32::Erode({settings, slope, list});
  Reference reference{testing_support::ReadFile(target), Quarnel32::State().log.Text() + "\r\n",
                      recorders.messages};
  std::filesystem::remove(target);
  return reference;
}

recipe::Recipe Mode(bool Quarnel32::RunSettings::*mode) {
  recipe::Recipe made;
  made.main.optSpecificByte = false;
  made.main.*mode = true;
  made.main.txtEnd = "200";
  return made;
}

struct Case {
  const char* name;
  std::function<recipe::Recipe()> recipe;
  std::size_t size;
  QStringList arguments;              // beyond --recipe, --log and the target
  std::optional<std::uint32_t> seed;  // the seed the run is to start from
};

// A row is named by its name in test output, not by its bytes.
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

const Case kCases[] = {
    {"specific_value", [] { return recipe::Recipe{}; }, 8192, {}, std::nullopt},
    {"random_from_the_fixed_start",
     [] { return Mode(&Quarnel32::RunSettings::optRandom); },
     1024,
     {},
     std::nullopt},
    {"random_from_the_recipes_seed",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
       made.seed = 5;
       return made;
     },
     1024,
     {},
     5},
    {"seed_on_the_command_line_wins",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
       made.seed = 5;
       return made;
     },
     1024,
     {"--seed", "0"},
     0},
    {"random_power",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optIncrease);
       made.main.optSetPower = false;
       made.main.optRanPower = true;
       made.main.txtEnd = "3000";
       return made;
     },
     20000,
     {"--seed", "99"},
     99},
    {"slope_up_and_down_in_words",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optSlope);
       made.main.optByte = false;
       made.main.optLong = true;
       made.main.txtPower = "2";
       made.slope = {"20", "30", false, true};
       return made;
     },
     1024,
     {},
     std::nullopt},
    {"predefined_values_in_a_range",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optPredefined);
       made.main.optAllBytes = false;
       made.main.optRange = true;
       made.main.txtRangeFrom = "10";
       made.main.txtRangeTo = "200";
       made.predefined = {"5", "6", "7"};
       return made;
     },
     1024,
     {},
     std::nullopt},
    {"decrease_searching_a_value",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optDecrease);
       made.main.optAllBytes = false;
       made.main.optSrchSpcfc = true;
       made.main.txtSpecific = "37";
       made.main.txtStart = "a";
       return made;
     },
     1024,
     {},
     std::nullopt},
    {"log_off",
     [] {
       recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
       made.main.chkLog = false;
       return made;
     },
     1024,
     {},
     std::nullopt},
};

class MatchesTheEngine : public CliRun, public testing::WithParamInterface<Case> {};

TEST_P(MatchesTheEngine, ByteForByteAndLineForLine) {
  const Case& row = GetParam();
  const recipe::Recipe made = row.recipe();
  const Bytes original = Sample(row.size);
  Write("game.bin", original);
  WriteRecipe(made);
  const Finished run = Run(QStringList{"--recipe", "r.json", "--log", "game.log.txt"} +
                           row.arguments + QStringList{"game.bin"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "./game.eroded.bin: Corruption Process Completed!\n");
  const Reference reference = RunEngine(made, original, dir_.path().toStdString(), row.seed);
  ASSERT_EQ(reference.messages.size(), 1u);
  EXPECT_EQ(reference.messages[0].text, Quarnel32::kCompletionText);
  EXPECT_EQ(Read("game.eroded.bin"), reference.bytes);
  const Bytes log = Read("game.log.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()), reference.log);
  EXPECT_EQ(Read("game.bin"), original);  // never touched
  EXPECT_NE(reference.bytes, original);
}

INSTANTIATE_TEST_SUITE_P(CliRun, MatchesTheEngine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(CliRun, VariantsAreNamedAfterTheirNumberAndStartFromSuccessiveSeeds) {
  const recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
  const Bytes original = Sample(4096);
  Write("game.bin", original);
  WriteRecipe(made);
  QDir(dir_.path()).mkdir("out");
  const Finished run = Run({"--recipe", "r.json", "--seed", "40", "--variants", "3", "--out", "out",
                            "--log", "out", "game.bin"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(QDir(dir_.filePath("out")).entryList(QDir::Files, QDir::Name),
            (QStringList{"game.v1.bin", "game.v1.log.txt", "game.v1.recipe.json", "game.v2.bin",
                         "game.v2.log.txt", "game.v2.recipe.json", "game.v3.bin", "game.v3.log.txt",
                         "game.v3.recipe.json"}));
  Bytes first;
  for (std::uint32_t i = 1; i <= 3; ++i) {
    const QString tag = "out/game.v" + QString::number(i);
    const Reference reference = RunEngine(made, original, dir_.path().toStdString(), 39 + i);
    EXPECT_EQ(Read(tag + ".bin"), reference.bytes) << i;
    const Bytes log = Read(tag + ".log.txt");
    EXPECT_EQ(std::string(log.begin(), log.end()), reference.log) << i;
    const recipe::RecipeRead own = recipe::ReadRecipeFile(Path(tag + ".recipe.json"));
    ASSERT_TRUE(own.recipe) << own.error;
    recipe::Recipe expected = made;
    expected.seed = 39 + i;
    EXPECT_TRUE(recipe::SameRecipe(*own.recipe, expected)) << i;
    if (i == 1) {
      first = reference.bytes;
    } else {
      EXPECT_NE(reference.bytes, first);
    }
  }
}

TEST_F(CliRun, AVariantsOwnRecipeMakesItAgain) {
  const Bytes original = Sample(2048);
  Write("game.bin", original);
  WriteRecipe(Mode(&Quarnel32::RunSettings::optRandom));
  ASSERT_EQ(Run({"--recipe", "r.json", "--seed", "7", "--variants", "2", "game.bin"}).code, 0);
  const Finished again = Run({"--recipe", "game.v2.recipe.json", "--log", "again.txt", "game.bin"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(Read("game.eroded.bin"), Read("game.v2.bin"));
}

TEST_F(CliRun, EveryTargetGetsItsOwnCopiesFromTheSameStart) {
  const recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
  Write("a.rom", Sample(1024));
  Write("b", Sample(1024));
  WriteRecipe(made);
  const Finished run = Run({"--recipe", "r.json", "a.rom", "b"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "./a.eroded.rom: Corruption Process Completed!\n./b.eroded: Corruption Process "
            "Completed!\n");
  EXPECT_EQ(Read("a.eroded.rom"), Read("b.eroded"));  // the same bytes in, the same bytes out
}

TEST_F(CliRun, InPlaceTakesTheBackupInTheToolsFolderFirst) {
  recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
  made.main.chkBackup = true;
  const Bytes original = Sample(1024);
  Write("game.bin", original);
  WriteRecipe(made);
  const QString tool = ToolIn("installed", true);
  const Finished run =
      Run({"--recipe", "r.json", "--in-place", "--log", "run.txt", "game.bin"}, tool);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("installed/Backup/game.bin"), original);
  const Reference reference = RunEngine(made, original, dir_.path().toStdString(), std::nullopt);
  EXPECT_EQ(Read("game.bin"), reference.bytes);
  const Bytes log = Read("run.txt");
  EXPECT_EQ(std::string(log.begin(), log.end()), reference.log);
  EXPECT_FALSE(Exists("game.eroded.bin"));
}

TEST_F(CliRun, AnInstalledCopyTakesTheBackupInThePerUserFolderAsTheWindowDoes) {
  recipe::Recipe made = Mode(&Quarnel32::RunSettings::optRandom);
  made.main.chkBackup = true;
  const Bytes original = Sample(1024);
  Write("game.bin", original);
  WriteRecipe(made);
  // Its bin folder could take a Backup folder, and still nothing goes there.
  const QString tool = ToolIn("prefix/bin", true);
  const QString desktop = "prefix/bin/" QUARNEL_DATADIR_FROM_BINDIR "/applications";
  QDir(dir_.path()).mkpath(desktop);
  Write(desktop + "/" QUARNEL_APP_ID ".desktop", {});
  const Finished run =
      RunWithData({"--recipe", "r.json", "--in-place", "game.bin"}, tool, dir_.filePath("data"));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("data/Quarnel/Backup/game.bin"), original);
  EXPECT_FALSE(Exists("prefix/bin/Backup/game.bin"));
}

TEST_F(CliRun, InPlaceWithoutABackupFolderIsRefusedAsTheWindowRefusesIt) {
  recipe::Recipe made;
  made.main.chkBackup = true;
  const Bytes original = Sample(4096);
  Write("game.bin", original);
  WriteRecipe(made);
  const QString tool = ToolIn("bare", false);
  const Finished run = Run({"--recipe", "r.json", "--in-place", "game.bin"}, tool);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  const Reference reference =
      RunEngine(made, original, dir_.filePath("bare").toStdString(), std::nullopt, true);
  ASSERT_EQ(reference.messages.size(), 1u);
  EXPECT_NE(reference.messages[0].text.find("no backup copy could be taken"), std::string::npos);
  EXPECT_EQ(run.err, "quarnel-cli: game.bin: Error:\n" +
                         cli::WithLineFeeds(reference.messages[0].text) + "\n");
  EXPECT_EQ(Read("game.bin"), original);
}

TEST_F(CliRun, RefusedSettingsPrintTheWindowsBoxAndLeaveNoCopy) {
  recipe::Recipe made;
  made.main.txtEnd = "7D1";  // one past the end of 2000 bytes
  const Bytes original = Sample(2000);
  Write("game.bin", original);
  WriteRecipe(made);
  const QStringList before = Files();
  const Finished run = Run({"--recipe", "r.json", "--variants", "2", "--seed", "1", "game.bin"});
  EXPECT_EQ(run.code, 1);
  const Reference reference = RunEngine(made, original, dir_.path().toStdString(), std::nullopt);
  ASSERT_EQ(reference.messages.size(), 1u);
  EXPECT_EQ(run.err, "quarnel-cli: ./game.v1.bin: Error:\n" +
                         cli::WithLineFeeds(reference.messages[0].text) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Read("game.bin"), original);
}

TEST_F(CliRun, ARecipeThatIsNoGoodIsRefusedNamingItsKey) {
  Write("game.bin", Sample(100));
  QFile file(dir_.filePath("bad.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"format": "Quarnel recipe", "version": 1, "frmMain": {"txtColour": "red"}})");
  file.close();
  const Finished run = Run({"--recipe", "bad.json", "game.bin"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "quarnel-cli: bad.json: Error:\nThe recipe bad.json cannot be used:\nthe key "
            "frmMain.txtColour is not known.\nNothing was changed.\n");
  EXPECT_FALSE(Exists("game.eroded.bin"));
}

struct Usage {
  const char* name;
  QStringList arguments;
  const char* says;
};

// A row is named by its name in test output, not by its bytes.
void PrintTo(const Usage& row, std::ostream* out) { *out << row.name; }

class BadUsage : public CliRun, public testing::WithParamInterface<Usage> {};

TEST_P(BadUsage, ExitsWithTwoAndTouchesNothing) {
  Write("game.bin", Sample(100));
  WriteRecipe(recipe::Recipe{});
  const QStringList before = Files();
  const Finished run = Run(GetParam().arguments);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Try 'quarnel-cli --help'"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    CliRun, BadUsage,
    testing::Values(
        Usage{"nothing", {}, "--recipe FILE is required"},
        Usage{"unknown_option", {"--recipe", "r.json", "--quick", "game.bin"}, "Unknown option"},
        Usage{"bad_seed", {"--recipe", "r.json", "--seed", "x", "game.bin"}, "--seed takes"},
        Usage{"variants_without_a_seed",
              {"--recipe", "r.json", "--variants", "2", "game.bin"},
              "--variants needs a first seed"},
        Usage{"copy_over_a_target",
              {"--recipe", "r.json", "game.bin", "game.eroded.bin"},
              "would be made over one of the targets"},
        Usage{"out_missing",
              {"--recipe", "r.json", "--out", "nowhere", "game.bin"},
              "no such folder"}),
    [](const testing::TestParamInfo<Usage>& row) { return std::string(row.param.name); });

TEST_F(CliRun, AMissingTargetIsAnInputOutputFailureAndTheOthersAreStillMade) {
  Write("game.bin", Sample(4096));
  WriteRecipe(recipe::Recipe{});
  const Finished run = Run({"--recipe", "r.json", "missing.bin", "game.bin"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err.rfind("quarnel-cli: missing.bin: Error:\nCould not make the copy "
                          "./missing.eroded.bin of missing.bin:\n",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
  EXPECT_TRUE(Exists("game.eroded.bin"));
  EXPECT_FALSE(Exists("missing.eroded.bin"));
}

TEST_F(CliRun, AMissingRecipeIsAnInputOutputFailure) {
  Write("game.bin", Sample(100));
  const Finished run = Run({"--recipe", "none.json", "game.bin"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err,
            "quarnel-cli: none.json: Error:\nCould not read the recipe none.json:\nThere is no "
            "such file.\nNothing was changed.\n");
}

TEST_F(CliRun, ALogThatCannotBeWrittenIsAnInputOutputFailure) {
  Write("game.bin", Sample(4096));
  WriteRecipe(recipe::Recipe{});
  const Finished run = Run({"--recipe", "r.json", "--log", "no/such/folder.txt", "game.bin"});
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.err.find("Could not write the log to the file no/such/folder.txt:\n"),
            std::string::npos)
      << run.err;
}

TEST_F(CliRun, InPlaceOnAFolderIsAnInputOutputFailure) {
  WriteRecipe(recipe::Recipe{});
  QDir(dir_.path()).mkdir("folder");
  const Finished run = Run({"--recipe", "r.json", "--in-place", "folder"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err,
            "quarnel-cli: folder: Error:\nCould not use the target folder:\nIt is a folder, not a "
            "file.\nNothing was changed.\n");
}

TEST_F(CliRun, AFullDiskLeavesNoHalfCopy) {
  QDir(dir_.path()).mkdir("small");
  testing_support::SmallTmpfs small(dir_.filePath("small").toStdString(), "64k");
  if (!small.SkipReason().empty()) GTEST_SKIP() << small.SkipReason();
  Write("game.bin", Sample(1 << 20));
  WriteRecipe(recipe::Recipe{});
  const Finished run = Run({"--recipe", "r.json", "--out", "small", "game.bin"});
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_TRUE(QDir(dir_.filePath("small")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CliRun, HelpAndVersion) {
  const Finished help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--variants <K>"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nExit status: 0 done, 1 refused"), std::string::npos) << help.out;
  const Finished version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "quarnel-cli " QUARNEL_VERSION "\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
