// The tabbed property sheets of style V9: the File and Fileref Property Sheets (routine 15
// with a '#' or '$' name) and the Member Property Sheet (routine 30), their geometry, tabs,
// accept sequences, failures and what the pages write to the store.
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/registry.h"
#include "host/tables.h"
#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/instances.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/frames.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::CallRoutine;
namespace svc = host::svc;

using zoltest::kPropertySheetKey;
constexpr char kSizesKey[] = "CORE\\WINDOWS\\SIZES\\File Property Sheet";
constexpr char kSheetClass[] = R"({"table": {"label": "Students", "rows": 19,
  "columns": [{"name": "Name", "numeric": false, "length": 8, "label": "First name"},
              {"name": "Age", "label": ""}]}})";

class TabbedSheetsTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir_.File("class.zoldat", "rows");
    dir_.File("class.zoldat.json", kSheetClass);
    dir_.File("notes.txt", "twelve bytes");
    dir_.File("roster.zolview", "view");
    dir_.File("roster.zolview.json", R"({"table": {"label": "Roster"}})");
    dir_.File("cube.zolmddb", "mddb");
    dir_.File("cube.zolmddb.json", R"({"mddb": {"label": "Cube"}})");
    host().area<sim::Libraries>().Attach("SCHOOL", dir_.Path());
    SetValue(kPropertySheetKey, "Style", "V9");
  }
  void SetValue(const char* keyPath, const char* name, const std::string& text) {
    uint32_t key = 0;
    double disposition = 0;
    HostRegistryCreateKey(zolzu2::Session(), RegistryRootMerged, keyPath, static_cast<int32_t>(std::strlen(keyPath)),
                          &key, &disposition, 0);
    HostRegistrySetValue(zolzu2::Session(), key, name, static_cast<int32_t>(std::strlen(name)), RegistryString,
                         text.data(), static_cast<int32_t>(text.size()), 0);
    HostRegistryCloseKey(zolzu2::Session(), key);
  }
  void SetNumber(const char* keyPath, const char* name, int32_t value) {
    uint32_t key = 0;
    double disposition = 0;
    HostRegistryCreateKey(zolzu2::Session(), RegistryRootMerged, keyPath, static_cast<int32_t>(std::strlen(keyPath)),
                          &key, &disposition, 0);
    HostRegistrySetValue(zolzu2::Session(), key, name, static_cast<int32_t>(std::strlen(name)), RegistrySigned,
                         &value, sizeof value, 0);
    HostRegistryCloseKey(zolzu2::Session(), key);
  }
  // A fileref of that engine on the folder's notes file.
  void Fileref(const std::string& name, const char* engine) {
    std::string name8 = name + std::string(8 - name.size(), ' ');
    const std::string path = dir_.Path() + "/notes.txt";
    ASSERT_EQ(HostAssignFileref(name8.data(), zolzu2::Session(), "DISK    ", path.data(),
                                static_cast<int32_t>(path.size()), 0),
              0);
    host().area<sim::Files>().SetFilerefEngine(name, engine, false);
    assigned_.push_back(name8);
  }
  void TearDown() override {
    for (const std::string& name : assigned_) HostDeassignFileref(name.c_str(), zolzu2::Session());
    HostTest::TearDown();
  }
  Status Fileref15(const char* name8) { return CallRoutine<routine::PropSheetFileref>(nullptr, name8); }
  Status Member30(const std::string& name, std::string type, std::string libref = "SCHOOL  ") {
    type_ = std::move(type);
    libref_ = std::move(libref);
    member_ = CountedName{};
    member_.length = static_cast<int16_t>(name.size());
    std::memcpy(member_.text, name.data(), name.size());
    return CallRoutine<routine::PropSheetDataMember>(nullptr, libref_.data(), &member_, type_.data(), nullptr);
  }
  // Objects of that module made so far, oldest first.
  std::vector<const sim::ObjectState*> Made(const std::string& module) {
    std::vector<const sim::ObjectState*> out;
    for (const auto& o : host().area<sim::Objects>().All())
      if (o->module == module) out.push_back(o.get());
    return out;
  }
  // The newest object of that module.  When the code under test made none, the test fails
  // here and goes on with an empty object instead of reading past an empty list.
  const sim::ObjectState& Newest(const std::string& module) {
    const std::vector<const sim::ObjectState*> made = Made(module);
    if (!made.empty()) return *made.back();
    ADD_FAILURE() << "no " << module << " was made";
    static const sim::ObjectState none{};
    return none;
  }
  int64_t Taken(int32_t message) {
    const std::vector<int32_t>& messages = Newest("ZOLZTABR").messages;
    return std::count(messages.begin(), messages.end(), message);
  }
  // The page modules of the tabs of the newest tab control, in tab order.
  std::vector<std::string> Tabs() {
    std::vector<std::string> out;
    auto tabs = Made("ZOLZTABR");
    if (tabs.empty()) return out;
    for (const sim::SimControl* tab : tabs.back()->tabs) {
      const sim::ObjectState* o = nullptr;
      for (const auto& made : host().area<sim::Objects>().All())
        if (made->control == tab) o = made.get();
      if (o && o->page)
        for (const auto& made : host().area<sim::Objects>().All())
          if (made->control == o->page) o = made.get();
      out.push_back(o ? o->module : "?");
    }
    return out;
  }
  std::string Label() {
    return nlohmann::json::parse(zoltest::ReadFile(dir_.Path() + "/class.zoldat.json"))["table"].value("label", "");
  }
  const sim::SimFrame* Sheet(const std::string& title) { return host().area<sim::Frames>().Made(title); }

  zoltest::TempFolder dir_;
  std::vector<std::string> assigned_;
  std::string type_, libref_;
  CountedName member_{};
};

