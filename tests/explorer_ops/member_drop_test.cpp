// Drops on a library or catalog, on its tree node (routine 86) and on its row of the list
// (routine 89): member and entry records copied or moved one by one, a move deleting a
// source only after its copy, host files made members, and the status text put back.
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "host/explorer.h"
#include "host/nodes.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/explorer_ops/drop_scene.h"
#include "tests/explorer_ops/ops_support.h"
#include "tests/support/override.h"

namespace zoltest {
namespace {

struct Ref {
  std::string libref, name, entry, type;
};

LibraryItemRef Record(const Ref& r) {
  LibraryItemRef out{};
  std::memset(out.libref, ' ', sizeof out.libref);
  std::memcpy(out.libref, r.libref.data(), std::min<size_t>(r.libref.size(), 8));
  out.nameLength = static_cast<int16_t>(r.name.size());
  std::memcpy(out.name, r.name.data(), std::min<size_t>(r.name.size(), NameLength));
  out.entryLength = static_cast<int16_t>(r.entry.size());
  std::memcpy(out.entryName, r.entry.data(), std::min<size_t>(r.entry.size(), NameLength));
  std::memset(out.type, ' ', sizeof out.type);
  std::memcpy(out.type, r.type.data(), std::min<size_t>(r.type.size(), 8));
  return out;
}

class MemberDropTest : public DropSceneTest {
 protected:
  void SetUp() override {
    DropSceneTest::SetUp();
    sim::InstallSiblings(host());
    for (const char* libref : {"SRC", "DST"}) libs().Assign(libref);
  }
  sim::Libraries& libs() { return host().area<sim::Libraries>(); }

  void Member(const std::string& libref, const std::string& name, const std::string& type = "DATA",
              bool unreadable = false) {
    sim::Member m;
    m.name = name;
    m.type = type;
    if (unreadable) m.SetUnreadable("spoiled for the test");
    sim::Member& made = libs().PutMember(*libs().Find(libref), std::move(m));
    if (type == "CATALOG") {
      std::string reason;
      made.SetStore(sim::CatalogStore::InMemory(&reason));
      ASSERT_TRUE(made.Store() && made.Store()->SeedEmpty(&reason)) << reason;
    }
  }
  std::vector<std::string> Members(const std::string& libref) {
    std::vector<std::string> out;
    for (const sim::Member& m : libs().Find(libref)->Members()) out.push_back(m.name);
    return out;
  }
  // The drop's target: a library or a catalog node (kind 2 or 3), or a row (kinds 1, 2).
  void Target(uint32_t kind, const std::string& name, const std::string& libref = "") {
    node_ = NodeData{};
    entry_ = NodeEntry{};
    node_.kind = kind;
    node_.entry = &entry_;
    std::strcpy(entry_.name, name.c_str());
    std::memset(catalogLibref_, ' ', sizeof catalogLibref_);
    std::memcpy(catalogLibref_, libref.data(), libref.size());
    entry_.libref = catalogLibref_;
    entry_.nodeKind = kind == NodeKindCatalog ? NodeInfoCatalog : kind;
  }
  // onRow: through routine 89, else routine 86.
  Status DropOn(const std::vector<std::string>& buffers, int64_t operation, const std::string& representation,
                bool onRow) {
    return Drop(buffers, operation, representation, &entry_, &node_,
                [&](ControlHandle* control, NodeEvent* event, ControlAttribute* item) {
                  return onRow ? CallRoutine<routine::MemberDropHandlerAlt>(control, event, item)
                               : CallRoutine<routine::MemberDropHandler>(control, event, item);
                });
  }
  Status DropRecords(const std::vector<Ref>& refs, int64_t operation, bool onRow = false) {
    std::string bytes;
    for (const Ref& r : refs) {
      const LibraryItemRef rec = Record(r);
      bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
    return DropOn({bytes}, operation, "_DND_MEMBER", onRow);
  }

  NodeData node_{};
  NodeEntry entry_{};
  char catalogLibref_[8]{};
};

TEST_F(MemberDropTest, AMoveDeletesOnlyTheSourcesWhoseCopySucceeded) {
  Member("SRC", "A");
  Member("SRC", "B", "DATA", true);
  Member("SRC", "C");
  Target(NodeKindLibrary, "DST");
  ExpectUnscripted(sim::UnscriptedBox);
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}, {"SRC", "B", "", "DATA"}, {"SRC", "C", "", "DATA"}}, DropMove), 0);
  EXPECT_EQ(Members("SRC"), std::vector<std::string>{"B"});
  EXPECT_EQ(Members("DST"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(zoltest::FirstOf(shown_), "Moving SRC.A to DST.A.");
  EXPECT_EQ(status_, kStatusBefore);
}

// A move of three records whose second exists in the target: the answer to its question
// decides what happens to it and to the record after it; Cancel leaves the rest as it was.
TEST_F(MemberDropTest, TheAnswerForOneRecordAndTheRecordsAfterIt) {
  const struct {
    const char* answer;
    std::vector<std::string> sourceAfter, targetAfter;
  } cases[] = {
      {"cancel", {"B", "C"}, {"A", "B"}},
      {"no", {"B"}, {"A", "B", "C"}},
      {"yes", {}, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    for (const char* libref : {"SRC", "DST"}) {
      libs().Deassign(libref);
      libs().Assign(libref);
    }
    for (const char* name : {"A", "B", "C"}) Member("SRC", name);
    Member("DST", "B");
    Target(NodeKindLibrary, "DST");
    Steps(std::string("answer ") + c.answer);
    EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}, {"SRC", "B", "", "DATA"}, {"SRC", "C", "", "DATA"}}, DropMove), 0);
    EXPECT_EQ(Members("SRC"), c.sourceAfter);
    EXPECT_EQ(Members("DST"), c.targetAfter);
  }
}

