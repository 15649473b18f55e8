// The selector windows called with request blocks: what the block makes of the selector,
// and the choice written back in the caller's fixed-width fields.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "simhost/library/libraries.h"
#include "simhost/script/script.h"
#include "tests/selectors/selector_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::CallRoutine;

// The windows of the boxes shown, each answered OK.
std::vector<HostFrame*>* g_boxWindows = nullptr;
int32_t RecordBox(HostFrame* window, const MessageLineList*, const char*, int32_t, int32_t) {
  g_boxWindows->push_back(window);
  return AnswerOk;
}

class SelectorRequestTest : public zoltest::SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    temp_.Folder("lib");
    temp_.File("lib/class.zoldat");
    temp_.File("lib/class.zoldat.json", R"({"table": {"label": "Students of the class", "columns": []}})");
    temp_.File("lib/look.zolview");
    temp_.File("lib/tools.zolcat",
               R"({"description": "Programs to run", "entries": [{"name": "program1", "type": "source", "description": "", "lines": []},
                               {"name": "longername", "type": "source", "description": "", "lines": []}]})");
    temp_.Folder("maps");
    auto& libraries = host().area<sim::Libraries>();
    ASSERT_NE(libraries.Attach("LIB", temp_ / "lib"), nullptr);
    ASSERT_NE(libraries.Attach("MAPS", temp_ / "maps"), nullptr);
  }
  void TearDown() override {
    for (char* block : results_) zolzu2::PoolFree(frame()->owner->pool, block);
    SelectorTest::TearDown();
  }
  // Runs `look` on the window's selector once the window is shown.
  void AtShow(const std::string& title, uint32_t cls, std::function<void(ControlHandle*)> look) {
    host().EchoTranscript([this, title, cls, look, done = false](const sim::TranscriptLine& l) mutable {
      if (done || l.kind != "frame" || l.text.find("shown \"" + title + "\"") == std::string::npos) return;
      done = true;
      look(Control(title, std::to_string(cls) + "#1")->moduleHandle);
    });
  }
  // Once shown, the window's list shows the place and has those rows selected.
  void Choose(const std::string& title, uint32_t cls, std::vector<std::string> place, std::vector<std::string> rows) {
    AtShow(title, cls, [this, place, rows](ControlHandle* s) {
      ShowPlace(s, place);
      SelectRows(s, rows);
    });
  }
  std::string Heading(ControlHandle* s) { return std::string(Record(s).heading, Record(s).headingLength); }
  std::string Fields(const char* fields, int32_t i, int32_t width) {
    return std::string(fields + static_cast<ptrdiff_t>(i) * width, static_cast<size_t>(width));
  }
  char* Keep(char* block) {
    if (block != nullptr) results_.push_back(block);
    return block;
  }
  // A member window's request to open up to `count` members, their names and descriptions
  // written back into those.
  MemberSelectorRequest MemberRequest(int32_t count, char** names, int32_t* resultCount, char** descriptions) {
    MemberSelectorRequest q{};
    q.parent = frame();
    q.count = count;
    q.mode = SelectorModeOpen;
    q.resultNames = names;
    q.resultCount = resultCount;
    q.resultDescriptions = descriptions;
    return q;
  }
  // A library window's request for up to `count` names, written back into those two.
  LibrarySelectorRequest LibraryRequest(int32_t count, char** names, int32_t* resultCount) {
    LibrarySelectorRequest q{};
    q.parent = frame();
    q.count = count;
    q.resultNames = names;
    q.resultCount = resultCount;
    return q;
  }

  zoltest::TempFolder temp_;
  std::vector<char*> results_;
};

