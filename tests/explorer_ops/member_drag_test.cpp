// Drags of members and entries out of a list (routine 91) and of a catalog tree node
// (routine 95), driven message by message as the host drives them.
#include <cstring>
#include <string>
#include <vector>

#include "host/explorer.h"
#include "host/host_folders.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "simhost/library/libraries.h"
#include "tests/support/test_frame.h"

namespace zoltest {
namespace {

// Show() has the routine choose one of these by its place in the view, so their order has to
// follow the representation numbers. A single CATALOG row, for example, must come back as
// REP_CATALOG.
const char* const kReps[RepresentationCount] = {"REP_TABLE", "REP_CATALOG", "REP_ENTRY", "REP_OTHER"};

struct Row {
  std::string name, type;
};

// libref and type keep the blank padding of their eight bytes, while name and entry are cut to the
// lengths stored with them. Expected values therefore read "WORK    " and "DATA    " but plain
// "SALES".
struct Record {
  std::string libref, name, entry, type;
  bool operator==(const Record&) const = default;
};
// GoogleTest prints a failed comparison through this operator, so a mismatch shows names instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << r.libref << "." << r.name << "." << r.entry << "." << r.type;
}

class MemberDragTest : public FrameTest {
 protected:
  MemberDragTest() : FrameTest("Explorer") {}
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_EQ(HostCreateControl(&list_, window(), 0, ClassList, nullptr, 0, nullptr), 0);
    view_.owner = frame()->owner;
    for (int r = 0; r < RepresentationCount; ++r) view_.representations[r] = kReps[r];
    // data_ points at the fixture's own view_ and info_, so a test can change either after Show()
    // and the routine sees the change on its next message.
    data_.object = &view_;
    data_.entry = &info_;
    auto& libs = host().area<sim::Libraries>();
    libs.Assign("WORK");
    libs.Assign("RONLY").writable = false;
    libs.Assign("ZOLUSER");
    sim::Library& work = *libs.Find("WORK");
    sim::Member cat;
    cat.name = "CAT";
    cat.type = "CATALOG";
    libs.PutMember(work, cat);
    // cat still has the type CATALOG from above. FIXED is thus a second catalog in WORK, differing
    // from CAT only in its name and in being read-only.
    cat.name = "FIXED";
    cat.writable = false;
    libs.PutMember(work, cat);
  }
  void TearDown() override {
    // The list was made in the frame's window, so it goes before the base class takes the frame
    // down.
    ControlDestroy(list_);
    FrameTest::TearDown();
  }

