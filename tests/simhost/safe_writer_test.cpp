#include "simhost/io/safe_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "simhost/library/libraries.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class SafeWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zol-writer-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "lib");
  }
  void TearDown() override {
    sim::SetWriterNamesForTest(nullptr);
    fs::remove_all(dir_);
  }
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path dir_;
};

TEST_F(SafeWriterTest, ReplacesOrCreatesAndLeavesNoTemporary) {
  fs::path target = dir_ / "lib" / "a.zolcat";
  Write(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  sim::WriteOutcome replaced = sim::WriteFileSafely(target, "new");
  EXPECT_TRUE(replaced.ok) << replaced.problem;
  EXPECT_EQ(zoltest::ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  sim::WriteOutcome refused = sim::WriteFileSafely(target, "other", sim::WriteMode::Create);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.existed);
  EXPECT_EQ(zoltest::ReadFile(target), "new");
  EXPECT_TRUE(sim::WriteFileSafely(dir_ / "lib" / "b.zolcat", "made", sim::WriteMode::Create).ok);
  EXPECT_EQ(zoltest::NamesIn(dir_ / "lib"), (std::vector<std::string>{"a.zolcat", "b.zolcat"}));
}

TEST_F(SafeWriterTest, AFailureKeepsTheTargetAndRemovesTheTemporary) {
  // A folder at the target's name: the rename fails after the temporary was written.
  fs::create_directories(dir_ / "lib" / "c.zolcat" / "inside");
  sim::WriteOutcome failed = sim::WriteFileSafely(dir_ / "lib" / "c.zolcat", "text");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.problem.find("c.zolcat"), std::string::npos) << failed.problem;
  EXPECT_TRUE(fs::is_directory(dir_ / "lib" / "c.zolcat" / "inside"));
  EXPECT_EQ(zoltest::NamesIn(dir_ / "lib"), std::vector<std::string>{"c.zolcat"});
  // No folder at all.
  EXPECT_FALSE(sim::WriteFileSafely(dir_ / "missing" / "d.zolcat", "text").ok);
}

TEST_F(SafeWriterTest, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
  fs::path outside = dir_ / "outside.txt";
  Write(outside, "precious");
  fs::path target = dir_ / "lib" / "q2.zolcat";
  // The name an older writer used, and the first names this one will try.
  fs::create_symlink(outside, dir_ / "lib" / ".q2.zolcat.tmp");
  const char* planted[] = {"0000000000000001", "0000000000000002"};
  for (const char* hex : planted)
    fs::create_symlink(outside, dir_ / "lib" / (std::string(".q2.zolcat.") + hex + ".zoltmp"));
  int next = 0;
  sim::SetWriterNamesForTest([&] { return "000000000000000" + std::to_string(++next); });

  sim::WriteOutcome written = sim::WriteFileSafely(target, "catalog");
  EXPECT_TRUE(written.ok) << written.problem;
  EXPECT_EQ(next, 3);
  EXPECT_EQ(zoltest::ReadFile(target), "catalog");
  EXPECT_EQ(zoltest::ReadFile(outside), "precious");
  EXPECT_TRUE(fs::is_symlink(dir_ / "lib" / ".q2.zolcat.0000000000000001.zoltmp"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "lib" / ".q2.zolcat.0000000000000003.zoltmp")));
}

// A writer holds its temporary locked while it lives: a cleaner takes only what a killed
// one left, and never a file that is not the writer's.
TEST_F(SafeWriterTest, OnlyTemporariesThatNoLiveWriterHoldsAreRemoved) {
  const fs::path lib = dir_ / "lib";
  const fs::path orphan = lib / ".q1.zolcatdb.0123456789abcdef.zoltmp", held = lib / ".q2.zoldat.fedcba9876543210.zoltmp";
  Write(orphan, "half a catalog");
  Write(held, "half a copy");
  Write(lib / ".notes.zoltmp", "the user's");
  Write(lib / "outside.txt", "precious");
  fs::create_symlink(lib / "outside.txt", lib / ".q3.zoldat.00000000000000aa.zoltmp");
  const int live = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  sim::RemoveOrphanTemporaries(lib);
  ::close(live);
  EXPECT_EQ(zoltest::NamesIn(lib), (std::vector<std::string>{".notes.zoltmp", ".q2.zoldat.fedcba9876543210.zoltmp",
                                                  ".q3.zoldat.00000000000000aa.zoltmp", "outside.txt"}));
  // Once its writer is gone, its temporary goes too.
  EXPECT_TRUE(sim::RemoveOrphanTemporary(held));
  // A cleaner in the middle of a write leaves the writer's temporary alone.
  int cleaned = 0;
  const sim::WriteOutcome w = sim::WriteFileSafely(lib / "q4.zolcat", [&](int fd) {
    sim::RemoveOrphanTemporaries(lib);
    ++cleaned;
    return ::write(fd, "whole", 5) == 5 ? 0 : EIO;
  });
  EXPECT_TRUE(w.ok) << w.problem;
  EXPECT_EQ(cleaned, 1);
  EXPECT_EQ(zoltest::ReadFile(lib / "q4.zolcat"), "whole");
}

