// One member, one name, all its files: sessions of zolhost act on library members as a
// user does, and what they leave on disk, and what a later session lists and reads, is
// checked file by file.  A TABLE member is reached by every operation and none lands on
// another member; two files of one member's name are one member, the other file never
// acted on; every file of a member (its description, a catalog's database, log and seed)
// goes with it, whole or absent under a kill; a description is written only beside the
// member it describes; and a move removes only what it copied.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zolhost_session.h"
#include "tests/zolhost/library_folders.h"

namespace {

namespace fs = std::filesystem;
using zoltest::JoinedBoxes;
using zoltest::ZolhostSession;

using zoltest::Files;
using zoltest::Held;
using zoltest::Later;
using zoltest::LaterSession;
using zoltest::Placed;
using zoltest::Seed;
using zoltest::TableDescription;
using zoltest::Write;

class OneMember : public ::testing::Test {
 protected:
  zoltest::TempFolder dir_;
  fs::path root() const { return fs::path(dir_.Path()); }
  fs::path data() const { return root() / "data"; }
  fs::path library(const std::string& name) const { return data() / "libraries" / name; }
};

// A TABLE member is copied, pasted, duplicated, renamed and deleted as every member is;
// beside a DATA member of its name, only one of the two is the member, and no row's
// operation touches the other file; a TABLE pasted onto a DATA member of its name, once
// the user says to replace it, replaces it whole.
TEST_F(OneMember, ATableIsReachedByEveryOperationAndNoneLandsOnAnotherMember) {
  Write(library("dst") / "tab_b.zoltab", "tab b");
  Write(library("dst") / "sales.zoldat", "sales data");
  Write(library("dst") / "sales.zoltab", "sales table");
  Write(library("other") / "sales.zoldat", "other data");
  Write(library("other") / "sales.zoldat.json", TableDescription("Other"));
  Write(library("src") / "sales.zoltab", "src table");
  ZolhostSession session(data().string());
  const std::string out = JoinedBoxes(session.Steps({
      "submit \"EXPROOT LIB=DST\"", "select \"TAB_B\" in list#1", "command \"COPYSELS\"",
      "command \"PASTESELS DEST=OTHER\"",                                               // to another library
      "select \"TAB_B\" in list#1", "command \"DUPSELS\"", "type \"TAB_D\"", "press \"OK\"",  // a duplicate
      "command \"REFRESH\"", "select \"TAB_D\" in list#1", "command \"RENAME\"", "type \"TAB_E\" in entry#1",
      "press \"OK\"", "command \"REFRESH\"", "select \"TAB_E\" in list#1", "command \"DELETE\"", "answer ok",
      "select \"SALES\" in list#1", "command \"DELETE\"", "answer ok", "close",
      // A TABLE onto the DATA member of its name: asked, and replaced.
      "submit \"EXPROOT LIB=SRC\"", "select \"SALES\" in list#1", "command \"COPYSELS\"",
      "command \"PASTESELS DEST=OTHER\"", "answer ok", "close"}));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("OTHER.Sales exists already"), std::string::npos) << out;
  EXPECT_EQ(Held(library("dst")), (Files{{"sales.zoltab", "sales table"}, {"tab_b.zoltab", "tab b"}}));
  EXPECT_EQ(Held(library("other")), (Files{{"sales.zoltab", "src table"}, {"tab_b.zoltab", "tab b"}}));
  EXPECT_EQ(Later(data(), "OTHER").members,
            (std::vector<std::string>{"TABLE SALES \"src table\"", "TABLE TAB_B \"tab b\""}));
}

