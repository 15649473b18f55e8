// The catalog-entry page on a test frame, over a catalog seeded in a temporary library:
// its rows, the profile catalog it borrows, the description the user edits, and the
// write-back when the dialog ends, with every step of it failing in turn.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/entries.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "properties/catalog_tab.h"
#include "properties/entry_page.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/property_tree.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace fs = std::filesystem;
namespace prop = zolzu2::prop;
namespace svc = host::svc;

// Other tests rely on this make-up: A's lines of 5 and 3 characters give the size 8, and three
// SOURCE and two FORMAT entries give the counts of the catalog tab test.
constexpr char kSeed[] = R"({"entries": [
  {"name": "A", "type": "SOURCE", "lines": ["12345", "678"], "description": "first",
   "created": "2020-01-02 03:04:05", "modified": "2021-06-07 08:09:10"},
  {"name": "N", "type": "SOURCE", "number": 7},
  {"name": "B", "type": "FORMAT", "blocks": {"size": 4096, "count": 3, "lastUsed": 100}},
  {"name": "G", "type": "FORMAT", "blocks": {"size": 4096, "count": 786432, "lastUsed": 4096}},

  {"name": "Z", "type": "SOURCE"}]})";
// Sizes past what signed 64 bits hold.
constexpr char kHugeSeed[] = R"({"entries": [
  {"name": "H", "type": "FORMAT", "blocks": {"size": 4294967295, "count": 4294967295, "lastUsed": 4294967295}},
  {"name": "I", "type": "FORMAT", "blocks": {"size": 4294967295, "count": 2147483650, "lastUsed": 0}}]})";

// Holds one page at a time in page_. A test creates it, reads or acts on its rows, and ends it
// either directly or through DestroyAfter; both empty page_ first, so that TearDown does not
// destroy the same page twice.
class EntryPageTest : public zoltest::FrameTest {
 protected:
  EntryPageTest() : FrameTest("Entry Properties") {}
  void SetUp() override {
    zoltest::WriteCatalogSeed(fs::path(dir_.Folder("plain")) / "cats.zolcat", kSeed);
    zoltest::WriteCatalogSeed(fs::path(dir_.Folder("plain")) / "huge.zolcat", kHugeSeed);
    FrameTest::SetUp();
    // Attaching goes through the host and so waits for the base set-up; the seed files above need
    // just the disk.
    libs().Attach("PLAIN", dir_.Folder("plain"));
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT leaves its page here. It has to go before the base
    // class takes down the frame it stands on.
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }
  sim::Libraries& libs() { return host().area<sim::Libraries>(); }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }

  // Returns the status of the creation and leaves the new page in page_. The attributes carry
  // pointers into names_, which is why the strings are kept in a member: they stay valid until the
  // next Create replaces them.
  Status Create(const std::string& catalog, const std::string& entry, const std::string& type = "SOURCE",
                const std::string& libref = "PLAIN") {
    names_ = {libref, catalog, entry, type};
    // The order must match names_ above, because the loop pairs codes and names by index.
    const int16_t codes[] = {prop::Libref, prop::MemberName, prop::EntryName, prop::Type};
    std::vector<ControlAttribute> list = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 400),
                                          AttrInt(attr::Height, 200)};
    for (int i = 0; i < 4; ++i) {
      list.push_back(AttrStr(codes[i], names_[i].data(), static_cast<int64_t>(names_[i].size())));
      list.back().valueType = AttrTextAlt;
    }
    // The 8 is the four position attributes plus the four names; it has to change with the list.
    return HostCreateControl(&page_, window(), nullptr, ClassEntryProperties, list.data(), 8, nullptr);
  }
  // Asks the page for the handle of its inner control and looks up the simulated control behind
  // it, so a live page is required.
  sim::SimControl& Tree() {
    ControlAttribute a = AttrQuery(prop::InnerControl, AttrPointer);
    ControlGetAttributes(page_, &a, 1);
    return *Controls().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
  std::vector<std::string> Rows() {
    // Selects the tree's first node so that the pane read below is that node's. Each row is then
    // joined as label and value, such as "Size|8".
    EXPECT_TRUE(Controls().PropertySelect(Tree(), Tree().props->top.at(0)));
    std::vector<std::string> out;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  }
  void Act(int32_t row, uint32_t event) { ASSERT_TRUE(Controls().PropertyRowAction(Tree(), row, event, 0)); }
  // Reads the stored catalog and not the page, which lets a test tell an edit that is shown from
  // one that is written. Entries are matched by name alone, and "?" means that none matched.
  std::string Description(const std::string& entry) {
    const nlohmann::json all = zoltest::CatalogJson(fs::path(dir_.Folder("plain")) / "cats.zolcatdb");
    for (const auto& e : all["entries"])
      if (e["name"] == entry) return e["description"];
    return "?";
  }
  // Ends the page as its dialog would after the command.
  Status DestroyAfter(const char* command) {
    // The page learns from the current command how its dialog ended, so the command is submitted
    // and taken before the page goes. An empty string stands for a close without a command.
    if (*command) {
      HostSubmitCommand(command, static_cast<int32_t>(std::strlen(command)), 0, 0);
      host().area<sim::Commands>().TakeNext();
    } else {
      host().area<sim::Commands>().MakeClosing();
    }
    // page_ is emptied before the call, so a destroy that reports a failure is not repeated in
    // TearDown.
    return ControlDestroy(std::exchange(page_, nullptr));
  }
  // Edits the description of the open entry through the row's activation.
  void Edit(const std::string& text) {
    // The steps are queued first because the prompt runs, and takes its input, inside Act.
    Steps("type \"" + text + "\" in entry#1\npress \"OK\"");
    Act(kDescriptionRow, prop::RowAct);
  }
  // Rows count from 1. The description is last, so it is row 8 for an entry such as A; an entry
  // with a number, such as N, has one row more.
  static constexpr int32_t kDescriptionRow = 8;

  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
  std::vector<std::string> names_;
};

