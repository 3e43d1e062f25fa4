// Recipe files: written and read back, and the error box texts for files that cannot be read,
// are no recipe, or cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/outlets.h"
#include "recipe/recipe.h"
#include "recipe/recipe_file.h"
#include "recipe/recipe_json.h"

namespace recipe {
namespace {

namespace fs = std::filesystem;

class RecipeFile : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarnel-recipe-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  [[nodiscard]] std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  fs::path dir_;
};

bool EndsWithNothingChanged(const std::string& text) {
  const std::string end = std::string(".\r\n") + Quarnel32::kNothingChanged;
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(RecipeFile, WrittenRecipesReadBackTheSame) {
  Recipe written;
  written.main.txtEnd = "7D0";
  written.main.optSpecificByte = false;
  written.main.optPredefined = true;
  written.predefined = {"5", "", "\xC3\xA9"};
  written.seed = 99;
  ASSERT_EQ(WriteRecipeFile(Path("r.json"), written), "");
  const RecipeRead read = ReadRecipeFile(Path("r.json"));
  ASSERT_TRUE(read.recipe) << read.error;
  EXPECT_TRUE(SameRecipe(*read.recipe, written));
}

TEST_F(RecipeFile, AnotherRecipeReplacesAnEarlierFileWhole) {
  Write("r.json", std::string(5000, 'x'));
  ASSERT_EQ(WriteRecipeFile(Path("r.json"), Recipe{}), "");
  std::ifstream in(Path("r.json"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, RecipeToJson(Recipe{}).toStdString());
}

TEST_F(RecipeFile, AFileThatIsNoRecipeNamesTheKeyAndChangesNothing) {
  Write("bad.json", R"({"format": "Quarnel recipe", "version": 1, "frmMain": 5})");
  const RecipeRead read = ReadRecipeFile(Path("bad.json"));
  EXPECT_FALSE(read.recipe);
  EXPECT_FALSE(read.unreadable);
  EXPECT_EQ(read.key, "frmMain");
  EXPECT_EQ(read.error, "The recipe " + Path("bad.json") +
                            " cannot be used:\r\nthe key frmMain must hold an object of the "
                            "window's settings.\r\n" +
                            Quarnel32::kNothingChanged);
}

struct Unreadable {
  const char* name;
  const char* reason;
};

class UnreadableRecipes : public RecipeFile, public testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableRecipes, AreRefusedWithTheReason) {
  const std::string name = GetParam().name;
  std::string path = Path(name);
  if (name == "folder") fs::create_directory(path);
  if (name == "pipe") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  if (name == "too_large") {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kLargestRecipeBytes));
    out.put('}');
  }
  const RecipeRead read = ReadRecipeFile(path);
  EXPECT_FALSE(read.recipe);
  EXPECT_TRUE(read.unreadable);
  EXPECT_EQ(read.error.rfind("Could not read the recipe " + path + ":\r\n", 0), 0u) << read.error;
  EXPECT_NE(read.error.find(GetParam().reason), std::string::npos) << read.error;
  EXPECT_TRUE(EndsWithNothingChanged(read.error)) << read.error;
}

INSTANTIATE_TEST_SUITE_P(RecipeFile, UnreadableRecipes,
                         testing::Values(Unreadable{"missing", "There is no such file"},
                                         Unreadable{"folder", "It is a folder, not a file"},
                                         Unreadable{"pipe", "not a file"},
                                         Unreadable{"too_large", "larger than 16 MiB"}),
                         [](const testing::TestParamInfo<Unreadable>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(RecipeFile, AFailedWriteSaysWhyAndLeavesNoFile) {
  const std::string path = Path("no-such-folder/r.json");
  const std::string error = WriteRecipeFile(path, Recipe{});
  EXPECT_EQ(error.rfind("Could not write the recipe " + path + ":\r\n", 0), 0u) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace recipe
