// Another session or a shell acts first: between what a window of session A showed (a
// question, a prompt, a sheet, a list) and the act that answers it, session B or a shell
// changes the member in one of the ways a user can.  Each act is then refused and told,
// or acts on exactly what A was shown; what the other side did is there afterwards.  A
// catalog's move removes only the entries its copy read, and a database made at a name
// starts from its own content, whatever log a killed session left there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "tests/support/library_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"

namespace {

namespace fs = std::filesystem;
using zoltest::FolderFiles;
using zoltest::HeldFiles;
using zoltest::JoinedBoxes;
using zoltest::LeaveInLog;
using zoltest::WriteFile;
using zoltest::ZolhostSession;

std::string TableDescription(const std::string& label) { return R"({"table": {"label": ")" + label + R"("}})"; }

// Makes the databases of the data folder's catalogs from their seeds, as a session does.
void MakeDatabases(const fs::path& data) {
  sim::Sim host(sim::SimOptions{data.string()});
  for (auto& [libref, library] : host.area<sim::Libraries>().All()) library.Members();
}

// The files of a folder with those of member `from` under the name `to` (lower case).
FolderFiles Renamed(FolderFiles files, const std::string& from, const std::string& to) {
  FolderFiles out;
  for (auto& [name, bytes] : files)
    out[name.rfind(from + ".", 0) == 0 ? to + name.substr(from.size()) : name] = std::move(bytes);
  return out;
}

class ActedFirst : public ::testing::Test {
 protected:
  zoltest::TempFolder dir_;
  fs::path root() const { return fs::path(dir_.Path()); }
};

// One row each of what A does by what its window showed, what the other side does while
// the window waits, and what comes of it.  SALES holds Q (data and description), C (a
// catalog) and X; OTHER holds what is pasted from it.
TEST_F(ActedFirst, WhatAWindowShowedIsActedOnOrTheActIsRefused) {
  // An act: the steps that show A something and leave it waiting, and those that answer.
  struct Act {
    std::vector<std::string> shown, answered;
  };
  const std::vector<std::string> sales = {"submit \"EXPROOT LIB=SALES\""};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> pasteFromOther = {"submit \"EXPROOT LIB=SALES\"", "close",
                                                   "submit \"EXPROOT LIB=OTHER\""};
  const std::map<std::string, Act> acts = {
      {"DELETE Q", {with(sales, {"select \"Q\" in list#1", "command \"DELETE\""}), {"answer ok"}}},
      {"RENAME Q to R",
       {with(sales, {"select \"Q\" in list#1", "command \"RENAME\""}), {"type \"R\" in entry#1", "press \"OK\""}}},
      {"DELETE C", {with(sales, {"select \"C\" in list#1", "command \"DELETE\""}), {"answer ok"}}},
      {"RENAME C to D",
       {with(sales, {"select \"C\" in list#1", "command \"RENAME\""}), {"type \"D\" in entry#1", "press \"OK\""}}},
      {"paste replacing Q",
       {with(pasteFromOther, {"select \"Q\" in list#1", "command \"COPYSELS\"", "command \"PASTESELS DEST=SALES\""}),
        {"answer ok"}}},
      {"paste replacing C",
       {with(pasteFromOther, {"select \"C\" in list#1", "command \"COPYSELS\"", "command \"PASTESELS DEST=SALES\""}),
        {"answer ok"}}},
      {"paste onto the free name N",
       {with(pasteFromOther, {"select \"N\" in list#1", "command \"COPYSELS\""}),
        {"command \"PASTESELS DEST=SALES\""}}},
      {"move Q to BACKUP",
       {{"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1", "node select \"Libraries\" \"Sales\" in tree#1"},
        {"row drag \"Q\" in list#1 onto \"Libraries\" \"Backup\" in tree#1 move"}}},
      {"label of Q on its sheet",
       {with(sales, {"row key 80 \"Q\" in list#1", "\"Sales.Q Properties\": row expand \"Label\" in 8206#1",
                     "type \"Mine\"", "press \"OK\""}),
        {"\"Sales.Q Properties\": press \"OK\""}}},
      {"description of C's entry on its sheet",
       {with(sales, {"node select \"Sales\" \"C\" in tree#1", "row key 80 \"ORIGINAL\" in list#1",
                     "\"Sales.c.original.Source Properties\": row menu \"Description:\" in 8206#1",
                     "pick \"Edit Description\"", "type \"mine\" in entry#1", "press \"OK\""}),
        {"\"Sales.c.original.Source Properties\": press \"OK\""}}},
  };
  // What the other side does: B's steps, or a shell's change of the library's folder.
  struct Interference {
    std::vector<std::string> b;
    std::function<void(const fs::path& sales, const fs::path& data)> shell;
  };
  const std::vector<std::string> bSales = {"submit \"EXPROOT LIB=SALES\""};
  const std::map<std::string, Interference> interferences = {
      {"B deletes Q and pastes a Q of its own",
       {{"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1", "command \"DELETE\"", "answer ok", "close",
         "submit \"EXPROOT LIB=OTHER\"", "select \"Q\" in list#1", "command \"COPYSELS\"",
         "command \"PASTESELS DEST=SALES\"", "close"},
        nullptr}},
      {"a shell removes Q and makes it again",
       {{},
        [](const fs::path& s, const fs::path&) {
          fs::remove(s / "q.zoldat");
          fs::remove(s / "q.zoldat.json");
          WriteFile(s / "q.zoldat", "made again");
        }}},
      {"B writes Q's label",
       {with(bSales, {"row key 80 \"Q\" in list#1", "\"Sales.Q Properties\": row expand \"Label\" in 8206#1",
                      "type \"Theirs\"", "press \"OK\"", "\"Sales.Q Properties\": press \"OK\"", "close"}),
        nullptr}},
      {"a shell saves Q's data anew",
       {{},
        [](const fs::path& s, const fs::path&) {
          WriteFile(s / "q.zoldat.new", "saved");
          fs::rename(s / "q.zoldat.new", s / "q.zoldat");
        }}},
      {"a shell copies a member R in",
       {{},
        [](const fs::path& s, const fs::path&) {
          WriteFile(s / "r.zoldat", "shell r");
          WriteFile(s / "r.zoldat.json", TableDescription("Shell R"));
        }}},
      {"B pastes a member R", {{"submit \"EXPROOT LIB=OTHER\"", "select \"R\" in list#1", "command \"COPYSELS\"",
                                "command \"PASTESELS DEST=SALES\"", "close"},
                               nullptr}},
      {"a shell puts a TABLE R in",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "r.zoltab", "shell table r"); }}},
      {"a shell puts an R in another spelling",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "R.zoldat", "shell R"); }}},
      {"a shell puts an R with its extension in capitals",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "r.ZOLDAT", "shell R"); }}},
      {"a shell puts a file at N",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "n.zoldat", "shell n"); }}},
      {"a shell puts an N with its extension in capitals",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "n.ZOLDAT", "shell N"); }}},
      {"a shell puts an N in another spelling",
       {{}, [](const fs::path& s, const fs::path&) { WriteFile(s / "N.zoldat", "shell N"); }}},
      {"a shell puts a member N in",
       {{},
        [](const fs::path& s, const fs::path&) {
          WriteFile(s / "n.zoldat", "shell n");
          WriteFile(s / "n.zoldat.json", TableDescription("Shell N"));
        }}},
      {"a shell puts another catalog at C",
       {{},
        [](const fs::path& s, const fs::path& data) {
          fs::remove(s / "c.zolcatdb");
          fs::copy_file(data / "libraries/other/c.zolcatdb", s / "c.zolcatdb");
        }}},
      {"B renames C's entry",
       {with(bSales, {"node select \"Sales\" \"C\" in tree#1", "select 1 in list#1", "command \"RENAME\"",
                      "type \"THEIRS\" in entry#1", "press \"OK\"", "close"}),
        nullptr}},
      {"B writes the description of C's entry",
       {with(bSales, {"node select \"Sales\" \"C\" in tree#1", "row key 80 \"ORIGINAL\" in list#1",
                      "\"Sales.c.original.Source Properties\": row menu \"Description:\" in 8206#1",
                      "pick \"Edit Description\"", "type \"theirs\" in entry#1", "press \"OK\"",
                      "\"Sales.c.original.Source Properties\": press \"OK\"", "close"}),
        nullptr}},
      {"B gives C's other entry the name of the first",
       {with(bSales, {"node select \"Sales\" \"C\" in tree#1", "select \"ORIGINAL\" in list#1", "command \"DELETE\"",
                      "answer ok", "select \"SECOND\" in list#1", "command \"RENAME\"", "type \"ORIGINAL\" in entry#1",
                      "press \"OK\"", "close"}),
        nullptr}},
      {"a killed session left a catalog D",
       {{},
        [](const fs::path& s, const fs::path& data) {
          fs::copy_file(data / "libraries/other/c.zolcatdb", s / "d.zolcatdb");
          ASSERT_TRUE(LeaveInLog(s / "d.zolcatdb", "UPDATE entries SET name = 'KILLED' WHERE name = 'OTHER'"));
        }}},
  };
  // Refused: told `said`, SALES as the other side left it.  Done: SALES as `done` makes it
  // of what the other side left, once the user answered what was `said`, if anything.
  const std::string notListed = "is not the one that was listed";
  const std::string taken = "ERROR: A member of the new name exists already.";
  using Done = std::function<FolderFiles(FolderFiles)>;
  struct Row {
    const char* act;
    const char* interference;
    std::string said;  // empty: done
    Done done = nullptr;
    const char* answer = "answer ok";  // to what is said
  };
  const Row rows[] = {
      {"DELETE Q", "B deletes Q and pastes a Q of its own", notListed},
      {"DELETE Q", "a shell removes Q and makes it again", notListed},
      {"DELETE Q", "B writes Q's label", notListed},
      {"DELETE Q", "a shell saves Q's data anew", notListed},
      {"RENAME Q to R", "B deletes Q and pastes a Q of its own", notListed},
      {"RENAME Q to R", "a shell removes Q and makes it again", notListed},
      {"RENAME Q to R", "B writes Q's label", "", [](FolderFiles f) { return Renamed(f, "q", "r"); }},
      {"RENAME Q to R", "a shell copies a member R in", taken},
      {"RENAME Q to R", "B pastes a member R", taken},
      {"RENAME Q to R", "a shell puts a TABLE R in", taken},
      {"RENAME Q to R", "a shell puts an R in another spelling", taken},
      {"RENAME Q to R", "a shell puts an R with its extension in capitals", taken},
      {"DELETE C", "a shell puts another catalog at C", notListed},
      {"DELETE C", "B renames C's entry", notListed},
      {"RENAME C to D", "a shell puts another catalog at C", notListed},
      {"RENAME C to D", "B renames C's entry", "", [](FolderFiles f) { return Renamed(f, "c", "d"); }},
      {"RENAME C to D", "a killed session left a catalog D", taken},
      {"paste replacing Q", "B deletes Q and pastes a Q of its own", notListed},
      {"paste replacing Q", "B writes Q's label", notListed},
      {"paste replacing Q", "a shell saves Q's data anew", notListed},
      {"paste replacing C", "B renames C's entry", notListed},
      // Asked about as the member it is: kept, or replaced whole.
      {"paste onto the free name N", "a shell puts a file at N", "The member SALES.N exists already.", nullptr,
       "answer cancel"},
      {"paste onto the free name N", "a shell puts an N in another spelling", "The member SALES.N exists already.",
       nullptr, "answer cancel"},
      {"paste onto the free name N", "a shell puts an N with its extension in capitals",
       "The member SALES.N exists already.", nullptr, "answer cancel"},
      {"paste onto the free name N", "a shell puts a member N in", "The member SALES.N exists already.",
       [](FolderFiles f) {
         f.erase("n.zoldat.json");
         f["n.zoldat"] = "other n";
         return f;
       }},
      {"move Q to BACKUP", "B writes Q's label", notListed},
      {"move Q to BACKUP", "a shell removes Q and makes it again", notListed},
      {"label of Q on its sheet", "B writes Q's label", "no longer the one that was opened"},
      {"label of Q on its sheet", "a shell removes Q and makes it again", "no longer the one that was opened"},
      {"description of C's entry on its sheet", "B writes the description of C's entry", "in another session after"},
      {"description of C's entry on its sheet", "B gives C's other entry the name of the first",
       "in another session after"},
      {"description of C's entry on its sheet", "B renames C's entry", "cannot be opened"},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.act) + ", " + row.interference);
    const fs::path data = root() / ("row" + std::to_string(++round)), salesFolder = data / "libraries/sales";
    WriteFile(salesFolder / "q.zoldat", "q data");
    WriteFile(salesFolder / "q.zoldat.json", TableDescription("Sales Q"));
    WriteFile(salesFolder / "x.zoldat", "x data");
    WriteFile(salesFolder / "c.zolcat",
              R"({"entries": [{"name": "ORIGINAL", "type": "SOURCE", "lines": ["x"]},)"
              R"( {"name": "SECOND", "type": "SOURCE", "lines": ["y", "z"]}]})");
    WriteFile(data / "libraries/other/q.zoldat", "other q");
    WriteFile(data / "libraries/other/n.zoldat", "other n");
    WriteFile(data / "libraries/other/r.zoldat", "other r");
    WriteFile(data / "libraries/other/c.zolcat", zoltest::CatalogSeedOf("OTHER"));
    fs::create_directories(data / "libraries/backup");
    MakeDatabases(data);
    const Act& act = acts.at(row.act);
    const Interference& other = interferences.at(row.interference);

    ZolhostSession a(data.string());
    a.Steps(act.shown);
    if (!other.b.empty()) {
      ZolhostSession b(data.string());
      const std::string out = JoinedBoxes(b.Steps(other.b));
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      EXPECT_EQ(b.Wait(), 0);
    } else {
      other.shell(salesFolder, data);
    }
    const FolderFiles interfered = HeldFiles(salesFolder);
    std::vector<std::string> answered = act.answered;
    if (!row.said.empty()) answered.push_back(row.answer);
    answered.push_back("close");
    const std::string out = JoinedBoxes(a.Steps(answered));
    EXPECT_EQ(a.Wait(), 0) << out;
    if (row.said.empty()) {
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(row.said), std::string::npos) << out;
    }
    EXPECT_EQ(HeldFiles(salesFolder), row.done ? row.done(interfered) : interfered);
  }
}

