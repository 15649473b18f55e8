// Keys on Explorer items: the user's actions from the registry, filled and queued as one
// checked command; the built-in N, D, R and P of libraries, members, entries and folders.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "explorer/key_events.h"
#include "explorer_nodes/host_folders.h"
#include "host/registry.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/windows/frames.h"
#include "tests/support/override.h"
#include "tests/support/registry_values.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// The recorders are installed as bare function pointers and get no fixture argument, so they write
// through this pointer. SetUp aims it at the fixture's calls_ and TearDown sets it back to null. A
// recorder that runs outside that span would write through null.
std::vector<std::string>* g_handed = nullptr;

// Builds the string from the stored length, so the text needs no terminator and trailing blanks
// inside the length are kept. The argument is a void pointer, so the compiler can't check it: it
// must point at a CountedName and must not be null.
std::string Counted(const void* p) {
  const auto* n = static_cast<const CountedName*>(p);
  return std::string(n->text, static_cast<size_t>(n->length));
}
// Copies exactly n characters and stops at neither a blank nor a terminator, so the source must
// hold at least that many. The padding survives on purpose: a libref WORK is recorded with its
// four trailing blanks, and the expected strings below have to spell them out.
std::string Field(const char* p, size_t n = 8) { return std::string(p, n); }

// The name is optional here. Without one the record ends after the padded libref, as in "chooser 4
// WORK    ". With one, a separating blank follows the four of padding, so "chooser 5 WORK
// SALES" has five blanks in the middle.
Status RecChooser(HostFrame*, int32_t kind, const char* libref, CountedName* name) {
  g_handed->push_back("chooser " + std::to_string(kind) + " " + Field(libref) + (name ? " " + Counted(name) : ""));
  return 0;
}
// Records the kind of the node it was handed, which is the node whose contents are listed and not
// the selected row. D on a member row of a library therefore shows kind 2, and D on an entry row
// of a catalog kind 3.
Status RecDelete(ControlHandle*, void* node, ControlAttribute*) {
  g_handed->push_back("deletesels kind " + std::to_string(static_cast<NodeData*>(node)->kind));
  return 0;
}
Status RecRename(ControlHandle*, void* node, ControlAttribute*) {
  g_handed->push_back("renamesel kind " + std::to_string(static_cast<NodeData*>(node)->kind));
  return 0;
}
Status RecPropLibrary(HostFrame*, const char* libref) {
  g_handed->push_back("propsheet library " + Field(libref));
  return 0;
}
Status RecPropFileref(HostFrame*, const char* fileref) {
  g_handed->push_back("propsheet fileref " + Field(fileref));
  return 0;
}
Status RecPropMember(HostFrame*, char* libref, const CountedName* member, const char* type, const char*) {
  g_handed->push_back("propsheet member " + Field(libref) + " " + Counted(member) + " " + Field(type));
  return 0;
}
Status RecPropEntry(HostFrame*, const char* libref, const CountedName* catalog, const CountedName* entry,
                    const char* type) {
  g_handed->push_back("propsheet entry " + Field(libref) + " " + Counted(catalog) + " " + Counted(entry) + " " +
                     Field(type));
  return 0;
}
// Dereferences state, so the handler has to pass a real variable. Its value at the moment of the
// call goes into the record; the folder test expects 1 there.
Status RecFileDelete(ControlHandle*, void*, const FileInfoRecord* info, int32_t* state) {
  g_handed->push_back("file delete " + std::string(info->path, static_cast<size_t>(info->pathLength)) + " state " +
                     std::to_string(*state));
  return 0;
}
Status RecFileRename(ControlHandle*, void*, const FileInfoRecord*) {
  g_handed->push_back("file rename");
  return 0;
}
Status RecDeleteMember(HostFrame*, const char* libref, const CountedName* name, const char* type, int32_t*) {
  g_handed->push_back("delete member " + Field(libref) + " " + Counted(name) + " " + Field(type));
  return 0;
}
// Returns 0 without renaming anything, so the handler carries on as after a success while the
// catalog keeps its name. That is why the tree test can press R on the same Sales node again after
// a recorded rename to Q4.
Status RecRenameMember(HostFrame*, const char* libref, const CountedName* oldName, const char* type,
                       CountedName* newName) {
  g_handed->push_back("rename member " + Field(libref) + " " + Counted(oldName) + " " + Field(type) + " " +
                     Counted(newName));
  return 0;
}
Status RecMarkDeleted(void*, PathRecord* name, HostFrame*) {
  g_handed->push_back("mark deleted " + std::string(name->text, name->length));
  return 0;
}
Status RecFavoriteRename(void*, PathRecord* name, HostFrame*) {
  g_handed->push_back("favourite rename " + std::string(name->text, name->length));
  return 0;
}

