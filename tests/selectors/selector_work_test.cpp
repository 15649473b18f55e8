// The selector dialog at work: typed names resolved against the libraries of a data
// folder, the buttons and the result they report, the fields' greying and the main list's
// events, each ending with everything the dialog read given back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "simhost/commands/commands.h"
#include "simhost/library/libraries.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"
#include "tests/selectors/selector_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using zolzu2::DialogEntry;
using zolzu2::DialogMember;
using zolzu2::SelectorDialogRecord;

struct Told {
  uint32_t kind;
  int64_t value;
};
std::vector<Told> g_told;
int g_hooked = 0;
Status Hooked(ControlHandle*, ControlEvent*, ControlAttribute* list, int32_t count) {
  if (count > 0 && list != nullptr && list[0].value == 8) ++g_hooked;
  return 0;
}
Status OwnerTold(ControlHandle*, ControlEvent* event, ControlAttribute* list, int32_t count) {
  g_told.push_back(Told{event->kind, count > 0 && list != nullptr ? list[0].value : 0});
  return 0;
}

class SelectorWorkTest : public zoltest::SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    g_told.clear();
    temp_.Folder("lib");
    temp_.File("lib/mem.zoldat");
    temp_.File("lib/other.zoldat");
    temp_.File("lib/look.zolview");
    // Entries of one name and two types, and a name 21 characters long.
    temp_.File("lib/mycat.zolcat",
               R"({"entries": [{"name": "entry", "type": "source", "description": "The entry's words", "lines": []},
                               {"name": "second", "type": "source", "description": "", "lines": []},
                               {"name": "dup", "type": "source", "description": "", "lines": []},
                               {"name": "dup", "type": "format", "description": "", "lines": []},
                               {"name": "twin", "type": "source", "description": "", "lines": []},
                               {"name": "twin", "type": "format", "description": "", "lines": []},
                               {"name": "a_name_of_21_letters_", "type": "source", "description": "", "lines": []}]})");
    // Where names keep their case, Data and DATA are two members.
    temp_.Folder("cased");
    temp_.File("cased/Data.zoldat");
    temp_.File("cased/DATA.zoldat");
    temp_.Folder("fixed");
    temp_.File("fixed/mem.zoldat");
    // A libref of the full 8 characters.
    temp_.Folder("archives");
    temp_.File("archives/mem.zoldat");
    auto& libraries = host().area<sim::Libraries>();
    sim::LibraryTraits keeps;
    keeps.keepsCase = true;
    keeps.engine = "PLAIN";
    ASSERT_NE(libraries.Attach("LIB", temp_ / "lib"), nullptr);
    ASSERT_NE(libraries.Attach("CASED", temp_ / "cased", keeps), nullptr);
    ASSERT_NE(libraries.Attach("ARCHIVES", temp_ / "archives"), nullptr);
    sim::Library* fixed = libraries.Attach("FIXED", temp_ / "fixed");
    ASSERT_NE(fixed, nullptr);
    fixed->writable = false;
    owner_ = host().MakeHostCallback(&OwnerTold, this);
  }
  void TearDown() override {
    for (ControlHandle* s : made_) ControlDestroy(s);
    host().FreeCallbacksOf(this);
    SelectorTest::TearDown();
  }

  // A selector with its own OK and Cancel (8238), in the mode, telling the owner.
  ControlHandle* Make(int32_t cls, int32_t mode, std::vector<ControlAttribute> more = {}) {
    more.push_back(AttrInt(attr::SelectorMode, mode));
    more.push_back(AttrI16(attr::SelectorOwnButtons, 1));
    ControlHandle* s = Selector(cls, more, owner_);
    made_.push_back(s);
    return s;
  }
  SelectorDialogRecord& D(ControlHandle* s) { return *Record(s).dialog; }
  sim::SimControl* Sim(ControlHandle* h) { return h != nullptr ? host().area<sim::Controls>().Find(h) : nullptr; }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  ControlHandle* Tree(ControlHandle* s) { return zolzu2::SelectorChildOf(D(s).mainList, attr::BrowsePlaces); }
  sim::SimControl& Rows(ControlHandle* s) {
    return *Sim(zolzu2::SelectorChildOf(D(s).mainList, attr::BrowseInnerList));
  }
  void Show(ControlHandle* s, std::vector<std::string> path) { ShowPlace(s, std::move(path)); }
  std::string Place(ControlHandle* s) { return Controls().BrowsePlaceName(*Sim(D(s).mainList)); }
  std::vector<std::string> Selected(ControlHandle* s) {
    std::vector<std::string> names;
    for (const sim::ListRow& r : Rows(s).rows)
      if (r.selected) names.push_back(r.cells[0]);
    return names;
  }
  void Select(ControlHandle* s, std::vector<std::string> names) { SelectRows(s, names); }
  int32_t Resolve(ControlHandle* s, const std::string& text, int32_t report = 1) {
    zolzu2::SplitPart a{}, b{}, c{};
    return zolzu2::SelectorResolveName(&D(s), text.data(), static_cast<int32_t>(text.size()), report, &a, &b, &c);
  }
  std::string Field(ControlHandle* field) { return Sim(field)->text; }
  void Type(ControlHandle* s, const std::string& text) { ASSERT_TRUE(Controls().Type(*Sim(D(s).nameField), text)); }
  void Choose(ControlHandle* s, const std::string& type) {
    ASSERT_TRUE(Controls().Select(*Sim(D(s).typeList), {Controls().RowByText(*Sim(D(s).typeList), type)}));
  }
  bool Greyed(ControlHandle* h) { return Sim(h)->greyed; }
  std::vector<std::string> Boxes() { return Transcript("box"); }
  // The boxes' texts joined, to look for a line in.
  std::string BoxText() {
    std::string all;
    for (const std::string& b : Boxes()) all += b + "\n";
    return all;
  }

  zoltest::TempFolder temp_;
  CallbackHandle owner_ = nullptr;
  std::vector<ControlHandle*> made_;
};