TEST_F(SelectorRequestTest, TheLibraryWindowHeadsByCountAndWritesEightByteNames) {
  char* names = nullptr;
  int32_t count = -1;
  LibrarySelectorRequest q = LibraryRequest(1, &names, &count);
  std::string heading;
  AtShow("Select a Library", ClassLibrarySelector, [&](ControlHandle* s) { heading = Heading(s); });
  // Accepted with nothing chosen (OK is greyed; the host's close accepts).
  Steps("close");
  EXPECT_EQ(CallRoutine<routine::LibrarySelectorWindow>(&q), StatusCancelled);
  EXPECT_EQ(heading, "Select a Library");
  EXPECT_EQ(count, 0);

  q.count = 3;
  AtShow("Select a Library", ClassLibrarySelector, [&](ControlHandle* s) {
    heading = Heading(s);
    SelectRows(s, {"LIB", "MAPS"});
  });
  Steps("press \"Ok\"");
  EXPECT_EQ(CallRoutine<routine::LibrarySelectorWindow>(&q), 0);
  EXPECT_EQ(heading, "Select up to 3 Libraries");
  ASSERT_EQ(count, 2);
  Keep(names);
  EXPECT_EQ(Fields(names, 0, 8) + Fields(names, 1, 8), "LIB     MAPS    ");
}