TEST_F(EntryPageTest, RowsShowTheEntry) {
  ASSERT_EQ(Create("cats", "A"), 0);
  // Libref and type are shown padded to eight characters, while catalog and entry stand as they
  // were passed, here with "cats" in lower case.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Libref|PLAIN   ", "Catalog|cats", "Entry|A", "Type|SOURCE  ",
                                              "Size|8", "Created|2020-01-02 03:04:05",
                                              "Modified|2021-06-07 08:09:10", "Description:|first"}));
  ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);

  // The number's row stands before the size; sizes count in unsigned 64 bits, 0 blocks as
  // 0, and one past the largest signed value is shown whole.
  const struct {
    const char* catalog;
    const char* entry;
    const char* type;
    size_t rows;
    const char* size;
  } cases[] = {{"CATS", "N", "SOURCE", 9, "Size|0"},
               {"CATS", "B", "FORMAT", 8, "Size|8292"},
               {"CATS", "G", "format", 8, "Size|3221225472"},
               {"HUGE", "H", "FORMAT", 8, "Size|18446744065119617025"},
               {"HUGE", "I", "FORMAT", 8, "Size|9223372039002259455"},
               {"CATS", "Z", "SOURCE", 8, "Size|0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(Create(c.catalog, c.entry, c.type), 0);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), c.rows);
    // Size, Created, Modified and Description end the list, so the size is fourth from the end
    // whether or not the Number row stands before it.
    EXPECT_EQ(rows[c.rows - 4], c.size);
    if (c.rows == 9) {
      EXPECT_EQ(rows[4], "Number|7");
    }
    ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  }
}

// An item of the entry that cannot be read while the page fills: the entry is named as
// one that cannot be opened, and no row is shown.
TEST_F(EntryPageTest, AnItemThatCannotBeReadLeavesThePageEmpty) {
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE(item);
    host().ClearTranscript();
    // Fails the n-th coming read of an entry attribute, so each of the first five reads fails in
    // its own round.
    host().FailService<svc::HostCatalogEntryAttr>(item);
    Steps("answer ok");
    // Creation still succeeds; the failure shows in the empty rows and the message box.
    ASSERT_EQ(Create("cats", "A"), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(host().TranscriptHas("box", "The entry PLAIN.cats.A of type SOURCE cannot be opened."));
    host().ClearServiceFaults();
    ASSERT_EQ(ControlDestroy(std::exchange(page_, nullptr)), 0);
  }
}