// A catalog moved by a drag: another session renames one of its entries after the copy
// read it and before the move removes it, and ends.  The source is left with that change,
// and the user told; the copy holds the catalog as it was read.  (A change made between
// that look and the removal's hold is found under the hold: LibraryFolderTest.)
TEST_F(ActedFirst, ACatalogsMoveRemovesOnlyWhatItsCopyRead) {
  const fs::path data = root() / "data";
  WriteFile(data / "libraries/sales/c.zolcat", zoltest::CatalogSeedOf("ORIGINAL"));
  fs::create_directories(data / "libraries/backup");
  MakeDatabases(data);
  // Stopped once the copy is in place, before the source goes.
  ZolhostSession a(data.string(), "after linkat c.zolcatdb");
  a.Feed({"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1", "node select \"Libraries\" \"Sales\" in tree#1",
          "row drag \"C\" in list#1 onto \"Libraries\" \"Backup\" in tree#1 move", "answer ok", "close"});
  ASSERT_TRUE(a.WaitStopped());
  ZolhostSession b(data.string());
  const std::string changed = JoinedBoxes(
      b.Steps({"submit \"EXPROOT LIB=SALES\"", "node select \"Sales\" \"C\" in tree#1", "select 1 in list#1",
               "command \"RENAME\"", "type \"THEIRS\" in entry#1", "press \"OK\"", "close"}));
  EXPECT_EQ(changed.find("ERROR"), std::string::npos) << changed;
  EXPECT_EQ(b.Wait(), 0);
  a.Resume();
  const std::string out = JoinedBoxes(a.Rest());
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_NE(out.find("ERROR: Member SALES.C changed after it was copied"), std::string::npos) << out;
  EXPECT_EQ(HeldFiles(data / "libraries/sales"),
            (FolderFiles{{"c.zolcat", zoltest::CatalogSeedOf("ORIGINAL")}, {"c.zolcatdb", "entries: THEIRS"}}));
  EXPECT_EQ(HeldFiles(data / "libraries/backup"), (FolderFiles{{"c.zolcatdb", "entries: ORIGINAL"}}));
}