TEST_F(TabbedSheetsTest, GeometryBySavedSizeAndDisplay) {
  struct Case {
    const char* name;
    bool savedRows, compact;
    int32_t rows, columns;
    uint32_t kind;
    bool savedColumns = false;
  };
  // A saved size stays saved for the cases after it: a compact display ignores it.
  const Case cases[] = {{"no saved size", false, false, 24, 43, 14},
                        {"saved rows only", true, false, 30, 43, 14},
                        {"saved columns too", false, false, 30, 50, 14, true},
                        {"compact display", false, true, 39, 76, 9}};
  Fileref("#DOC", "DISK");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.savedRows) SetNumber(kSizesKey, "NUMROWS", 30);
    if (c.savedColumns) SetNumber(kSizesKey, "NUMCOLS", 50);
    host().area<sim::Frames>().display().flags = c.compact ? DisplayFixedSize : 0;
    Steps("command \";CANCEL;\"");
    EXPECT_EQ(Fileref15("#DOC    "), 0);
    const sim::SimFrame* f = Sheet("notes.txt Properties");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->record.rows, c.rows);
    EXPECT_EQ(f->record.columns, c.columns);
    EXPECT_EQ(f->record.kind, c.kind);
    if (!c.compact) {
      EXPECT_EQ(f->record.column, (120 - c.columns) / 2);  // centred on the display's 120
    }
    EXPECT_EQ(f->record.icon, 1009u);
  }
  host().area<sim::Frames>().display().flags = 0;
}