// The node-list control as the handlers see it: the window, a real list as the view, a
// tree and a current node.
struct KeyMainControl {
  ControlHandle handle{};
  ControlMethodTable methods{};
  // Answers keyed by attribute code, with pointers stored as integers. Erasing a code makes the
  // control report 0 for it, which is how a test takes the view away.
  std::map<int16_t, int64_t> values;
};
// Serves the handlers' attribute reads by filling in each list entry in place. A code without a
// stored value reads as 0 and the call still returns 0, so a handler has to test the value, not
// the status. Looking with count first keeps operator[] from inserting empty entries.
Status KeyMainGet(void* instance, ControlAttribute* list, int32_t count) {
  auto* m = static_cast<KeyMainControl*>(instance);
  for (int32_t i = 0; i < count; ++i) list[i].value = m->values.count(list[i].code) ? m->values[list[i].code] : 0;
  return 0;
}

// Fixture that plays the node-list control towards the handlers. A test picks a node kind and a
// key through Entry or Member and then looks at what came out: calls_ for routines handed on to,
// TakeQueuedCommands for registry actions, the transcript for messages, and the frame's state for
// the beep flag.
class KeyEventsTest : public zoltest::FrameTest {
 protected:
  KeyEventsTest() : FrameTest("Explorer 1") {}
  void SetUp() override {
    FrameTest::SetUp();
    g_handed = &calls_;
    // The handlers reach the routines among their callees through the vector.
    overrides_.SetRoutine<routine::ExplorerNewChooser>(&RecChooser);
    overrides_.SetRoutine<routine::ExplorerDeleteSelections>(&RecDelete);
    overrides_.SetRoutine<routine::ExplorerRenameSelection>(&RecRename);
    overrides_.SetRoutine<routine::PropSheetLibrary>(&RecPropLibrary);
    overrides_.SetRoutine<routine::PropSheetFileref>(&RecPropFileref);
    overrides_.SetRoutine<routine::PropSheetMember>(&RecPropMember);
    overrides_.SetRoutine<routine::PropSheetCatalogEntry>(&RecPropEntry);
    overrides_.SetRoutine<routine::HostFileRename>(&RecFileRename);
    overrides_.SetRoutine<routine::HostFileDelete>(&RecFileDelete);
    overrides_.SetRoutine<routine::DeleteMember>(&RecDeleteMember);
    overrides_.SetRoutine<routine::RenameMember>(&RecRenameMember);
    // These two callees are reached through a table of function pointers instead of a routine
    // number, so they are replaced with Set on the table slot and not with SetRoutine.
    auto& c = zolzu2::KeyEventCalleeTable();
    overrides_.Set(c.folderRegistryMarkDeleted, &RecMarkDeleted);
    overrides_.Set(c.favoriteFolderRename, &RecFavoriteRename);
    // Texts that show their inserts plainly.
    auto& m = host().messages();
    m.Set(msg::DeleteLibraryQuestion, "delete %8b?");
    m.Set(msg::DeleteCatalogQuestion, "delete catalog %8b.%*s?");
    m.Set(msg::NameEmpty, "empty name");
    // The leading numbers let a test tell which message was shown. The inserts come out trimmed:
    // "150 %8b.%u" filled with the padded WORK and with SALES reads "150 WORK.SALES".
    m.Set(msg::LibraryNotChangeable, "149 %8b");
    m.Set(msg::CatalogNotChangeable, "150 %8b.%u");
    m.Set(msg::NoKeyAction, "263 %*s %8b");
    m.Set(msg::LibraryReadOnly, "579 %8b");
    m.Set(msg::LibraryProtected, "580 %*s %8b");
    m.Set(msg::CatalogReadOnly, "581 %8b.%u");
    ASSERT_EQ(HostCreateControl(&view_, window(), window(), ClassList, nullptr, 0, nullptr), 0);
    main_.handle.instance = &main_;
    main_.handle.methods = &main_.methods;
    // The callback is registered with this fixture as its owner; FreeCallbacksOf(this) in TearDown
    // releases it by the same key.
    main_.methods.slot[SlotGetAttributes] = host().MakeHostCallback(&KeyMainGet, this);
    main_.values[zolzu2::attr::NodeListWindow] = reinterpret_cast<intptr_t>(frame());
    main_.values[zolzu2::attr::NodeListView] = reinterpret_cast<intptr_t>(view_);
    // The one list control stands in for the tree as well, so that this attribute is not 0. The
    // tree test shows handlers failing once a required control is missing.
    main_.values[zolzu2::attr::NodeListTree] = reinterpret_cast<intptr_t>(view_);
    main_.values[zolzu2::attr::CurrentNode] = reinterpret_cast<intptr_t>(&record_);
    // The libref fills its eight bytes with blanks and has no room for a terminator. The catalog
    // name is likewise blank-padded to 32 bytes, and catalogLength counts the five letters of
    // SALES, so the two must be changed together.
    std::memcpy(object_.libref, "WORK    ", 8);
    object_.catalogLength = 5;
    std::memcpy(object_.catalog, "SALES                           ", 32);
    // The node holds pointers to the fixture's own members. Later changes to entry_, such as the
    // name Member copies in, therefore reach the handler without setting up the node again.
    node_.object = &object_;
    node_.entry = &entry_;
  }
  // The list and the callback were made on the window and host that the base class set up, so they
  // are released before its TearDown runs. The test of view_ covers a SetUp that failed before the
  // list was created.
  void TearDown() override {
    g_handed = nullptr;
    if (view_) ControlDestroy(view_);
    host().FreeCallbacksOf(this);
    FrameTest::TearDown();
  }
  // One row of the view: name, size, type, path.
  void Row(const std::string& name, const std::string& type, const std::string& path = "") {
    // The cells point into these strings, so the strings have to live in the fixture. When rows_
    // grows, its inner vectors are moved and keep their heap blocks, so pointers taken for earlier
    // rows stay valid.
    rows_.push_back({name, "1", type, path});
    auto& r = rows_.back();
    // Lengths come from the strings themselves, so an omitted path becomes a cell of length 0. The
    // type is stored without padding, DATA as four characters; handlers pass it on padded to
    // eight.
    cells_.push_back({TextItem{static_cast<uint32_t>(r[0].size()), 0, r[0].c_str()}, TextItem{1, 0, r[1].c_str()},
                      TextItem{static_cast<uint32_t>(r[2].size()), 0, r[2].c_str()},
                      TextItem{static_cast<uint32_t>(r[3].size()), 0, r[3].c_str()}});
    TextItem* row[] = {cells_.back().data()};
    constexpr int16_t p = attr::ByPosition;
    // One row of four cells is added after the existing ones. Rows are thus numbered from 1 in the
    // order of the Row calls, which is the number Entry takes.
    ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr), AttrRowList(p, 1, 4, row)};
    ASSERT_EQ(ControlMethods(view_, ListAddRows, add, 3), 0);
  }
  // Sends a key pressed on a row of the list. The kind is that of the node being listed: with
  // NodeKindLibrary the row is read as a member, with NodeKindCatalog as an entry. The event
  // carries the key first and the row number second.
  Status Entry(uint32_t kind, char key, int64_t row = 1) {
    node_.kind = kind;
    ControlAttribute event[] = {AttrInt(0, key), AttrInt(0, row)};
    return CallRoutine<routine::EntryKeyEvent>(&main_.handle, &node_, event);
  }
  // Sends a key pressed on a tree node, so the second event value is the node's record and not a
  // row number, and the name comes from entry_ and not from the list.
  Status Member(uint32_t kind, const char* name, char key) {
    node_.kind = kind;
    // strncpy fills the rest with zeros, so nothing of a longer earlier name remains. Stopping one
    // byte short leaves the last byte at the zero it was initialised with, which keeps the name
    // terminated.
    std::strncpy(entry_.name, name, sizeof entry_.name - 1);
    entry_.libref = "WORK    ";
    ControlAttribute event[] = {AttrInt(0, key), Ptr(AttrPointer, &record_)};
    return CallRoutine<routine::MemberKeyEvent>(&main_.handle, &node_, event);
  }
  // Stores the pointer twice, as the integer value and in the pointer field, so it can be read
  // from either. Going through intptr_t first gives an integer of pointer size before it is
  // widened to 64 bits.
  static ControlAttribute Ptr(uint32_t type, void* p) {
    return ControlAttribute{0, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), p};
  }
  std::vector<std::string> Messages() { return Transcript("message"); }
  // Searches the whole transcript of the test, not just the latest message. A text that an earlier
  // step already produced would match again, so checks need texts that differ.
  bool Said(const std::string& text) { return host().TranscriptHas("message", "\"Explorer 1\": " + text); }
  // The kind and type form the key path and the pressed key is the value name: MEMBERS, DATA and Q
  // give the value Q under CORE\EXPLORER\KEYEVENTS\MEMBERS\DATA. Tests store upper-case names and
  // press lower-case keys, which the lookup has to match.
  void SetAction(const char* kind, const char* type, const char* key, const std::string& action) {
    zoltest::SetRegistryText(std::string("CORE\\EXPLORER\\KEYEVENTS\\") + kind + "\\" + type, key, action);
  }
  static SessionHandle Caller() { return sim::Sim::Current().Session(); }

  KeyMainControl main_;
  ControlHandle* view_ = nullptr;
  NodeRecord record_{};
  NodeObject object_{};
  NodeEntry entry_{};
  NodeData node_{};
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::vector<TextItem>> cells_;
  std::vector<std::string> calls_;
  zoltest::Overrides overrides_;
};