// Two files whose names make one member (alike but for case, or DATA beside TABLE) are
// read, not refused: one is the member, the other is named once as skipped and never acted
// on.  A host file dropped on a library under a member's name whatever its case is the
// replace question for that member, and replaces it whole: data, description and all.
TEST_F(OneMember, TwoFilesOfOneMembersNameAreOneMemberAndADropOntoItReplacesIt) {
  Write(library("dst") / "sales.zoldat", "old data");
  Write(library("dst") / "sales.zoldat.json", TableDescription("Old"));
  Write(library("dst") / "shapes.zolcat", Seed("OLD"));
  Write(library("dst") / "x.zoldat", "lower");
  Write(library("dst") / "X.zoldat", "upper");
  Write(root() / "files/SALES.zoldat", "new data");
  Write(root() / "files/SHAPES.zolcat", Seed("NEW"));
  const LaterSession before = Later(data(), "DST");
  EXPECT_EQ(before.members, (std::vector<std::string>{"CATALOG SHAPES entries: OLD", "DATA SALES \"old data\" label:Old",
                                                      "DATA X \"lower\""}));
  ASSERT_EQ(before.problems.size(), 1u);
  EXPECT_NE(before.problems[0].find("X.zoldat: skipped: it names the member X, as x.zoldat does"), std::string::npos)
      << before.problems[0];

  ZolhostSession session(data().string());
  std::string out = session.Steps(Placed(root(), {"submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\""}));
  // The question names the member's own file, the one the drop replaces.
  for (const auto& [file, member] : {std::pair{"SALES.zoldat", "sales.zoldat"}, {"SHAPES.zolcat", "shapes.zolcatdb"}}) {
    out = JoinedBoxes(session.Steps({"\"My Favorite Folders\": row drag \"" + std::string(file) +
                                         "\" in list#1 onto \"DST\" in \"Libraries\": list#1",
                                     "answer ok"}));
    EXPECT_NE(out.find((library("dst") / member).string() + " exists already"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  }
  out = JoinedBoxes(session.Steps({"\"My Favorite Folders\": close", "submit \"EXPROOT LIB=DST\"",
                                   "select \"X\" in list#1", "command \"DELETE\"", "answer ok", "close", "close"}));
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(Held(library("dst")), (Files{{"X.zoldat", "upper"},
                                         {"sales.zoldat", "new data"},
                                         {"shapes.zolcatdb", "entries: NEW"}}));
  EXPECT_EQ(Later(data(), "DST").members,
            (std::vector<std::string>{"CATALOG SHAPES entries: NEW", "DATA SALES \"new data\"", "DATA X \"upper\""}));
}

}  // namespace

// What a session leaves of a catalog it changed and then renamed: its change goes with
// it, nothing of its log stays under the old name, and a catalog made later at the old
// name holds what was copied into it.
TEST_F(OneMember, ACatalogChangedThenRenamedTakesItsChangeAlongAndLeavesNothingBehind) {
  Write(library("shapes") / "shapes.zolcat", Seed("CIRCLE"));
  Write(library("other") / "shapes.zolcat", Seed("SQUARE"));
  ZolhostSession session(data().string());
  const std::string out = JoinedBoxes(session.Steps(
      {"submit \"EXPROOT LIB=SHAPES\"", "node select \"Shapes\" \"SHAPES\" in tree#1", "select 1 in list#1",
       "command \"RENAME\"", "type \"ROUND\" in entry#1", "press \"OK\"", "node select \"Shapes\" in tree#1",
       "select 1 in list#1", "command \"RENAME\"", "type \"FORMS\" in entry#1", "press \"OK\"", "close",
       "submit \"EXPROOT LIB=OTHER\"", "select 1 in list#1", "command \"COPYSELS\"", "command \"PASTESELS DEST=SHAPES\"",
       "close", "catalog SHAPES.FORMS", "catalog SHAPES.SHAPES"}));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("catalog: SHAPES.FORMS, 1 entry\ncatalog:   ROUND.SOURCE"), std::string::npos) << out;
  EXPECT_NE(out.find("catalog: SHAPES.SHAPES, 1 entry\ncatalog:   SQUARE.SOURCE"), std::string::npos) << out;
  EXPECT_EQ(Held(library("shapes")), (Files{{"forms.zolcat", Seed("CIRCLE")},
                                            {"forms.zolcatdb", "entries: ROUND"},
                                            {"shapes.zolcatdb", "entries: SQUARE"}}));
  EXPECT_EQ(Later(data(), "SHAPES").members,
            (std::vector<std::string>{"CATALOG FORMS entries: ROUND", "CATALOG SHAPES entries: SQUARE"}));
}