TEST_F(EntryPageTest, TheProfileCatalogIsBorrowedAndAnyOtherOpenedAndClosed) {
  sim::Library& user = *libs().Find("ZOLUSER");
  sim::CatalogStore& profile = *libs().Catalog(*libs().FindMember(user, "CATALOG", "PROFILE"));
  sim::EntryLines none;
  ASSERT_EQ(profile.Write("KEYS", "SOURCE", none, std::nullopt), 0);
  sim::Member* profiles = nullptr;
  // The name starts with PROFILE but is longer, so a comparison of the beginning alone would
  // wrongly borrow the host's handle for it.
  ASSERT_EQ(libs().CreateCatalog(user, "PROFILES", &profiles), 0);
  ASSERT_EQ(libs().Catalog(*profiles)->Write("KEYS", "SOURCE", none, std::nullopt), 0);

  // Whatever the case of its names, the host's own handle is used.
  for (const auto& [catalog, libref] : {std::pair{"PROFILE", "ZOLUSER"}, std::pair{"profile", "ZOLUSER"},
                                        std::pair{"Profile", "zoluser"}}) {
    SCOPED_TRACE(catalog);
    // The counts run on through the whole test, so each round compares with its own start. Equal
    // counts mean that the page neither opened a catalog nor closed the borrowed one.
    const int64_t opens = host().CallCount<svc::HostCatalogOpen>(), closes = host().CallCount<svc::HostCatalogClose>();
    ASSERT_EQ(Create(catalog, "KEYS", "SOURCE", libref), 0);
    EXPECT_EQ(Rows().size(), 8u);
    EXPECT_EQ(DestroyAfter(";END;"), 0);
    EXPECT_EQ(host().CallCount<svc::HostCatalogOpen>(), opens);
    EXPECT_EQ(host().CallCount<svc::HostCatalogClose>(), closes);
  }

  ASSERT_EQ(Create("PROFILES", "KEYS", "SOURCE", "ZOLUSER"), 0);
  // This time the page has a handle of its own, held from creation until it is destroyed.
  EXPECT_EQ(libs().OpenCatalogs(), 1);
  EXPECT_EQ(DestroyAfter(";END;"), 0);
  EXPECT_EQ(libs().OpenCatalogs(), 0);
}

TEST_F(EntryPageTest, WhatDoesNotOpenIsToldAndLeftClosed) {
  const struct {
    const char* catalog;
    const char* entry;
    const char* box;
  } cases[] = {{"NOSUCH", "A", "The catalog PLAIN.NOSUCH cannot be opened."},
               {"CATS", "NOSUCH", "The entry PLAIN.CATS.NOSUCH of type SOURCE cannot be opened."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalog);
    Steps("answer ok");
    EXPECT_EQ(Create(c.catalog, c.entry), StatusFailed);
    EXPECT_EQ(page_, nullptr);
    const std::vector<std::string> boxes = Transcript("box");
    // The message is the last box line but one, so two lines must exist before the index is
    // formed.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[boxes.size() - 2].find(c.box), std::string::npos) << boxes[boxes.size() - 2];
    // In the second case the catalog opens and the entry does not, so the failing creation has to
    // close the catalog again.
    EXPECT_EQ(libs().OpenCatalogs(), 0);
  }
}

TEST_F(EntryPageTest, AnEditedDescriptionIsShownAtOnceAndWrittenOnlyOnOk) {
  // The case that writes stands last, because the cases before it expect the seeded text to be
  // still in place.
  const struct {
    const char* command;
    const char* stored;
  } cases[] = {{";CANCEL;", "first"}, {"", "first"}, {";END;", "a new text"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Create("CATS", "A"), 0);
    Edit("a new text");
    EXPECT_EQ(zoltest::LastOf(Rows()), "Description:|a new text");  // kept over a refill
    EXPECT_EQ(Description("A"), "first");
    EXPECT_EQ(DestroyAfter(c.command), 0);
    EXPECT_EQ(Description("A"), c.stored);
    // All steps of the prompt must be used up, or the rest would feed the next round.
    ASSERT_TRUE(TakePendingSteps().empty());
  }
}

// How the dialog ended cannot be read: the description is not written, and the user is
// told so instead of losing it unseen.
TEST_F(EntryPageTest, AnUnreadableClosingCommandKeepsTheDescriptionAndSaysSo) {
  ASSERT_EQ(Create("CATS", "A"), 0);
  Edit("a new text");
  // DestroyAfter is spelled out here because the fault has to be set between taking the command
  // and destroying the page, where it meets the page's own read of the command.
  HostSubmitCommand(";END;", 5, 0, 0);
  host().area<sim::Commands>().TakeNext();
  host().FailService<svc::HostCurrentCommandToken>(1);
  Steps("answer ok");
  EXPECT_EQ(ControlDestroy(std::exchange(page_, nullptr)), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "The description of the entry PLAIN.CATS.A of type SOURCE could not be saved."));
  EXPECT_EQ(Description("A"), "first");
}