TEST_F(KeyEventsTest, LookupsTryThePaddedTypeThenTheTrimmedOneAndNeedTheKindKey) {
  // The lookups are given no buffer size, so the buffer must have the full KeyActionCapacity.
  char action[KeyActionCapacity];
  // The seed holds MEMBERS\DATA\V, stored without trailing blanks.
  ASSERT_EQ(CallRoutine<routine::GetMemberKeyAction>("DATA    ", 'v', action), 0);
  EXPECT_STREQ(action, "SHOWTABLE %8b.%s");
  // Two different failures: DATA exists under MEMBERS but has no value X, which gives
  // StatusValueNotFound, while the ENTRIES lookup for DATA on the next line gives StatusFailed.
  EXPECT_EQ(CallRoutine<routine::GetMemberKeyAction>("DATA    ", 'X', action), StatusValueNotFound);
  EXPECT_EQ(CallRoutine<routine::GetEntryKeyAction>("DATA    ", 'V', action), StatusFailed);
  ASSERT_EQ(CallRoutine<routine::GetFileKeyAction>("TXT     ", 'e', action), 0);
  // A type that would reach another key is no type.
  EXPECT_EQ(CallRoutine<routine::GetMemberKeyAction>("DATA\\V  ", 'V', action), StatusFailed);
  // Without the MEMBERS key nothing is found, whatever the other kinds hold.
  auto& registry = host().area<sim::Registry>();
  // The system view has to be made writable before the key can be removed from it.
  registry.SetWritable(sim::RegistryView::System, true);
  ASSERT_EQ(HostRegistryRemoveKey(Caller(), RegistryRootSystem, KeyEventsMembersKey,
                                  static_cast<int32_t>(std::strlen(KeyEventsMembersKey)), 0),
            0);
  EXPECT_EQ(CallRoutine<routine::GetMemberKeyAction>("DATA    ", 'V', action), StatusFailed);
  ASSERT_EQ(CallRoutine<routine::GetFileKeyAction>("TXT     ", 'E', action), 0);
  Row("CLASS", "DATA");
  // A key without an action is not an error to the caller: the handler returns 0, queues nothing
  // and tells the user in the window, naming the key as typed and the type without its padding.
  EXPECT_EQ(Entry(NodeKindLibrary, 'v'), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_TRUE(Said("263 v DATA"));
}

TEST_F(KeyEventsTest, MemberActionsQueueOneCommandWithTheNameAsOneToken) {
  // The third name holds both a quote and a semicolon. The quote is doubled and the whole name
  // quoted, giving 'it''s;x', so the semicolon stays inside the token and cannot start a second
  // command.
  const struct {
    const char* name;
    char key;
    const char* queued;
  } cases[] = {
      {"CLASS", 'v', "SHOWTABLE WORK.'CLASS'"},
      {"CLASS", 'V', "SHOWTABLE WORK.'CLASS'"},
      {"it's;x", 'V', "SHOWTABLE WORK.'it''s;x'"},
  };
  for (const auto& c : cases) {
    // The view is emptied along with the strings, so the new name becomes row 1 again, the row
    // Entry uses by default.
    rows_.clear();
    ControlMethods(view_, ListClearRows, nullptr, 0);
    Row(c.name, "DATA");
    EXPECT_EQ(Entry(NodeKindLibrary, c.key), 0);
    EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{c.queued}) << c.name;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(KeyEventsTest, ActionsThatDoNotMatchTheirValuesAreRefusedAndLogged) {
  // Directives are matched in order against the values, libref first and then the name, so "%n" or
  // a leading "%s" is refused. A second libref and name are accepted as values, but the fifth
  // directive in "%8b.%s %8b.%s %s" finds none. In the last case "%%" takes no value, so the
  // action passes.
  const struct {
    const char* kind;
    const char* action;
    bool taken;
  } cases[] = {
      {"MEMBERS", "PERUSE %n", false},
      {"MEMBERS", "PERUSE %s", false},           // the first value is the libref field
      {"MEMBERS", "PERUSE %8b.%s; CLOSEDOWN", false},  // a second command
      {"MEMBERS", "PERUSE '%8b.%s", false},       // a quote not closed
      {"MEMBERS", "PERUSE %8b.%s %8b.%s %s", false},
      {"MEMBERS", "PERUSE NAME='%s' 100%%", false},  // the first directive must be the libref
      {"MEMBERS", "PERUSE LIB=%8b NAME=\"%s\" 100%%", true},
  };
  Row("O'Neil", "DATA");
  for (const auto& c : cases) {
    SetAction(c.kind, "DATA", "Q", c.action);
    EXPECT_EQ(Entry(NodeKindLibrary, 'q'), 0);
    EXPECT_EQ(TakeQueuedCommands().size(), c.taken ? 1u : 0u) << c.action;
  }
  // Six messages for the six refused actions; the accepted seventh adds none. The count covers the
  // whole test so far, so it has to come before any further key.
  EXPECT_EQ(host().TranscriptOf("message").size(), 6u);
  EXPECT_TRUE(host().TranscriptHas("log", "was not used"));
  // A quoting action gets the name with only its quotes doubled.
  SetAction("MEMBERS", "DATA", "Q", "PERUSE LIB=%8b NAME='%s'");
  Entry(NodeKindLibrary, 'q');
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"PERUSE LIB=WORK NAME='O''Neil'"});
}