  // The list of that library (kind 2) or catalog (kind 3) with these rows, all selected;
  // the first row's item carries the drag attributes.
  void Show(uint32_t kind, const std::string& libref, const std::vector<Row>& rows, const std::string& catalog = "") {
    data_.kind = kind;
    // The libref field has no terminator and is filled up with blanks. The copy below takes the
    // whole string, so a libref given here must not be longer than the field.
    std::memset(view_.libref, ' ', sizeof view_.libref);
    std::memcpy(view_.libref, libref.data(), libref.size());
    // The length alone says how much of the catalog field counts. Without a catalog it is 0, and
    // bytes from an earlier Show() stay in the field.
    view_.catalogLength = static_cast<int16_t>(catalog.size());
    std::memcpy(view_.catalog, catalog.data(), catalog.size());
    std::strcpy(info_.name, (kind == NodeKindCatalog ? catalog : libref).c_str());
    std::vector<std::vector<TextItem>> cells;
    std::vector<TextItem*> pointers;
    // Each row becomes four cells with the name in the first and the type in the third. The cells
    // point into the strings of rows, which must stay alive until the rows are added.
    for (const Row& r : rows)
      cells.push_back({{static_cast<uint32_t>(r.name.size()), 0, r.name.c_str()},
                       {0, 0, ""},
                       {static_cast<uint32_t>(r.type.size()), 0, r.type.c_str()},
                       {0, 0, ""}});
    for (auto& c : cells) pointers.push_back(c.data());
    // A test may call Show() several times on the one list. Rows left from the previous call would
    // be selected as well and change a case of one row into one of several.
    ControlMethods(list_, ListClearRows, nullptr, 0);
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, static_cast<int64_t>(rows.size()), 4, pointers.data())};
    ASSERT_EQ(ControlMethods(list_, ListAddRows, add, 3), 0);
    ControlMethods(list_, ListSelectAll, nullptr, 0);
    ControlAttribute attrs[] = {AttrPtr(zolzu2::item::Record, &data_), AttrPtr(ItemHintWindow, frame())};
    item_ = host().area<sim::Controls>().GiveRowItem(*List(), 0, attrs, 2);
  }
  sim::SimControl* List() { return host().area<sim::Controls>().Find(list_); }
  // An item with nothing kept for it yields an empty set, so tests can ask for an attribute
  // without checking for the item first. The set is static because a reference to it is returned.
  const sim::ItemAttributes& Item() {
    const sim::ItemAttributes* kept = List()->rows.Attributes().Find(reinterpret_cast<uintptr_t>(item_));
    static const sim::ItemAttributes kNone;
    return kept ? *kept : kNone;
  }
  Status Send(int32_t message) { return CallRoutine<routine::MemberDragSource>(message, item_, list_); }
  // The records of item attribute 24, as the item holds them.
  std::vector<Record> Handed() {
    std::vector<Record> out;
    const auto* kept = Item().Find(ItemDragData);
    if (!kept) return out;
    // All records of a drag travel in one text, back to back, whatever the number of rows.
    EXPECT_EQ(kept->texts.size(), 1u);
    for (const std::string& bytes : kept->texts) {
      EXPECT_EQ(bytes.size() % sizeof(LibraryItemRef), 0u);
      // The bound keeps a broken tail from being read as a record; the size check above reports
      // it. The bytes are copied into r because a string's buffer need not be aligned for the
      // struct.
      for (size_t at = 0; at + sizeof(LibraryItemRef) <= bytes.size(); at += sizeof(LibraryItemRef)) {
        LibraryItemRef r;
        std::memcpy(&r, bytes.data() + at, sizeof r);
        out.push_back({std::string(r.libref, 8), std::string(r.name, static_cast<size_t>(r.nameLength)),
                       std::string(r.entryName, static_cast<size_t>(r.entryLength)), std::string(r.type, 8)});
      }
    }
    return out;
  }

  ControlHandle* list_ = nullptr;
  void* item_ = nullptr;
  NodeObject view_{};
  NodeEntry info_{};
  NodeData data_{};
};

TEST_F(MemberDragTest, MessageSixOffersTheRepresentationAndOperationsOfTheSelection) {
  struct Case {
    const char* what;
    uint32_t kind;
    std::string libref;
    std::vector<Row> rows;
    std::string catalog;
    const char* representation;
    // The value is 3 for a source that can be written and falls to 2 where the library or the
    // catalog is read-only: the same SOURCE entry gives 3 out of CAT and 2 out of FIXED.
    int64_t operations;
  };
  const Case cases[] = {
      {"one catalog row", NodeKindLibrary, "WORK", {{"A", "CATALOG"}}, "", "REP_CATALOG", 3},
      {"a catalog row, type in lower case and padded", NodeKindLibrary, "WORK", {{"A", "catalog  "}}, "", "REP_CATALOG", 3},
      {"two catalog rows", NodeKindLibrary, "WORK", {{"A", "CATALOG"}, {"B", "CATALOG"}}, "", "REP_OTHER", 3},
      {"one table row", NodeKindLibrary, "WORK", {{"T", "TABLE"}}, "", "REP_TABLE", 3},
      {"one data row", NodeKindLibrary, "WORK", {{"D", "DATA"}}, "", "REP_OTHER", 3},
      {"a read-only library", NodeKindLibrary, "RONLY", {{"D", "DATA"}}, "", "REP_OTHER", 2},
      {"PROFILE first out of ZOLUSER", NodeKindLibrary, "ZOLUSER", {{"profile", "CATALOG"}, {"X", "DATA"}}, "",
       "REP_OTHER", 2},
      {"PROFILE second out of ZOLUSER", NodeKindLibrary, "ZOLUSER", {{"X", "DATA"}, {"PROFILE", "CATALOG"}}, "",
       "REP_OTHER", 3},
      {"entries of a writable catalog", NodeKindCatalog, "WORK", {{"E", "SOURCE"}}, "CAT", "REP_ENTRY", 3},
      {"entries of a read-only catalog", NodeKindCatalog, "WORK", {{"E", "SOURCE"}}, "FIXED", "REP_ENTRY", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.kind, c.libref, c.rows, c.catalog);
    EXPECT_EQ(Send(DragStarts), 0);
    // The attribute is looked up before it is dereferenced. A missing one ends the whole test
    // here, so later cases do not run.
    ASSERT_NE(Item().Texts(ItemOffers), nullptr);
    EXPECT_EQ(*Item().Texts(ItemOffers), std::vector<std::string>{c.representation});
    ASSERT_NE(Item().Find(ItemOperations), nullptr);
    EXPECT_EQ(Item().Find(ItemOperations)->value, c.operations);
  }
}