// What every tabbed sheet links and places: the focus ring tab control -> Cancel -> OK,
// OK as the default button, the tabs a cell's height above the buttons (two in compact
// mode); a data set's tab control is told that its third tab holds the columns, whatever
// the case of the type routine 30 was given.
TEST_F(TabbedSheetsTest, EachSheetLinksItsFocusRingAndPlacesItsTabs) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "NOTES", nullptr);
  Fileref("#DOC", "DISK");
  const struct {
    const char* what;
    const char* name;  // a member for routine 30; null: the fileref's sheet
    const char* type;
    bool compact;
    const char* dataSet;  // the tab control's attribute 60; null: not set
  } cases[] = {
      {"file sheet", nullptr, nullptr, false, nullptr},
      {"file sheet, compact", nullptr, nullptr, true, nullptr},
      {"data", "class", "data    ", false, "60=3"},
      {"table, compact", "class", "TABLE   ", true, "60=3"},
      {"view", "roster", "View    ", false, "60=3"},
      {"catalog", "notes", "CATALOG ", false, nullptr},
      {"database", "cube", "MDDB    ", false, nullptr},
  };
  auto value = [](const sim::ObjectState& o, int16_t code) {
    const auto it = o.attributes.find(code);
    return it == o.attributes.end() ? std::string("(not set)") : it->second;
  };
  auto number = [&](const sim::ObjectState& o, int16_t code) {
    const std::string v = value(o, code);
    return std::atoi(v.c_str() + v.find('=') + 1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host().area<sim::Frames>().display().flags = c.compact ? DisplayFixedSize : 0;
    Steps("command \";CANCEL;\"");
    EXPECT_EQ(c.name ? Member30(c.name, c.type) : Fileref15("#DOC    "), 0);
    const sim::ObjectState* ok = nullptr;
    const sim::ObjectState* cancel = nullptr;
    for (const sim::ObjectState* b : Made("ZOLZCOPB")) {
      if (!b->created.empty() && b->created[0] == "43=\"OK\"") ok = b;
      if (!b->created.empty() && b->created[0] == "43=\"Cancel\"") cancel = b;
    }
    ASSERT_TRUE(ok && cancel);
    const sim::ObjectState& tabs = Newest("ZOLZTABR");
    EXPECT_EQ(value(tabs, 8266), "8266=button \"Cancel\"");
    EXPECT_EQ(value(tabs, 8267), "8267=button \"OK\"");
    EXPECT_EQ(value(*cancel, 8266), "8266=button \"OK\"");
    EXPECT_EQ(value(*cancel, 8267), "8267=ZOLZTABR#1");
    EXPECT_EQ(value(*ok, 8266), "8266=ZOLZTABR#1");
    EXPECT_EQ(value(*ok, 8267), "8267=button \"Cancel\"");
    EXPECT_EQ(value(*ok, 119), "119=1");
    EXPECT_EQ(value(*cancel, 119), "(not set)");
    const int32_t cell = 16;
    EXPECT_EQ(number(tabs, 40), number(*ok, 38) - (c.compact ? 2 : 1) * cell);
    EXPECT_EQ(value(tabs, 60), c.dataSet ? c.dataSet : "(not set)");
  }
  host().area<sim::Frames>().display().flags = 0;
}

TEST_F(TabbedSheetsTest, AFrameAdmittedOnlyPlainGetsNoPane) {
  Fileref("#DOC", "DISK");
  host().FailService<svc::HostFrameCheck>(1);
  Steps("command \";CANCEL;\"");
  EXPECT_EQ(Fileref15("#DOC    "), 0);
  EXPECT_EQ(host().CallCount<svc::HostPaneCreate>(), 0);
  EXPECT_EQ(host().CallCount<svc::HostFrameCheck>(), 2);
}

TEST_F(TabbedSheetsTest, FileAndFilerefSheetsByEngine) {
  Fileref("#DOC", "DISK");
  Fileref("$ZIPPED", "ZIP");
  Steps("command \";CANCEL;\"\ncommand \";CANCEL;\"");
  EXPECT_EQ(Fileref15("#DOC    "), 0);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"ZOLZFGEN", "ZOLZFENG"}));
  for (const sim::ObjectState* page : Made("ZOLZFGEN")) EXPECT_NE(page->path.find("notes.txt"), std::string::npos);
  // Not a DISK fileref: its own sheet, the name re-cased for the title.
  EXPECT_EQ(Fileref15("$ZIPPED "), 0);
  EXPECT_NE(Sheet("$zipped Properties"), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"ZOLZRGEN", "ZOLZFENG"}));
  EXPECT_EQ(Newest("ZOLZRGEN").fileref, "$zipped ");
}

TEST_F(TabbedSheetsTest, OnlyEndMakesThePagesApply) {
  Fileref("#DOC", "DISK");
  struct Case {
    const char* step;
    int applied;
  };
  for (const Case& c : {Case{"command \";END;\"", 1}, Case{"command \";CANCEL;\"", 0}, Case{"close", 0}}) {
    SCOPED_TRACE(c.step);
    Steps(c.step);
    EXPECT_EQ(Fileref15("#DOC    "), 0);
    EXPECT_EQ(Taken(8225), c.applied);
  }
  // The parent is blocked while the sheet runs, and its status comes back.
  HostFrame* parent = nullptr;
  ASSERT_EQ(HostFrameCreate(zolzu2::Session(), &parent, 0x10, "Parent", 0), 0);
  Steps("command \";END;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(parent, "#DOC    "), 0);
  EXPECT_EQ(host().CallCount<svc::HostModalBlock>(), 1);
  EXPECT_EQ(host().CallCount<svc::HostModalUnblock>(), 1);
  host().FailService<svc::HostFrameShow>(1);
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(parent, "#DOC    "), StatusFailed);
  EXPECT_EQ(host().CallCount<svc::HostModalUnblock>(), 2);
  HostFrameDestroy(parent);
}