TEST_F(EntryPageTest, TheSameTextOrAnotherRowChangesNothing) {
  ASSERT_EQ(Create("CATS", "A"), 0);
  // Trailing blanks do not count as a change, so this edit leaves nothing to write.
  Edit("first   ");
  Act(1, prop::RowAct);     // no prompt: no steps for one
  Act(1, prop::RowPopup);   // no menu either
  EXPECT_TRUE(Transcript("menu").empty());
  const size_t before = Transcript("library").size();
  EXPECT_EQ(DestroyAfter(";END;"), 0);
  // No new line in the library's transcript shows that even ;END; wrote nothing.
  EXPECT_EQ(Transcript("library").size(), before);

  // The menu's one item edits too.
  ASSERT_EQ(Create("CATS", "A"), 0);
  Steps("pick \"Edit Description\"\ntype \"from the menu\" in entry#1\npress \"OK\"");
  Act(kDescriptionRow, prop::RowPopup);
  EXPECT_EQ(DestroyAfter(";END;"), 0);
  EXPECT_EQ(Description("A"), "from the menu");
}

TEST_F(EntryPageTest, AReadOnlyLibraryOffersNoEdit) {
  libs().Find("PLAIN")->writable = false;
  ASSERT_EQ(Create("CATS", "A"), 0);
  Act(kDescriptionRow, prop::RowAct);  // nothing asked
  // The step picks the item although it is greyed, which gives two transcript lines: the menu as
  // shown and the refusal.
  Steps("pick \"Edit Description\"");
  Act(kDescriptionRow, prop::RowPopup);
  const std::vector<std::string> menus = Transcript("menu");
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_NE(menus[0].find("(greyed)"), std::string::npos) << menus[0];
  EXPECT_NE(menus[1].find("greyed item refused"), std::string::npos) << menus[1];
  EXPECT_EQ(DestroyAfter(";END;"), 0);
  EXPECT_EQ(Description("A"), "first");
}

// Each step of the write-back failing in turn: the user is told, the page still goes
// whole, and nothing stays open (the fixture's accounting).
TEST_F(EntryPageTest, EveryFailingWriteBackStepIsToldAndLeavesNothingOpen) {
  const struct {
    const char* what;
    std::function<void(sim::Sim&)> fail;
    const char* box;
    // The text is stored already when the catalog's close fails, since the entry was written
    // before it; after the earlier failures the old text stays.
    const char* stored;
  } cases[] = {
      {"read close", [](sim::Sim& s) { s.FailService<svc::HostCatalogEntryClose>(1); }, "catalog", "first"},
      {"update open", [](sim::Sim& s) { s.FailService<svc::HostCatalogOpen>(1); }, "catalog", "first"},
      {"entry open", [](sim::Sim& s) { s.FailService<svc::HostCatalogEntryOpen>(1); }, "entry", "first"},
      {"set", [](sim::Sim& s) { s.FailService<svc::HostCatalogEntrySetAttr>(1); }, "description", "first"},
      {"write", [](sim::Sim& s) { s.FailService<svc::HostCatalogEntryClose>(2); }, "description", "first"},
      {"catalog close", [](sim::Sim& s) { s.FailService<svc::HostCatalogClose>(1); }, "description", "edited"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Create("CATS", "A"), 0);
    Edit("edited");
    Steps("answer ok");
    // Set after Create, which opens a catalog and an entry itself, so that the call numbers count
    // from the page's end. The first entry close then ends the reading and the second one the
    // writing.
    c.fail(host());
    EXPECT_EQ(DestroyAfter(";END;"), StatusFailed);
    const std::vector<std::string> boxes = Transcript("box");
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[boxes.size() - 2].find(std::string("The ") + c.box), std::string::npos) << boxes[boxes.size() - 2];
    EXPECT_EQ(Description("A"), c.stored);
    EXPECT_EQ(libs().OpenCatalogs(), 0);
    EXPECT_EQ(libs().OpenEntries(), 0);
    // Checked once more as a fatal assertion: the next round starts from "first", so going on from
    // an unexpected text would blur its result.
    ASSERT_EQ(Description("A"), c.stored);
    if (std::string(c.stored) != "first") {
      // Put the text back for the next case.
      sim::CatalogStore& store = *libs().Catalog(*libs().FindMember(*libs().Find("PLAIN"), "CATALOG", "CATS"));
      ASSERT_EQ(store.SetDescription("A", "SOURCE", "first"), 0);
    }
  }
}