TEST_F(MemberDragTest, RefusedDragsSetNothingAndMessagesOutsideTheProtocolChangeNothing) {
  // The rows of this node are libraries, not members, and such a row cannot be dragged by this
  // routine.
  Show(NodeKindLibraries, "WORK", {{"WORK", "LIBRARY"}});
  EXPECT_EQ(Send(DragStarts), StatusFailed);
  Show(NodeKindLibrary, "WORK", {{"A", "DATA"}});
  ControlMethods(list_, ListClearSelection, nullptr, 0);
  EXPECT_EQ(Send(DragStarts), StatusFailed);
  EXPECT_EQ(Send(DragDataWanted), StatusFailed);
  // With the rows selected again, messages 0 and 8 would have something to hand over. That the
  // item still has none of the three attributes shows that the message number alone stops them.
  ControlMethods(list_, ListSelectAll, nullptr, 0);
  for (int32_t message : {0, 8}) EXPECT_EQ(Send(message), 0);
  for (int16_t code : {ItemOffers, ItemOperations, ItemDragData}) EXPECT_FALSE(Item().Has(code)) << code;
  EXPECT_TRUE(Transcript("message").empty());
}

TEST_F(MemberDragTest, TheDebugFlagLogsTheRepresentationOncePerDragStart) {
  Show(NodeKindLibrary, "WORK", {{"A", "CATALOG"}});
  auto dragLines = [&] {
    int n = 0;
    // The comparison adds 1 for a matching line and 0 for another.
    for (const std::string& line : Transcript("log")) n += line.find("Drag REP is 'REP_CATALOG'") != std::string::npos;
    return n;
  };
  Send(DragStarts);
  EXPECT_EQ(dragLines(), 0);
  // The first start ran with the flag off and logged nothing. Of the three messages that follow,
  // two are starts, so two lines are expected and the request for data adds none.
  zolzu2::ReachExplorerRecord()->explorerDebug = 1;
  Send(DragStarts);
  Send(DragDataWanted);
  Send(DragStarts);
  EXPECT_EQ(dragLines(), 2);
}

TEST_F(MemberDragTest, MessageOneHandsOverOneRecordPerRowInSelectionOrder) {
  Show(NodeKindLibrary, "WORK", {{"SALES", "DATA"}, {"A", "LONGTYPENAME"}, {"CAT", "CATALOG"}});
  ASSERT_EQ(Send(DragDataWanted), 0);
  // One record takes 84 bytes, so three rows make 252. The type LONGTYPENAME is cut to the eight
  // bytes of its field and comes back as LONGTYPE.
  EXPECT_EQ(Item().Find(ItemDragData)->texts[0].size(), 252u);
  EXPECT_EQ(Handed(), (std::vector<Record>{{"WORK    ", "SALES", "", "DATA    "},
                                           {"WORK    ", "A", "", "LONGTYPE"},
                                           {"WORK    ", "CAT", "", "CATALOG "}}));
  // An entry drag names the catalog and the entry.
  Show(NodeKindCatalog, "WORK", {{"E1", "SOURCE"}, {"E2", "GRSEG"}}, "CAT");
  ASSERT_EQ(Send(DragDataWanted), 0);
  EXPECT_EQ(Handed(), (std::vector<Record>{{"WORK    ", "CAT", "E1", "SOURCE  "}, {"WORK    ", "CAT", "E2", "GRSEG   "}}));
}