// A new file has its name only once it is whole: nothing is at the name while it is
// written, a failed write leaves nothing at all, and a name taken meanwhile is not
// replaced.  Made within a folder held open, it lands there whatever its path leads to.
TEST_F(SafeWriterTest, ANewFileHasItsNameOnlyWhenWhole) {
  const fs::path lib = dir_ / "lib", target = lib / "new.zoldat";
  bool namedWhileWritten = true;
  const sim::WriteOutcome failed = sim::CreateFileWhole(target, [&](int fd) {
    sim::WriteAll(fd, "half");
    namedWhileWritten = fs::exists(fs::symlink_status(target));
    return EIO;
  });
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(namedWhileWritten);
  EXPECT_EQ(zoltest::NamesIn(lib), std::vector<std::string>{});

  ASSERT_TRUE(sim::CreateFileWhole(target, [](int fd) { return sim::WriteAll(fd, "whole"); }, 0640).ok);
  EXPECT_EQ(zoltest::ReadFile(target), "whole");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const sim::WriteOutcome taken = sim::CreateFileWhole(target, [](int fd) { return sim::WriteAll(fd, "other"); });
  EXPECT_FALSE(taken.ok);
  EXPECT_TRUE(taken.existed);
  EXPECT_EQ(zoltest::ReadFile(target), "whole");

  const int folder = ::open(lib.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  fs::rename(lib, dir_ / "held");
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", lib);
  const auto write = [](std::string_view text) { return [text](int fd) { return sim::WriteAll(fd, text); }; };
  EXPECT_TRUE(sim::CreateFileWhole(sim::FileInFolder{folder, "made.zoldat", "made"}, write("made")).ok);
  EXPECT_TRUE(sim::WriteFileSafely(sim::FileInFolder{folder, "new.zoldat", "new"}, write("replaced")).ok);
  ::close(folder);
  EXPECT_EQ(zoltest::NamesIn(dir_ / "held"), (std::vector<std::string>{"made.zoldat", "new.zoldat"}));
  EXPECT_EQ(zoltest::ReadFile(dir_ / "held/new.zoldat"), "replaced");
  EXPECT_EQ(zoltest::NamesIn(dir_ / "elsewhere"), std::vector<std::string>{});
}

// A process killed at any moment of a write leaves the old text or the new one; what a
// killed writer leaves behind is no member, and the next start removes it.
TEST_F(SafeWriterTest, AWriterKilledAnywhereLeavesOneWholeFile) {
  auto catalog = [](char fill, size_t lines) {
    std::string text = "{\"entries\": [{\"name\": \"E\", \"type\": \"SOURCE\", \"lines\": [";
    for (size_t i = 0; i < lines; ++i) text += (i ? ",\"" : "\"") + std::string(60, fill) + "\"";
    return text + "]}]}\n";
  };
  const std::string a = catalog('a', 2000), b = catalog('b', 3000);
  fs::path target = dir_ / "libraries" / "sales" / "q1.zolcat";
  fs::create_directories(target.parent_path());
  Write(target, a);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pause(0, 4000);  // microseconds
  for (int round = 0; round < 25; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned i = 0;; ++i) sim::WriteFileSafely(target, i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string now = zoltest::ReadFile(target);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }

  sim::Sim host(sim::SimOptions{dir_.string()});
  EXPECT_TRUE(host.DataProblems().empty());
  sim::Libraries& libraries = host.area<sim::Libraries>();
  sim::Library* sales = libraries.Find("SALES");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->Members().size(), 1u);
  auto entries = libraries.Entries(*libraries.FindMember(*sales, "CATALOG", "Q1"));
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->at(0).lines.size() == 2000 || entries->at(0).lines.size() == 3000);
  EXPECT_TRUE(sim::WriteFileSafely(target, a).ok);
  for (const std::string& name : zoltest::NamesIn(target.parent_path()))
    EXPECT_TRUE(name == "q1.zolcat" || name.starts_with("q1.zolcatdb")) << name;
}

}  // namespace