TEST_F(MemberDropTest, TheProfileCatalogLeavesItsLibraryOnlyAsACopy) {
  Target(NodeKindLibrary, "DST");
  // As the list shows the libref: copied, never deleted.
  EXPECT_EQ(DropRecords({{"Zoluser", "profile", "", "CATALOG"}}, DropMove), 0);
  EXPECT_TRUE(libs().FindMember(*libs().Find("DST"), "CATALOG", "PROFILE"));
  EXPECT_EQ(zoltest::FirstOf(shown_), "Copying Zoluser.profile to DST.profile.");
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // Upper-cased, the move goes on, and the delete refuses.
  libs().DropMember(*libs().Find("DST"), *libs().FindMember(*libs().Find("DST"), "CATALOG", "PROFILE"));
  Steps("answer ok");
  EXPECT_EQ(DropRecords({{"ZOLUSER", "PROFILE", "", "CATALOG"}}, DropMove), 0);
  EXPECT_TRUE(libs().FindMember(*libs().Find("DST"), "CATALOG", "PROFILE"));
  EXPECT_TRUE(libs().FindMember(*libs().Find("ZOLUSER"), "CATALOG", "PROFILE"));
  EXPECT_EQ(Count(Boxes(), "cannot be deleted or replaced"), 1u);
}

TEST_F(MemberDropTest, EachTypeGoesToItsCopy) {
  struct Case {
    const char* type;
    const char* routine;
  };
  const Case cases[] = {{"CATALOG", "catalog"}, {"Catalog", "catalog"}, {"Data", "data"},
                        {"DataView", "data"},   {"Table", "data"},     {"VIEW", "type"},
                        {"TABLE", "data"},      {"DATA", "data"},      {"Tab", "type"}};
  static std::vector<std::string>* called;
  std::vector<std::string> calls;
  called = &calls;
  Overrides o;
  o.SetRoutine<routine::CopyCatalogMembers>(
      [](HostFrame*, const char*, const CountedName*, const char*, const CountedName*, int32_t*) -> Status {
        called->push_back("catalog");
        return 0;
      });
  o.SetRoutine<routine::CopyDataMembers>(
      [](HostFrame*, const char*, CountedName*, const char*, CountedName*, int32_t*) -> Status {
        called->push_back("data");
        return 0;
      });
  o.SetRoutine<routine::CopyMembersOfType>(
      [](HostFrame*, const char*, CountedName*, const char* type, const char*, const CountedName*, int32_t*) -> Status {
        called->push_back("type " + std::string(type, 8));
        return 0;
      });
  Target(NodeKindLibrary, "DST");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    calls.clear();
    DropRecords({{"SRC", "M", "", c.type}}, DropCopy);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, calls[0].find(' ')), c.routine);
  }
  calls.clear();
  DropRecords({{"SRC", "M", "", "VIEW"}}, DropCopy);
  EXPECT_EQ(calls, std::vector<std::string>{"type VIEW    "});
}

TEST_F(MemberDropTest, AYesToAllReplacesTheRestAndTheRowAsksPlainly) {
  for (const char* name : {"A", "B", "C"}) {
    Member("SRC", name);
    Member("DST", name);
  }
  // Several records share one run, on the library's node as on its row.
  for (const bool onRow : {false, true}) {
    Target(onRow ? NodeInfoLibrary : NodeKindLibrary, "DST");
    Steps("answer yes-to-all");
    Boxes();  // those shown before
    EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}, {"SRC", "B", "", "DATA"}, {"SRC", "C", "", "DATA"}}, DropCopy,
                          onRow),
              0);
    EXPECT_EQ(Boxes().size(), 1u) << (onRow ? "row" : "node");
  }
  // One member on a library row: OK and Cancel; on the node: the four answers.
  Target(NodeInfoLibrary, "DST");
  Steps("answer cancel");
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropCopy, true), 0);
  Target(NodeKindLibrary, "DST");
  Steps("answer cancel");
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropCopy), 0);
  const std::vector<std::string> boxes = Transcript("box");
  std::vector<std::string> styles;
  for (const std::string& b : boxes)
    if (b.find("exists already") != std::string::npos) styles.push_back(b.substr(0, b.find(':')));
  ASSERT_EQ(styles.size(), 4u);
  EXPECT_EQ(styles[0], styles[1]);
  EXPECT_NE(styles[2], styles[3]);
}

