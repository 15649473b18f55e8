// The programs the tests start: only those tools/programs.list names (tools/setup.sh
// installs them), through the one helper, which refuses any other by name.
#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ProgramsTest, AProgramTheListLacksIsRefusedByNameAndNotRun) {
  zoltest::TempFolder dir;
  const std::string witness = dir.Path() + "/touched";
  // `touch` is on every machine, and still refused: the list, not the machine, decides.
  ASSERT_NE(zoltest::FindOnPath("touch"), "");
  const zoltest::ProgramRun run = zoltest::RunPrograms({{"sort"}, {"touch", witness}});
  EXPECT_NE(run.error.find("\"touch\" is not in tools/programs.list"), std::string::npos) << run.error;
  EXPECT_EQ(run.status, -1);
  EXPECT_FALSE(fs::exists(witness)) << "no stage runs when one is refused";
}

TEST(ProgramsTest, EveryListedProgramCanBeStarted) {
  ASSERT_FALSE(zoltest::ListedPrograms().empty());
  for (const std::string& program : zoltest::ListedPrograms())
    EXPECT_NE(zoltest::FindOnPath(program), "") << program << " is listed but not on the PATH: run tools/setup.sh";
}

TEST(ProgramsTest, ArgumentsReachTheProgramAsTheyAreThroughAPipeline) {
  zoltest::TempFolder dir;
  const std::string folder = dir.Path() + "/it's a \"folder\"; $(x)";
  fs::create_directories(folder);
  for (const char* name : {"b;c", "a b"}) std::ofstream(folder + "/" + name) << "x";
  const zoltest::ProgramRun run = zoltest::RunPrograms({{"ls", "-f", folder}, {"sort"}});
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, 0);
  // The order is the locale's: the names are what counts.
  std::vector<std::string> names;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a b", "b;c"}));
  EXPECT_EQ(zoltest::RunProgram({"ls", dir.Path() + "/missing"}).status, 2);
}

// A program started some other way would escape the list: every source that starts one
// goes through the helper.
TEST(ProgramsTest, NoSourceStartsAProgramButThroughTheHelper) {
  const std::regex start(R"(\b(popen|posix_spawnp?|exec[lv]p?e?|system)\s*\()");
  const fs::path root = ZOL_SOURCE_DIR;
  const fs::path helper = root / "tests" / "support" / "programs.cpp";
  const fs::path self = root / "tests" / "tools" / "programs_test.cpp";
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name[0] == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = path.extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".cc") || path == helper || path == self)
      continue;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line, start))
        found.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) + ": " + line);
  }
  EXPECT_TRUE(found.empty()) << "start programs through tests/support/programs.h:\n" << testing::PrintToString(found);
}

}  // namespace
