// The programs the tests start: only those tools/programs.list names (tools/setup.sh
// installs them), through the one helper, which refuses any other by name.
#include "tests/support/programs.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// A test may write to a program it killed, from another thread, before it knows: the line
// is lost, and the test goes on (a pipe nobody reads raises SIGPIPE, which would end it).
TEST(ProgramsTest, WritingToAProgramThatWasKilledLosesTheLineNotTheTest) {
  zoltest::ProgramSession session({"sort"}, false);
  ASSERT_EQ(session.error(), "");
  ASSERT_EQ(::kill(session.pid(), SIGKILL), 0);
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(session.pid()), &ended, WEXITED | WNOWAIT), 0);
  session.WriteLine("after the kill");
  EXPECT_EQ(session.Wait(), -1);
}

// Each file below the source root that `keep` takes, outside the build folders.
template <class Keep>
std::vector<fs::path> SourceFiles(const Keep& keep) {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(ZOL_SOURCE_DIR); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name[0] == '.'))
      it.disable_recursion_pending();
    else if (it->is_regular_file() && keep(it->path()))
      files.push_back(it->path());
  }
  return files;
}

// The lines of the files where the pattern matches and `named` names what the match
// stands for (empty: it does not count), as "name at file:line: text".
std::vector<std::string> Matches(const std::vector<fs::path>& files, const std::regex& pattern,
                                 const std::function<std::string(const std::smatch&)>& named) {
  std::vector<std::string> found;
  for (const fs::path& path : files) {
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      for (std::sregex_iterator m(line.begin(), line.end(), pattern), end; m != end; ++m)
        if (const std::string name = named(*m); !name.empty()) {
          found.push_back(name + " at " + fs::relative(path, ZOL_SOURCE_DIR).string() + ":" + std::to_string(number) +
                          ": " + line);
          break;
        }
    }
  }
  return found;
}

// A program started some other way would escape the list: every source that starts one
// goes through the helper.
TEST(ProgramsTest, NoSourceStartsAProgramButThroughTheHelper) {
  const fs::path root = ZOL_SOURCE_DIR;
  const fs::path helper = root / "tests" / "support" / "programs.cpp";
  const fs::path self = root / "tests" / "tools" / "programs_test.cpp";
  const std::vector<fs::path> sources = SourceFiles([&](const fs::path& p) {
    const std::string ext = p.extension().string();
    return (ext == ".cpp" || ext == ".h" || ext == ".cc") && p != helper && p != self;
  });
  const std::regex start(R"(\b(popen|posix_spawnp?|exec[lv]p?e?|system)\s*\()");
  const auto found = Matches(sources, start, [](const std::smatch& m) { return m[1].str(); });
  EXPECT_TRUE(found.empty()) << "start programs through tests/support/programs.h:\n" << testing::PrintToString(found);
}

// What CMake runs for a test or a script is one of the build's own programs (cmake, a
// target it built, the runner) or a program of the list.
TEST(ProgramsTest, EveryProgramACMakeTestOrScriptRunsIsListed) {
  const std::vector<fs::path> scripts = SourceFiles([](const fs::path& p) {
    return p.filename() == "CMakeLists.txt" || p.extension() == ".cmake";
  });
  const std::set<std::string> own = {"${CMAKE_COMMAND}", "${ZOLHOST}"};
  // Programs that CMake finds, by the name it gives them.
  const std::map<std::string, std::string> found = {{"Python3::Interpreter", "python3"}};
  const std::vector<std::string>& listed = zoltest::ListedPrograms();
  const auto unlisted = Matches(scripts, std::regex(R"(\bCOMMAND\s+([^\s)]+))"), [&](const std::smatch& m) {
    const std::string word = m[1];
    if (own.count(word) || word.rfind("$<TARGET_FILE:", 0) == 0) return std::string();
    const auto named = found.find(word);
    const std::string program = named == found.end() ? word : named->second;
    return std::find(listed.begin(), listed.end(), program) == listed.end() ? program : std::string();
  });
  EXPECT_TRUE(unlisted.empty()) << "add these programs to tools/programs.list:\n" << testing::PrintToString(unlisted);
}

}  // namespace