// What a typed name gives, by kind, mode and the place shown.
TEST_F(SelectorWorkTest, TypedNamesAreResolvedByKind) {
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  struct Case {
    int32_t cls;
    int32_t mode;
    std::vector<std::string> at;  // the place shown; {"-"}: the libraries, before the start ended
    std::string text;
    int32_t report;
    int32_t result;
    std::vector<std::string> lines;  // the boxes' lines shown, in order
    std::string place;               // the place shown afterwards
    std::vector<std::string> selected;
    int32_t accepted = -1;  // the acceptance state; -1: 1 for a name found or a start's place
    std::vector<ControlAttribute> more = {};
  };
  const std::string long33(33, 'x');
  const Case cases[] = {
      {ClassLibrarySelector, 1, {}, "MYLIBRARY", 1, -10,
       {"MYLIBRARY is not a library.", "Type the name of an assigned library"}, "Libraries", {}},
      {ClassLibrarySelector, 2, {}, "MYLIBRARY", 1, -5, {"MYLIBRARY is not a valid library name."}, "Libraries", {}},
      {ClassMemberSelector, 1, {}, "mem", 1, -1, {"Choose a library first"}, "Libraries", {}},
      {ClassMemberSelector, 1, {"LIB", "MYCAT"}, "mem", 1, -13, {}, "Libraries > LIB > MYCAT", {}},
      {ClassMemberSelector, 1, {"CASED"}, "lib.mem", 1, 2, {}, "Libraries > LIB", {"MEM"}},
      {ClassMemberSelector, 1, {"LIB"}, "lib.mem.x", 1, -15, {"A member name holds no period"}, "Libraries > LIB", {}},
      {ClassMemberSelector, 1, {"LIB"}, "ABCDEFGHI.mem", 1, -11, {"ABCDEFGHI.mem does not exist."}, "Libraries > LIB",
       {}},
      {ClassEntrySelector, 1, {"CASED"}, "lib.mycat.entry", 1, 3, {}, "Libraries > LIB > MYCAT", {"ENTRY"}},
      {ClassEntrySelector, 1, {"CASED"}, "lib.entry", 1, -17, {"Name the catalog as well"}, "Libraries > LIB", {}},
      // A qualified name typed while the libraries are shown moves the list itself.
      {ClassMemberSelector, 1, {}, "lib.mem", 1, 2, {}, "Libraries > LIB", {"MEM"}},
      {ClassEntrySelector, 1, {}, "lib.mycat.entry", 1, 3, {}, "Libraries > LIB > MYCAT", {"ENTRY"}},
      {ClassEntrySelector, 1, {}, "lib.entry", 1, -17, {"Name the catalog as well"}, "Libraries > LIB", {}},
      {ClassEntrySelector, 1, {}, "entry", 1, -1, {"Choose a library first"}, "Libraries", {}},
      // A libref of 8 characters is looked for; one of 9 is refused where it stands.
      {ClassMemberSelector, 1, {"LIB"}, "archives.mem", 1, 2, {}, "Libraries > ARCHIVES", {"MEM"}},
      {ClassEntrySelector, 1, {"LIB"}, "archives.nocat.x", 1, 0, {}, "Libraries > ARCHIVES", {}, 0},
      {ClassEntrySelector, 1, {"LIB"}, "archivesx.nocat.x", 1, -10, {"archivesx.nocat.x is not a library."},
       "Libraries > LIB", {}},
      // Where names keep their case, a row of the name in another case is passed over.
      {ClassMemberSelector, 1, {"CASED"}, "DATA", 1, 1, {}, "Libraries > CASED", {"DATA"}},
      {ClassMemberSelector, 1, {"CASED"}, "Data", 1, 1, {}, "Libraries > CASED", {"Data"}},
      {ClassMemberSelector, 1, {"CASED"}, "data", 1, -11, {"data does not exist."}, "Libraries > CASED", {}},
      // A library typed in small letters: found by the second search, without the blanks.
      {ClassLibrarySelector, 1, {}, "lib", 1, 1, {}, "Libraries", {"LIB"}},
      {ClassLibrarySelector, 1, {}, "nolib", 1, -10, {"nolib is not a library."}, "Libraries", {}},
      // Saving, a library or file the list does not show is the new one's name: no box,
      // and nothing to replace.
      {ClassLibrarySelector, 2, {}, "newlib", 1, 1, {}, "Libraries", {}, 0},
      {ClassLibrarySelector, 2, {}, "lib", 1, 1, {}, "Libraries", {"LIB"}},
      // Outside Save mode options 8223 and 8224 take a member or entry that is not there.
      {ClassMemberSelector, 1, {"LIB"}, "nothere", 1, 1, {}, "Libraries > LIB", {}, 0,
       {AttrI16(attr::SelectorAcceptNew, 1)}},
      {ClassMemberSelector, 1, {"LIB"}, "nothere", 1, -11, {"nothere does not exist."}, "Libraries > LIB", {}},
      {ClassEntrySelector, 1, {"LIB", "MYCAT"}, "nothere", 1, 1, {}, "Libraries > LIB > MYCAT", {}, 0,
       {AttrI16(attr::SelectorAcceptNewEntry, 1)}},
      {ClassEntrySelector, 1, {"LIB", "MYCAT"}, "nothere", 1, -12, {"The entry nothere does not exist."},
       "Libraries > LIB > MYCAT", {}},
      // Saving, an entry part too long: a name of three levels is a bad entry name (-12),
      // any other shape a name too long (-6).
      {ClassEntrySelector, 2, {"LIB"}, "lib.mycat." + long33, 1, -12, {"is not a valid entry name."},
       "Libraries > LIB > MYCAT", {}},
      {ClassEntrySelector, 2, {"LIB"}, "lib." + long33, 1, -6,
       {"is not a valid entry name.", "An entry name has at most 32 characters."}, "Libraries > LIB", {}},
      // At the start (report 0) a library and a period open the library, silently.
      {ClassMemberSelector, 1, {"-"}, "LIB.", 0, 0, {}, "Libraries > LIB", {}},
      // 83 characters are read, trailing blanks dropped; 84 are too many.
      {ClassMemberSelector, 2, {"LIB"}, "mem" + std::string(80, ' '), 1, 1, {}, "Libraries > LIB", {"MEM"}},
      {ClassMemberSelector, 2, {"LIB"}, "mem" + std::string(81, ' '), 1, -7, {"is not a valid member name."},
       "Libraries > LIB", {}},
      {ClassEntrySelector, 2, {"LIB", "MYCAT"}, "entry" + std::string(79, ' '), 1, -6, {"is not a valid entry name."},
       "Libraries > LIB > MYCAT", {}},
      // Saving into a libref that is no library: the member and entry dialogs say so.
      {ClassMemberSelector, 2, {"LIB"}, "nolib.mem", 1, -10,
       {"nolib.mem is not a library.", "Type the name of an assigned library"}, "Libraries > LIB", {}},
      {ClassEntrySelector, 2, {"LIB"}, "nolib.cat.entry", 1, -10,
       {"nolib.cat.entry is not a library.", "Type the name of an assigned library"}, "Libraries > LIB", {}},
      // Saving, an entry name the host refuses is named as an entry, not a member.
      {ClassEntrySelector, 2, {"LIB", "MYCAT"}, "bad name", 1, -12, {"bad name is not a valid entry name."},
       "Libraries > LIB > MYCAT", {}},
      // A file not listed: reported when opening; saving, it is the new file's name.
      {ClassFileSelector, 1, {"-"}, "newfile", 1, -9,
       {"The file newfile does not exist.", "Type the name of an existing file"}, "File Shortcuts", {}},
      {ClassFileSelector, 2, {"-"}, "newfile", 1, 1, {}, "File Shortcuts", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cls) + " " + c.text);
    ControlHandle* s = Make(c.cls, c.mode, c.more);
    if (c.at == std::vector<std::string>{"-"}) Record(s).dialogBuilt = 0;
    else Show(s, c.at);
    const size_t before = Boxes().size();
    EXPECT_EQ(Resolve(s, c.text, c.report), c.result);
    const std::vector<std::string> all = Boxes();
    const std::vector<std::string> boxes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::string shown;
    for (const std::string& b : boxes) shown += b + "\n";
    for (const std::string& line : c.lines) EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    if (c.lines.empty()) {
      EXPECT_TRUE(boxes.empty()) << shown;
    }
    EXPECT_EQ(Place(s), c.place);
    EXPECT_EQ(Selected(s), c.selected);
    const int32_t accepted = c.accepted >= 0 ? c.accepted : c.result > 0 || (c.result == 0 && c.report == 0) ? 1 : 0;
    EXPECT_EQ(D(s).accepted, accepted);
  }
}