TEST_F(TabbedSheetsTest, DataReadsTableAndTheLabelIsWrittenOnlyOnOk) {
  Steps("type \"Pupils\" in ZOLZTGEN#1\ncommand \";CANCEL;\"");
  EXPECT_EQ(Member30("class", "DATA    "), 0);
  EXPECT_EQ(type_, "Table   ");
  EXPECT_EQ(libref_, "School  ");
  EXPECT_EQ(std::string(member_.text, 5), "Class");
  EXPECT_EQ(Label(), "Students");
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"ZOLZTGEN", "ZOLZTOTH", "ZOLZTCOL", "ZOLZTIDX", "ZOLZTNTG"}));

  Steps("type \"Pupils\" in ZOLZTGEN#1\ntype \"Age\" \"Years\" in ZOLZTCOL#1\npress \"OK\"");
  EXPECT_EQ(Member30("class", "DATA    "), 0);
  EXPECT_EQ(Label(), "Pupils");
  const auto json = nlohmann::json::parse(zoltest::ReadFile(dir_.Path() + "/class.zoldat.json"));
  EXPECT_EQ(json["table"]["columns"][1]["label"], "Years");
  EXPECT_EQ(Newest("ZOLZTCOL").mode, "E");
}

// OK writes both pages' changes or neither: a page's apply or the write that the window
// makes once all applied refused, the window says nothing was saved and answers the
// refusal.  A label that is not UTF-8 is such a refusal a user can meet.
TEST_F(TabbedSheetsTest, ARefusedPageOrWriteDropsEveryPagesChangeAndIsTold) {
  const struct {
    const char* name;
    const char* label;
    std::function<void(sim::Sim&)> fail;
    Status answer;
  } cases[] = {
      {"a label the description cannot hold", "Caf\xe9", [](sim::Sim&) {}, StatusTextNotStorable},
      {"the column not committed", "Pupils", [](sim::Sim& h) { h.FailService<svc::HostColumnUpdate>(1); }, StatusFailed},
      {"the table not written", "Pupils", [](sim::Sim& h) { h.FailService<svc::HostTableEndUpdate>(1); }, StatusFailed},
      {"the table not opened for the pages", "Pupils", [](sim::Sim& h) { h.FailService<svc::HostTableOpen>(2); },
       StatusFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host().ClearTranscript();
    c.fail(host());
    Steps("type \"" + std::string(c.label) + "\" in ZOLZTGEN#1\ntype \"Age\" \"Years\" in ZOLZTCOL#1\npress \"OK\"\nanswer ok");
    EXPECT_EQ(Member30("class", "DATA    "), c.answer);
    host().ClearServiceFaults();
    EXPECT_EQ(zoltest::ReadFile(dir_.Path() + "/class.zoldat.json"), kSheetClass);
    EXPECT_TRUE(host().TranscriptHas("box", "None of the changes to School.Class was saved.")) << zoltest::LastOf(Transcript("box"));
  }
}

// The pages are handed the member's text; one that cannot be formatted keeps the sheet
// from opening, and says why.
TEST_F(TabbedSheetsTest, AMemberTextThatCannotBeMadeOpensNoSheet) {
  zoltest::TestFrame window("Explorer");
  Steps("answer ok");
  host().FailServiceFrom<svc::HostFormatText>(1);
  EXPECT_EQ(Member30("class", "DATA    "), StatusFailed);
  host().ClearServiceFaults();
  EXPECT_TRUE(Made("ZOLZTABR").empty());
  EXPECT_TRUE(host().TranscriptHas("box", "The operation failed."));
}

TEST_F(TabbedSheetsTest, TheTableIsClosedOnceAndPassPagesFollowCapabilities) {
  Steps("press \"OK\"");
  EXPECT_EQ(Member30("class", "TABLE   "), 0);
  // One open while building, one the window hands the pages at OK: each closed once (the
  // teardown checks none stays open).
  EXPECT_EQ(host().CallCount<svc::HostTableOpen>(), host().CallCount<svc::HostTableClose>());

  // The Passwords tab only for a library with all three capability bits.
  sim::Library* school = host().area<sim::Libraries>().Find("SCHOOL");
  for (const auto& [bits, tabs] : {std::pair{0x1 | 0x2, 5u}, std::pair{0x1 | 0x4, 5u}, std::pair{0x2 | 0x4, 5u},
                                   std::pair{0x1 | 0x2 | 0x4, 6u}}) {
    school->traits.capabilities = bits;
    Steps("press \"OK\"");
    EXPECT_EQ(Member30("class", "TABLE   "), 0);
    EXPECT_EQ(Tabs().size(), tabs) << bits;
  }
  EXPECT_EQ(Made("ZOLZPASS").size(), 1u);
  EXPECT_EQ(Newest("ZOLZPASS").applied, 1);
}

TEST_F(TabbedSheetsTest, AnInputOnlyTableHandsTheColumnsPageModeB) {
  host().area<sim::Libraries>().Find("SCHOOL")->writable = false;
  Steps("command \";CANCEL;\"");
  EXPECT_EQ(Member30("class", "DATA    "), 0);
  EXPECT_EQ(Newest("ZOLZTCOL").mode, "B");
}

// A table that opens neither way is shown in a box over the active window, or reported
// to the host when no window is active; either way no sheet opens.
TEST_F(TabbedSheetsTest, ATableThatCannotBeOpenedIsShownOrReported) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "a window active" : "no window active");
    host().ClearTranscript();
    std::optional<zoltest::TestFrame> window;
    if (active) {
      window.emplace("Explorer");
      Steps("answer ok");
    }
    host().FailServiceFrom<svc::HostTableOpen>(1);
    EXPECT_EQ(Member30("class", "DATA    "), StatusFailed);
    EXPECT_EQ(host().TranscriptHas("box", "The operation failed."), active);
    EXPECT_EQ(host().TranscriptHas("return-code", "0x8000480c"), !active);
    EXPECT_TRUE(Made("ZOLZTABR").empty());
    host().ClearServiceFaults();
  }
}