// A session killed between a catalog's files as it renames or deletes it (its database,
// its seed) leaves the next session a catalog whole under one name, with the change made
// before, or no catalog: never a deleted catalog back from its seed.
TEST_F(OneMember, ACatalogKilledBetweenItsFilesIsWholeOrAbsentAtTheNextUse) {
  const std::vector<std::string> changed = {"submit \"EXPROOT LIB=SHAPES\"",
                                            "node select \"Shapes\" \"SHAPES\" in tree#1", "select 1 in list#1",
                                            "command \"RENAME\"", "type \"ROUND\" in entry#1", "press \"OK\"",
                                            "node select \"Shapes\" in tree#1", "select 1 in list#1"};
  std::vector<std::string> rename = changed, del = changed;
  rename.insert(rename.end(), {"command \"RENAME\"", "type \"FORMS\" in entry#1", "press \"OK\"", "close"});
  del.insert(del.end(), {"command \"DELETE\"", "answer ok", "close"});
  const std::vector<std::string> old = {"CATALOG SHAPES entries: ROUND"}, renamed = {"CATALOG FORMS entries: ROUND"},
                                 none = {};
  struct Case {
    const char* name;
    const std::vector<std::string>* steps;
    const char* stop;
    std::vector<std::vector<std::string>> forms;  // what the next session may list
  };
  const Case cases[] = {
      {"rename, before its seed moves", &rename, "renameat2 shapes.zolcat", {old, renamed}},
      {"rename, between its seed and its database", &rename, "renameat2 shapes.zolcatdb", {old, renamed}},
      {"rename, after its files moved", &rename, "unlinkat .shapes.zolcat.zolstep", {renamed}},
      {"delete, before its database goes", &del, "unlinkat shapes.zolcatdb", {old, none}},
      {"delete, between its database and its seed", &del, "unlinkat shapes.zolcat", {none}},
      {"delete, after its files went", &del, "unlinkat .shapes.zolcat.zolstep", {none}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path data = root() / ("kill" + std::to_string(++round));
    Write(data / "libraries/shapes/shapes.zolcat", Seed("CIRCLE"));
    Later(data, "SHAPES");  // its database made from its seed
    {
      ZolhostSession session(data.string(), c.stop);
      session.Feed(*c.steps);
      EXPECT_TRUE(session.WaitStopped()) << c.stop;
      session.Kill();
    }
    const LaterSession later = Later(data, "SHAPES");
    EXPECT_NE(std::find(c.forms.begin(), c.forms.end(), later.members), c.forms.end())
        << ::testing::PrintToString(later.members);
    // Nothing of another form is left: each file is the listed catalog's.
    for (const std::string& name : zoltest::NamesIn(data / "libraries/shapes"))
      EXPECT_TRUE(later.members.empty() ? false
                                        : name.starts_with(later.members[0] == old[0] ? "shapes." : "forms."))
          << name;
  }
}

// A catalog's file dropped on a catalog of its name, its seed or its database, replaces
// it once the user says so: the session that has it open reads the new entries at once,
// and so does the next; a file that is no catalog's database replaces nothing.
TEST_F(OneMember, ACatalogDroppedOnACatalogReplacesItOrIsRefused) {
  Write(library("dst") / "shapes.zolcat", Seed("OLD"));
  Write(root() / "files/shapes.zolcat", Seed("SEEDED"));
  Write(root() / "made/libraries/made/shapes.zolcat", Seed("MADE"));
  Later(root() / "made", "MADE");  // makes its database
  fs::copy_file(root() / "made/libraries/made/shapes.zolcatdb", root() / "files/shapes.zolcatdb");
  Write(root() / "files/bad/shapes.zolcatdb", "no database");
  ZolhostSession session(data().string());
  std::string out = session.Steps(Placed(root(), {"submit \"EXPROOT\"", "catalog DST.SHAPES"}));
  EXPECT_NE(out.find("OLD.SOURCE"), std::string::npos) << out;
  const std::pair<const char*, const char*> drops[] = {
      {"files", "SEEDED.SOURCE"}, {"files/bad", nullptr}, {"files", "MADE.SOURCE"}};
  const char* files[] = {"shapes.zolcat", "shapes.zolcatdb", "shapes.zolcatdb"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    std::vector<std::string> steps = {"command \"EXPROOT DIR=@/" + std::string(drops[i].first) + "\"",
                                      "\"My Favorite Folders\": row drag \"" + std::string(files[i]) +
                                          "\" in list#1 onto \"DST\" in \"Libraries\": list#1",
                                      "answer ok"};
    steps.insert(steps.end(), {"\"My Favorite Folders\": close", "catalog DST.SHAPES"});
    out = JoinedBoxes(session.Steps(Placed(root(), steps)));
    if (drops[i].second) {
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      EXPECT_NE(out.find("catalog: DST.SHAPES, 1 entry\ncatalog:   " + std::string(drops[i].second)),
                std::string::npos)
          << out;
    } else {
      // The drop reports what the host refused it with.
      EXPECT_NE(out.find("[return-code] 0x8001c01a"), std::string::npos) << out;
      EXPECT_NE(out.find("catalog:   SEEDED.SOURCE"), std::string::npos) << out;
    }
  }
  session.Steps({"close"});
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(Held(library("dst")), (Files{{"shapes.zolcatdb", "entries: MADE"}}));
  EXPECT_EQ(Later(data(), "DST").members, (std::vector<std::string>{"CATALOG SHAPES entries: MADE"}));
}

// A member's description goes where the member goes: an MDDB's with its copy, rename and
// delete, as a table's does.  A description that lies at a name without its member is
// none of a member made there later, by a drop, a rename or a paste, and stops no rename.
TEST_F(OneMember, ADescriptionFollowsItsMemberAndNoOtherTakesItUp) {
  const std::string cube = R"({"mddb": {"label": "Cube"}})";
  Write(library("md") / "cube.zolmddb", "cube");
  Write(library("md") / "cube.zolmddb.json", cube);
  Write(library("md") / "tab.zoldat", "tab");
  Write(library("md") / "tab.zoldat.json", TableDescription("Tab"));
  for (const char* stray : {"lone.zoldat.json", "moved.zoldat.json", "copied.zolmddb.json"})
    Write(library("md") / stray, TableDescription("Stray"));
  fs::create_directories(library("other"));
  Write(root() / "files/lone.zoldat", "lone");
  Write(library("src") / "block.zolmddb", "new block");
  ZolhostSession session(data().string());
  std::string out = JoinedBoxes(session.Steps(Placed(
      root(), {"submit \"EXPROOT LIB=MD\"", "select \"CUBE\" in list#1", "command \"COPYSELS\"",
               "command \"PASTESELS DEST=OTHER\"", "command \"PASTESELS\"", "type \"COPIED\"", "press \"OK\"",
               "select \"CUBE\" in list#1", "command \"RENAME\"", "type \"BLOCK\" in entry#1", "press \"OK\"",
               "command \"REFRESH\"", "select \"BLOCK\" in list#1", "command \"DELETE\"", "answer ok",
               "select \"TAB\" in list#1", "command \"RENAME\"", "type \"MOVED\" in entry#1", "press \"OK\"", "close",
               "submit \"EXPROOT LIB=SRC\"", "select \"BLOCK\" in list#1", "command \"COPYSELS\"",
               "command \"PASTESELS DEST=MD\"", "close", "submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\"",
               "\"My Favorite Folders\": row drag \"lone.zoldat\" in list#1 onto \"MD\" in \"Libraries\": list#1",
               "\"My Favorite Folders\": close", "close"})));
  EXPECT_EQ(session.Wait(), 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(Held(library("other")), (Files{{"cube.zolmddb", "cube"}, {"cube.zolmddb.json", cube}}));
  EXPECT_EQ(Held(library("md")), (Files{{"block.zolmddb", "new block"},
                                        {"copied.zolmddb", "cube"},
                                        {"copied.zolmddb.json", cube},
                                        {"lone.zoldat", "lone"},
                                        {"moved.zoldat", "tab"},
                                        {"moved.zoldat.json", TableDescription("Tab")}}));
  EXPECT_EQ(Later(data(), "MD").members,
            (std::vector<std::string>{"DATA LONE \"lone\"", "DATA MOVED \"tab\" label:Tab", "MDDB BLOCK \"new block\"",
                                      "MDDB COPIED \"cube\" label:Cube"}));
}

// A description is written only while its member is the one it describes: a sheet opened
// in one session, its member deleted (or deleted and made again) by another before OK,
// writes nothing, says so, and a member made there later has no columns it never had.
TEST_F(OneMember, ADescriptionIsWrittenOnlyBesideTheMemberItDescribes) {
  const std::vector<std::string> sheet = {"submit \"EXPROOT LIB=SCHOOL\"", "row key 80 \"CLASS\" in list#1",
                                          "\"School.Class Properties\": row expand \"Label\" in 8206#1",
                                          "type \"Pupils\"", "press \"OK\""};
  for (const bool madeAgain : {false, true}) {
    SCOPED_TRACE(madeAgain ? "deleted and made again" : "deleted");
    const fs::path data = root() / (madeAgain ? "again" : "deleted");
    Write(data / "libraries/school/class.zoldat", "rows");
    Write(data / "libraries/school/class.zoldat.json",
          R"({"table": {"label": "Students", "columns": [{"name": "Age", "type": "num", "length": 8}]}})");
    Write(data / "libraries/backup/class.zoldat", "new rows");
    ZolhostSession a(data.string()), b(data.string());
    a.Steps(sheet);
    std::vector<std::string> other = {"submit \"EXPROOT LIB=SCHOOL\"", "select \"CLASS\" in list#1",
                                      "command \"DELETE\"", "answer ok", "close"};
    if (madeAgain)
      other.insert(other.end(), {"submit \"EXPROOT LIB=BACKUP\"", "select \"CLASS\" in list#1",
                                 "command \"COPYSELS\"", "command \"PASTESELS DEST=SCHOOL\"", "close"});
    EXPECT_EQ(b.Steps(other).find("ERROR"), std::string::npos);
    const std::string out = JoinedBoxes(a.Steps({"\"School.Class Properties\": press \"OK\"", "answer ok", "close"}));
    EXPECT_NE(out.find("ERROR: The member is no longer the one that was opened"), std::string::npos) << out;
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    const Files left = madeAgain ? Files{{"class.zoldat", "new rows"}} : Files{};
    EXPECT_EQ(Held(data / "libraries/school"), left);
    EXPECT_EQ(Later(data, "SCHOOL").members,
              madeAgain ? std::vector<std::string>{"DATA CLASS \"new rows\""} : std::vector<std::string>{});
  }
}

// A member's description is read from the library's folder by descriptor, never through
// a link: one put in its place between the look and the read makes the member unreadable,
// and an outside file's text never becomes its label nor goes with its copy.
TEST_F(OneMember, ADescriptionSwappedForALinkIsNotFollowed) {
  Write(library("sales") / "q.zoldat", "rows");
  Write(library("sales") / "q.zoldat.json", TableDescription("Sales"));
  fs::create_directories(library("other"));
  Write(root() / "outside.json", TableDescription("Outside"));
  ZolhostSession session(data().string(), "openat q.zoldat.json");
  session.Feed({"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1", "command \"COPYSELS\"",
                "command \"PASTESELS DEST=OTHER\"", "answer ok", "close"});
  ASSERT_TRUE(session.WaitStopped());
  fs::rename(library("sales") / "q.zoldat.json", root() / "moved.json");
  fs::create_symlink(root() / "outside.json", library("sales") / "q.zoldat.json");
  session.Resume();
  const std::string out = JoinedBoxes(session.Rest());
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(out.find("Outside"), std::string::npos) << out;
  EXPECT_NE(out.find("A member of that name exists but cannot be read"), std::string::npos) << out;
  EXPECT_EQ(Held(library("other")), Files{});
}

// Two sessions change one member in turn, never at once: a rename under way in one (its
// description moved, its data not yet) holds the new name too, so a copy to that name in
// the other is refused until it is done, and each member stays whole with its own
// description.  A session that meets another's change under way lists the member whole, as
// the change will leave it; a label change it makes then waits for that change, and once a
// kill has cut it short, finishes it first: what it reported written stays written.
TEST_F(OneMember, TwoSessionsChangeAMemberInTurnAndWhatOneWroteStaysWritten) {
  Write(library("sales") / "q.zoldat", "sales data");
  Write(library("sales") / "q.zoldat.json", TableDescription("Sales"));
  Write(library("backup") / "r.zoldat", "backup r");
  Write(library("backup") / "r.zoldat.json", TableDescription("Backup R"));
  {
    ZolhostSession a(data().string(), "renameat2 q.zoldat");
    a.Feed({"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1", "command \"RENAME\"", "type \"R\" in entry#1",
            "press \"OK\"", "close"});
    ASSERT_TRUE(a.WaitStopped());
    ZolhostSession b(data().string());
    const std::string out = JoinedBoxes(b.Steps({"submit \"EXPROOT LIB=BACKUP\"", "select \"R\" in list#1",
                                                 "command \"COPYSELS\"", "command \"PASTESELS DEST=SALES\"",
                                                 "answer ok", "close"}));
    EXPECT_NE(out.find("ERROR: Another session is changing the member"), std::string::npos) << out;
    EXPECT_EQ(b.Wait(), 0);
    a.Resume();
    EXPECT_EQ(a.Wait(), 0);
  }
  EXPECT_EQ(Held(library("sales")), (Files{{"r.zoldat", "sales data"}, {"r.zoldat.json", TableDescription("Sales")}}));

  Write(library("backup") / "q.zoldat", "backup q");
  Write(library("backup") / "q.zoldat.json", TableDescription("Backup Q"));
  Write(library("sales") / "q.zoldat", "sales q");
  Write(library("sales") / "q.zoldat.json", TableDescription("Sales Q"));
  const std::vector<std::string> label = {"row key 80 \"Q\" in list#1",
                                          "\"Sales.Q Properties\": row expand \"Label\" in 8206#1", "type \"Mine\"",
                                          "press \"OK\"", "\"Sales.Q Properties\": press \"OK\""};
  ZolhostSession a(data().string(), "renameat q.zoldat.json");
  a.Feed({"submit \"EXPROOT LIB=BACKUP\"", "select \"Q\" in list#1", "command \"COPYSELS\"",
          "command \"PASTESELS DEST=SALES\"", "answer ok", "close"});
  ASSERT_TRUE(a.WaitStopped());  // the copy's data in place, its description not yet
  ZolhostSession b(data().string());
  std::vector<std::string> steps = {"submit \"EXPROOT LIB=SALES\"", "row key 80 \"Q\" in list#1", "show"};
  std::string out = JoinedBoxes(b.Steps(steps));
  EXPECT_NE(out.find("\"Label Backup Q\""), std::string::npos) << out;
  steps = label;
  steps.erase(steps.begin());
  steps.push_back("answer ok");
  out = JoinedBoxes(b.Steps(steps));
  EXPECT_NE(out.find("ERROR: Another session is changing the member"), std::string::npos) << out;
  a.Kill();
  steps = label;
  out = JoinedBoxes(b.Steps(steps));
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("description written"), std::string::npos) << out;
  b.Steps({"close"});
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(Later(data(), "SALES").members,
            (std::vector<std::string>{"DATA Q \"backup q\" label:Mine", "DATA R \"sales data\" label:Sales"}));
}

// A member's move removes only what it copied: a file saved over the member (an editor's
// save puts a new file at its name) while the copy is under way is left, and the user is
// told; the copy holds the member as it was read.
TEST_F(OneMember, AMoveRemovesOnlyWhatItCopied) {
  for (const char* changed : {"q.zoldat", "q.zoldat.json"}) {
    SCOPED_TRACE(changed);
    const fs::path data = root() / changed;
    Write(data / "libraries/sales/q.zoldat", "read");
    Write(data / "libraries/sales/q.zoldat.json", TableDescription("Read"));
    fs::create_directories(data / "libraries/backup");
    // Stopped as the copy reads the source's data: its description was read before.
    ZolhostSession session(data.string(), "read q.zoldat");
    session.Feed({"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1",
                  "node select \"Libraries\" \"Sales\" in tree#1",
                  "row drag \"Q\" in list#1 onto \"Libraries\" \"Backup\" in tree#1 move", "answer ok", "close"});
    ASSERT_TRUE(session.WaitStopped());
    const fs::path saved = data / "libraries/sales" / (std::string(changed) + ".new");
    Write(saved, std::string(changed).ends_with(".json") ? TableDescription("Saved") : "saved");
    fs::rename(saved, data / "libraries/sales" / changed);
    session.Resume();
    const std::string out = JoinedBoxes(session.Rest());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_NE(out.find("ERROR: Member SALES.Q changed after it was copied"), std::string::npos) << out;
    EXPECT_EQ(Held(data / "libraries/backup"),
              (Files{{"q.zoldat", "read"}, {"q.zoldat.json", TableDescription("Read")}}));
    Files left = {{"q.zoldat", "read"}, {"q.zoldat.json", TableDescription("Read")}};
    left[changed] = std::string(changed).ends_with(".json") ? TableDescription("Saved") : "saved";
    EXPECT_EQ(Held(data / "libraries/sales"), left);
  }
}

// Every kind of member, with and without what it has beside its data (a description, a
// catalog's seed, a catalog's log not yet folded in), through every operation a user has
// on it: each file on disk afterwards is the one the member should have, and a later
// session lists and reads the member whole, under its name, or not at all.
TEST_F(OneMember, EveryKindOfMemberGoesWholeThroughEveryOperation) {
  // What the sheet offers: a label change, nothing to change (OK, or only Close), no sheet.
  enum class Sheet { Label, Ok, Close, None };
  struct Kind {
    const char* name;
    const char* type;
    const char* extension;
    bool described;          // a description beside its data
    bool seeded = false;     // a catalog's seed beside its database
    bool unfolded = false;   // a catalog's change still in its log
    bool droppable = false;  // a host file of its extension can be dropped on a library
    Sheet sheet = Sheet::Label;
  };
  const Kind kinds[] = {
      {"DATA", "DATA", "zoldat", false, false, false, true},
      {"DATA described", "DATA", "zoldat", true, false, false, true},
      {"TABLE", "TABLE", "zoltab", false, false, false, true},
      {"TABLE described", "TABLE", "zoltab", true, false, false, true},
      {"VIEW", "VIEW", "zolview", false, false, false, false, Sheet::Ok},
      {"VIEW described", "VIEW", "zolview", true, false, false, false, Sheet::Ok},
      {"MDDB", "MDDB", "zolmddb", false, false, false, false, Sheet::Close},
      {"MDDB described", "MDDB", "zolmddb", true, false, false, false, Sheet::Close},
      {"ITEMSTOR", "ITEMSTOR", "zolitem", false, false, false, false, Sheet::None},
      {"CATALOG without its seed", "CATALOG", "zolcat", false, false, false, true, Sheet::Close},
      {"CATALOG with its seed", "CATALOG", "zolcat", false, true, false, true, Sheet::Close},
      {"CATALOG with a change in its log", "CATALOG", "zolcat", false, true, true, true, Sheet::Close},
  };
  // A member as it stands in a folder, and as a later session lists it.
  struct Shape {
    std::string name;          // lower case: its files' names
    std::string data;          // its data's bytes, or a catalog's entry
    std::string label;         // its description's label; empty: none
    bool seed = false;         // a catalog's seed beside it
  };
  const std::string seed = Seed("ORIGINAL");
  auto describe = [](const Kind& k, const std::string& label) {
    return std::string(k.type) == "MDDB" ? R"({"mddb": {"label": ")" + label + R"("}})" : TableDescription(label);
  };
  auto files = [&](const Kind& k, const std::vector<Shape>& members) {
    Files out;
    for (const Shape& m : members) {
      if (std::string(k.type) == "CATALOG") {
        out[m.name + ".zolcatdb"] = "entries: " + m.data;
        if (m.seed) out[m.name + ".zolcat"] = seed;
        continue;
      }
      out[m.name + "." + k.extension] = m.data;
      if (!m.label.empty()) out[m.name + "." + k.extension + ".json"] = "";  // its text: read back as its label
    }
    return out;
  };
  auto listed = [&](const Kind& k, std::vector<Shape> members) {
    std::vector<std::string> out;
    for (const Shape& m : members) {
      std::string name = m.name;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.push_back(std::string(k.type) == "CATALOG"
                        ? "CATALOG " + name + " entries: " + m.data
                        : std::string(k.type) + " " + name + " \"" + m.data + "\"" +
                              (m.label.empty() ? "" : " label:" + m.label));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // A folder's files with each description's text left out (its label is read back).
  auto held = [](const fs::path& folder) {
    Files out = Held(folder);
    for (auto& [name, text] : out)
      if (name.ends_with(".json")) text.clear();
    return out;
  };

  struct Operation {
    const char* name;
    std::vector<std::string> steps;  // @ the case's folder, % the kind's extension
    // What the libraries hold after it, from the member Q and the member TAKEN as they were.
    std::function<std::pair<std::vector<Shape>, std::vector<Shape>>(const Kind&, const Shape& q, const Shape& taken)>
        after;
    const char* said = nullptr;  // what the user is told; null: no error
  };
  const std::vector<std::string> sales = {"submit \"EXPROOT LIB=SALES\"", "select \"Q\" in list#1"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto copyOf = [](Shape s, const std::string& name) {
    s.name = name;
    s.seed = false;
    return s;
  };
  const std::vector<std::string> tree = {"submit \"EXPROOT\"", "node expand \"Libraries\" in tree#1",
                                         "node select \"Libraries\" \"Sales\" in tree#1"};
  const Operation operations[] = {
      {"paste into another library", with(sales, {"command \"COPYSELS\"", "command \"PASTESELS DEST=OTHER\"", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) {
         return std::pair{std::vector{q, t}, std::vector{copyOf(q, "q")}};
       }},
      {"paste into the same library",
       with(sales, {"command \"COPYSELS\"", "command \"PASTESELS\"", "type \"COPY\"", "press \"OK\"", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) {
         return std::pair{std::vector{q, t, copyOf(q, "copy")}, std::vector<Shape>{}};
       }},
      {"drag with copy", with(tree, {"row drag \"Q\" in list#1 onto \"Libraries\" \"Other\" in tree#1", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) {
         return std::pair{std::vector{q, t}, std::vector{copyOf(q, "q")}};
       }},
      {"drag with move", with(tree, {"row drag \"Q\" in list#1 onto \"Libraries\" \"Other\" in tree#1 move", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) {
         return std::pair{std::vector{t}, std::vector{copyOf(q, "q")}};
       }},
      {"rename to a new name",
       with(sales, {"command \"RENAME\"", "type \"R\" in entry#1", "press \"OK\"", "close"}),
       [&](const Kind&, Shape q, const Shape& t) {
         q.name = "r";
         return std::pair{std::vector{q, t}, std::vector<Shape>{}};
       }},
      {"rename to the name in another case",
       with(sales, {"command \"RENAME\"", "type \"q\" in entry#1", "press \"OK\"", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) { return std::pair{std::vector{q, t}, std::vector<Shape>{}}; }},
      {"rename to a taken name",
       with(sales, {"command \"RENAME\"", "type \"TAKEN\" in entry#1", "press \"OK\"", "answer ok", "close"}),
       [&](const Kind&, const Shape& q, const Shape& t) { return std::pair{std::vector{q, t}, std::vector<Shape>{}}; },
       "ERROR: A member of the new name exists already."},
      {"delete", with(sales, {"command \"DELETE\"", "answer ok", "close"}),
       [&](const Kind&, const Shape&, const Shape& t) { return std::pair{std::vector{t}, std::vector<Shape>{}}; }},
      {"a host file dropped on the library",
       {"submit \"EXPROOT\"", "command \"EXPROOT DIR=@/files\"",
        "\"My Favorite Folders\": row drag \"Q.%\" in list#1 onto \"SALES\" in \"Libraries\": list#1", "answer ok",
        "\"My Favorite Folders\": close", "close"},
       [&](const Kind& k, const Shape& q, const Shape& t) {
         if (!k.droppable) return std::pair{std::vector{q, t}, std::vector<Shape>{}};
         const Shape dropped{"q", std::string(k.type) == "CATALOG" ? "DROPPED" : "dropped", "", false};
         return std::pair{std::vector{dropped, t}, std::vector<Shape>{}};
       }},
      {"the P key's sheet with a label change", {"submit \"EXPROOT LIB=SALES\"", "row key 80 \"Q\" in list#1"},
       [&](const Kind& k, Shape q, const Shape& t) {
         if (k.sheet == Sheet::Label) q.label = "Pupils";
         return std::pair{std::vector{q, t}, std::vector<Shape>{}};
       }},
  };

  int round = 0;
  for (const Kind& k : kinds) {
    const bool catalog = std::string(k.type) == "CATALOG";
    const Shape q{"q", catalog ? (k.unfolded ? "CHANGED" : "ORIGINAL") : "data of q", k.described ? "Label of q" : "",
                  k.seeded};
    const Shape taken{"taken", catalog ? "ORIGINAL" : "taken", "", catalog};
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(k.name) + ": " + op.name);
      const fs::path case_ = root() / ("case" + std::to_string(++round)), data = case_ / "data";
      const fs::path salesFolder = data / "libraries/sales", otherFolder = data / "libraries/other";
      fs::create_directories(otherFolder);
      if (catalog) {
        Write(salesFolder / "q.zolcat", seed);
        Write(salesFolder / "taken.zolcat", seed);
        Later(data, "SALES");  // their databases made from their seeds
        if (!k.seeded) fs::remove(salesFolder / "q.zolcat");
        if (k.unfolded) {
          // A change committed to the log and left there, as a session killed before it
          // folded its log in leaves it.
          sqlite3* db = nullptr;
          ASSERT_EQ(sqlite3_open((salesFolder / "q.zolcatdb").c_str(), &db), SQLITE_OK);
          sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
          ASSERT_EQ(sqlite3_exec(db, "UPDATE entries SET name = 'CHANGED' WHERE name = 'ORIGINAL'", nullptr, nullptr,
                                 nullptr),
                    SQLITE_OK);
          sqlite3_close(db);
          ASSERT_GT(fs::file_size(salesFolder / "q.zolcatdb-wal"), 0u);
        }
        Write(case_ / "files/Q.zolcat", Seed("DROPPED"));
      } else {
        Write(salesFolder / ("q." + std::string(k.extension)), q.data);
        if (k.described) Write(salesFolder / ("q." + std::string(k.extension) + ".json"), describe(k, q.label));
        Write(salesFolder / ("taken." + std::string(k.extension)), taken.data);
        Write(case_ / ("files/Q." + std::string(k.extension)), "dropped");
      }
      std::vector<std::string> steps = Placed(case_, op.steps);
      for (std::string& step : steps)
        for (size_t at; (at = step.find('%')) != std::string::npos;) step.replace(at, 1, k.extension);
      if (op.steps.back().rfind("row key 80", 0) == 0) {
        if (k.sheet == Sheet::Label)
          steps.insert(steps.end(), {"\"Sales.Q Properties\": row expand \"Label\" in 8206#1", "type \"Pupils\"",
                                     "press \"OK\"", "\"Sales.Q Properties\": press \"OK\""});
        if (k.sheet == Sheet::Ok) steps.push_back("\"Sales.Q Properties\": press \"OK\"");
        if (k.sheet == Sheet::Close) steps.push_back("press \"Close\"");
        if (k.sheet == Sheet::None) steps.push_back("answer ok");
        steps.push_back("close");
      }
      ZolhostSession session(data.string());
      const std::string out = JoinedBoxes(session.Steps(steps));
      EXPECT_EQ(session.Wait(), 0) << out;
      if (op.said) {
        EXPECT_NE(out.find(op.said), std::string::npos) << out;
      } else if (!(std::string(op.name).find("dropped") != std::string::npos && !k.droppable)) {
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      }
      const auto [inSales, inOther] = op.after(k, q, taken);
      EXPECT_EQ(held(salesFolder), files(k, inSales));
      EXPECT_EQ(held(otherFolder), files(k, inOther));
      EXPECT_EQ(Later(data, "SALES").members, listed(k, inSales));
      EXPECT_EQ(Later(data, "OTHER").members, listed(k, inOther));
    }
  }
}