// A name not found clears the list's selection when one item is to be chosen, and leaves
// it when several may be.
TEST_F(SelectorWorkTest, ANameNotFoundClearsTheSelectionOfASingleChoice) {
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  for (const auto& [count, kept] : {std::pair{1, std::vector<std::string>{}},
                                    std::pair{3, std::vector<std::string>{"MEM"}}}) {
    ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, count)});
    Show(s, {"LIB"});
    Select(s, {"MEM"});
    EXPECT_EQ(Resolve(s, "nothere"), -11) << count;
    EXPECT_EQ(Selected(s), kept) << count;
  }
}

// A Save-mode entry dialog asked for an entry in a catalog that is not there.
TEST_F(SelectorWorkTest, AMissingCatalogIsMadeOnlyOnYes) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Library& lib = *libraries.Find("LIB");
  ControlHandle* s = Make(ClassEntrySelector, 2);
  Show(s, {"LIB"});
  Type(s, "lib.newcat.entry");
  Steps("answer no");
  EXPECT_EQ(Resolve(s, "lib.newcat.entry"), -11);
  EXPECT_NE(BoxText().find("newcat does not exist."), std::string::npos) << BoxText();
  EXPECT_NE(BoxText().find("Do you want to create it?"), std::string::npos);
  EXPECT_EQ(libraries.FindMember(lib, "CATALOG", "NEWCAT"), nullptr);
  EXPECT_EQ(Sim(D(s).nameField)->selectTo, -1);  // the whole text selected

  Steps("answer yes");
  EXPECT_EQ(Resolve(s, "lib.newcat.entry"), 3);
  EXPECT_NE(libraries.FindMember(lib, "CATALOG", "NEWCAT"), nullptr);
  EXPECT_EQ(Place(s), "Libraries > LIB");

  // A create the host refuses: its status is shown and no catalog is closed that was not
  // opened (the accounting at the end would see it).
  host().FailService<host::svc::HostCatalogOpen>(1);
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  Steps("answer yes");
  EXPECT_LT(Resolve(s, "lib.failcat.entry"), 0);
  EXPECT_EQ(libraries.FindMember(lib, "CATALOG", "FAILCAT"), nullptr);
}

