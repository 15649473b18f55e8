// Sessions of zolhost fed a step at a time while this test, as another process, changes
// their folders between the user's turns or at a file call a session stops at
// (tests/support/stop_at.cpp): a host folder or a library listed in an Explorer and then
// moved away, with a link to another folder (or another folder) put at its path, is not
// acted in by DELETE, RENAME or PASTESELS, nor below it by a tree's delete or a move's
// removal; a library listed again shows what a shell or another session did to its
// folder; a member another session made after the listing is asked about before it is
// replaced; a file swapped under a copy is not copied; and a session killed in the middle
// of a copy or between a table's two files leaves nothing half made.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;

using Session = zoltest::ZolhostSession;
using zoltest::TreeOf;

// The transcript with each box's lines joined into one text, as the user reads it.
std::string Joined(std::string out) { return zoltest::JoinedBoxes(std::move(out)); }

// The lines with each @ standing for the folder.
std::vector<std::string> Placed(const fs::path& folder, std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, folder.string());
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

// A tree's DELETE, and a move's removal of its source, act only in the folder that was
// listed, by descriptor at every depth: with a folder above it swapped for a link, or the
// folder itself for another, while the question waits or during the walk, nothing outside
// it and nothing never listed is removed.
TEST_F(ChangedFolders, ATreeIsRemovedOnlyWhereItWasListed) {
  const std::vector<std::string> del = {"submit \"EXPROOT DIR=@/top\"", "select \"tree\" in list#1",
                                        "command \"DELETE\"", "answer ok"};
  const std::vector<std::string> move = {"submit \"EXPROOT DIR=@/top\"",
                                         "node drag \"@/top\" \"tree\" onto \"@/top\" \"b\" in tree#1 move"};
  // The folder above swapped for a link to `other`, or the folder itself for a copy of
  // other's.
  auto linkAbove = [](const fs::path& root) {
    fs::rename(root / "top", root / "top.moved");
    fs::create_directory_symlink(root / "other", root / "top");
  };
  auto otherInPlace = [](const fs::path& root) {
    fs::rename(root / "top/tree", root / "top/tree.moved");
    fs::copy(root / "other/tree", root / "top/tree", fs::copy_options::recursive);
  };
  enum Held { Listed, Other, Emptied, None };
  // After the folder question: delete everything, and hear what changed.
  const std::vector<std::string> yes = {"answer yes", "answer ok", "close"};
  struct Case {
    const char* name;
    std::vector<std::string> steps, rest;  // the change is made between them
    const char* stop;  // the walk's file call the change is made at; none: while the question waits
    void (*change)(const fs::path& root);
    const char* said;  // the folder the session says changed, below the case's folder; none: nothing
    std::vector<std::pair<const char*, Held>> after;
  };
  const Case cases[] = {
      {"delete, a link above while the question waits", del, yes, nullptr, linkAbove, "top",
       {{"other/tree", Other}, {"top.moved/tree", Listed}}},
      {"delete, another folder in place while the question waits", del, yes, nullptr, otherInPlace, "top/tree",
       {{"other/tree", Other}, {"top/tree", Other}, {"top/tree.moved", Listed}}},
      {"delete, a link above during the walk", del, yes, "unlinkat f1.txt", linkAbove, "top",
       {{"other/tree", Other}, {"top.moved/tree", Emptied}}},
      {"move, a link above during the source's removal", move, {"close"}, "unlinkat f1.txt", linkAbove, nullptr,
       {{"other/tree", Other}, {"top.moved/b/tree", Listed}, {"top.moved/tree", None}}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("tree" + std::to_string(++round));
    for (const char* side : {"top", "other"}) {
      fs::create_directories(root / side / "tree/sub");
      Write(root / side / "tree/f1.txt", side + std::string(" f1"));
      Write(root / side / "tree/sub/f2.txt", side + std::string(" f2"));
    }
    fs::create_directories(root / "top/b");
    fs::create_directories(root / "data");
    const std::string held[] = {TreeOf(root / "top/tree"), TreeOf(root / "other/tree"), "", "<none>"};
    std::string out;
    if (c.stop) {
      Session session((root / "data").string(), c.stop);
      std::vector<std::string> steps = Placed(root, c.steps);
      steps.insert(steps.end(), c.rest.begin(), c.rest.end());
      session.Feed(steps);
      ASSERT_TRUE(session.WaitStopped());
      c.change(root);
      session.Resume();
      out = Joined(session.Rest());
      EXPECT_EQ(session.Wait(), 0);
    } else {
      Session session((root / "data").string());
      out = session.Steps(Placed(root, c.steps));
      ASSERT_NE(out.find("The folder is not empty."), std::string::npos) << out;
      c.change(root);
      out = Joined(session.Steps(c.rest));
      EXPECT_EQ(session.Wait(), 0);
    }
    if (c.said) {
      EXPECT_NE(out.find("ERROR: The folder " + (root / c.said).string() + " changed since it was listed"),
                std::string::npos)
          << out;
    } else {
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    }
    for (const auto& [folder, what] : c.after) EXPECT_EQ(TreeOf(root / folder), held[what]) << folder;
  }
}

// A folder row whose folder is swapped while its question or prompt waits: DELETE does not
// remove the file put at its name, RENAME does not rename the link put in its place.
TEST_F(ChangedFolders, AFolderRowChangedWhileItsQuestionWaitsIsNotActedOn) {
  struct Case {
    const char* name;
    std::vector<std::string> asked, answered;  // the change is made between them
    void (*put)(const fs::path& sub, const fs::path& other);
  };
  const Case cases[] = {
      {"DELETE, a file at its name",
       {"select \"sub\" in list#1", "command \"DELETE\""},
       {"answer ok"},
       [](const fs::path& sub, const fs::path&) { Write(sub, "put"); }},
      {"RENAME, a link in its place",
       {"select \"sub\" in list#1", "command \"RENAME\""},
       {"type \"Z\" in entry#1", "press \"OK\""},
       [](const fs::path& sub, const fs::path& other) { fs::create_directory_symlink(other, sub); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("row" + std::to_string(++round)), sub = root / "hf/sub", other = root / "other";
    for (const fs::path& f : {sub, other, root / "data"}) fs::create_directories(f);
    Session session((root / "data").string());
    session.Steps(Placed(root, {"submit \"EXPROOT DIR=@/hf\""}));
    session.Steps(c.asked);
    fs::rename(sub, root / "hf/sub.moved");
    c.put(sub, other);
    std::vector<std::string> steps = c.answered;
    steps.insert(steps.end(), {"answer ok", "close"});
    const std::string out = Joined(session.Steps(steps));
    EXPECT_NE(out.find("ERROR: The folder " + sub.string() + " changed since it was listed"), std::string::npos)
        << out;
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_EQ(zoltest::NamesIn(root / "hf"), (std::vector<std::string>{"sub", "sub.moved"}));
    if (fs::is_symlink(sub)) {
      EXPECT_EQ(fs::read_symlink(sub), other);
    } else {
      EXPECT_EQ(zoltest::ReadFile(sub), "put");
    }
  }
}

// A folder a copy has just made, swapped for a link to another folder or for another
// folder (at the file call just after the folder is made) before anything is copied into
// it: nothing lands in the other folder, the copy says which folder was replaced, and a
// move keeps its source.
TEST_F(ChangedFolders, ACopyWritesOnlyIntoTheFoldersItMade) {
  const std::vector<std::string> copied = {"submit \"EXPROOT DIR=@/work\"", "select \"tree\" in list#1",
                                           "command \"COPYSELS\"", "close", "submit \"EXPROOT DIR=@/work\""};
  auto with = [&copied](std::vector<std::string> more) {
    more.insert(more.begin(), copied.begin(), copied.end());
    return more;
  };
  const std::string told = "ERROR: The folder @, just made by the copy, was replaced";
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* made;  // below work/dst
    std::string said;  // @ stands for the folder made
    PutInPlace put = PutInPlace::Link;
  };
  const std::vector<std::string> paste = with({"command \"PASTESELS DIRDEST='@/work/dst'\"", "answer ok"});
  const Case cases[] = {
      {"PASTESELS DIRDEST=, depth 1", paste, "tree", told},
      {"PASTESELS DIRDEST=, depth 2", paste, "tree/sub", told},
      {"PASTESELS DIRDEST=, another folder at depth 1", paste, "tree", told, PutInPlace::Folder},
      // The routine tells its caller, who shows nothing here.
      {"routine 41", {"submit \"EXPROOT DIR=@/work\"", "call 41 \"@/work/tree\" \"@/work/dst\" frame &1"}, "tree",
       "call 41: status 0x80001034"},
      {"a tree dragged to move",
       {"submit \"EXPROOT DIR=@/work\"", "node drag \"@/work\" \"tree\" onto \"@/work\" \"dst\" in tree#1 move",
        "answer ok"},
       "tree", told},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("made" + std::to_string(++round)), tree = root / "work/tree";
    for (const fs::path& f : {tree / "sub", root / "work/dst", root / "outside", root / "data"})
      fs::create_directories(f);
    Write(root / "outside/own.txt", "own");
    Write(tree / "f1.txt", "f1");
    Write(tree / "sub/f2.txt", "f2");
    const std::string held = TreeOf(tree);
    const fs::path made = root / "work/dst" / c.made;
    Session session((root / "data").string(), "after mkdirat " + made.filename().string());
    std::vector<std::string> steps = Placed(root, c.steps);
    steps.push_back("close");
    session.Feed(steps);
    ASSERT_TRUE(session.WaitStopped());
    fs::remove(made);
    if (c.put == PutInPlace::Link) fs::create_directory_symlink(root / "outside", made);
    else fs::rename(root / "outside", made);
    session.Resume();
    const std::string out = Joined(session.Rest());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_NE(out.find(Placed(made, {c.said})[0]), std::string::npos) << out;
    EXPECT_EQ(TreeOf(c.put == PutInPlace::Link ? root / "outside" : made), "own.txt=own");
    EXPECT_EQ(TreeOf(tree), held);
  }
}

// A folder's copy reads its source only through what it listed: the source, or a folder
// in it, swapped while a question waits (for a link to another folder, or for another
// folder) is not read again by its path, and nothing of the other folder is copied, nor
// taken as listed at the next question.
TEST_F(ChangedFolders, ACopyReadsOnlyTheTreeItListed) {
  const std::vector<std::string> paste = {"submit \"EXPROOT DIR=@/work\"", "select \"src\" in list#1",
                                          "command \"COPYSELS\"", "close", "submit \"EXPROOT DIR=@/work\"",
                                          "command \"PASTESELS DIRDEST='@/work/dst'\""};
  const std::vector<std::string> move = {"submit \"EXPROOT DIR=@/work\"",
                                         "node drag \"@/work\" \"src\" onto \"@/work\" \"dst\" in tree#1 move"};
  // What is put at `at` (below work) once the listed folder is moved away.
  auto link = [](const fs::path& at, const fs::path& other) { fs::create_directory_symlink(other, at); };
  auto folder = [](const fs::path& at, const fs::path& other) {
    fs::copy(other, at, fs::copy_options::recursive);
  };
  struct Case {
    const char* name;
    const std::vector<std::string>* steps;
    const char* swapped;  // below work, while the first merge question waits
    void (*put)(const fs::path& at, const fs::path& other);
  };
  const Case cases[] = {
      {"paste, the source a link", &paste, "src", link},
      {"paste, the source another folder", &paste, "src", folder},
      {"paste, a folder in it a link", &paste, "src/sub", link},
      {"move, the source a link", &move, "src", link},
      {"move, a folder in it another folder", &move, "src/sub", folder},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("read" + std::to_string(++round)), work = root / "work";
    for (const char* side : {"work/src", "other"}) {
      fs::create_directories(root / side / "sub/deep");
      Write(root / side / "sub/deep/f.txt", side + std::string(" f"));
    }
    // Each level of the copy's target is there already, so each asks before it is merged.
    fs::create_directories(work / "dst/src/sub/deep");
    fs::create_directories(root / "data");
    const fs::path swapped = work / c.swapped;
    const fs::path other = std::string(c.swapped) == "src" ? root / "other" : root / "other/sub";
    const std::string listed = TreeOf(swapped), otherHeld = TreeOf(root / "other");
    Session session((root / "data").string());
    const std::string asked = Joined(session.Steps(Placed(root, *c.steps)));
    ASSERT_NE(asked.find("exists already"), std::string::npos) << asked;
    fs::rename(swapped, swapped.string() + ".moved");
    c.put(swapped, other);
    const std::string out = Joined(session.Steps({"answer yes", "answer ok", "close"}));
    EXPECT_NE(out.find("ERROR: The folder " + swapped.string() + " changed since it was listed"), std::string::npos)
        << out;
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_EQ(TreeOf(work / "dst"), "src/ src/sub/ src/sub/deep/");
    EXPECT_EQ(TreeOf(swapped.string() + ".moved"), listed);
    EXPECT_EQ(TreeOf(root / "other"), otherHeld);
  }
}

// The walk stopped just before it reads a folder at any depth, and that folder swapped
// for a link to a folder outside, or for another folder: nothing outside the tree is
// copied, the copy stops above the folder swapped, and a move keeps what it did not copy.
TEST_F(ChangedFolders, AWalkReadsNoSwappedFolderAtAnyDepth) {
  const std::vector<std::string> paste = {"submit \"EXPROOT DIR=@/work\"", "select \"src\" in list#1",
                                          "command \"COPYSELS\"", "close", "submit \"EXPROOT DIR=@/work\"",
                                          "command \"PASTESELS DIRDEST='@/work/dst'\"", "answer ok", "close"};
  const std::vector<std::string> move = {
      "submit \"EXPROOT DIR=@/work\"", "node drag \"@/work\" \"src\" onto \"@/work\" \"dst\" in tree#1 move",
      "answer ok", "close"};
  struct Case {
    const char* name;
    const std::vector<std::string>* steps;
    const char* swapped;  // below work/src
    PutInPlace put;
    const char* copied;  // what work/dst holds then
  };
  const Case cases[] = {
      {"paste, depth 1 a link", &paste, "a", PutInPlace::Link, "src/"},
      {"paste, depth 2 a link", &paste, "a/b", PutInPlace::Link, "src/ src/a/"},
      {"paste, depth 3 a link", &paste, "a/b/c", PutInPlace::Link, "src/ src/a/ src/a/b/"},
      {"paste, depth 3 another folder", &paste, "a/b/c", PutInPlace::Folder, "src/ src/a/ src/a/b/"},
      {"move, depth 2 a link", &move, "a/b", PutInPlace::Link, "src/ src/a/"},
      {"move, depth 3 another folder", &move, "a/b/c", PutInPlace::Folder, "src/ src/a/ src/a/b/"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("depth" + std::to_string(++round)), src = root / "work/src";
    for (const fs::path& f : {src / "a/b/c", root / "work/dst", root / "outside", root / "data"})
      fs::create_directories(f);
    Write(src / "a/b/c/f.txt", "f");
    Write(root / "outside/secret.txt", "secret");
    const fs::path swapped = src / c.swapped;
    const std::string held = TreeOf(swapped);
    // Stopped at the walk's first open of the folder: the one that would list it.
    Session session((root / "data").string(), "openat " + swapped.filename().string());
    session.Feed(Placed(root, *c.steps));
    ASSERT_TRUE(session.WaitStopped());
    Swap(swapped, root / "outside", c.put);
    session.Resume();
    const std::string out = Joined(session.Rest());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_NE(out.find("ERROR: The folder " + swapped.string() + " changed since it was listed"), std::string::npos)
        << out;
    EXPECT_EQ(TreeOf(root / "work/dst"), c.copied);
    EXPECT_EQ(TreeOf(swapped.string() + ".moved"), held);
    EXPECT_EQ(TreeOf(root / "outside"), "secret.txt=secret");
  }
}

// A tree that holds a fifo, or a second name of a file outside it, dragged to move: the
// fifo is not waited on, and the move, incomplete, keeps its source; the tree with the
// second name goes whole, and the file keeps its name outside.
TEST_F(ChangedFolders, AMovedTreeWaitsOnNoFifoAndKeepsNamesOutsideIt) {
  const fs::path root = dir_ / "odd", work = root / "work";
  for (const fs::path& f : {work / "fifo/sub", work / "linked", work / "dst", root / "outside", root / "data"})
    fs::create_directories(f);
  ASSERT_EQ(::mkfifo((work / "fifo/sub/pipe").c_str(), 0600), 0);
  Write(root / "outside/kept.txt", "kept");
  fs::create_hard_link(root / "outside/kept.txt", work / "linked/kept.txt");
  Session session((root / "data").string());
  const std::string out = Joined(session.Steps(
      Placed(root, {"submit \"EXPROOT DIR=@/work\"",
                    "node drag \"@/work\" \"fifo\" onto \"@/work\" \"dst\" in tree#1 move", "answer ok", "answer ok",
                    "node drag \"@/work\" \"linked\" onto \"@/work\" \"dst\" in tree#1 move", "close"})));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_NE(out.find(work.string() + "/fifo/sub/pipe could not be copied."), std::string::npos) << out;
  EXPECT_NE(out.find("the copy is incomplete"), std::string::npos) << out;
  EXPECT_EQ(zoltest::NamesIn(work / "fifo/sub"), std::vector<std::string>{"pipe"});
  EXPECT_EQ(TreeOf(work / "dst"), "fifo/ fifo/sub/ linked/ linked/kept.txt=kept");
  EXPECT_FALSE(fs::exists(work / "linked"));
  EXPECT_EQ(zoltest::ReadFile(root / "outside/kept.txt"), "kept");
}

// A favourite whose folder was replaced by a link to another folder (between two
// sessions, so that nothing listed the folder it was) is no folder to drop into: a move
// dropped on it writes nothing through the link and keeps its source.
TEST_F(ChangedFolders, ADropOnAFavouriteNowALinkIsRefused) {
  const fs::path root = dir_ / "favourite", favourite = root / "fav", outside = root / "outside";
  for (const fs::path& f : {root / "top", favourite, outside, root / "data"}) fs::create_directories(f);
  Write(root / "top/x.txt", "x");
  {
    Session session((root / "data").string());
    session.Steps(Placed(root, {"submit \"EXPROOT DIR=@/top\"", "command \"NEWFAVOR\"", "type \"Quarter\" in entry#1",
                                "type \"@/fav\" in entry#2", "press \"OK\"", "command \"EXPOPTIONS\"",
                                "select 4 in choice#1", "select \"Favorite Folders\" in list#1", "press \"Add...\"",
                                "press \"Close\"", "close"}));
    EXPECT_EQ(session.Wait(), 0);
  }
  fs::rename(favourite, root / "fav.moved");
  fs::create_directory_symlink(outside, favourite);
  Session session((root / "data").string());
  const std::string out = Joined(session.Steps(Placed(
      root, {"submit \"EXPLORER\"", "node select \"Explorer\" \"Favorite Folders\" in tree#1",
             "command \"EXPROOT DIR=@/top\"",
             "\"My Favorite Folders\": row drag \"x.txt\" in list#1 onto \"Quarter\" in \"Explorer\": list#1 move",
             "answer ok", "\"My Favorite Folders\": close", "close"})));
  EXPECT_NE(out.find(favourite.string() + " is not a folder: nothing can be pasted into it."), std::string::npos)
      << out;
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(zoltest::NamesIn(outside), std::vector<std::string>{});
  EXPECT_EQ(zoltest::ReadFile(root / "top/x.txt"), "x");
}

// A move removes only what its copy read: a file saved over (a new file renamed over the
// old, as editors save) or made in a folder after the copy read it is left where it is,
// and the user is told which; the copy holds what was read.
TEST_F(ChangedFolders, AMoveRemovesOnlyWhatItCopied) {
  // The new version written beside the file and renamed over it.
  auto saveOver = [](const fs::path& file) {
    Write(file.string() + ".new", "saved");
    fs::rename(file.string() + ".new", file);
  };
  const std::vector<std::string> dragFile = {"select \"s.txt\" in list#1",
                                             "row drag \"s.txt\" in list#1 onto \"@/work\" \"dst\" in tree#1 move"};
  const std::vector<std::string> dragTree = {"node drag \"@/work\" \"tree\" onto \"@/work\" \"dst\" in tree#1 move"};
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* stop;  // once the copy has read what it changes
    const char* changed;  // below work
    bool made;  // a new file, else a new version of a copied one
    const char* left;  // what stays of the source, below work
    const char* kept;  // what it holds
  };
  const Case cases[] = {
      {"a file saved over", dragFile, "linkat s.txt", "s.txt", false, "s.txt", "saved"},
      {"a folder's file saved over", dragTree, "linkat f2.txt", "tree/f1.txt", false, "tree",
       "f1.txt=saved sub/ sub/f2.txt=f2"},
      {"a file made in a folder it read", dragTree, "linkat f2.txt", "tree/sub/g.txt", true, "tree",
       "sub/ sub/g.txt=saved"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("move" + std::to_string(++round)), work = root / "work";
    for (const fs::path& f : {work / "tree/sub", work / "dst", root / "data"}) fs::create_directories(f);
    Write(work / "s.txt", "s");
    Write(work / "tree/f1.txt", "f1");
    Write(work / "tree/sub/f2.txt", "f2");
    const std::string tree = TreeOf(work / "tree");
    Session session((root / "data").string(), c.stop);
    std::vector<std::string> steps = Placed(root, c.steps);
    steps.insert(steps.begin(), Placed(root, {"submit \"EXPROOT DIR=@/work\""})[0]);
    steps.insert(steps.end(), {"answer ok", "close"});
    session.Feed(steps);
    ASSERT_TRUE(session.WaitStopped());
    if (c.made) Write(work / c.changed, "saved");
    else saveOver(work / c.changed);
    session.Resume();
    const std::string out = Joined(session.Rest());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_NE(out.find("ERROR: " + (work / c.changed).string() + " is not the file that was copied"),
              std::string::npos)
        << out;
    const fs::path left = work / c.left;
    EXPECT_EQ(fs::is_directory(left) ? TreeOf(left) : zoltest::ReadFile(left), c.kept);
    if (std::string(c.left) == "s.txt") {
      EXPECT_EQ(zoltest::ReadFile(work / "dst/s.txt"), "s");
    } else {
      EXPECT_EQ(TreeOf(work / "dst/tree"), tree);
    }
  }
}

// A file put at a pasted file's name between the host's look at it and its open is not
// copied: a fifo is not waited on, another file is not taken for the one chosen.
TEST_F(ChangedFolders, AHostFileCopyOpensOnlyTheFileItLookedAt) {
  struct Case {
    const char* name;
    void (*put)(const fs::path& file);
  };
  const Case cases[] = {
      {"a fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"another file", [](const fs::path& file) { Write(file, "unchosen"); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("copy" + std::to_string(++round)), chosen = root / "src/s.txt";
    for (const char* folder : {"src", "dst", "data"}) fs::create_directories(root / folder);
    Write(chosen, "chosen");
    // Stopped at its open of the file, and again where it would read a fifo.
    Session session((root / "data").string(), "openat s.txt; read s.txt");
    session.Feed(Placed(root, {"submit \"EXPROOT DIR=@/src\"", "select \"s.txt\" in list#1", "command \"COPYSELS\"",
                               "close", "submit \"EXPROOT DIR=@/dst\"", "command \"PASTESELS\"", "answer ok",
                               "close"}));
    ASSERT_TRUE(session.WaitStopped());
    fs::rename(chosen, root / "src/s.moved");
    c.put(chosen);
    // What a reader of the fifo would get: a writer, and then its end.
    const int writer = ::open(chosen.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    session.Resume();
    if (session.WaitStopped()) {
      if (writer >= 0) ::close(writer);
      session.Resume();
    } else if (writer >= 0) {
      ::close(writer);
    }
    const std::string out = Joined(session.Rest());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_NE(out.find("ERROR: The host file could not be copied or removed."), std::string::npos) << out;
    EXPECT_EQ(zoltest::NamesIn(root / "dst"), std::vector<std::string>{});
  }
}

// A table is two files, its data and its description.  A session killed between any two
// of a rename's, a copy's or a delete's file steps leaves it to the next session to find
// the table whole, under its old name or its new one, or absent: never one file of the
// two, nor a description of the other copy's.
TEST_F(ChangedFolders, ATableKilledBetweenItsTwoFilesIsWholeOrAbsentAtTheNextUse) {
  const std::string described = R"({"table": {"label": "%s", "rows": 1, "rowLength": 8, )"
                                R"("columns": [{"name": "Amount", "type": "num", "length": 8}]}})";
  auto description = [&described](const char* label) {
    std::string text = described;
    text.replace(text.find("%s"), 2, label);
    return text;
  };
  const std::vector<std::string> rename = {"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1",
                                           "command \"RENAME\"", "type \"SUMMARY\" in entry#1", "press \"OK\"",
                                           "close"};
  const std::vector<std::string> paste = {"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1",
                                          "command \"COPYSELS\"", "close", "submit \"EXPROOT LIB=ARCHIVE\"",
                                          "command \"PASTESELS\"", "answer ok", "close"};
  const std::vector<std::string> del = {"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1",
                                        "command \"DELETE\"", "answer ok", "close"};
  // What a library's folder may hold after: one of the forms, each a file with its text.
  struct Case {
    const char* name;
    bool archived;  // ARCHIVE has a table Q of its own, which the paste replaces
    std::vector<std::string> steps;
    const char* stop;
    const char* library;  // whose folder is looked at
    std::vector<std::vector<std::pair<std::string, std::string>>> forms;
  };
  const std::string data = "sales data", old = "archive data", sales = description("Sales"),
                    archive = description("Archive");
  const std::vector<std::pair<std::string, std::string>> salesQ = {{"q.zoldat", data}, {"q.zoldat.json", sales}},
                                                          summary = {{"summary.zoldat", data},
                                                                     {"summary.zoldat.json", sales}},
                                                          archiveQ = {{"q.zoldat", old}, {"q.zoldat.json", archive}},
                                                          none = {};
  const Case cases[] = {
      {"rename, before its first step", false, rename, "renameat2 q.zoldat.json", "sales", {salesQ, summary}},
      {"rename, between its steps", false, rename, "renameat2 q.zoldat", "sales", {salesQ, summary}},
      {"rename, after its steps", false, rename, "unlinkat .q.zoldat.zolstep", "sales", {salesQ, summary}},
      {"new copy, before its data is named", false, paste, "renameat2 q.zoldat", "archive", {none, salesQ}},
      {"new copy, between its steps", false, paste, "renameat q.zoldat.json", "archive", {none, salesQ}},
      {"new copy, after its steps", false, paste, "unlinkat .q.zoldat.zolstep", "archive", {none, salesQ}},
      {"replacing copy, before its data is in place", true, paste, "renameat q.zoldat", "archive",
       {archiveQ, salesQ}},
      {"replacing copy, between its steps", true, paste, "renameat q.zoldat.json", "archive", {archiveQ, salesQ}},
      {"replacing copy, after its steps", true, paste, "unlinkat .q.zoldat.zolstep", "archive",
       {archiveQ, salesQ}},
      {"delete, before its first step", false, del, "unlinkat q.zoldat", "sales", {salesQ, none}},
      {"delete, between its steps", false, del, "unlinkat q.zoldat.json", "sales", {salesQ, none}},
      {"delete, after its steps", false, del, "unlinkat .q.zoldat.zolstep", "sales", {salesQ, none}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / ("table" + std::to_string(++round)), folders = root / "libraries";
    fs::create_directories(folders / "sales");
    fs::create_directories(folders / "archive");
    for (const auto& [file, text] : salesQ) Write(folders / "sales" / file, text);
    if (c.archived)
      for (const auto& [file, text] : archiveQ) Write(folders / "archive" / file, text);
    {
      Session session(root.string(), c.stop);
      session.Feed(c.steps);
      // Not stopped: the session ran to its end, and what it left is judged all the same.
      EXPECT_TRUE(session.WaitStopped()) << c.stop;
      session.Kill();
    }
    // The next session's first use of the library finds the table whole or absent.
    sim::Sim host(sim::SimOptions{root.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    sim::Library* library = libraries.Find(sim::Upper(c.library));
    ASSERT_NE(library, nullptr);
    for (sim::Member& member : library->Members()) EXPECT_NE(member.Description(), nullptr) << member.name;
    std::vector<std::pair<std::string, std::string>> held;
    for (const std::string& name : zoltest::NamesIn(folders / c.library))
      held.emplace_back(name, zoltest::ReadFile(folders / c.library / name));
    EXPECT_NE(std::find(c.forms.begin(), c.forms.end(), held), c.forms.end()) << ::testing::PrintToString(held);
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

// The first cell of each row of each list a drawing shows, list by list.
std::vector<std::vector<std::string>> ListedRows(const std::string& out) {
  std::vector<std::vector<std::string>> lists;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (line.find(" list#1 ") != std::string::npos && line.find(" rows") != std::string::npos) {
      lists.emplace_back();
    } else if (!lists.empty() && at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at]))) {
      const size_t open = line.find(": \"", at), close = line.find('"', open + 3);
      if (open != std::string::npos && close != std::string::npos)
        lists.back().push_back(line.substr(open + 3, close - open - 3));
    }
  }
  return lists;
}

// A library's list follows its folder when the user asks for it again: what a shell and
// another session added, renamed or removed since the library was first read shows on
// REFRESH (its catalogs' nodes too), in a new Explorer (and the window open before
// follows) and in a selector; a member that came brings its description.
TEST_F(ChangedFolders, ALibrarysListFollowsItsFolderWhenAskedForAgain) {
  using Lists = std::vector<std::vector<std::string>>;
  const fs::path data = dir_ / "lists", sales = data / "libraries/sales";
  fs::create_directories(sales);
  for (const char* name : {"q1", "q2", "q3"}) Write(sales / (name + std::string(".zoldat")), name);
  Write(sales / "q2.zoldat.json", R"({"table": {"label": "Second"}})");
  Write(sales / "shapes.zolcat", R"({"entries": []})");
  Session a(data.string());
  std::string out = a.Steps({"submit \"EXPROOT LIB=SALES\"", "node expand \"Sales\" in tree#1", "show"});
  EXPECT_EQ(ListedRows(out), (Lists{{"Q1", "Q2", "Q3", "SHAPES"}})) << out;

  fs::rename(sales / "q1.zoldat", sales / "q7.zoldat");
  fs::remove(sales / "q3.zoldat");
  Write(sales / "q8.zoldat", "q8");
  Write(sales / "q8.zoldat.json", R"({"table": {"label": "Eighth"}})");
  Session b(data.string());
  b.Steps({"submit \"EXPROOT LIB=SALES\"", "select \"Q2\" in list#1", "command \"RENAME\"", "type \"Q5\"",
           "press \"OK\"", "command \"NEWCAT\"", "type \"FORMS\"", "press \"OK\"", "close"});
  EXPECT_EQ(b.Wait(), 0);
  // A catalog the first session has listed is held open by it (another session's delete
  // would wait for it): the shell takes it away.
  for (const char* file : {"shapes.zolcat", "shapes.zolcatdb", "shapes.zolcatdb-wal", "shapes.zolcatdb-shm"})
    fs::remove(sales / file);
  out = a.Steps({"command \"REFRESH\"", "show"});
  EXPECT_EQ(ListedRows(out), (Lists{{"FORMS", "Q5", "Q7", "Q8"}})) << out;
  EXPECT_NE(out.find("choice#1 items \"Sales\", \"    FORMS\"; item 1"), std::string::npos) << out;

  fs::remove(sales / "q7.zoldat");
  out = a.Steps({"submit \"EXPROOT LIB=SALES\"", "show"});
  EXPECT_EQ(ListedRows(out), (Lists{{"FORMS", "Q5", "Q8"}, {"FORMS", "Q5", "Q8"}})) << out;

  Write(sales / "q9.zoldat", "q9");
  a.Steps({"close", "close"});
  out = a.Steps({"frame \"Members\" 24 80", "control 0x2003 8220=1 8238=1", "activate \"SALES\" in list#1", "show"});
  EXPECT_EQ(ListedRows(out), (Lists{{"FORMS", "Q5", "Q8", "Q9"}})) << out;
  for (const auto& [member, label] : {std::pair{"Q5", "Second"}, std::pair{"Q8", "Eighth"}}) {
    out = a.Steps({"select \"" + std::string(member) + "\" in list#1", "press \"Open\"", "get control#1 8214"});
    EXPECT_NE(out.find("8214: 1 {\"" + std::string(label) + "\"}"), std::string::npos) << out;
  }
  EXPECT_EQ(a.Wait(), 0);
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

// Killed while a copy to a new member name is under way (before a byte is written, halfway,
// or whole but not yet named), a session leaves nothing under the member's name, and the
// next session lists no such member.
TEST_F(ChangedFolders, ACopyToANewMemberKilledHalfwayLeavesNothingUnderItsName) {
  const fs::path data = dir_ / "data", sales = data / "libraries/sales";
  fs::create_directories(sales);
  fs::create_directories(data / "libraries/backup");
  constexpr int kBlocks = 128;  // of the 64 KB a copy reads at a time
  {
    std::ofstream big(data / "libraries/backup/big.zoldat", std::ios::binary);
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < kBlocks; ++i) big << block;
  }
  const std::string stops[] = {"openat big.zoldat", "read big.zoldat " + std::to_string(kBlocks / 2),
                               "linkat big.zoldat"};
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    {
      Session session(data.string(), stop);
      session.Feed({"submit \"EXPROOT LIB=BACKUP\"", "command \"SELECT_ALL\"", "command \"COPYSELS\"", "close",
                    "submit \"EXPROOT LIB=SALES\"", "command \"PASTESELS\"", "close"});
      ASSERT_TRUE(session.WaitStopped());
      session.Kill();
    }
    EXPECT_EQ(zoltest::NamesIn(sales), std::vector<std::string>{});
    sim::Sim host(sim::SimOptions{data.string()});
    sim::Libraries& libraries = host.area<sim::Libraries>();
    EXPECT_EQ(libraries.FindMember(*libraries.Find("SALES"), "DATA", "BIG"), nullptr);
  }
}

}  // namespace