TEST_F(KeyEventsTest, EntryActionsGetEightValuesAndFileActionsOnlyOne) {
  // Uses up all eight values: libref, catalog, name and type, then the same four again. The name
  // stands outside quotes in the action and is therefore quoted when filled in, while the padded
  // fields are trimmed.
  SetAction("ENTRIES", "SOURCE", "S", "RUN %8b.%32b.%s.%8b AGAIN %8b.%32b.%s.%8b");
  Row("Prog", "SOURCE");
  EXPECT_EQ(Entry(NodeKindCatalog, 's'), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"RUN WORK.SALES.'Prog'.SOURCE AGAIN WORK.SALES.'Prog'.SOURCE"});
  // A FILES action with a second %s has no value for it.
  zoltest::TempFolder dir;
  const std::string path = dir.File("a;b.txt");
  SetAction("FILES", "TXT", "E", "JOTTER FILE='%s' COPY=%s");
  ControlMethods(view_, ListClearRows, nullptr, 0);
  Row("a;b.txt", "TXT", path);
  zolzu2::HostFolderNodeData folder{};
  ControlAttribute event[] = {AttrInt(0, 'e'), AttrInt(0, 1)};
  EXPECT_EQ(zolzu2::MemberListKeys(&main_.handle, &folder, event, 2), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // For files in a folder the refusal shows as the beep flag in the frame's state, in contrast to
  // the message that members get.
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, 1u);
  // The flag stays set until it is cleared. Without this reset the check after the accepted action
  // would still see the bit from the refused one.
  frame()->state = 0;
  SetAction("FILES", "TXT", "E", "JOTTER FILE='%s'");
  EXPECT_EQ(zolzu2::MemberListKeys(&main_.handle, &folder, event, 2), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"JOTTER FILE='" + path + "'"});
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, 0u);
}