// A window given no heading heads by its count: one item in the singular, any other count
// in the plural with the count in it; the member window has the one heading of an item.
TEST_F(SelectorRequestTest, AWindowWithoutAHeadingHeadsByItsCount) {
  struct Case {
    const char* title;
    uint32_t cls;
    int32_t count;
    std::string heading;
  };
  const Case cases[] = {
      {"Select a Library", ClassLibrarySelector, 1, "Select a Library"},
      {"Select a Library", ClassLibrarySelector, 0, "Select up to 0 Libraries"},
      {"Select a Library", ClassLibrarySelector, 2, "Select up to 2 Libraries"},
      {"Select a File", ClassFileSelector, 1, "Select a File"},
      {"Select a File", ClassFileSelector, 4, "Select up to 4 Files"},
      {"Select a Member", ClassMemberSelector, 3, "Select an Item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    std::string heading;
    AtShow(c.title, c.cls, [&](ControlHandle* s) { heading = Heading(s); });
    Steps("close");
    if (c.cls == ClassMemberSelector) {
      MemberSelectorRequest q{};
      q.parent = frame();
      q.count = c.count;
      CallRoutine<routine::MemberSelectorWindow>(&q);
    } else {
      LibrarySelectorRequest q = LibraryRequest(c.count, nullptr, nullptr);
      if (c.cls == ClassFileSelector) CallRoutine<routine::FileSelectorWindow>(&q);
      else CallRoutine<routine::LibrarySelectorWindow>(&q);
    }
    EXPECT_EQ(heading, c.heading);
  }
}

// A wait the host cannot answer ends the window as Cancel would: what the list holds
// selected is not handed back.
TEST_F(SelectorRequestTest, AFailedWaitIsNoChoice) {
  char* names = nullptr;
  int32_t count = -1;
  LibrarySelectorRequest q = LibraryRequest(2, &names, &count);
  AtShow("Select a Library", ClassLibrarySelector, [this](ControlHandle* s) {
    SelectRows(s, {"LIB", "MAPS"});
    host().FailService<host::svc::HostFrameWaitEvent>(1);
  });
  EXPECT_EQ(CallRoutine<routine::LibrarySelectorWindow>(&q), StatusCancelled);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(Frame("Select a Library"), nullptr);
}

TEST_F(SelectorRequestTest, TheMemberWindowDerivesItsDefaultLibrary) {
  const char initial[45] = "LIB.CLASS                                   ";
  const char one[] = "MAPS    ", two[] = "MAPS    LIB     ";
  struct Case {
    const char* libraries;
    int32_t libraryCount;
    int32_t initialCount;
    std::string expected;
  };
  const Case cases[] = {{nullptr, 0, 1, "LIB     "}, {one, 1, 0, "MAPS    "}, {two, 2, 0, std::string(8, '\0')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MemberSelectorRequest q{};
    q.parent = frame();
    q.count = 1;
    q.libraries = c.libraries;
    q.libraryCount = c.libraryCount;
    q.initial = initial;
    q.initialCount = c.initialCount;
    std::string library, heading;
    AtShow("Select a Member", ClassMemberSelector, [&](ControlHandle* s) {
      library = std::string(Record(s).defaultLibrary.text, 8);
      heading = Heading(s);
    });
    Steps("press \"Cancel\"");
    EXPECT_EQ(CallRoutine<routine::MemberSelectorWindow>(&q), StatusCancelled);
    EXPECT_EQ(library, c.expected);
    EXPECT_EQ(heading, "Select an Item");
  }
}

TEST_F(SelectorRequestTest, TheMemberWindowWritesNamesTypesAndDescriptions) {
  char *names = nullptr, *types = nullptr, *descriptions = nullptr;
  int32_t count = 0;
  MemberSelectorRequest q = MemberRequest(3, &names, &count, &descriptions);
  q.resultTypes = &types;
  Choose("Open", ClassMemberSelector, {"LIB"}, {"CLASS", "LOOK", "TOOLS"});
  Steps("press \"Open\"");
  ASSERT_EQ(CallRoutine<routine::MemberSelectorWindow>(&q), 0);
  Keep(names), Keep(types), Keep(descriptions);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Fields(names, 0, 44), "LIB.CLASS" + std::string(35, ' '));
  EXPECT_EQ(Fields(names, 1, 44), "LIB.LOOK" + std::string(36, ' '));
  EXPECT_EQ(Fields(types, 0, 8) + Fields(types, 1, 8) + Fields(types, 2, 8), "DATA    VIEW    CATALOG ");
  // A table's label, nothing for a view, a catalog's own description.
  ASSERT_NE(descriptions, nullptr);
  const auto padded = [](std::string text) { return text.append(256 - text.size(), ' '); };
  EXPECT_EQ(Fields(descriptions, 0, 256), padded("Students of the class"));
  EXPECT_EQ(Fields(descriptions, 1, 256), std::string(256, ' '));
  EXPECT_EQ(Fields(descriptions, 2, 256), padded("Programs to run"));
}

// A chosen member whose description cannot be read is named with the host's reason;
// nothing is written back, and the window stays for the user to choose again or cancel.
TEST_F(SelectorRequestTest, AnUnreadableDescriptionIsNamedAndTheWindowStays) {
  struct Case {
    const char* then;
    Status status;
    bool always = false;  // every description read fails: the host's close still ends it
  } cases[] = {
      {"press \"Cancel\"", StatusCancelled},
      {"select \"CLASS\" in list#1\npress \"Open\"", 0},
      {"close\nanswer ok", StatusCancelled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    host().ClearTranscript();
    char *names = nullptr, *descriptions = nullptr;
    int32_t count = -1;
    MemberSelectorRequest q = MemberRequest(2, &names, &count, &descriptions);
    Choose("Open", ClassMemberSelector, {"LIB"}, {"CLASS", "TOOLS"});
    Steps(std::string("press \"Open\"\nanswer ok\n") + c.then);
    if (c.always) host().FailServiceFrom<host::svc::HostCatalogQuery>(1);
    else host().FailService<host::svc::HostCatalogQuery>(1);
    EXPECT_EQ(CallRoutine<routine::MemberSelectorWindow>(&q), c.status);
    Keep(names), Keep(descriptions);
    EXPECT_TRUE(host().TranscriptHas("box", "The description of LIB.TOOLS cannot be read, so nothing was chosen"));
    if (c.status != 0) {
      EXPECT_EQ(names, nullptr);
      EXPECT_EQ(descriptions, nullptr);
      host().ClearServiceFaults();
      continue;
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Fields(names, 0, 44), "LIB.CLASS" + std::string(35, ' '));
    EXPECT_EQ(Fields(descriptions, 0, 21), "Students of the class");
    host().ClearServiceFaults();
  }
}

// A Save window's whole job is a name that may not exist yet: it comes back with its type,
// and with an empty description when descriptions are asked for.  Descriptions are read
// only then, so a member whose description cannot be read does not stop a caller that
// asked for none.
TEST_F(SelectorRequestTest, ASaveWindowHandsBackANewNameAndReadsDescriptionsOnlyWhenAsked) {
  struct Case {
    const char* what;
    const char* type;
    const char* name;
    bool described;
    bool unreadable;  // the catalog's description cannot be read
  };
  const Case cases[] = {
      {"new table", "DATA    ", "NEWONE", false, false},
      {"new table, described", "DATA    ", "NEWONE", true, false},
      {"new catalog, described", "CATALOG ", "NEWCAT", true, false},
      {"existing catalog, no descriptions asked", "CATALOG ", "TOOLS", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char *names = nullptr, *types = nullptr, *descriptions = nullptr;
    int32_t count = 0;
    MemberSelectorRequest q{};
    q.parent = frame();
    q.count = 1;
    q.mode = SelectorModeSave;
    q.libraries = "LIB     ";
    q.libraryCount = 1;
    q.memberTypes = c.type;
    q.memberTypeCount = 1;
    q.resultNames = &names;
    q.resultCount = &count;
    q.resultTypes = &types;
    if (c.described) q.resultDescriptions = &descriptions;
    // Once the window shows its list, no catalog's description can be read.
    if (c.unreadable)
      AtShow("Save Member", ClassMemberSelector,
             [this](ControlHandle*) { host().FailServiceFrom<host::svc::HostCatalogQuery>(1); });
    Steps(std::string("type \"") + c.name + "\" in entry#1\npress \"Save\"" + (c.unreadable ? "\nanswer yes" : ""));
    ASSERT_EQ(CallRoutine<routine::MemberSelectorWindow>(&q), 0);
    Keep(names), Keep(types), Keep(descriptions);
    ASSERT_EQ(count, 1);
    const std::string name = std::string("LIB.") + c.name;
    EXPECT_EQ(Fields(names, 0, 44), name + std::string(44 - name.size(), ' '));
    EXPECT_EQ(Fields(types, 0, 8), c.type);
    if (c.described) {
      ASSERT_NE(descriptions, nullptr);
      EXPECT_EQ(Fields(descriptions, 0, 256), std::string(256, ' '));
    }
    host().ClearServiceFaults();
  }
}

// Saving an entry with a description buffer: the window hands back the description the
// user typed in place of the one it was offered.
TEST_F(SelectorRequestTest, TheSaveEntryWindowHandsBackTheTypedDescription) {
  char* names = nullptr;
  int32_t count = 0;
  const char catalog[42] = "LIB.TOOLS                                ";
  SelectorDescriptionBuffer description{};
  const std::string offered = "Offered text";
  description.length = static_cast<int16_t>(offered.size());
  std::memcpy(description.text, offered.data(), offered.size());
  EntrySelectorRequest q{};
  q.parent = frame();
  q.count = 1;
  q.mode = SelectorModeSave;
  q.catalog = catalog;
  q.description = &description;
  q.resultNames = &names;
  q.resultCount = &count;
  Steps("type \"report\" in entry#1\ntype \"Runs the report\" in entry#2\npress \"Save\"");
  ASSERT_EQ(CallRoutine<routine::EntrySelectorWindow>(&q), 0);
  Keep(names);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Fields(names, 0, 83).substr(0, 17), "LIB.TOOLS.report.");
  EXPECT_EQ(std::string(description.text, static_cast<size_t>(description.length)), "Runs the report");
}

// The place a window opens at is named as a name is typed: a catalog that is missing is
// told without the libref's padding.
TEST_F(SelectorRequestTest, AMissingCatalogIsNamedWithoutTheLibrefsPadding) {
  const char catalog[42] = "LIB.NOCAT                                ";
  EntrySelectorRequest q{};
  q.parent = frame();
  q.count = 1;
  q.mode = SelectorModeSave;
  q.catalog = catalog;
  Steps("answer ok\nclose");
  CallRoutine<routine::EntrySelectorWindow>(&q);
  EXPECT_TRUE(host().TranscriptHas("box", "\"LIB.NOCAT. does not exist.\""));
}

// A description buffer asks for the description field in Save mode only.
TEST_F(SelectorRequestTest, TheEntryWindowDescribesOnlyWhatItSaves) {
  const char catalog[42] = "LIB.TOOLS                                ";
  for (const auto& [mode, title] : {std::pair{SelectorModeOpen, "Open"}, std::pair{SelectorModeSave, "Save Catalog Entry"}}) {
    SCOPED_TRACE(title);
    SelectorDescriptionBuffer description{};
    EntrySelectorRequest q{};
    q.parent = frame();
    q.count = 1;
    q.mode = static_cast<uint32_t>(mode);
    q.catalog = catalog;
    q.description = &description;
    bool option = false, field = false;
    AtShow(title, ClassEntrySelector, [&](ControlHandle* s) {
      option = Record(s).descriptionOption != 0;
      field = Record(s).dialog->descriptionField != nullptr;
    });
    Steps("close");
    CallRoutine<routine::EntrySelectorWindow>(&q);
    EXPECT_EQ(option, mode == SelectorModeSave);
    EXPECT_EQ(field, mode == SelectorModeSave);
  }
}

// The member-or-entry window writes an entry's catalog and name back as chosen, or in
// small letters under flag 0x10; the library stays as chosen.
TEST_F(SelectorRequestTest, TheMemberOrEntryWindowLowerCasesAnEntryOnlyWhenAsked) {
  for (const auto& [flags, catalogName, entryName] :
       {std::tuple{0u, "TOOLS", "PROGRAM1"}, std::tuple{uint32_t{MemberOrEntryLowerCase}, "tools", "program1"}}) {
    SCOPED_TRACE(flags);
    MemberReference ref{};
    std::memset(&ref, ' ', sizeof ref);
    ref.nameLength = 0;
    CountedName entry{};
    MemberOrEntrySelectorRequest q{};
    q.parent = frame();
    q.reference = &ref;
    q.flags = flags;
    q.entryName = &entry;
    Choose("Select a Catalog Entry", ClassEntrySelector, {"LIB", "TOOLS"}, {"PROGRAM1"});
    Steps("press \"Ok\"");
    ASSERT_EQ(CallRoutine<routine::MemberOrEntrySelectorWindow>(&q), 1);
    EXPECT_EQ(std::string(ref.libref, 8), "LIB     ");
    EXPECT_EQ(std::string(ref.name, static_cast<size_t>(ref.nameLength)), catalogName);
    EXPECT_EQ(std::string(entry.text, static_cast<size_t>(entry.length)), entryName);
  }
}

TEST_F(SelectorRequestTest, TheEntryWindowTakesItsCatalogTextAndWritesFullNames) {
  char* names = nullptr;
  int32_t count = 0;
  const char catalog[42] = "LIB.TOOLS                                ";
  EntrySelectorRequest q{};
  q.parent = frame();
  q.count = 1;
  q.catalog = catalog;
  q.resultNames = &names;
  q.resultCount = &count;
  std::vector<std::string> seen;
  AtShow("Select a Catalog Entry", ClassEntrySelector, [&](ControlHandle* s) {
    const zolzu2::SelectorControlRecord& r = Record(s);
    ShowPlace(s, {"LIB", "TOOLS"});
    SelectRows(s, {"PROGRAM1"});
    seen = {std::string(r.defaultLibrary.text, 8), std::string(r.catalogName.text, static_cast<size_t>(r.catalogName.length)),
            std::to_string(r.libraries.count), std::to_string(r.catalogItems.count)};
  });
  Steps("press \"Ok\"");
  ASSERT_EQ(CallRoutine<routine::EntrySelectorWindow>(&q), 0);
  Keep(names);
  EXPECT_EQ(seen, (std::vector<std::string>{"LIB     ", "TOOLS", "1", "1"}));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Fields(names, 0, 83).substr(0, 21), "LIB.TOOLS.PROGRAM1.SO");
}

TEST_F(SelectorRequestTest, TheMemberOrEntryWindowWritesOneNameInPlace) {
  // Member kind, lower case: the name lower-cased, the libref as chosen.
  MemberReference ref{};
  std::memset(&ref, ' ', sizeof ref);
  ref.nameLength = 0;
  MemberOrEntrySelectorRequest q{};
  q.parent = frame();
  q.reference = &ref;
  q.flags = MemberOrEntryData | MemberOrEntryView | MemberOrEntryLowerCase;
  std::vector<std::string> types;
  AtShow("Select a Member", ClassMemberSelector, [&](ControlHandle* s) {
    ShowPlace(s, {"LIB"});
    SelectRows(s, {"CLASS"});
    for (int32_t i = 0; i < Record(s).memberTypes.count; ++i)
      types.emplace_back(Record(s).memberTypes.items[i].text, Record(s).memberTypes.items[i].length);
  });
  Steps("press \"Ok\"");
  EXPECT_EQ(CallRoutine<routine::MemberOrEntrySelectorWindow>(&q), 1);
  EXPECT_EQ(types, (std::vector<std::string>{"DATA    ", "VIEW    "}));
  EXPECT_EQ(std::string(ref.libref, 8), "LIB     ");
  EXPECT_EQ(std::string(ref.name, static_cast<size_t>(ref.nameLength)), "class");
  EXPECT_EQ(std::string(ref.type, 8), "DATA    ");

  // Entry kind in Save mode with short entry names: a long one is refused, the window stays.
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  CountedName entry{};
  char type[8];
  std::memset(type, ' ', 8);
  q.flags = MemberOrEntryShortEntry;
  q.mode = SelectorModeSave;
  q.entryName = &entry;
  q.entryType = type;
  Choose("Save Member", ClassEntrySelector, {"LIB", "TOOLS"}, {"LONGERNAME"});
  Steps("press \"Save\"\nanswer yes\nanswer ok\nselect \"PROGRAM1\" in list#1\npress \"Save\"\nanswer yes");
  EXPECT_EQ(CallRoutine<routine::MemberOrEntrySelectorWindow>(&q), 1);
  EXPECT_NE(host().TranscriptOf("box").empty(), true);
  EXPECT_EQ(std::string(ref.name, static_cast<size_t>(ref.nameLength)), "TOOLS");
  EXPECT_EQ(std::string(ref.type, 8), "CATALOG ");
  EXPECT_EQ(std::string(entry.text, static_cast<size_t>(entry.length)), "PROGRAM1");
}

// A long entry name refused in a Save: the refusal sits over the selector's own window,
// not over the caller's, which is blocked while the selector runs.
TEST_F(SelectorRequestTest, TheShortEntryRefusalSitsOverTheSelectorsWindow) {
  std::vector<HostFrame*> windows;
  g_boxWindows = &windows;
  host().Bind<host::svc::HostMessageBox>(&RecordBox);
  MemberReference ref{};
  std::memset(&ref, ' ', sizeof ref);
  std::memcpy(ref.libref, "LIB", 3);
  std::memcpy(ref.name, "TOOLS", 5);
  ref.nameLength = 5;
  std::memcpy(ref.type, "CATALOG ", 8);
  CountedName entry{};
  MemberOrEntrySelectorRequest q{};
  q.parent = frame();
  q.reference = &ref;
  q.mode = SelectorModeSave;
  q.flags = MemberOrEntryShortEntry | MemberOrEntryNewEntry;
  q.entryName = &entry;
  HostFrame* selectorWindow = nullptr;
  AtShow("Save Member", ClassEntrySelector,
         [&](ControlHandle* s) { selectorWindow = Record(s).parent != nullptr ? Record(s).parent->frame : nullptr; });
  Steps("type \"LONGERNEW\" in entry#1\npress \"Save\"\ntype \"NEW\" in entry#1\npress \"Save\"");
  EXPECT_EQ(CallRoutine<routine::MemberOrEntrySelectorWindow>(&q), 1);
  EXPECT_EQ(std::string(entry.text, static_cast<size_t>(entry.length)), "NEW");
  ASSERT_NE(selectorWindow, nullptr);
  EXPECT_EQ(windows, std::vector<HostFrame*>{selectorWindow});
}

}  // namespace