TEST_F(SelectorWorkTest, OkReportsTheSelectionOrTheTypedName) {
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  // Two rows under a count of 1 with all types shown (the count lowered after they were
  // selected): a box, no report.
  ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 2)});
  Show(s, {"LIB"});
  Select(s, {"MEM", "OTHER"});
  ControlAttribute one = AttrInt(attr::SelectorCount, 1);
  ASSERT_EQ(ControlSetAttributes(s, &one, 1), 0);
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  EXPECT_NE(BoxText().find("Too many items are selected."), std::string::npos);
  EXPECT_NE(BoxText().find("No more than 1 may be chosen"), std::string::npos);
  EXPECT_TRUE(g_told.empty());
  EXPECT_EQ(D(s).resultRowCount, 0);

  // One row: its cells are the result, reported as OK.
  Select(s, {"OTHER"});
  EXPECT_EQ(Field(D(s).nameField), "OTHER");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_told[0].kind, 8195u);
  EXPECT_EQ(g_told[0].value, 1);
  ASSERT_EQ(D(s).resultRowCount, 1);
  EXPECT_EQ(std::string(D(s).resultRows[0][0].text, D(s).resultRows[0][0].length), "OTHER");
  EXPECT_EQ(std::string(Record(s).currentLibrary.text, 8), "LIB     ");

  // A type chosen: the typed name is the result, of that type.
  Choose(s, "Data table (DATA)");
  Type(s, "mem");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  ASSERT_EQ(D(s).resultRowCount, 1);
  ASSERT_EQ(D(s).resultCells, 4);
  EXPECT_EQ(std::string(D(s).resultRows[0][0].text, D(s).resultRows[0][0].length), "mem");
  EXPECT_EQ(std::string(D(s).resultRows[0][2].text, D(s).resultRows[0][2].length), "DATA    ");

  // Cancel: an empty result, reported as 2.
  ASSERT_TRUE(Controls().Press(*Sim(D(s).cancel)));
  ASSERT_EQ(g_told.size(), 3u);
  EXPECT_EQ(g_told.back().value, 2);
  EXPECT_EQ(D(s).resultRowCount, 0);

  // A count of 0 takes no typed name either: the box says that nothing may be chosen.
  ControlHandle* none = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 0)});
  Show(none, {"LIB"});
  Choose(none, "Data table (DATA)");
  Type(none, "mem");
  ASSERT_TRUE(Controls().Press(*Sim(D(none).ok)));
  EXPECT_NE(BoxText().find("Nothing may be chosen here."), std::string::npos) << BoxText();
  EXPECT_EQ(BoxText().find("No more than 0"), std::string::npos);
  EXPECT_EQ(g_told.size(), 3u);
  EXPECT_EQ(D(none).resultRowCount, 0);
}

// Saving over a member: the question names the library the name resolved to, as typed.
TEST_F(SelectorWorkTest, SavingOverAMemberAsksAndNoChangesNothing) {
  ControlHandle* s = Make(ClassMemberSelector, 2);
  Show(s, {"CASED"});
  Choose(s, "Data table (DATA)");
  Type(s, "LIB.MEM");
  Steps("answer no");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  EXPECT_NE(BoxText().find("Do you want to replace Lib.Mem?"), std::string::npos) << BoxText();
  EXPECT_TRUE(g_told.empty());
  EXPECT_EQ(D(s).resultRowCount, 0);

  Type(s, "lib.mem");
  Steps("answer yes");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  EXPECT_NE(BoxText().find("Do you want to replace lib.mem?"), std::string::npos);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(std::string(Record(s).currentLibrary.text, 8), "LIB     ");

  // A read-only library takes nothing: it says so and asks nothing.
  const size_t boxes = Boxes().size();
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  Type(s, "fixed.mem");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).ok)));
  const std::vector<std::string> all = Boxes();
  const std::vector<std::string> after(all.begin() + static_cast<std::ptrdiff_t>(boxes), all.end());
  ASSERT_EQ(after.size(), 2u);  // shown and answered
  EXPECT_NE(after[0].find("read-only"), std::string::npos);
  EXPECT_EQ(g_told.size(), 1u);
}

// Saving over a name found asks first, unless the name came from Advanced..., which hands
// it to the owner's hook; a request of the list is taken as found unless it says it came
// from a find (code 1000).
TEST_F(SelectorWorkTest, TheReplaceQuestionFollowsWhereTheNameCameFrom) {
  g_hooked = 0;
  CallbackHandle hook = host().MakeHostCallback(&Hooked, this);
  ControlHandle* s = Make(ClassMemberSelector, 2, {AttrPtr(attr::SelectorOwnerHook, hook)});
  Show(s, {"LIB"});
  Choose(s, "Data table (DATA)");
  Type(s, "mem");
  ASSERT_TRUE(Controls().Press(*Sim(D(s).advanced)));
  EXPECT_EQ(g_hooked, 1);
  EXPECT_TRUE(Boxes().empty()) << BoxText();
  ASSERT_EQ(D(s).resultRowCount, 1);

  struct Case {
    int16_t code;
    bool asked;
  };
  for (const Case& c : {Case{0, true}, Case{1000, false}}) {
    SCOPED_TRACE(c.code);
    host().ClearTranscript();
    g_told.clear();
    D(s).accepted = 0;
    if (c.asked) Steps("answer no");
    ControlEvent request{1, 0, &D(s), 0};
    ControlAttribute value = AttrInt(c.code, 4);
    EXPECT_EQ(zolzu2::SelectorButtonAction(Record(s).handle, &request, &value, 1), 0);
    EXPECT_EQ(BoxText().find("Do you want to replace") != std::string::npos, c.asked) << BoxText();
    // No is no result; a name not asked about is reported.
    EXPECT_EQ(g_told.size(), c.asked ? 0u : 1u);
  }
}

// A double-click where nothing may be chosen reports nothing and shows no box.
TEST_F(SelectorWorkTest, NothingToReportShowsNoBox) {
  ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 0)});
  Show(s, {"LIB"});
  ASSERT_TRUE(Controls().Activate(Rows(s), Controls().RowByText(Rows(s), "MEM")));
  EXPECT_TRUE(Boxes().empty()) << BoxText();
  EXPECT_TRUE(g_told.empty());
}