TEST_F(TabbedSheetsTest, ViewAppliesGeneralWithTheColumnsHandle) {
  Steps("type \"All pupils\" in ZOLZTGEN#1\npress \"OK\"");
  EXPECT_EQ(Member30("roster", "VIEW    "), 0);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"ZOLZTGEN", "ZOLZTOTH", "ZOLZTCOL"}));
  EXPECT_EQ(nlohmann::json::parse(zoltest::ReadFile(dir_.Path() + "/roster.zolview.json"))["table"]["label"],
            "All pupils");
}

// OK on a view applies its Columns page, then its General page, through the table the
// window hands them, and leaves neither page the table; on a database the tab control is asked
// whether its pages may apply, then tells them to.
TEST_F(TabbedSheetsTest, OkEndsAViewAndADatabaseThroughTheirPages) {
  Steps("press \"OK\"");
  EXPECT_EQ(Member30("roster", "VIEW    "), 0);
  for (const char* page : {"ZOLZTCOL", "ZOLZTGEN"}) {
    EXPECT_EQ(Newest(page).applied, 1) << page;
    EXPECT_EQ(Newest(page).table, nullptr) << page;
  }
  EXPECT_EQ(Newest("ZOLZTOTH").applied, 0);

  Steps("press \"OK\"");
  EXPECT_EQ(Member30("cube", "MDDB    "), 0);
  const std::vector<int32_t>& messages = Newest("ZOLZTABR").messages;
  const auto asked = std::find(messages.begin(), messages.end(), 8230);
  EXPECT_NE(asked, messages.end());
  EXPECT_EQ(std::count(asked, messages.end(), 8225), 1);
}

TEST_F(TabbedSheetsTest, ARefusingPageOrButtonKeepsTheWindowLive) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "NOTES", nullptr);
  Steps("press \"OK\"\n\"ZOLZCGEN\": answer 1\nselect 2 in ZOLZTABR#1\npress \"OK\"\n\"OK\": answer 1\npress \"OK\"");
  EXPECT_EQ(Member30("notes", "CATALOG "), 0);
  EXPECT_EQ(Taken(8230), 2);
  EXPECT_EQ(Taken(8225), 1);
  EXPECT_EQ(Newest("ZOLZTABR").selected, 2);
}