TEST_F(MemberDragTest, ANameCellOfLengthMinusOneIsReadToItsNulAndALongNameIsRefused) {
  Show(NodeKindLibrary, "WORK", {{"A", "DATA"}});
  // The host hands a row whose name is a terminated text.
  TextItem cells[] = {{0xFFFFFFFFu, 0, "TERMINATED"}, {0, 0, ""}, {4, 0, "DATA"}, {0, 0, ""}};
  TextItem* rows[] = {cells};
  ControlAttribute answer = AttrArray(attr::SelectedRows, AttrList, 1, rows);
  answer.reserved1 = 4;
  // A list control of the test's own answers with that row.
  static ControlAttribute s_answer;
  // MakeCallback gets a plain function pointer, which a lambda with captures cannot become. The
  // answer reaches the callback through this static instead.
  s_answer = answer;
  // The table is copied and only this list is pointed at the copy, so other controls keep their
  // methods. The old pointer has to be back before the copy goes out of scope and before Show()
  // uses the list again.
  ControlMethodTable methods = *list_->methods;
  ControlMethodTable* saved = list_->methods;
  CallbackHandle get = nullptr;
  zolzu2::MakeCallback(+[](void*, ControlAttribute* list, int32_t count) -> Status {
    for (int32_t i = 0; i < count; ++i)
      if (list[i].code == attr::SelectedRows) list[i] = s_answer;
    return 0;
  }, &get, frame()->owner);
  methods.slot[SlotGetAttributes] = get;
  list_->methods = &methods;
  EXPECT_EQ(Send(DragDataWanted), 0);
  list_->methods = saved;
  EXPECT_EQ(Handed(), (std::vector<Record>{{"WORK    ", "TERMINATED", "", "DATA    "}}));
  // A name over 32 characters would be cut into another member's: refused.
  const std::string longName(33, 'N');
  // The name has 33 characters, one more than fits. The first row is fine by itself, yet nothing
  // is handed over: one bad row refuses the whole drag.
  Show(NodeKindLibrary, "WORK", {{"OK", "DATA"}, {longName, "DATA"}});
  EXPECT_EQ(Send(DragDataWanted), StatusFailed);
  EXPECT_FALSE(Item().Has(ItemDragData));
  EXPECT_TRUE(host().TranscriptHas("message", longName));
  HostFreeCallbackHandle(get);
}

TEST_F(MemberDragTest, HintsGoToTheHintWindowsMessageLine) {
  Show(NodeKindLibrary, "WORK", {{"A", "DATA"}});
  EXPECT_EQ(Send(DragOver), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, "Drop to copy or move into WORK.");
  for (int32_t message : {DragLeft, DragDropped, DragEnded, DragCancelled}) {
    // The hint is shown again before each message. Otherwise the line would still be blank from
    // the message before, and the check would prove nothing.
    Send(DragOver);
    EXPECT_EQ(Send(message), 0);
    EXPECT_EQ(Frame("Explorer")->messageLine, "   ") << message;
  }
}

TEST_F(MemberDragTest, ACatalogNodeHandsOverOneRecordAndHintsOnTheStatusText) {
  ControlHandle* explorer = nullptr;
  ASSERT_EQ(HostCreateControl(&explorer, window(), 0, ClassList, nullptr, 0, nullptr), 0);
  Show(NodeKindCatalog, "WORK", {{"X", "SOURCE"}}, "CAT");
  // A catalog node shows its hint in a text of the explorer control named by its view, not on the
  // frame's message line, so this test needs a second control.
  view_.explorer = explorer;
  const char libref[] = "WORK    ";
  info_.libref = libref;
  auto send = [&](int32_t message) { return CallRoutine<routine::CatalogDragSource>(message, item_, list_); };
  // The start of the drag leaves the status text as it is.
  ControlAttribute ready = AttrStr(attr::NodeListText3, "Ready");
  ControlSetAttributes(explorer, &ready, 1);
  sim::SimControl* shown = host().area<sim::Controls>().Find(explorer);
  EXPECT_EQ(send(DragStarts), 0);
  EXPECT_EQ(shown->otherTexts[attr::NodeListText3], "Ready");
  ASSERT_EQ(send(DragDataWanted), 0);
  EXPECT_EQ(Handed(), (std::vector<Record>{{"WORK    ", "CAT", "", "CATALOG "}}));
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(shown->otherTexts[attr::NodeListText3], "Drop to copy or move into CAT.");
  EXPECT_EQ(send(DragEnded), 0);
  EXPECT_EQ(shown->otherTexts[attr::NodeListText3], "   ");
  // An item without a record is refused.
  data_.entry = nullptr;
  EXPECT_EQ(send(DragDataWanted), StatusFailed);
  ControlDestroy(explorer);
}

}  // namespace
}  // namespace zoltest