// More than one item to choose lets the list take several selected rows; one does not.
TEST_F(SelectorWorkTest, SeveralRowsAreSelectedOnlyWhenSeveralMayBeChosen) {
  for (const auto& [count, several] : {std::pair{1, false}, std::pair{2, true}}) {
    SCOPED_TRACE(count);
    ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, count)});
    Show(s, {"LIB"});
    EXPECT_EQ(Controls().Select(Rows(s), {Controls().RowByText(Rows(s), "MEM"), Controls().RowByText(Rows(s), "OTHER")}),
              several);
    EXPECT_EQ(Selected(s).size(), several ? 2u : 0u);
    if (!several) {
      EXPECT_EQ(TakeFaults().size(), 1u);
    }
  }
}

// The list shows its place again after list attributes: a member made meanwhile appears.
TEST_F(SelectorWorkTest, ListAttributesListThePlaceAgain) {
  ControlHandle* s = Make(ClassMemberSelector, 1);
  Show(s, {"LIB"});
  auto& libraries = host().area<sim::Libraries>();
  sim::Member made;
  made.name = "MADE";
  made.type = "DATA";
  libraries.PutMember(*libraries.Find("LIB"), made);
  EXPECT_EQ(Controls().RowByText(Rows(s), "MADE"), 0);
  const zoltest::TextList types({"DATA"});
  ControlAttribute filter = types.As(attr::SelectorMemberTypes);
  EXPECT_EQ(ControlSetAttributes(s, &filter, 1), 0);
  EXPECT_NE(Controls().RowByText(Rows(s), "MADE"), 0);
}

TEST_F(SelectorWorkTest, ToolButtonsActOnTheList) {
  ControlHandle* s = Make(ClassMemberSelector, 1);
  SelectorDialogRecord& d = D(s);
  // Toggle Details: 2, 3, 2; from any other view, 1.
  std::vector<int32_t> views;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Controls().Press(*Sim(d.toggleDetails)));
    views.push_back(zolzu2::SelectorIntOf(d.mainList, attr::ViewMode));
  }
  EXPECT_EQ(views, (std::vector<int32_t>{3, 2, 3}));
  for (const int32_t other : {1, 4, 0}) {
    zolzu2::SelectorSetOne(d.mainList, AttrInt(attr::ViewMode, other));
    ASSERT_TRUE(Controls().Press(*Sim(d.toggleDetails)));
    EXPECT_EQ(zolzu2::SelectorIntOf(d.mainList, attr::ViewMode), 1) << other;
  }

  // Go Up from a library shows the libraries; at the top it only sets the frame's bit.
  Show(s, {"LIB"});
  Type(s, "mem");
  ASSERT_TRUE(Controls().Press(*Sim(d.goUp)));
  EXPECT_EQ(Place(s), "Libraries");
  EXPECT_EQ(Field(d.nameField), "");
  EXPECT_TRUE(Greyed(d.ok));
  frame()->state &= ~FrameStateEvent;
  ASSERT_TRUE(Controls().Press(*Sim(d.goUp)));
  EXPECT_EQ(Place(s), "Libraries");
  EXPECT_EQ(frame()->state & FrameStateEvent, FrameStateEvent);

  // Create Library asks the host for one (the command waits for the window) and lists again.
  ASSERT_TRUE(Controls().Press(*Sim(d.createLibrary)));
  const std::vector<std::string> commands = TakeQueuedCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_NE(commands[0].find("LIBASSIGN"), std::string::npos);

  // Create Catalog at the top makes it in WORK.
  Steps("type \"NEWCAT\"\nenter");
  ASSERT_TRUE(Controls().Press(*Sim(d.createCatalog)));
  sim::Library& work = *host().area<sim::Libraries>().Find("WORK");
  EXPECT_NE(host().area<sim::Libraries>().FindMember(work, "CATALOG", "NEWCAT"), nullptr);
}

TEST_F(SelectorWorkTest, BrowseOpensAnExplorer) {
  ControlHandle* s = Make(ClassLibrarySelector, 1);
  ASSERT_TRUE(Controls().Press(*Sim(D(s).browse)));
  const std::vector<std::string> commands = TakeQueuedCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].substr(0, commands[0].find(" (")), "EXPLORER NEW");
}

// The name field greys OK while the typed name cannot name an item here; in a mode above
// the plain one (3) typing leaves OK as it was (greyed at the start).
TEST_F(SelectorWorkTest, TheNameFieldGreysOkByWhatIsTyped) {
  struct Case {
    int32_t cls;
    std::vector<std::string> at;
    std::string text;
    bool greyed;
    int32_t mode = 1;
  };
  const Case cases[] = {
      {ClassMemberSelector, {}, "lib.mem", false},        {ClassMemberSelector, {"LIB", "MYCAT"}, "lib.mem", false},
      {ClassMemberSelector, {}, "mem", true},             {ClassMemberSelector, {"LIB"}, "mem", false},
      {ClassEntrySelector, {"LIB"}, "lib.mycat.x", false}, {ClassEntrySelector, {"LIB"}, "x", true},
      {ClassEntrySelector, {"LIB"}, "lib.mycat.x.source", false}, {ClassEntrySelector, {"LIB"}, "lib.x", true},
      {ClassEntrySelector, {"LIB", "MYCAT"}, "x", false}, {ClassMemberSelector, {"LIB"}, "", true},
      {ClassMemberSelector, {}, "lib.mem", false, 3},     {ClassMemberSelector, {}, "lib.mem", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cls) + " " + c.text + " mode " + std::to_string(c.mode));
    ControlHandle* s = Make(c.cls, c.mode);
    Show(s, c.at);
    Type(s, c.text);
    EXPECT_EQ(Greyed(D(s).ok), c.greyed);
  }
}