TEST_F(EntryPageTest, TheWriteBackRunsWithoutADialog) {
  zolzu2::PageNames names{};
  // Libref and type are fields of eight characters filled with blanks, while catalog and entry
  // carry a length. The type in lower case still finds the SOURCE entry.
  std::memcpy(names.libref, "PLAIN   ", 8);
  names.nameLength = 4;
  std::memcpy(names.name, "CATS", 4);
  names.entryLength = 1;
  names.entry[0] = 'A';
  std::memcpy(names.type, "source  ", 8);
  // The first value is the text's length and must agree with it, as 4 does for "told".
  const DescriptionRecord text{4, "told"};
  EXPECT_EQ(zolzu2::WriteEntryDescription(frame(), names, text), 0);
  EXPECT_EQ(Description("A"), "told");
  Steps("answer ok");
  // The service is made to answer the read-only status; the caller gets StatusFailed all the same,
  // and a return-code line remains in the transcript.
  host().FailService<svc::HostCatalogEntrySetAttr>(1, StatusLibraryReadOnly);
  const DescriptionRecord refused{7, "refused"};
  EXPECT_EQ(zolzu2::WriteEntryDescription(frame(), names, refused), StatusFailed);
  EXPECT_EQ(Description("A"), "told");
  EXPECT_FALSE(Transcript("return-code").empty());
}

// The CATALOG member tab's rows, shown in the pane of an entry page's tree (the member
// control that holds the tab in the dialog is another issue's): three rows, the second
// count being the entries whose type has no icon, each type asked once.
TEST_F(EntryPageTest, TheCatalogTabCountsEntriesOfTypesWithoutAnIcon) {
  // The page is created for its tree alone; the tab's rows go into that tree's pane.
  ASSERT_EQ(Create("CATS", "A"), 0);
  ControlHandle* tree = &Tree().handle;
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "PLAIN   ", 8);
  request.name = CountedName{4, "CATS"};
  request.mode = CatalogRead;
  CatalogHandle catalog = nullptr;
  // The test opens this handle itself, apart from the page's own, and closes it at the end.
  ASSERT_EQ(HostCatalogOpen(&request, &catalog), 0);
  // Unlike Rows, this does not select the node first, so it reads the tab's rows as they stand in
  // the pane.
  const auto rows = [&] {
    std::vector<std::string> out;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  };
  ASSERT_EQ(HostSetEntryTypeIcon("SOURCE  ", 12, 0), 0);
  EXPECT_EQ(zolzu2::CatalogTabEvent(tree, prop::NodeFill, catalog), 0);
  // With an icon set for SOURCE, the two FORMAT entries B and G are the ones counted.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Libref|PLAIN   ", "Catalog|CATS", "Entries|5 in all, 2 of types without an icon"}));
  ASSERT_EQ(HostSetEntryTypeIcon("FORMAT  ", 13, 0), 0);
  EXPECT_EQ(zolzu2::CatalogTabEvent(tree, prop::NodeFill, catalog), 0);  // again: no second set of rows
  EXPECT_EQ(zoltest::LastOf(rows()), "Entries|5 in all, 0 of types without an icon");
  host().FailService<svc::HostMemberLookup>(1);
  // FORMAT loses its icon again, so a working count would be 2; the 0 below comes from the failed
  // lookup and is not reported as an error.
  ASSERT_EQ(HostSetEntryTypeIcon("FORMAT  ", NoIcon, 0), 0);
  EXPECT_EQ(zolzu2::CatalogTabEvent(tree, prop::NodeFill, catalog), 0);  // no list: counted 0
  EXPECT_EQ(zoltest::LastOf(rows()), "Entries|5 in all, 0 of types without an icon");
  host().FailService<svc::HostCatalogQuery>(1);
  EXPECT_EQ(zolzu2::CatalogTabEvent(tree, prop::NodeFill, catalog), StatusFailed);
  EXPECT_EQ(rows().size(), 3u);  // the list keeps what it showed
  // This event is answered with StatusFailed and leaves the catalog open, as the successful close
  // after it shows.
  EXPECT_EQ(zolzu2::CatalogTabEvent(tree, prop::NodeGone, catalog), StatusFailed);
  EXPECT_EQ(HostCatalogClose(catalog, 0), 0);
}

}  // namespace