TEST_F(KeyEventsTest, BuiltInKeysOfMembersAndEntries) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Library& work = *libraries.Find("WORK");
  sim::Member* made = nullptr;
  ASSERT_EQ(libraries.CreateCatalog(work, "SALES", &made), 0);
  Row("CLASS", "DATA");
  Row("SALES", "CATALOG");
  // The same row CLASS DATA serves both kinds. Under NodeKindLibrary it is a member of WORK; under
  // NodeKindCatalog it is an entry, and the catalog SALES comes from object_. That is why N gives
  // the same chooser call for the catalog in row 2 and for the catalog node itself.
  const struct {
    uint32_t kind;
    char key;
    int64_t row;
    const char* call;     // what the handler handed on, or empty
    const char* message;  // what the window said, or empty
  } cases[] = {
      {NodeKindLibrary, 'n', 1, "", ""},  // N on a member that is no catalog
      {NodeKindLibrary, 'N', 2, "chooser 5 WORK     SALES", ""},
      {NodeKindLibrary, 'd', 1, "deletesels kind 2", ""},
      {NodeKindLibrary, 'r', 1, "renamesel kind 2", ""},
      {NodeKindLibrary, 'p', 1, "propsheet member WORK     CLASS DATA    ", ""},
      {NodeKindLibrary, 'z', 1, "", "263 z DATA"},
      {NodeKindCatalog, 'N', 1, "chooser 5 WORK     SALES", ""},
      {NodeKindCatalog, 'D', 1, "deletesels kind 3", ""},
      {NodeKindCatalog, 'p', 1, "propsheet entry WORK     SALES CLASS DATA    ", ""},
      {NodeKindCatalog, 'k', 1, "", "263 k DATA"},
  };
  for (const auto& c : cases) {
    calls_.clear();
    // The transcript keeps messages of earlier cases, so a silent case is checked by the count not
    // growing.
    const size_t said = Messages().size();
    EXPECT_EQ(Entry(c.kind, c.key, c.row), 0);
    EXPECT_EQ(calls_, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.key;
    if (*c.message) EXPECT_TRUE(Said(c.message)) << c.message;
    else EXPECT_EQ(Messages().size(), said) << c.key;
  }
  // A read-only library or catalog changes nothing.
  work.writable = false;
  // Each of the three keys is stopped by its own message: R on a member gives 579, N on a catalog
  // 150 and D on an entry 581. No recorder may have run by then.
  calls_.clear();
  Entry(NodeKindLibrary, 'R');
  Entry(NodeKindLibrary, 'N', 2);
  Entry(NodeKindCatalog, 'D');
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(Said("579 WORK"));
  EXPECT_TRUE(Said("150 WORK.SALES"));
  EXPECT_TRUE(Said("581 WORK.SALES"));
}