TEST_F(SelectorWorkTest, EnterOpensATypedLibraryOrAccepts) {
  // A count of 2: "lib." opens the library.
  ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 2)});
  Show(s, {"CASED"});
  Type(s, "lib.");
  ASSERT_TRUE(Controls().Enter(*Sim(D(s).nameField)));
  EXPECT_EQ(Place(s), "Libraries > LIB");
  EXPECT_TRUE(g_told.empty());

  // A count of 1: Enter is OK.
  ControlHandle* one = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 1)});
  Show(one, {"LIB"});
  Type(one, "mem");
  ASSERT_TRUE(Controls().Enter(*Sim(D(one).nameField)));
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_told[0].value, 1);
}

TEST_F(SelectorWorkTest, ADescriptionKeepsItsFirst256Bytes) {
  ControlHandle* s = Make(ClassEntrySelector, 2, {AttrI16(attr::SelectorDescriptionOption, 1)});
  ASSERT_NE(D(s).descriptionField, nullptr);
  Type(s, "entry");
  ASSERT_TRUE(Controls().Type(*Sim(D(s).descriptionField), std::string(300, 'd')));
  ControlEvent event{8195, 0, &D(s), 0};
  EXPECT_EQ(zolzu2::SelectorDescriptionEvent(D(s).descriptionField, &event, nullptr, 0), 0);
  EXPECT_EQ(Record(s).descriptionLength, 256);
  EXPECT_EQ(std::string(Record(s).description, 256), std::string(256, 'd'));
}

TEST_F(SelectorWorkTest, TheListKeepsTheFieldsInStep) {
  // At the libraries a member dialog leaves the name field empty and OK as it was.
  ControlHandle* s = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 3)});
  const bool okBefore = Greyed(D(s).ok);
  Select(s, {"LIB"});
  EXPECT_EQ(Field(D(s).nameField), "");
  EXPECT_EQ(Greyed(D(s).ok), okBefore);

  // Count 3: two rows leave the field empty and OK enabled; one row shows its name.
  Show(s, {"LIB"});
  Select(s, {"MEM", "OTHER"});
  EXPECT_EQ(Field(D(s).nameField), "");
  EXPECT_FALSE(Greyed(D(s).ok));
  Select(s, {"OTHER"});
  EXPECT_EQ(Field(D(s).nameField), "OTHER");

  // A double-click acts as OK.
  ASSERT_TRUE(Controls().Activate(Rows(s), Controls().RowByText(Rows(s), "MEM")));
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_told[0].kind, 8195u);

  // Event 5: the list's own menu unless the selector was given a catalog list.
  ControlEvent popup{5, 0, &D(s), 0};
  EXPECT_EQ(zolzu2::SelectorListEvent(D(s).mainList, &popup, nullptr, 0), StatusNotSupported);
  const zoltest::TextList catalogs({"lib.mycat"});
  ControlHandle* listed = Make(ClassMemberSelector, 1, {catalogs.As(attr::SelectorCatalogItems)});
  ControlEvent asked{5, 0, &D(listed), 0};
  EXPECT_EQ(zolzu2::SelectorListEvent(D(listed).mainList, &asked, nullptr, 0), 0);
}

// Without its own OK and Cancel, a selector reports each selection to its owner.
TEST_F(SelectorWorkTest, WithoutOwnButtonsEachSelectionIsReported) {
  ControlHandle* s = Selector(ClassMemberSelector, {AttrInt(attr::SelectorCount, 1)}, owner_);
  made_.push_back(s);
  Show(s, {"LIB"});
  Select(s, {"MEM"});
  ASSERT_FALSE(g_told.empty());
  EXPECT_EQ(g_told.back().kind, 1u);
  EXPECT_EQ(g_told.back().value, 4);
}

// In a Save dialog with descriptions, the selected entry's description fills the field;
// an entry that will not open leaves it.
TEST_F(SelectorWorkTest, ASelectedEntryBringsItsDescription) {
  ControlHandle* s = Make(ClassEntrySelector, 2, {AttrI16(attr::SelectorDescriptionOption, 1)});
  Show(s, {"LIB", "MYCAT"});
  Select(s, {"ENTRY"});
  EXPECT_EQ(Field(D(s).nameField), "ENTRY");
  EXPECT_EQ(Field(D(s).descriptionField), "The entry's words");
  EXPECT_EQ(std::string(Record(s).currentCatalog.text, static_cast<size_t>(Record(s).currentCatalog.length)), "MYCAT");

  host().FailService<host::svc::HostCatalogEntryOpen>(1);
  Select(s, {"SECOND"});
  EXPECT_EQ(Field(D(s).nameField), "SECOND");
  EXPECT_EQ(Field(D(s).descriptionField), "");  // emptied with the name, not filled
}

