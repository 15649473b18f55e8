// Sessions of zolhost fed a step at a time while this test, as another process, changes
// their folders between the user's turns: a host folder or a library listed in an
// Explorer and then moved away, with a link to another folder (or another folder) put at
// its path, is not acted in by DELETE, RENAME or PASTESELS; a member another session made
// after the listing is asked about before it is replaced; and a copy to a new member killed
// halfway leaves nothing under the member's name.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// One zolhost on a data folder, reading its steps from a pipe.
class Session {
 public:
  explicit Session(const std::string& data) : run_({ZOLHOST, "--module", ZOLMODULE, "--data", data}, true) {
    EXPECT_EQ(run_.error(), "");
  }
  // Runs the steps and answers what the session printed for them, once it has.
  std::string Steps(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run_.WriteLine(line);
    // A runner step after them prints only once the steps before it have run.
    run_.WriteLine("version");
    std::string out, line;
    while (run_.ReadLine(&line) && line.rfind("version: version", 0) != 0)
      if (line.rfind("version: ", 0) != 0) out += line + "\n";
    return out;
  }
  int Wait() { return run_.Wait(); }
  void Kill() { run_.Kill(); }
  int pid() const { return run_.pid(); }

 private:
  zoltest::ProgramSession run_;
};

// The transcript with each box's lines joined into one text, as the user reads it.
std::string Joined(std::string out) {
  for (size_t at; (at = out.find("\" \"")) != std::string::npos;) out.replace(at, 3, " ");
  return out;
}

// The lines with @ standing for the folder.
std::vector<std::string> Placed(const fs::path& folder, std::vector<std::string> lines) {
  for (std::string& line : lines)
    if (const size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, folder.string());
  return lines;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }


// What the other process puts at the listed folder's path once it has moved it away.
enum class PutInPlace { Link, Folder };

class ChangedFolders : public ::testing::Test {
 protected:
  // `listed` moved to `listed.moved`, and in its place a link to `other` or a folder
  // holding files of the listed one's names.
  void Swap(const fs::path& listed, const fs::path& other, PutInPlace put) {
    fs::rename(listed, listed.string() + ".moved");
    if (put == PutInPlace::Link) {
      fs::create_directory_symlink(other, listed);
    } else {
      fs::create_directory(listed);
      for (const auto& e : fs::directory_iterator(other)) fs::copy(e.path(), listed / e.path().filename());
    }
  }
  // What the folders hold, each file with its text.
  std::string Held(const fs::path& folder) {
    std::string out;
    for (const std::string& name : zoltest::NamesIn(folder)) out += name + "=" + zoltest::ReadFile(folder / name) + " ";
    return out;
  }
  zoltest::TempFolder dir_;
};

// A host folder listed in an Explorer, or a library, moved away and another folder or a
// link put at its path before the next command: DELETE, RENAME and PASTESELS do nothing
// there or in the folder moved away, and say that the folder changed.
TEST_F(ChangedFolders, AFolderChangedSinceItWasListedIsNotActedIn) {
  struct Place {
    const char* name;
    const char* listed;  // below the case's folder
    const char* source;  // a folder whose file s is pasted
    const char* extension;
    std::vector<std::string> copy, list;  // @ stands for the case's folder
    const char* said;                    // after the folder's path
  };
  const Place places[] = {
      {"host folder", "hf", "source", ".txt",
       {"submit \"EXPROOT DIR=@/source\"", "select 1 in list#1", "command \"COPYSELS\"", "close"},
       {"submit \"EXPROOT DIR=@/hf\""},
       " changed since it was listed: it was moved, removed or replaced."},
      {"library", "data/libraries/sales", "data/libraries/backup", ".zoldat",
       {"submit \"EXPROOT LIB=BACKUP\"", "select 1 in list#1", "command \"COPYSELS\"", "close"},
       {"submit \"EXPROOT LIB=SALES\""},
       " of library SALES changed since its members were listed: it was moved, removed or replaced."},
  };
  const std::pair<const char*, std::vector<std::string>> commands[] = {
      {"DELETE", {"select 1 2 in list#1", "command \"DELETE\"", "answer ok"}},
      {"RENAME", {"select 1 in list#1", "command \"RENAME\"", "type \"Z\" in entry#1", "press \"OK\""}},
      {"PASTESELS", {"command \"PASTESELS\""}},
  };
  int round = 0;
  for (const Place& place : places)
    for (const PutInPlace put : {PutInPlace::Link, PutInPlace::Folder})
      for (const auto& [command, steps] : commands) {
        SCOPED_TRACE(std::string(place.name) + " " + command + (put == PutInPlace::Link ? " link" : " folder"));
        const fs::path root = dir_ / ("case" + std::to_string(++round));
        const fs::path listed = root / place.listed, other = root / "other", source = root / place.source;
        for (const fs::path& f : {listed, other, source, root / "data"}) fs::create_directories(f);
        for (const char* n : {"a", "b"}) {
          Write(listed / (n + std::string(place.extension)), std::string("listed ") + n);
          Write(other / (n + std::string(place.extension)), std::string("other ") + n);
        }
        Write(source / (std::string("s") + place.extension), "source");
        const std::string otherHeld = Held(other), listedHeld = Held(listed);
        Session session((root / "data").string());
        session.Steps(Placed(root, place.copy));
        session.Steps(Placed(root, place.list));
        Swap(listed, other, put);
        std::vector<std::string> typed = steps;
        typed.insert(typed.end(), {"answer ok", "close"});
        const std::string out = Joined(session.Steps(typed));
        // A link is no folder to paste files into, and the paste says so before it copies.
        const bool noFolder = put == PutInPlace::Link && &place == &places[0] && std::string(command) == "PASTESELS";
        const std::string said = noFolder ? listed.string() + " is not a folder: nothing can be pasted into it."
                                          : "ERROR: The folder " + listed.string() + place.said;
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(session.Wait(), 0);
        EXPECT_EQ(Held(other), otherHeld);
        if (put == PutInPlace::Folder) {
          EXPECT_EQ(Held(listed), otherHeld);
        }
        EXPECT_EQ(Held(listed.string() + ".moved"), listedHeld);
      }
}