TEST_F(MemberDropTest, EntriesGoIntoTheTargetCatalog) {
  Member("SRC", "CAT", "CATALOG");
  Member("DST", "OTHER", "CATALOG");
  sim::EntryLines lines;
  lines.push_back("line");
  libs().Catalog(*libs().FindMember(*libs().Find("SRC"), "CATALOG", "CAT"))->Write("E", "SOURCE", lines, std::nullopt);
  Target(NodeKindCatalog, "OTHER", "DST");
  EXPECT_EQ(DropRecords({{"SRC", "CAT", "E", "SOURCE"}}, DropMove), 0);
  std::vector<sim::CatalogEntry> entries;
  libs().Catalog(*libs().FindMember(*libs().Find("DST"), "CATALOG", "OTHER"))->List(&entries, false);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "E");
  libs().Catalog(*libs().FindMember(*libs().Find("SRC"), "CATALOG", "CAT"))->List(&entries, false);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(zoltest::FirstOf(shown_), "Moving SRC.CAT.E.SOURCE to DST.OTHER.E.SOURCE.");
}

TEST_F(MemberDropTest, RefusedDropsChangeNothing) {
  Member("SRC", "A");
  Target(NodeKindLibrary, "DST");
  // No window: the files of a drop need its session.
  windowMissing_ = true;
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropMove), StatusFailed);
  windowMissing_ = false;
  // Host paths on a catalog: its name is no libref.
  Target(NodeKindCatalog, "CAT", "DST");
  EXPECT_EQ(DropOn({dir_.File("a.zoldat")}, DropCopy, "_DND_FILE", false), StatusFailed);
  // A row without its record; a node of another kind.
  Target(NodeKindLibrary, "DST");
  entry_.nodeKind = 9;
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropMove, true), StatusFailed);
  Target(NodeKindFilerefs, "DST");
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropMove), StatusFailed);
  EXPECT_EQ(Members("SRC"), std::vector<std::string>{"A"});
  EXPECT_TRUE(Members("DST").empty());
  // Records whose names do not fit are skipped with a message; the others go on.
  Target(NodeKindLibrary, "DST");
  Steps("answer ok");
  EXPECT_EQ(DropRecords({{"SRC", "", "", "DATA"}, {"SRC", "A", "", "DATA"}}, DropCopy), 0);
  EXPECT_EQ(Members("DST"), std::vector<std::string>{"A"});
  // A member record dropped on a catalog names no entry.
  Target(NodeKindCatalog, "CAT", "DST");
  Steps("answer ok");
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropMove), 0);
  EXPECT_EQ(Members("SRC"), std::vector<std::string>{"A"});
}

TEST_F(MemberDropTest, TheStatusTextIsPutBackToItsLimit) {
  status_ = std::string(300, 's');
  Member("SRC", "A");
  Target(NodeKindLibrary, "DST");
  EXPECT_EQ(DropRecords({{"SRC", "A", "", "DATA"}}, DropCopy), 0);
  EXPECT_EQ(status_, std::string(255, 's'));
  status_ = kStatusBefore;
}

TEST_F(MemberDropTest, FilesBecomeMembersOfTheLibrary) {
  dir_.Folder("lib");
  libs().Attach("FILES", dir_ / "lib");
  Target(NodeKindLibrary, "FILES");
  // One path of 100 characters: one file, not member records.
  const std::string folder = std::string(100 - dir_.Path().size() - 1 - 9, 'x');
  dir_.Folder(folder);
  const std::string path = dir_.File(folder + "/a.zoldat", "data");
  ASSERT_EQ(path.size(), 100u);
  EXPECT_EQ(DropOn({path}, DropCopy, "_dnd_file", false), 0);
  EXPECT_TRUE(libs().FindMember(*libs().Find("FILES"), "DATA", "A"));
  EXPECT_EQ(TempFolder::Read(dir_ / "lib/a.zoldat"), "data");
  EXPECT_EQ(Notices(), (std::vector<Notice>{{PathAdded, dir_ / "lib/a.zoldat"}}));
  EXPECT_TRUE(Members("SRC").empty() && Members("DST").empty());
  // A failure is reported and the next path follows; a path longer than its buffer is
  // refused, not cut.
  const std::string other = dir_.File("b.zoldat", "b");
  EXPECT_EQ(DropOn({std::string(300, 'p'), other}, DropCopy, "_DND_FILE", false), 0);
  EXPECT_TRUE(libs().FindMember(*libs().Find("FILES"), "DATA", "B"));
  EXPECT_EQ(Transcript("return-code"), std::vector<std::string>{"0x80001011"});
}

}  // namespace
}  // namespace zoltest