// The choice read back: nothing before an OK; after it the chosen cells, copied, so that
// a list kept across the next OK still reads what it read.
TEST_F(SelectorWorkTest, TheChoiceIsReadBackAndOutlivesTheNextOk) {
  ControlHandle* e = Make(ClassEntrySelector, 1);
  ControlAttribute before[] = {AttrQuery(attr::SelectorChosenCount), AttrQuery(attr::SelectorChosenEntries),
                               AttrQuery(attr::SelectorFullName)};
  EXPECT_EQ(ControlGetAttributes(e, before, 3), 0);
  EXPECT_EQ(before[0].value, 0);
  EXPECT_EQ(before[1].value, 0);
  EXPECT_EQ(before[1].pointer, nullptr);
  EXPECT_EQ(before[2].value, 0);

  // 83: library.catalog.name.type of the first row, sized to its texts.
  Show(e, {"LIB", "MYCAT"});
  Select(e, {"ENTRY"});
  ASSERT_TRUE(Controls().Press(*Sim(D(e).ok)));
  ControlAttribute full[] = {AttrQuery(attr::SelectorFullName), AttrQuery(attr::SelectorChosenLibrary),
                             AttrQuery(attr::SelectorChosenCatalog)};
  EXPECT_EQ(ControlGetAttributes(e, full, 3), 0);
  const std::string type = Rows(e).rows[static_cast<size_t>(Controls().RowByText(Rows(e), "ENTRY"))].cells[2];
  EXPECT_EQ(std::string(static_cast<const char*>(full[0].pointer), static_cast<size_t>(full[0].value)),
            "LIB.MYCAT.ENTRY." + type);
  EXPECT_EQ(std::string(static_cast<const char*>(full[1].pointer), static_cast<size_t>(full[1].value)), "LIB     ");
  EXPECT_EQ(std::string(static_cast<const char*>(full[2].pointer), static_cast<size_t>(full[2].value)), "MYCAT");

  // Library selector: the unsupported code decides the answer when it comes last.
  ControlHandle* l = Make(ClassLibrarySelector, 1, {AttrInt(attr::SelectorCount, 2)});
  Select(l, {"LIB", "FIXED"});
  ASSERT_TRUE(Controls().Press(*Sim(D(l).ok)));
  ControlAttribute three[] = {AttrQuery(attr::SelectorChosenCount), AttrQuery(attr::SelectorChosenLibraries),
                              AttrQuery(9999)};
  EXPECT_EQ(ControlGetAttributes(l, three, 3), StatusAttributesIgnored);
  EXPECT_EQ(three[0].value, 2);
  EXPECT_EQ(zoltest::Texts(three[1]), (std::vector<std::string>{"FIXED", "LIB"}));
  EXPECT_EQ(three[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  ControlAttribute first[] = {AttrQuery(9999), AttrQuery(attr::SelectorChosenLibraries)};
  EXPECT_EQ(ControlGetAttributes(l, first, 2), StatusListReturned);
  // The list read last is the one kept: a second OK frees the rows, not the list.
  Select(l, {"CASED"});
  ASSERT_TRUE(Controls().Press(*Sim(D(l).ok)));
  EXPECT_EQ(zoltest::Texts(first[1]), (std::vector<std::string>{"FIXED", "LIB"}));
  ControlAttribute release = AttrQuery(attr::SelectorChosenLibraries);
  EXPECT_EQ(ControlCleanupResources(l, &release, 1), 0);
  EXPECT_EQ(Record(l).returnedFirstCells, nullptr);
}

// The library list's type column holds the kind of row; the chosen libraries' type
// column answers each one's engine.
TEST_F(SelectorWorkTest, TheLibrarySelectorAnswersEachChosenLibrarysEngine) {
  ControlHandle* l = Make(ClassLibrarySelector, 1, {AttrInt(attr::SelectorCount, 2)});
  Select(l, {"LIB", "CASED"});
  ASSERT_TRUE(Controls().Press(*Sim(D(l).ok)));
  ControlAttribute a[] = {AttrQuery(attr::SelectorChosenLibraries), AttrQuery(attr::SelectorChosenTypeColumn)};
  EXPECT_EQ(ControlGetAttributes(l, a, 2), StatusListReturned);
  EXPECT_EQ(zoltest::Texts(a[0]), (std::vector<std::string>{"CASED", "LIB"}));
  EXPECT_EQ(zoltest::Texts(a[1]), (std::vector<std::string>{"PLAIN", "V9"}));
}

// Member descriptions: a type that has none gives an empty one.
TEST_F(SelectorWorkTest, AViewMemberHasNoDescription) {
  ControlHandle* m = Make(ClassMemberSelector, 1, {AttrInt(attr::SelectorCount, 2)});
  Show(m, {"LIB"});
  Select(m, {"LOOK", "MEM"});
  ASSERT_TRUE(Controls().Press(*Sim(D(m).ok)));
  ControlAttribute a[] = {AttrQuery(attr::SelectorChosenMembers), AttrQuery(attr::SelectorChosenTypes),
                          AttrQuery(attr::SelectorChosenDescriptions)};
  EXPECT_EQ(ControlGetAttributes(m, a, 3), StatusListReturned);
  EXPECT_EQ(zoltest::Texts(a[0]), (std::vector<std::string>{"LOOK", "MEM"}));
  ASSERT_EQ(a[2].value, 2);
  EXPECT_EQ(zoltest::Texts(a[2])[0], "");
}

// The dialog's first state: the place it opens at and the initial names it selects, or,
// saving one new entry, offers in its name field.
TEST_F(SelectorWorkTest, TheDialogStartsAtItsPlaceWithItsInitialNamesSelected) {
  struct Case {
    std::string what;
    int32_t cls;
    int32_t mode;
    std::string library;  // the default library (8227), "" for none
    std::string catalog;  // the catalog name (8229)
    std::vector<std::string> initial;
    std::string place;
    std::vector<std::string> selected;
    std::string field;  // the name field afterwards
    int32_t okGreyed = -1;  // -1: greyed when nothing is selected
  };
  // A name found whose library, catalog and entry join to 85 characters.
  const std::string longLibrary(30, 'L'), longCatalog(32, 'C');
  const std::string joined = longLibrary + "." + longCatalog + ".a_name_of_21_letters_";
  const Case cases[] = {
      {"a blank library selects nothing", ClassMemberSelector, 1, "", "", {"LIB.MEM"}, "Libraries", {}, ""},
      {"one member", ClassMemberSelector, 1, "LIB", "", {"LIB.MEM"}, "Libraries > LIB", {"MEM"}, "LIB.MEM"},
      {"a literal's part after it", ClassMemberSelector, 1, "LIB", "", {"'x.y'n.other"}, "Libraries > LIB",
       {"OTHER"}, "'x.y'n.other"},
      {"a literal alone is one name", ClassMemberSelector, 1, "LIB", "", {"'x.mem'n"}, "Libraries > LIB", {}, ""},
      {"two members", ClassMemberSelector, 1, "LIB", "", {"LIB.MEM", "LIB.LOOK"}, "Libraries > LIB",
       {"LOOK", "MEM"}, ""},
      {"trailing blanks", ClassLibrarySelector, 1, "", "", {"CASED   "}, "Libraries", {"CASED"}, ""},
      {"one entry", ClassEntrySelector, 1, "LIB", "MYCAT", {"LIB.MYCAT.SECOND.SOURCE"}, "Libraries > LIB > MYCAT",
       {"SECOND"}, "LIB.MYCAT.SECOND"},
      {"an entry of two parts", ClassEntrySelector, 1, "LIB", "MYCAT", {"entry.source"},
       "Libraries > LIB > MYCAT", {"ENTRY"}, "entry"},
      {"an entry of another type", ClassEntrySelector, 1, "LIB", "MYCAT", {"LIB.MYCAT.ENTRY.FORMAT"},
       "Libraries > LIB > MYCAT", {}, ""},
      // Saving into a library without a catalog named: the library opens, nothing is asked.
      {"saving with no catalog", ClassEntrySelector, 2, "LIB", "", {}, "Libraries > LIB", {}, ""},
      // Rows of one name and several types: only the first name looks past a row of
      // another type.
      {"the first name looks on for its type", ClassEntrySelector, 1, "LIB", "MYCAT",
       {"LIB.MYCAT.DUP.FORMAT", "LIB.MYCAT.TWIN.FORMAT"}, "Libraries > LIB > MYCAT", {"DUP"}, ""},
      {"a four-part name offers at most 75 characters", ClassEntrySelector, 1, "LIB", "MYCAT",
       {joined + ".SOURCE"}, "Libraries > LIB > MYCAT", {"A_NAME_OF_21_LETTERS_"}, joined.substr(0, 75)},
      // Saving one name that is not there: its entry part is offered, and OK is ungreyed
      // for a name of one, three or four parts; two new names offer nothing.
      {"saving a new name of one part", ClassEntrySelector, 2, "LIB", "MYCAT", {"newone"},
       "Libraries > LIB > MYCAT", {}, "newone", 0},
      {"saving a new name of two parts", ClassEntrySelector, 2, "LIB", "MYCAT", {"newone.source"},
       "Libraries > LIB > MYCAT", {}, "newone", 1},
      {"saving a new name of three parts", ClassEntrySelector, 2, "LIB", "MYCAT", {"MYCAT.NEWONE.SOURCE"},
       "Libraries > LIB > MYCAT", {}, "NEWONE", 0},
      {"saving a new name of four parts", ClassEntrySelector, 2, "LIB", "MYCAT", {"LIB.MYCAT.NEWONE.SOURCE"},
       "Libraries > LIB > MYCAT", {}, "NEWONE", 0},
      {"saving two new names", ClassEntrySelector, 2, "LIB", "MYCAT", {"new1", "new2"}, "Libraries > LIB > MYCAT",
       {}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const zoltest::TextList initial(c.initial);
    const int16_t code = c.cls == ClassMemberSelector    ? attr::SelectorInitialMembers
                         : c.cls == ClassEntrySelector   ? attr::SelectorInitialEntries
                                                         : attr::SelectorInitialLibraries;
    std::vector<ControlAttribute> more{initial.As(code), AttrInt(attr::SelectorCount, 5)};
    if (!c.library.empty()) more.push_back(AttrStr(attr::SelectorDefaultLibrary, c.library.c_str()));
    if (!c.catalog.empty()) more.push_back(AttrStr(attr::SelectorCatalogName, c.catalog.c_str()));
    ControlHandle* s = Make(c.cls, c.mode, more);
    EXPECT_EQ(Place(s), c.place);
    std::vector<std::string> selected = Selected(s);
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(Field(D(s).nameField), c.field);
    if (!c.field.empty()) {
      EXPECT_EQ(Sim(D(s).nameField)->selectTo, -1);
    }
    EXPECT_EQ(Greyed(D(s).ok), c.okGreyed >= 0 ? c.okGreyed == 1 : c.selected.empty());
    EXPECT_EQ(Record(s).dialogBuilt, 1u);
    EXPECT_TRUE(Boxes().empty()) << BoxText();
  }
}

// Saving one entry that is not there: its name waits in the field with the description
// offered, and nothing is selected.
TEST_F(SelectorWorkTest, SavingOneNewEntryOffersItsNameAndDescription) {
  const zoltest::TextList initial({"LIB.MYCAT.NEWONE.SOURCE"});
  ControlHandle* s = Make(ClassEntrySelector, 2,
                          {initial.As(attr::SelectorInitialEntries), AttrStr(attr::SelectorDefaultLibrary, "LIB"),
                           AttrStr(attr::SelectorCatalogName, "MYCAT"), AttrI16(attr::SelectorDescriptionOption, 1),
                           AttrStr(attr::SelectorDescription, "What it holds")});
  EXPECT_EQ(Place(s), "Libraries > LIB > MYCAT");
  EXPECT_TRUE(Selected(s).empty());
  EXPECT_EQ(Field(D(s).nameField), "NEWONE");
  EXPECT_EQ(Sim(D(s).nameField)->selectTo, -1);
  ASSERT_NE(D(s).descriptionField, nullptr);
  EXPECT_EQ(Field(D(s).descriptionField), "What it holds");
  EXPECT_FALSE(Greyed(D(s).ok));
}

// A dialog counts as started whatever it was given: a member dialog at the libraries with
// no initial names asks for a library first when a name is typed.
TEST_F(SelectorWorkTest, ADialogWithoutInitialNamesIsStarted) {
  ControlHandle* s = Make(ClassMemberSelector, 1);
  EXPECT_EQ(Record(s).dialogBuilt, 1u);
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  EXPECT_EQ(Resolve(s, "mem"), -1);
  EXPECT_NE(BoxText().find("Choose a library first"), std::string::npos) << BoxText();
}

}  // namespace