TEST_F(TabbedSheetsTest, TypesWithoutASheetAreRefused) {
  for (const char* type : {"AUDIT   ", "ITEMSTOR"}) {
    SCOPED_TRACE(type);
    Steps("answer ok");
    EXPECT_EQ(Member30("class", type), StatusFailed);
    EXPECT_TRUE(host().TranscriptHas("box", "This kind of member has no properties to show."));
  }
}

TEST_F(TabbedSheetsTest, MddbStatusesDecideWhetherTheWindowOpens) {
  host().FailService<svc::HostMddbOpen>(1, 0x400);
  Steps("answer ok\ncommand \";CANCEL;\"");
  EXPECT_EQ(Member30("cube", "MDDB    "), 0);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"ZOLZMGEN", "ZOLZMCLS", "ZOLZMVST", "ZOLZMCUB"}));
  host().FailService<svc::HostMddbOpen>(1, StatusFailed);
  Steps("answer ok");
  EXPECT_EQ(Member30("cube", "MDDB    "), StatusFailed);
}

TEST_F(TabbedSheetsTest, ALibraryKeepingNameCaseKeepsTheMemberName) {
  sim::LibraryTraits keeps;
  keeps.keepsCase = true;
  zoltest::TempFolder other;
  other.File("ClassA.zoldat", "rows");
  other.File("ClassA.zoldat.json", kSheetClass);
  host().area<sim::Libraries>().Attach("KEEP", other.Path(), keeps);
  Steps("command \";CANCEL;\"");
  EXPECT_EQ(Member30("ClassA", "data    ", "keep    "), 0);
  EXPECT_EQ(std::string(member_.text, 6), "ClassA");
  EXPECT_EQ(libref_, "Keep    ");
  EXPECT_EQ(type_, "Table   ");
}

TEST_F(TabbedSheetsTest, HelpRunsTheFramesHelpCommand) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "NOTES", nullptr);
  Steps("press \"Help\"\ncommand \";CANCEL;\"");
  EXPECT_EQ(Member30("notes", "CATALOG "), 0);
  EXPECT_TRUE(host().TranscriptHas("command", "HELP helploc://base.hlp/exp_prop.htm"))
      << ::testing::PrintToString(Transcript("command"));
}

TEST_F(TabbedSheetsTest, StylesAcrossTheEntries) {
  // "v9": the member sheet opens from 30; the fileref entry keeps its classic dialog.
  SetValue(kPropertySheetKey, "Style", "v9");
  Steps("command \";CANCEL;\"");
  EXPECT_EQ(Member30("class", "DATA    "), 0);
  EXPECT_NE(Sheet("School.Class Properties"), nullptr);
  Fileref("#DOC", "DISK");
  Steps("command \";END;\"");
  EXPECT_EQ(Fileref15("#DOC    "), 0);
  EXPECT_TRUE(Made("ZOLZTABR").size() == 1);
}

// Every build step and the show, made to fail in turn: StatusFailed, nothing left.
TEST_F(TabbedSheetsTest, InjectedFailuresLeaveNothing) {
  struct Case {
    const char* name;
    void (*fail)(sim::Sim&);
  };
  const Case cases[] = {
      {"frame", [](sim::Sim& s) { s.FailService<svc::HostFrameCreate>(1); }},
      {"window", [](sim::Sim& s) { s.FailService<svc::HostFrameCreateWindow>(1); }},
      {"first button", [](sim::Sim& s) { s.FailService<svc::HostCreateInstance>(1); }},
      {"help button", [](sim::Sim& s) { s.FailService<svc::HostCreateInstance>(2); }},
      {"OK", [](sim::Sim& s) { s.FailService<svc::HostCreateInstance>(3); }},
      {"tab control", [](sim::Sim& s) { s.FailService<svc::HostCreateInstance>(4); }},
      {"show", [](sim::Sim& s) { s.FailService<svc::HostFrameShow>(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail(host());
    EXPECT_EQ(Member30("class", "DATA    "), StatusFailed);
    EXPECT_EQ(host().CallCount<svc::HostTableOpen>(), host().CallCount<svc::HostTableClose>());
    EXPECT_TRUE(host().Accounting().empty()) << ::testing::PrintToString(host().Accounting());
  }
}

}  // namespace