// A catalog's log and index that a killed session left at a name without their database
// are none of a database made there later, by any route: the new catalog holds its own
// entries only.  Where another process still has that index open, the catalog is not made
// and the user is told which file stands in the way.
TEST_F(ActedFirst, ADatabaseMadeAtANameStartsFromItsOwnContent) {
  struct Route {
    const char* name;
    std::vector<std::string> steps;  // @ the case's folder
    const char* entries;             // what K.Q holds after them
    bool ownLog = false;             // the steps leave the log themselves
  };
  const std::vector<std::string> fromOther = {"submit \"EXPROOT LIB=OTHER\"", "select \"Q\" in list#1"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Route routes[] = {
      {"its seed, its database removed", {}, "entries: SEEDED"},
      {"NEWCAT", {"submit \"EXPROOT LIB=K\"", "command \"NEWCAT\"", "type \"Q\"", "press \"OK\"", "close"}, "entries:"},
      {"routine 9 making the catalog",
       {"call 9 record:MemberOrEntrySelectorRequest{mode=2 reference=MemberReference{libref=\"K\" name=\"Q\" "
        "type=\"CATALOG\"} entryType=\"SOURCE\" entryName=CountedName{} flags=0x201}",
        "type \"FIRST\" in entry#1", "press \"Save\""},
       "entries:"},
      {"PASTESELS", with(fromOther, {"command \"COPYSELS\"", "command \"PASTESELS DEST=K\"", "close"}),
       "entries: PASTED"},
      {"routine 59", {"call 59 null name8:OTHER name:Q name8:K name:Q &1"}, "entries: PASTED"},
      {"a drag with move",
       {"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1", "node select \"Libraries\" \"Other\" in tree#1",
        "row drag \"Q\" in list#1 onto \"Libraries\" \"K\" in tree#1 move", "close"},
       "entries: PASTED"},
      {"a database file dropped",
       {"submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\"",
        "\"My Favorite Folders\": row drag \"q.zolcatdb\" in list#1 onto \"K\" in \"Libraries\": list#1",
        "\"My Favorite Folders\": close", "close"},
       "entries: DROPPED"},
      // The session's own change in the log, its seed and database then deleted in a folder
      // Explorer, and a catalog made again at the name.
      {"NEWCAT after the files were deleted in a folder Explorer",
       {"submit \"EXPROOT LIB=K\"", "node select \"K\" \"Q\" in tree#1", "select 1 in list#1", "command \"RENAME\"",
        "type \"STALE\" in entry#1", "press \"OK\"", "close", "submit \"EXPROOT DIR=@/data/libraries/k\"",
        "select \"q.zolcat\" in list#1", "command \"DELETE\"", "answer ok", "select \"q.zolcatdb\" in list#1",
        "command \"DELETE\"", "answer ok", "close", "submit \"EXPROOT LIB=K\"", "command \"NEWCAT\"", "type \"Q\"",
        "press \"OK\"", "close"},
       "entries:", true},
  };
  int round = 0;
  for (const bool held : {false, true})
    for (const Route& route : routes) {
      if (held && std::string(route.name) != "NEWCAT" && std::string(route.name) != "PASTESELS") continue;
      SCOPED_TRACE(std::string(route.name) + (held ? ", its index held by another process" : ""));
      const fs::path place = root() / ("route" + std::to_string(++round)), data = place / "data";
      const fs::path k = data / "libraries/k";
      WriteFile(k / "q.zolcat", zoltest::CatalogSeedOf("KILLED"));
      WriteFile(data / "libraries/other/q.zolcat", zoltest::CatalogSeedOf("PASTED"));
      WriteFile(place / "files/q.zolcat", zoltest::CatalogSeedOf("DROPPED"));
      MakeDatabases(data);
      fs::copy_file(data / "libraries/other/q.zolcatdb", place / "files/q.zolcatdb");
      fs::remove(data / "libraries/other/q.zolcat");
      // What the dropped database holds is the seed's DROPPED, not OTHER's PASTED.
      {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((place / "files/q.zolcatdb").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE entries SET name = 'DROPPED'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
      }
      if (!route.ownLog) {
        ASSERT_TRUE(LeaveInLog(k / "q.zolcatdb", "UPDATE entries SET name = 'STALE'"));
        fs::remove(k / "q.zolcatdb");
        fs::remove(k / "q.zolcat");
      }
      if (std::string(route.name).starts_with("its seed")) WriteFile(k / "q.zolcat", zoltest::CatalogSeedOf("SEEDED"));
      int index = -1;
      if (held) {
        // A live connection's shared lock on the index's byte it keeps while open.
        index = ::open((k / "q.zolcatdb-shm").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(index, 0);
        struct flock lock{};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 128;
        lock.l_len = 1;
        ASSERT_EQ(::fcntl(index, F_SETLK, &lock), 0);
      }
      ZolhostSession session(data.string());
      std::vector<std::string> steps = route.steps;
      if (held) steps.insert(steps.end() - 1, "answer ok");
      else steps.push_back("catalog K.Q");
      const std::string out = JoinedBoxes(session.Steps(zoltest::PlacedSteps(place, steps)));
      EXPECT_EQ(session.Wait(), 0) << out;
      if (held) {
        EXPECT_NE(out.find("ERROR: No catalog can be made at " + (k / "q.zolcatdb").string() +
                           ": q.zolcatdb-shm beside it is the index of a database another session still has open"),
                  std::string::npos)
            << out;
        EXPECT_EQ(zoltest::NamesIn(k), (std::vector<std::string>{"q.zolcatdb-shm", "q.zolcatdb-wal"}));
        ::close(index);
        continue;
      }
      const size_t listed = out.rfind("catalog: K.Q");
      ASSERT_NE(listed, std::string::npos) << out;
      EXPECT_EQ(out.find("STALE", listed), std::string::npos) << out;
      for (const std::string& name : zoltest::NamesIn(k)) EXPECT_FALSE(name.ends_with("-wal")) << name;
      EXPECT_EQ(zoltest::EntryNames(k / "q.zolcatdb"), route.entries) << out;
    }
}

}  // namespace