// Two sessions paste one name into a library both have listed: the second is asked, as for
// a member it listed, and No keeps the first one's member.
TEST_F(ChangedFolders, AMemberAnotherSessionMadeAfterTheListingIsAskedAboutBeforeItIsReplaced) {
  const fs::path data = dir_ / "data", sales = data / "libraries/sales";
  for (const char* library : {"sales", "backup", "archive"}) fs::create_directories(data / "libraries" / library);
  Write(data / "libraries/backup/q1.zoldat", "backup");
  Write(data / "libraries/archive/q1.zoldat", "archive");
  Session first(data.string()), second(data.string());
  for (Session* s : {&first, &second}) {
    s->Steps({"submit \"EXPROOT LIB=" + std::string(s == &first ? "BACKUP" : "ARCHIVE") + "\"",
              "command \"SELECT_ALL\"", "command \"COPYSELS\"", "close"});
    s->Steps({"submit \"EXPROOT LIB=SALES\""});
  }
  EXPECT_EQ(second.Steps({"command \"PASTESELS\""}).find("[box]"), std::string::npos);
  ASSERT_EQ(zoltest::ReadFile(sales / "q1.zoldat"), "archive");

  std::string out = first.Steps({"command \"PASTESELS\"", "answer cancel"});
  EXPECT_NE(out.find("exists already.  Do you want to replace it?"), std::string::npos) << out;
  EXPECT_EQ(zoltest::ReadFile(sales / "q1.zoldat"), "archive");
  out = first.Steps({"command \"PASTESELS\"", "answer ok", "close"});
  EXPECT_NE(out.find("exists already.  Do you want to replace it?"), std::string::npos) << out;
  EXPECT_EQ(zoltest::ReadFile(sales / "q1.zoldat"), "backup");
  EXPECT_EQ(zoltest::NamesIn(sales), std::vector<std::string>{"q1.zoldat"});
  second.Steps({"close"});
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

// What another process did to a member or a file between the listing and the command is
// what the user is told.
TEST_F(ChangedFolders, AFileChangedSinceItWasListedIsToldAsItIs) {
  struct Case {
    const char* name;
    std::vector<std::string> listing;
    void (*change)(const fs::path& root);
    std::vector<std::string> command;
    const char* said;
  };
  const Case cases[] = {
      {"a member's file became a folder",
       {"submit \"EXPROOT LIB=SALES\""},
       [](const fs::path& root) {
         fs::remove(root / "data/libraries/sales/a.zoldat");
         fs::create_directories(root / "data/libraries/sales/a.zoldat/inside");
       },
       {"select 1 in list#1", "command \"DELETE\"", "answer ok"},
       "ERROR: Something other than a file is at the member's file name; it is left as it is."},
      {"a member to paste is gone",
       {"submit \"EXPROOT LIB=SALES\"", "command \"SELECT_ALL\"", "command \"COPYSELS\"", "close",
        "submit \"EXPROOT LIB=EMPTY\""},
       [](const fs::path& root) { fs::remove(root / "data/libraries/sales/a.zoldat"); },
       {"command \"PASTESELS\""},
       "ERROR: The member's file is gone: it was moved or removed since the library was listed."},
      {"a member to rename is gone",
       {"submit \"EXPROOT LIB=SALES\""},
       [](const fs::path& root) { fs::remove(root / "data/libraries/sales/a.zoldat"); },
       {"select 1 in list#1", "command \"RENAME\"", "type \"Z\" in entry#1", "press \"OK\""},
       "ERROR: The member's file is gone: it was moved or removed since the library was listed."},
      {"a file to delete is gone",
       {"submit \"EXPROOT DIR=@/files\""},
       [](const fs::path& root) { fs::remove(root / "files/a.txt"); },
       {"select 1 in list#1", "command \"DELETE\"", "answer ok"},
       "@/files/a.txt is no longer there: something moved or removed it after it was listed."},
      {"a file to paste is gone",
       {"submit \"EXPROOT DIR=@/files\"", "command \"SELECT_ALL\"", "command \"COPYSELS\"", "close",
        "submit \"EXPROOT DIR=@/data\""},
       [](const fs::path& root) { fs::remove(root / "files/a.txt"); },
       {"command \"PASTESELS\""},
       "@/files/a.txt is no longer there: something moved or removed it after it was listed."},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("told" + std::to_string(++round));
    for (const char* folder : {"data/libraries/sales", "data/libraries/empty", "files"})
      fs::create_directories(root / folder);
    Write(root / "data/libraries/sales/a.zoldat", "a");
    Write(root / "files/a.txt", "a");
    Session session((root / "data").string());
    session.Steps(Placed(root, c.listing));
    c.change(root);
    std::vector<std::string> steps = Placed(root, c.command);
    steps.insert(steps.end(), {"answer ok", "close"});
    const std::string said = Placed(root, {c.said})[0];
    const std::string out = Joined(session.Steps(steps));
    EXPECT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(session.Wait(), 0);
  }
}

// Whether the process holds open a file it is writing in `folder` that has no name there
// yet (an unnamed file, or one the system shows as deleted), or one of the writer's
// temporaries, or a file of `name` that is not yet `size` bytes long: a copy under way.
bool CopyUnderWay(int pid, const fs::path& folder, const std::string& name, uintmax_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (target.rfind(folder.string() + "/", 0) != 0) continue;
    const std::string file = target.substr(folder.string().size() + 1);
    if (file.ends_with(" (deleted)") || sim::IsWriterTemporary(file)) return true;
    if (file == name && fs::file_size(folder / name, ec) < size) return true;
  }
  return false;
}