TEST_F(KeyEventsTest, LibrariesDeleteOnlyWhenUnprotectedAndConfirmed) {
  auto& libraries = host().area<sim::Libraries>();
  libraries.Assign("SALES");
  // Stores a definition for SALES, with 5 and 4 as the lengths of the name and the path. The end
  // of the deletion can then be checked in the registry too.
  ASSERT_EQ(CallRoutine<routine::WriteLibraryDefinition>("SALES", 5, "", 0, "/tmp", 4, "", 0, 0), 0);
  Row("WORK", "");
  Row("Sales", "");
  EXPECT_EQ(Entry(NodeKindLibraries, 'D', 1), 0);
  EXPECT_TRUE(Said("580 D WORK"));
  EXPECT_NE(libraries.Find("WORK"), nullptr);
  // Cancelled: nothing goes.
  Steps("answer cancel\nanswer ok");
  // The scripted answers are used up one per question: this press meets the cancel, the next one
  // the ok. D on WORK above was refused without asking, so it needed no answer.
  Entry(NodeKindLibraries, 'd', 2);
  EXPECT_NE(libraries.Find("SALES"), nullptr);
  Entry(NodeKindLibraries, 'd', 2);
  EXPECT_EQ(libraries.Find("SALES"), nullptr);
  uint32_t key = 0;
  char path[80];
  // The message text supplies the start of the registry path and the returned length says where
  // the name goes. With the limit of 70 in a buffer of 80, the five letters of SALES still fit.
  const int32_t n = CallRoutine<routine::LoadMessageText>(path, 70, 634, 13, nullptr);
  std::memcpy(path + n, "SALES", 5);
  HostRegistryOpenKey(Caller(), 0, path, n + 5, &key);
  // The status of the open is not looked at. The handle was set to 0 beforehand and must still be
  // 0, which shows that the definition went with the library.
  EXPECT_EQ(key, 0u);
  // N, P and other keys on the list of libraries.
  calls_.clear();
  Entry(NodeKindLibraries, 'N', 1);
  Entry(NodeKindLibraries, 'p', 1);
  Entry(NodeKindLibraries, 'x', 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"chooser 4 WORK    ", "propsheet library WORK    "}));
  EXPECT_TRUE(Said("263 x LIBRARY"));
}

