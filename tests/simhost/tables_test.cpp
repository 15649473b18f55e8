/*
 * Tests the simulated host's tables and libraries over real files in a temporary folder, where a
 * member is a data file with a JSON description beside it. The fixture writes one member, CLASS,
 * and a test attaches the folder as SCHOOL, opens the member through the Host calls, edits the
 * handle's copy and ends the update with a commit or a discard. The proof is then what lies on
 * disk, compared byte for byte or as parsed JSON. Copies, renames and deletes are called on
 * sim::Libraries itself. A library reads its folder on first use, so a test puts its files in
 * place before that, except where a late file is the point.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/tables.h"
#include "module/member_requests.h"
#include "simhost/files/files.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;

// The keys note, owner and colour mean nothing to the host and show whether a write keeps them.
// The 19 rows and two columns are what an open table reports, though the data file holds just the
// word "rows". Several tests compare the file with this text byte for byte, to prove that nothing
// was written.
constexpr char kClass[] = R"({
  "note": "kept",
  "table": {
    "label": "Students", "rows": 19, "sort": [2, -1], "owner": "kept too",
    "columns": [
      {"name": "Name", "type": "char", "length": 8, "format": "$8.", "label": "Name", "colour": "kept"},
      {"name": "Age", "type": "num", "length": 8, "format": "AUTO12.", "informat": "N8.2"}
    ],
    "indexes": [{"name": "Name", "columns": ["Name"]}]
  }
})";

class TablesTest : public zoltest::HostTest {
 protected:
  // Writes the files but attaches nothing, so a test can still add or replace files before the
  // library reads the folder.
  void SetUp() override {
    HostTest::SetUp();
    folder_.File("class.zoldat", "rows");
    folder_.File("class.zoldat.json", kClass);
  }
  sim::Libraries& libraries() { return host().area<sim::Libraries>(); }
  sim::Library* Attach(bool readOnly = false) {
    sim::LibraryTraits traits;
    traits.readOnly = readOnly;
    return libraries().Attach("SCHOOL", folder_.Path(), traits);
  }
  // Opens a member of SCHOOL without naming a type, which the eight blanks stand for; libref and
  // type are fixed fields padded with blanks. A refused open is expected to leave the pointer
  // null, and the tests that provoke one compare the result with nullptr.
  void* Open(const char* name, uint32_t word, Status expected = 0) {
    MemberOpenRequest r = zolzu2::MakeMemberOpenRequest("SCHOOL  ", name, static_cast<int32_t>(std::strlen(name)),
                                                        "        ", word);
    void* table = nullptr;
    EXPECT_EQ(HostTableOpen(&table, &r), expected) << name;
    return table;
  }
  // The record carries a counted text, so the string is built from its length and not up to a
  // terminator.
  std::string Label(void* table) {
    TableLabelText label{};
    EXPECT_EQ(HostTableAttribute(table, TableLabel, &label), 0);
    return std::string(label.text, static_cast<size_t>(label.length));
  }
  // Changes the label in the handle alone; the file follows at a committed HostTableEndUpdate. The
  // text has to fit the record's field.
  static void SetLabel(void* table, const std::string& text, Status expected = 0) {
    TableLabelText label{};
    label.length = static_cast<int16_t>(text.size());
    std::memcpy(label.text, text.data(), text.size());
    EXPECT_EQ(HostTableAttribute(table, TableSetLabel, &label), expected);
  }
  zoltest::TempFolder folder_;
};

TEST_F(TablesTest, ABadDescriptionIsReportedAtLoadAndTheMemberListedButNeverOpened) {
  // Each reason is a fragment looked for in the reported problem. Names that differ only in case
  // count as repeated, and a sort entry is a column number from 1, so [2] fails on a table of one
  // column. The last case is a single level too deep: kDescriptionDepthMax - 1 arrays inside the
  // two outer objects make kDescriptionDepthMax + 1.
  const struct {
    std::string description;
    const char* reason;
  } cases[] = {
      {R"({"table": {"columns": [{"name": "Age"}, {"name": "AGE"}]}})", "repeated"},
      {R"({"table": {"columns": [{"name": "Age"}], "sort": [2]}})", "lacks"},
      {R"({"table": {"columns": [{"name": "Age", "type": "date"}]}})", "type"},
      {R"({"table": )", "valid JSON"},
      {R"(["table"])", "object"},
      // Kept keys may nest, but not without end: the host would recurse as deep.
      {R"({"table": {"kept": )" + std::string(100000, '[') + std::string(100000, ']') + "}}", "deeper than 128"},
      {R"({"table": {"kept": )" + std::string(sim::kDescriptionDepthMax - 1, '[') +
           std::string(sim::kDescriptionDepthMax - 1, ']') + "}}",
       "deeper than 128"},
  };
  for (const auto& c : cases) {
    zoltest::TempFolder folder;
    folder.File("bad.zoldat");
    folder.File("bad.zoldat.json", c.description);
    // The count so far serves twice: it proves that the case adds exactly one problem, and it
    // gives each library a libref of its own, because the number grows with every case.
    const size_t before = host().DataProblems().size();
    sim::Library* library = libraries().Attach("BAD" + std::to_string(before), folder.Path());
    ASSERT_NE(library, nullptr);
    library->Members();  // a library is read on its first use
    ASSERT_EQ(host().DataProblems().size(), before + 1) << c.description;
    EXPECT_NE(host().DataProblems().back().reason.find(c.reason), std::string::npos)
        << host().DataProblems().back().reason;
    ASSERT_NE(libraries().FindMember(*library, "DATA", "BAD"), nullptr);
    // Pads the libref to its fixed eight characters: "BAD0" becomes "BAD0" and four blanks. It is
    // kept in a named string so that the pointer passed to the request stays valid.
    const std::string libref8 = (library->libref + "        ").substr(0, 8);
    MemberOpenRequest r = zolzu2::MakeMemberOpenRequest(libref8.c_str(), "BAD", 3, "DATA    ", TableOpenRead);
    void* table = nullptr;
    EXPECT_EQ(HostTableOpen(&table, &r), StatusMemberUnreadable);
    EXPECT_EQ(table, nullptr);
    // A description the host could not use is left as the user wrote it.
    EXPECT_EQ(zoltest::ReadFile(folder / "bad.zoldat.json"), c.description);
  }
}

TEST_F(TablesTest, ACommittedLabelIsWrittenWithEveryUnknownKeyKept) {
  Attach();
  void* table = Open("class", TableOpenUpdate);
  ASSERT_NE(table, nullptr);
  // The trailing blanks are dropped by the time the label is written: the file gets "Pupils".
  SetLabel(table, "Pupils   ");
  // A reader sees the member as it was until the write.
  void* reader = Open("CLASS", TableOpenRead);
  // Setting the label has not touched the file; that waits for the commit.
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  // A handle keeps the description it was opened with, even after another one has committed. The
  // new label shows in the handle opened afterwards.
  EXPECT_EQ(Label(reader), "Students");
  const Json written = Json::parse(zoltest::ReadFile(folder_ / "class.zoldat.json"));
  EXPECT_EQ(written["table"]["label"], "Pupils");
  EXPECT_EQ(written["note"], "kept");
  EXPECT_EQ(written["table"]["owner"], "kept too");
  EXPECT_EQ(written["table"]["columns"][0]["colour"], "kept");
  EXPECT_EQ(written["table"]["columns"][1]["format"], "AUTO12.");
  EXPECT_EQ(written["table"]["columns"][1]["informat"], "N8.2");
  EXPECT_EQ(written["table"]["sort"], Json::parse("[2, -1]"));
  for (void* t : {table, reader}) EXPECT_EQ(HostTableClose(t, 0), 0);
  void* again = Open("class", TableOpenRead);
  EXPECT_EQ(Label(again), "Pupils");
  HostTableClose(again, 0);
}

TEST_F(TablesTest, ALabelChangeWritesWhatItReadAtTheSizeOfWhatItHolds) {
  // Kept keys as deep as a description may nest (the file and the table are two levels).
  const int levels = sim::kDescriptionDepthMax - 3;
  std::string deep;
  // Opens one array per level, each holding a text and then the next level: ["l0", ["l1", and so
  // on. The brackets are closed together after the innermost object.
  for (int i = 0; i < levels; ++i) deep += "[\"l" + std::to_string(i) + "\", ";
  deep += "{\"z\": 1, \"a\": 1e300}" + std::string(levels, ']');
  const std::string text = R"({"table": {"label": "Old", "kept": )" + deep + "}}";
  folder_.File("deep.zoldat");
  folder_.File("deep.zoldat.json", text);
  Attach();
  void* table = Open("deep", TableOpenUpdate);
  ASSERT_NE(table, nullptr);
  SetLabel(table, "New");
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  const std::string written = zoltest::ReadFile(folder_ / "deep.zoldat.json");
  // Every level's indent would make it grow with the square of the depth.
  EXPECT_LT(written.size(), text.size() + 512);
  // Compared as parsed values, since the layout of the written file may differ from the text that
  // was read.
  const Json read = Json::parse(written);
  EXPECT_EQ(read["table"]["kept"], Json::parse(deep));
  EXPECT_EQ(read["table"]["label"], "New");
  void* again = Open("deep", TableOpenRead);
  EXPECT_EQ(Label(again), "New");
  HostTableClose(again, 0);
}

TEST_F(TablesTest, NothingCommittedOrAFailedWriteLeavesTheDescriptionAsItWas) {
  Attach();
  void* table = Open("CLASS", TableOpenUpdate);
  // A commit with no edit behind it succeeds and writes nothing.
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  SetLabel(table, "Dropped");
  // The second argument decides what becomes of the edits: 0 drops them, 1 commits them.
  EXPECT_EQ(HostTableEndUpdate(table, 0), 0);
  HostTableClose(table, 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);

  table = Open("CLASS", TableOpenUpdate);
  SetLabel(table, "Lost");
  // Makes the creation of this one file fail with an I/O error, so the commit fails while it
  // writes and the old description has to survive.
  host().area<sim::Files>().FailPath(folder_ / "class.zoldat.json", sim::FileOp::Create, EIO);
  EXPECT_EQ(HostTableEndUpdate(table, 1), StatusMemberWriteFailed);
  HostTableClose(table, 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);
  // A label whose bytes are no UTF-8 cannot go into the description's JSON: it is refused
  // when it is set.
  table = Open("CLASS", TableOpenUpdate);
  // In UTF-8 the byte 0xE9 begins a three-byte character, and here nothing follows it. The refused
  // label leaves no edit behind, so the commit after it returns 0 and has nothing to write.
  SetLabel(table, "Caf\xe9", StatusTextNotStorable);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);
  void* reader = Open("CLASS", TableOpenRead);
  EXPECT_EQ(Label(reader), "Students");
  HostTableClose(reader, 0);
}

TEST_F(TablesTest, OpenWordsAndUpdateRefusals) {
  Attach(true);
  EXPECT_EQ(Open("CLASS", TableOpenUpdate, StatusLibraryReadOnly), nullptr);
  void* read = Open("CLASS", TableOpenRead);
  // The handle itself opened without trouble; it is the change that is refused.
  SetLabel(read, "No", StatusLibraryReadOnly);
  // The word 1 is not accepted as a way to open a table. Unlike the refusals around it, this one
  // is also recorded as a fault.
  EXPECT_EQ(Open("CLASS", 1, StatusFailed), nullptr);
  EXPECT_EQ(TakeFaults().size(), 1u);
  HostTableClose(read, 0);
  // Frees the libref so that the same folder can be attached again, this time for writing.
  libraries().Deassign("SCHOOL");

  Attach();
  // A table has one updating handle at a time, and the short form of the update word counts as
  // one.
  void* first = Open("CLASS", TableOpenUpdateShort);
  EXPECT_EQ(Open("CLASS", TableOpenUpdate, StatusTableBusy), nullptr);
  // An existence test is let through while the update handle is held, and below it does not stand
  // in the way of the next update either.
  void* exists = Open("CLASS", TableOpenExistsTest);
  HostTableClose(first, 0);
  void* second = Open("CLASS", TableOpenUpdate);
  EXPECT_NE(second, nullptr);
  for (void* t : {exists, second}) HostTableClose(t, 0);
}

// A request that names no type opens the one table of its name, and is refused where a
// DATA and a VIEW member both have it; a request with a type opens that one.
TEST_F(TablesTest, ARequestWithoutATypeNeverOpensOneOfTwoMembers) {
  folder_.File("class.zolview", "view");
  folder_.File("class.zolview.json", R"({"table": {"label": "Viewed"}})");
  folder_.File("seen.zolview", "view");
  folder_.File("seen.zolview.json", R"({"table": {"label": "Seen"}})");
  Attach();
  // CLASS now exists both as DATA and as VIEW, so a request without a type is refused instead of
  // one being picked.
  EXPECT_EQ(Open("CLASS", TableOpenRead, StatusMemberAmbiguous), nullptr);
  void* seen = Open("SEEN", TableOpenRead);
  EXPECT_EQ(Label(seen), "Seen");
  HostTableClose(seen, 0);
  // The type TABLE finds the DATA member, whose label is "Students".
  for (const auto& [type, label] : {std::pair{"VIEW    ", "Viewed"}, std::pair{"TABLE   ", "Students"}}) {
    MemberOpenRequest r = zolzu2::MakeMemberOpenRequest("SCHOOL  ", "CLASS", 5, type, TableOpenRead);
    void* table = nullptr;
    ASSERT_EQ(HostTableOpen(&table, &r), 0) << type;
    EXPECT_EQ(Label(table), label);
    HostTableClose(table, 0);
  }
}

TEST_F(TablesTest, AnEmptyNameOpensTheSessionsLastDataMember) {
  Attach();
  // Opened and closed just to make CLASS the session's last data member, which the empty request
  // below falls back on.
  HostTableClose(Open("class", TableOpenRead), 0);
  // Built by hand, because the zeroed record gives the name length 0 that asks for the last
  // member.
  MemberOpenRequest r{};
  r.openFlags = TableOpenRead;
  r.position = -1;
  r.one = 1;
  std::memset(r.member.libref, ' ', 8);
  void* table = nullptr;
  ASSERT_EQ(HostTableOpen(&table, &r), 0);
  // The host writes the member it chose back into the request: the libref padded to eight, the
  // name in capitals although it was opened as "class".
  EXPECT_EQ(std::string(r.member.libref, 8), "SCHOOL  ");
  EXPECT_EQ(std::string(r.member.name, static_cast<size_t>(r.member.nameLength)), "CLASS");
  HostTableClose(table, 0);
}

TEST_F(TablesTest, InformationColumnsAndTheirUpdate) {
  Attach();
  void* table = Open("CLASS", TableOpenUpdate);
  int32_t count = 0;
  ASSERT_EQ(HostTableColumnCount(table, &count), 0);
  EXPECT_EQ(count, 2);
  TableInfoRecord info{};
  ASSERT_EQ(HostTableAttribute(table, TableInfo, &info), 0);
  EXPECT_EQ(info.rows, 19);
  EXPECT_EQ(info.columns, 2);
  ASSERT_EQ(info.sortCount, 2);
  EXPECT_EQ(info.sort[1], -1);
  EXPECT_EQ(std::string(info.type, 8), "DATA    ");
  int32_t indexes = 0, constraints = 0;
  HostTableAttribute(table, TableIndexCount, &indexes);
  HostTableAttribute(table, TableConstraintCount, &constraints);
  EXPECT_EQ(indexes, 1);
  EXPECT_EQ(constraints, 0);

  ColumnDescription* age = nullptr;
  // Columns are numbered from 1, so 2 is Age. Its format "AUTO12." comes back split into the name
  // AUTO and the width 12, and its informat "N8.2" yields 2 decimals.
  ASSERT_EQ(HostColumnDescribe(table, 2, &age), 0);
  EXPECT_EQ(std::string(age->name, static_cast<size_t>(age->nameLength)), "Age");
  EXPECT_EQ(std::string(age->format, static_cast<size_t>(age->formatLength)), "AUTO");
  EXPECT_EQ(age->formatWidth, 12);
  EXPECT_EQ(age->informatDecimals, 2);
  EXPECT_EQ(StatusCode(HostColumnDescribe(table, 3, &age)), StatusCode(StatusNoSuchColumn));
  // Described again because the refused call was handed the same pointer, and the test should not
  // depend on what that call left in it.
  ASSERT_EQ(HostColumnDescribe(table, 2, &age), 0);
  // A rename onto another column's name is refused; a new name and label are taken.
  std::memcpy(age->name, "NAME", 4);
  age->nameLength = 4;
  // The record was filled in directly, so the check for a used name has to happen in this call;
  // "NAME" clashes with column 1's "Name" although the case differs.
  EXPECT_EQ(HostColumnUpdate(table, 2, age), StatusColumnNameUsed);
  std::memcpy(age->name, "Years", 5);
  age->nameLength = 5;
  std::memcpy(age->label, "In years", 8);
  age->labelLength = 8;
  // Takes the new name and label straight from the edited record and marks the column for the
  // commit below.
  EXPECT_EQ(HostColumnUpdate(table, 2, age), 0);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  const Json written = Json::parse(zoltest::ReadFile(folder_ / "class.zoldat.json"));
  EXPECT_EQ(written["table"]["columns"][1]["name"], "Years");
  EXPECT_EQ(written["table"]["columns"][1]["label"], "In years");
}

TEST_F(TablesTest, CopiesRenamesAndDeletesCarryTheDescription) {
  sim::Library* library = Attach();
  sim::Member* member = libraries().FindMember(*library, "DATA", "CLASS");
  ASSERT_EQ(libraries().CopyMember(*library, *member, *library, "COPY"), 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "copy.zoldat"), "rows");
  EXPECT_EQ(zoltest::ReadFile(folder_ / "copy.zoldat.json"), kClass);
  // The member is looked up by name again instead of using the pointer found before the copy added
  // another member to the library.
  ASSERT_EQ(libraries().RenameMember(*library, *libraries().FindMember(*library, "DATA", "CLASS"), "PUPILS"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "class.zoldat.json"));
  void* table = Open("PUPILS", TableOpenRead);
  EXPECT_EQ(Label(table), "Students");
  // An open table cannot be deleted from under its handle.
  EXPECT_EQ(libraries().DeleteMember(*library, *libraries().FindMember(*library, "DATA", "PUPILS")),
            StatusMemberBusy);
  // The open handle was what blocked the delete; once it is closed, the same call succeeds and
  // takes the description along.
  HostTableClose(table, 0);
  ASSERT_EQ(libraries().DeleteMember(*library, *libraries().FindMember(*library, "DATA", "PUPILS")), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "pupils.zoldat.json"));

  // In memory, the description goes with the copy too.
  sim::Library& work = *libraries().Find("WORK");
  // COPY is the member left to copy from by now: CLASS was renamed to PUPILS, and PUPILS deleted.
  ASSERT_EQ(libraries().CopyMember(*library, *libraries().FindMember(*library, "DATA", "COPY"), work, "CLASS"), 0);
  MemberOpenRequest r = zolzu2::MakeMemberOpenRequest("WORK    ", "CLASS", 5, "DATA    ", TableOpenRead);
  void* memory = nullptr;
  ASSERT_EQ(HostTableOpen(&memory, &r), 0);
  EXPECT_EQ(Label(memory), "Students");
  HostTableClose(memory, 0);
}

// A delete removes the files the member has, nothing named like them; a copy to a new
// name is made in place.  A file that came to that name after the library was read is
// not replaced: it becomes the member it names, and a copy onto that member then
// replaces it through a temporary.
TEST_F(TablesTest, DeletesAndCopiesTouchOnlyTheMembersOwnFiles) {
  folder_.File("plain.zoldat", "rows");
  // Names that merely begin like the member's file. A delete that matched by prefix would take
  // them too.
  for (const char* beside : {"plain.zoldat-wal", "plain.zoldat-shm"})
    folder_.File(beside, "the user's");
  sim::Library* library = Attach();
  ASSERT_EQ(libraries().DeleteMember(*library, *libraries().FindMember(*library, "DATA", "PLAIN")), 0);
  EXPECT_EQ(libraries().FindMember(*library, "DATA", "PLAIN"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "plain.zoldat"));
  for (const char* beside : {"plain.zoldat-wal", "plain.zoldat-shm"})
    EXPECT_EQ(zoltest::ReadFile(folder_ / beside), "the user's") << beside;

  folder_.File("late.zoldat", "made since the library was read");
  // The lookups above already made the library read its folder, so it does not know of this file
  // until the copy runs into it. The refusal adds the file to the library as member LATE.
  ASSERT_EQ(libraries().CopyMember(*library, *libraries().FindMember(*library, "DATA", "CLASS"), *library, "LATE"),
            StatusMemberAppeared);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "late.zoldat"), "made since the library was read");
  const sim::Member* late = libraries().FindMember(*library, "DATA", "LATE");
  ASSERT_NE(late, nullptr);
  // The size is that of the late file's text, 31 bytes, so the member stands for the user's file
  // and not for the copy that was refused.
  EXPECT_EQ(late->size, 31u);
  // FRESH is a name nobody has. LATE is now a known member, so the copy that was refused a moment
  // ago may replace it. Both end up with the 4 bytes of "rows".
  for (const char* name : {"FRESH", "LATE"}) {
    ASSERT_EQ(libraries().CopyMember(*library, *libraries().FindMember(*library, "DATA", "CLASS"), *library, name), 0)
        << name;
    const sim::Member* made = libraries().FindMember(*library, "DATA", name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->size, 4u) << name;
    EXPECT_EQ(zoltest::ReadFile(sim::MemberFile(*library, *made)), "rows") << name;
    EXPECT_EQ(zoltest::ReadFile(sim::MemberFile(*library, *made) + ".json"), kClass) << name;
  }
  // Replacing LATE goes through a temporary, and none may be left in the folder afterwards.
  for (const auto& file : std::filesystem::directory_iterator(folder_.Path()))
    EXPECT_FALSE(sim::IsWriterTemporary(file.path().filename().string())) << file.path();
}

TEST_F(TablesTest, AMemberWithoutADescriptionIsAnEmptyTableUntilAWrite) {
  folder_.File("empty.zolview");
  Attach();
  void* table = Open("EMPTY", TableOpenUpdate);
  // Starts at -1 so that the 0 checked below must have been set by the call.
  int32_t count = -1;
  HostTableColumnCount(table, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Label(table), "");
  SetLabel(table, "Now described");
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  // The commit makes a description file where the member had none.
  EXPECT_EQ(Json::parse(zoltest::ReadFile(folder_ / "empty.zolview.json"))["table"]["label"], "Now described");
}

// Edits go into the handle's copy, seen at once; only committed columns are written.
TEST_F(TablesTest, ColumnEditsShowAtOnceAndOnlyCommittedColumnsAreWritten) {
  Attach();
  void* table = Open("CLASS", TableOpenUpdate);
  int32_t number = 0;
  // Column names are found without regard to case: "age" finds Age.
  ASSERT_EQ(HostColumnFind(table, "age", 3, &number, 0), 0);
  EXPECT_EQ(number, 2);
  ColumnDescription* age = nullptr;
  ColumnDescription* name = nullptr;
  ASSERT_EQ(HostColumnDescribe(table, 2, &age), 0);
  ASSERT_EQ(HostColumnDescribe(table, 1, &name), 0);
  // Refused: an invalid name, another column's; a change of case alone is taken.
  EXPECT_EQ(HostColumnRename(table, age, "1st", 3), StatusColumnNameInvalid);
  EXPECT_EQ(HostColumnRename(table, age, "NAME", 4), StatusColumnNameUsed);
  // A column does not clash with itself, so its own name in another case is allowed.
  EXPECT_EQ(HostColumnRename(table, age, "AGE", 3), 0);
  EXPECT_EQ(HostColumnRename(table, age, "Years", 5), 0);
  EXPECT_EQ(std::string(age->name, static_cast<size_t>(age->nameLength)), "Years");
  // The handle goes by the new name at once, before any commit: the old name no longer finds the
  // column.
  EXPECT_NE(HostColumnFind(table, "Age", 3, &number, 0), 0);
  ASSERT_EQ(HostColumnFind(table, "YEARS", 5, &number, 0), 0);
  EXPECT_EQ(number, 2);
  // The width and decimals are set in the record, while the call below takes the format's name and
  // turns it into capitals. Together they are written as "GROUP6.1".
  age->formatWidth = 6;
  age->formatDecimals = 1;
  EXPECT_EQ(HostColumnSetFormat(table, age, "group", 5), 0);
  EXPECT_EQ(std::string(age->format, static_cast<size_t>(age->formatLength)), "GROUP");
  EXPECT_EQ(HostColumnSetLabel(table, name, "Given name", 10), 0);
  // The index on the renamed column follows it.
  IndexListEntry* list = nullptr;
  ASSERT_EQ(HostTableIndexList(table, &list), 0);
  EXPECT_EQ(IndexColumnNumber(*list, 0), 1);
  // Only column 2 is committed; column 1's label stays an edit of the handle.
  EXPECT_EQ(HostColumnUpdate(table, 2, age), 0);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  const Json written = Json::parse(zoltest::ReadFile(folder_ / "class.zoldat.json"));
  EXPECT_EQ(written["table"]["columns"][1]["name"], "Years");
  EXPECT_EQ(written["table"]["columns"][1]["format"], "GROUP6.1");
  // Column 1's new label was never passed to HostColumnUpdate, so the file still has the old one.
  EXPECT_EQ(written["table"]["columns"][0]["label"], "Name");
}

// Committed renames become the member's together when it is written: two columns swap
// their names, an index following its column (a simple index its name too).  A commit
// that would leave two columns of one name is refused there and writes nothing; a
// discarded update writes nothing and the handle shows the member again.
TEST_F(TablesTest, CommittedRenamesAreWrittenTogether) {
  Attach();
  // Renames a column in the handle and returns its record, which the caller needs if it wants to
  // commit the column.
  auto rename = [](void* table, int32_t number, const char* name) {
    ColumnDescription* d = nullptr;
    EXPECT_EQ(HostColumnDescribe(table, number, &d), 0);
    EXPECT_EQ(HostColumnRename(table, d, name, static_cast<int32_t>(std::strlen(name))), 0) << name;
    return d;
  };
  void* table = Open("CLASS", TableOpenUpdate);
  // The swap goes through "Tmp" because a rename is checked against the names the handle has at
  // that moment. Column 1 gives up Name, column 2 takes it and so gives up Age, and column 1 can
  // then take Age.
  ColumnDescription* name = rename(table, 1, "Tmp");
  ColumnDescription* age = rename(table, 2, "Name");
  rename(table, 1, "Age");
  // Column 2 is committed first, while the member on disk still calls column 1 Name. That is
  // accepted because committed names are checked against each other when the update ends.
  EXPECT_EQ(HostColumnUpdate(table, 2, age), 0);
  EXPECT_EQ(HostColumnUpdate(table, 1, name), 0);
  EXPECT_EQ(HostTableEndUpdate(table, TableEndCommit), 0);
  HostTableClose(table, 0);
  Json written = Json::parse(zoltest::ReadFile(folder_ / "class.zoldat.json"))["table"];
  EXPECT_EQ(written["columns"][0]["name"], "Age");
  // The names have moved but the columns have not: the format $8. is still on the first one.
  EXPECT_EQ(written["columns"][0]["format"], "$8.");
  EXPECT_EQ(written["columns"][1]["name"], "Name");
  EXPECT_EQ(written["indexes"][0], Json({{"name", "Age"}, {"columns", {"Age"}}}));

  // Only the second of a rename and the rename of the name it freed is committed.
  const std::string swapped = zoltest::ReadFile(folder_ / "class.zoldat.json");
  table = Open("CLASS", TableOpenUpdate);
  // The columns are now Age and Name. In the handle they become First and Age, which do not clash.
  // With column 2 alone committed, though, the member would keep Age for column 1 and get Age for
  // column 2 as well.
  rename(table, 1, "First");
  age = rename(table, 2, "Age");
  EXPECT_EQ(HostColumnUpdate(table, 2, age), 0);
  EXPECT_EQ(HostTableEndUpdate(table, TableEndCommit), StatusColumnNameUsed);
  EXPECT_TRUE(host().TranscriptHas("library", "two columns would be named Age"));
  EXPECT_EQ(HostTableEndUpdate(table, TableEndDiscard), 0);
  int32_t number = 0;
  // After the discard the handle shows the member's names again, so Name is column 2 and the
  // commit that follows has nothing to write.
  EXPECT_EQ(HostColumnFind(table, "Name", 4, &number, 0), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(HostTableEndUpdate(table, TableEndCommit), 0);
  HostTableClose(table, 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), swapped);
}

TEST_F(TablesTest, AnInputHandleRefusesEveryChangeButAnUnchangedColumnCommitsNothing) {
  Attach();
  void* table = Open("CLASS", TableOpenRead);
  ColumnDescription* age = nullptr;
  ASSERT_EQ(HostColumnDescribe(table, 2, &age), 0);
  int32_t number = 0;
  EXPECT_EQ(HostColumnFind(table, "NAME", 4, &number, 0), 0);
  // From here to the informat, each setter is refused on a handle opened for reading, with the
  // status of a read-only library although this library can be written.
  EXPECT_EQ(HostColumnRename(table, age, "Years", 5), StatusLibraryReadOnly);
  EXPECT_EQ(HostColumnSetLabel(table, age, "x", 1), StatusLibraryReadOnly);
  EXPECT_EQ(HostColumnSetFormat(table, age, "N", 1), StatusLibraryReadOnly);
  EXPECT_EQ(HostColumnSetInformat(table, age, "N", 1), StatusLibraryReadOnly);
  // Nothing about the column was changed, so there is nothing to refuse and the call returns 0.
  EXPECT_EQ(HostColumnUpdate(table, 2, age), 0);
  const int32_t col[] = {2};
  IndexDefinition def{};
  def.name = "Age";
  def.nameLength = 3;
  def.columns = col;
  def.columnCount = 1;
  EXPECT_EQ(HostIndexCreate(table, &def, 0), StatusLibraryReadOnly);
  // Begins at -1, so the 0 below is the host's answer: no index can be defined through this
  // handle, in line with the refusal above.
  int32_t definable = -1;
  EXPECT_EQ(HostTableAttribute(table, TableIndexesDefinable, &definable), 0);
  EXPECT_EQ(definable, 0);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  HostTableClose(table, 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);
}

TEST_F(TablesTest, IndexesAreCheckedMadeListedAndRemoved) {
  Attach();
  void* table = Open("CLASS", TableOpenUpdate);
  // The order matters, as the cases share one handle: "Again" is refused because "Both" was made
  // just before it. An index on one column must bear that column's name, in any case, which is why
  // "age" passes on column 2 and "Other" does not. "Twice" repeats a column, and "Far" names a
  // third column where there are two.
  const struct {
    const char* name;
    std::vector<int32_t> columns;
    Status expected;
  } cases[] = {
      {"Name", {1}, StatusIndexNameUsed},        // an index has that name
      {"Other", {2}, StatusIndexNotItsColumn},   // one column, another name
      {"Both", {1, 2}, 0},
      {"Again", {1, 2}, StatusIndexAlreadyThere},  // the same columns
      {"Age", {1, 2}, StatusIndexNameUsed},        // a column's name on a composite index
      {"9x", {1, 2}, StatusIndexNameInvalid},
      {"Twice", {1, 1}, StatusFailed},
      {"Far", {3}, StatusFailed},
      {"age", {2}, 0},
  };
  std::vector<void*> made;
  for (const auto& c : cases) {
    // Zeroed for each case, so that an index handle found in it afterwards was set by this call
    // and not by an earlier one.
    IndexDefinition def{};
    def.name = c.name;
    def.nameLength = static_cast<uint16_t>(std::strlen(c.name));
    def.columns = c.columns.data();
    def.columnCount = static_cast<int32_t>(c.columns.size());
    def.options = IndexUnique;
    EXPECT_EQ(HostIndexCreate(table, &def, 0), c.expected) << c.name;
    EXPECT_EQ(def.index != nullptr, c.expected == 0) << c.name;
    if (def.index) made.push_back(def.index);
  }
  IndexListEntry* list = nullptr;
  ASSERT_EQ(HostTableIndexList(table, &list), 0);
  std::vector<std::string> names;
  for (const IndexListEntry* e = list; e; e = e->next)
    names.push_back(std::string(e->name, static_cast<size_t>(e->nameLength)) + ":" + std::to_string(e->columnCount));
  // The index from the description comes first, then the new ones in the order they were made;
  // refused ones leave no trace.
  EXPECT_EQ(names, (std::vector<std::string>{"Name:1", "Both:2", "age:1"}));
  EXPECT_EQ(list->next->flags, IndexUnique);
  EXPECT_EQ(IndexColumnNumber(*list->next, 1), 2);
  // Made and removed again: nothing to write.
  for (void* index : made) EXPECT_EQ(HostIndexDelete(table, index), 0);
  // A handle to an index that has been removed is refused, not deleted twice.
  EXPECT_EQ(HostIndexDelete(table, made[0]), StatusFailed);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  // The edits cancel out, so the commit leaves the file byte for byte as it was.
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), kClass);
  HostTableClose(table, 0);
}

}  // namespace

namespace {

TEST_F(TablesTest, NamedValuesHandedBackUnchangedWriteNothingAChangedListIsWritten) {
  // Replaces the fixture's description before the library is attached, so the host reads this one.
  folder_.File("class.zoldat.json",
               R"({"table": {"namedValues": [{"name": "owner", "value": "school"}, {"name": "term", "value": "autumn"}]}})");
  ASSERT_NE(Attach(), nullptr);
  void* table = Open("class", TableOpenUpdate);
  const std::string before = zoltest::ReadFile(folder_ / "class.zoldat.json");
  NamedValueBlock* list = nullptr;
  ASSERT_EQ(HostTableGetNamedValues(table, &list), 0);
  ASSERT_NE(list, nullptr);
  // Handing back the very list that was read counts as no change, so the file must stay identical
  // and not merely equal in content.
  EXPECT_EQ(HostTablePutNamedValues(table, list), 0);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  EXPECT_EQ(zoltest::ReadFile(folder_ / "class.zoldat.json"), before);
  ASSERT_EQ(HostTableGetNamedValues(table, &list), 0);
  // The value is a pointer with a length of its own, and the two are set together. The second
  // entry is changed, so a write that looked at the first alone would miss it.
  list->entries[1].value = "spring";
  list->entries[1].valueLength = 6;
  EXPECT_EQ(HostTablePutNamedValues(table, list), 0);
  EXPECT_EQ(HostTableEndUpdate(table, 1), 0);
  EXPECT_EQ(Json::parse(zoltest::ReadFile(folder_ / "class.zoldat.json"))["table"]["namedValues"][1]["value"], "spring");
  EXPECT_EQ(HostTableClose(table, 0), 0);
}

TEST_F(TablesTest, AConditionIsCutIntoLinesAtBlanksInTheCallersPool) {
  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0x1000);
  int32_t count = 0;
  ConditionLine* first = nullptr;
  // The text is 32 characters long and the lines may hold 20. "Age > 17 and Name is" fills the
  // first one exactly, and the blank where it is cut belongs to neither line.
  ASSERT_EQ(HostMemberTabRows(nullptr, pool, "Age > 17 and Name is not missing", 20, 20, &count, &first, nullptr,
                              nullptr, 0),
            0);
  std::vector<std::string> lines;
  // The lines are copied into strings here, while the pool they were made in still exists.
  for (const ConditionLine* l = first; l; l = l->next) lines.emplace_back(l->text, static_cast<size_t>(l->length));
  EXPECT_EQ(lines, (std::vector<std::string>{"Age > 17 and Name is", "not missing"}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(HostPoolDestroy(pool), 0);
}

// A write that fails partway (a full disk, a file larger than the system lets this session
// write) leaves a table copy whole or absent: a new name holds nothing, a replaced member
// keeps its data and its own description; never data without its description or new data
// with the old one.
TEST_F(TablesTest, AFailedWriteLeavesATableCopyWholeOrAbsent) {
  zoltest::TempFolder target;
  target.File("class.zoldat", "old");
  target.File("class.zoldat.json", R"({"table": {"label": "Old"}})");
  sim::Library* from = Attach();
  sim::Library* to = libraries().Attach("BACKUP", target.Path());
  // Takes names and contents together, so that a leftover temporary or a missing file shows up
  // just as changed bytes do.
  auto held = [&target] {
    std::map<std::string, std::string> files;
    for (const std::string& name : zoltest::NamesIn(target.Path())) files[name] = zoltest::ReadFile(target / name);
    return files;
  };
  const auto before = held();
  // Holds the process's own limit, which the second cause puts back after each attempt.
  struct rlimit kept{};
  ::getrlimit(RLIMIT_FSIZE, &kept);
  struct Cause {
    const char* name;
    Status said;
    std::function<void(const std::string& name)> fail;
    std::function<void()> heal;
  };
  const Cause causes[] = {
      {"a full disk at the description", StatusDiskFull,
       [&](const std::string& name) {
         // The host writes file names in small letters, so the path to fail is built from the
         // lowered member name.
         host().area<sim::Files>().FailPath(target / (sim::Lower(name) + ".zoldat.json"), sim::FileOp::Create,
                                            ENOSPC);
       },
       [] {}},
      // The data (4 bytes) fits, its description does not.
      {"a file larger than the limit", StatusMemberWriteFailed,
       [&](const std::string&) {
         ::signal(SIGXFSZ, SIG_IGN);
         // Only the soft limit is lowered, so the process may raise it again. Going over it would
         // normally end the process with SIGXFSZ; with that signal ignored, the write returns an
         // error instead. The description is well over 64 bytes, so it fails after the data has
         // fitted.
         struct rlimit small = kept;
         small.rlim_cur = 64;
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         ::setrlimit(RLIMIT_FSIZE, &kept);
         ::signal(SIGXFSZ, SIG_DFL);
       }},
  };
  for (const Cause& c : causes) {
    SCOPED_TRACE(c.name);
    // COPY is a new name in the target, where nothing may appear. CLASS is already there and has
    // to keep both its old files.
    for (const std::string name : {"COPY", "CLASS"}) {
      c.fail(name);
      const Status copied = libraries().CopyMember(*from, *libraries().FindMember(*from, "DATA", "CLASS"), *to, name);
      // Healed before anything is checked, because an ASSERT that leaves the test would otherwise
      // keep the limit in force for the tests after it.
      c.heal();
      EXPECT_TRUE(StatusIs(copied, c.said)) << name << " " << std::hex << copied;
      EXPECT_EQ(held(), before) << name;
      // The library's own view is checked as well as the disk: the old member keeps its label, and
      // no COPY is listed.
      const sim::Member* old = libraries().FindMember(*to, "DATA", "CLASS");
      ASSERT_NE(old, nullptr);
      ASSERT_NE(old->Description(), nullptr);
      EXPECT_EQ(old->Description()->label, "Old");
      EXPECT_EQ(libraries().FindMember(*to, "DATA", "COPY"), nullptr);
    }
  }
}

// A note an earlier build left (a table's two files, "zolstep 1") is still finished or
// undone when the library is first used.
TEST_F(TablesTest, ANoteOfAnEarlierBuildIsStillFinishedOrUndone) {
  struct stat data{};
  ASSERT_EQ(::stat((folder_ / "class.zoldat").c_str(), &data), 0);
  // A note identifies the data file by device and inode number as well as by name.
  const std::string identity = std::to_string(data.st_dev) + " " + std::to_string(data.st_ino);
  const std::string written = R"({"table": {"label": "Written"}})";
  struct Case {
    const char* name;
    std::function<void()> cut;  // what the killed change had done
    std::string note;
    const char* label;  // the table's after the repair; null: no table
  };
  // The rename is undone: the data is still called class.zoldat, so the description is moved back
  // and the label is Students. The copy is finished from the text held in the note, which replaces
  // the description lying there. The delete is finished too, by removing the description that was
  // left.
  const Case cases[] = {
      {"a rename, its description moved",
       [&] { std::filesystem::rename(folder_ / "class.zoldat.json", folder_ / "pupils.zoldat.json"); },
       "rename class.zoldat pupils.zoldat " + identity + "\n", "Students"},
      {"a copy, its data in place", [] {}, "copy class.zoldat " + identity + " described\n" + written, "Written"},
      {"a delete, its data gone", [&] { std::filesystem::remove(folder_ / "class.zoldat"); },
       "delete class.zoldat " + identity + "\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, without the note or the moved files of the one
    // before.
    for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) std::filesystem::remove(e.path());
    folder_.File("class.zoldat", "rows");
    folder_.File("class.zoldat.json", kClass);
    struct stat now{};
    ASSERT_EQ(::stat((folder_ / "class.zoldat").c_str(), &now), 0);
    std::string note = c.note;
    // The data file was just made anew and may have another inode, so its current identity
    // replaces the one the notes were built with. It is read before the cut, because the delete
    // case removes the file.
    note.replace(note.find(identity), identity.size(), std::to_string(now.st_dev) + " " + std::to_string(now.st_ino));
    c.cut();
    folder_.File(".class.zoldat.zolstep", "zolstep 1\n" + note);
    // Lets the next Attach start afresh under the same libref, so that the folder is read again
    // and the note is found.
    libraries().Deassign("NOTED");
    sim::Library* library = libraries().Attach("NOTED", folder_.Path());
    // This lookup is the library's first use, which is when the note is acted on.
    const sim::Member* table = libraries().FindMember(*library, "DATA", "CLASS");
    if (!c.label) {
      EXPECT_EQ(table, nullptr);
      // Not even the note remains once the delete has been finished.
      EXPECT_EQ(zoltest::NamesIn(folder_.Path()), std::vector<std::string>{});
      continue;
    }
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->Description(), nullptr);
    EXPECT_EQ(table->Description()->label, c.label);
    // The note is gone here too, and the description is back under the table's own name.
    EXPECT_EQ(zoltest::NamesIn(folder_.Path()), (std::vector<std::string>{"class.zoldat", "class.zoldat.json"}));
  }
}

}  // namespace