// Killed while a copy to a new member name is under way, a session leaves nothing under
// the member's name, and the next session lists no such member.
TEST_F(ChangedFolders, ACopyToANewMemberKilledHalfwayLeavesNothingUnderItsName) {
  const fs::path data = dir_ / "data", sales = data / "libraries/sales";
  fs::create_directories(sales);
  fs::create_directories(data / "libraries/backup");
  constexpr uintmax_t kSize = uintmax_t{64} << 20;
  {
    std::ofstream big(data / "libraries/backup/big.zoldat", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (uintmax_t i = 0; i < (kSize >> 20); ++i) big << block;
  }
  int killedMidway = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Session session(data.string());
    session.Steps({"submit \"EXPROOT LIB=BACKUP\"", "command \"SELECT_ALL\"", "command \"COPYSELS\"", "close",
                   "submit \"EXPROOT LIB=SALES\""});
    // The paste runs while this waits for the copy to be under way, and kills it then.
    const int pid = session.pid();
    std::atomic<bool> pasted = false;
    std::thread paste([&session, &pasted] {
      session.Steps({"command \"PASTESELS\""});
      pasted = true;
    });
    // A loaded machine may take long to start the copy: the wait is by the clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool seen = false;
    while (!seen && !pasted && std::chrono::steady_clock::now() < deadline) {
      seen = CopyUnderWay(pid, sales, "big.zoldat", kSize);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    paste.join();
    session.Kill();
    killedMidway += seen;
    // Nothing half written under the name: absent, or whole if the copy won the race.
    std::error_code ec;
    if (fs::exists(sales / "big.zoldat", ec)) {
      EXPECT_EQ(fs::file_size(sales / "big.zoldat"), kSize);
    }
    fs::remove(sales / "big.zoldat", ec);
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    EXPECT_EQ(libraries.FindMember(*libraries.Find("SALES"), "DATA", "BIG"), nullptr);
    EXPECT_EQ(zoltest::NamesIn(sales), std::vector<std::string>{});
  }
  EXPECT_GT(killedMidway, 0);
}

}  // namespace