TEST_F(KeyEventsTest, TreeNodesOfLibrariesAndCatalogs) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Library& work = *libraries.Find("WORK");
  sim::Member* made = nullptr;
  ASSERT_EQ(libraries.CreateCatalog(work, "SALES", &made), 0);
  // D on WORK's node: protected.
  EXPECT_EQ(Member(NodeKindLibrary, "Work", 'D'), 0);
  EXPECT_TRUE(Said("580 D WORK"));
  EXPECT_EQ(Member(NodeKindLibrary, "Work", 'p'), 0);
  // A catalog renamed to blanks: told, nothing renamed, busy off again.
  Steps("type \"   \"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(Member(NodeKindCatalog, "Sales", 'R'), 0);
  EXPECT_TRUE(host().TranscriptHas("box", "empty name"));
  EXPECT_EQ(host().area<sim::Frames>().BusyCount(4), 0);
  // Renamed for real, and the same name in another case is no rename.
  Steps("type \"  q4\"\npress \"OK\"\ntype \"sales\"\npress \"OK\"");
  // The typed name loses its leading blanks and is put in upper case, so "  q4" is recorded as Q4.
  // On the second press "sales" becomes SALES, equal to the old name, and no call is recorded.
  Member(NodeKindCatalog, "Sales", 'r');
  Member(NodeKindCatalog, "Sales", 'r');
  // D asks first; the libref reads as a name.
  Steps("answer cancel\nanswer ok");
  Member(NodeKindCatalog, "Sales", 'd');
  Member(NodeKindCatalog, "Sales", 'd');
  EXPECT_TRUE(host().TranscriptHas("box", "delete catalog Work.Sales?"));
  // The cancelled delete, the blank name and the unchanged name leave no record, so three calls
  // remain. The old name goes to the rename in upper case but to the delete as the node spells it.
  EXPECT_EQ(calls_, (std::vector<std::string>{"propsheet library WORK    ",
                                              "rename member WORK     SALES CATALOG  Q4",
                                              "delete member WORK     Sales CATALOG "}));
  // O on a catalog node runs the seeded action; other node kinds only signal.
  EXPECT_EQ(Member(NodeKindCatalog, "Sales", 'o'), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT LIB=WORK CAT='Sales'"});
  EXPECT_EQ(Member(NodeKindFilerefs, "x", 'n'), 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"LIBASSIGN"});
  Member(NodeKindFilerefs, "x", 'q');
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, 1u);
  // A read-only library: R is refused.
  work.writable = false;
  Member(NodeKindCatalog, "Sales", 'R');
  EXPECT_TRUE(Said("579 WORK"));
  // Without a view or a tree the handlers refuse.
  main_.values.erase(zolzu2::attr::NodeListView);
  // With the attribute gone KeyMainGet reports 0 for the view. This is a failure for the caller,
  // StatusFailed, unlike the refusals above that tell the user and return 0.
  EXPECT_EQ(Member(NodeKindCatalog, "Sales", 'R'), StatusFailed);
  EXPECT_EQ(Entry(NodeKindLibrary, 'R'), StatusFailed);
}

TEST_F(KeyEventsTest, FolderNodesDeleteRenameAndRunTheFolderAction) {
  zoltest::TempFolder dir;
  const std::string path = dir.Path();
  char fileref[8];
  std::memset(fileref, ' ', 8);
  // The node carries a fileref and no path; the handlers find the path through this assignment. It
  // has to be in place before the first key and stay until the last one.
  ASSERT_EQ(HostAssignFileref(fileref, Caller(), "        ", path.data(), static_cast<int32_t>(path.size()), 0), 0);
  char name[] = "Top";
  zolzu2::HostFolderNodeData folder{};
  folder.kind = NodeKindHostFolder;
  std::memcpy(folder.fileref, fileref, 8);
  folder.nameCopy = name;
  folder.nameLength = 3;
  ControlAttribute event[] = {AttrInt(0, 'd'), Ptr(AttrPointer, &record_)};
  EXPECT_EQ(zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2), 0);
  event[0].value = 'P';
  zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2);
  event[0].value = 'o';
  zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"EXPROOT DIR='" + path + "'"});
  // With ownsRoot set the same keys take another route: D marks the folder as deleted in the
  // registry instead of deleting the directory, and R goes to the favourite rename instead of the
  // file rename.
  folder.ownsRoot = 1;
  event[0].value = 'D';
  zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2);
  event[0].value = 'r';
  zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2);
  // O leaves no entry here because its action went to the command queue. The first D and the
  // second differ only through ownsRoot.
  EXPECT_EQ(calls_, (std::vector<std::string>{"file delete " + path + " state 1", "propsheet fileref " + Field(fileref),
                                              "mark deleted Top", "favourite rename Top"}));
  // No action for the key: the window signals.
  event[0].value = 'z';
  zolzu2::FolderKeyEvent(&main_.handle, &folder, event, 2);
  EXPECT_EQ(frame()->state & ExplorerFlagBeep, 1u);
  HostDeassignFileref(fileref, Caller());
}

}  // namespace
