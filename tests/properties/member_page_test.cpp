// The member page and its General tab on a test frame, and its classic sheets, over a
// library of a real folder: how the member is opened by its kind, what the tabs show, and
// what the dialog's end makes of the label edit.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/properties.h"
#include "host/tables.h"
#include "module/routines.h"
#include "properties/member_page.h"
#include "simhost/controls/property_tree.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;
using Json = nlohmann::json;
using zolzu2::MemberPage;

// The expected General rows derive from this text: rows of -1 is shown as "Not available", and
// sort [3, -5] as "c3 DESCENDING c5", so the numbers count columns from 1 and a minus sign puts
// DESCENDING before the name. The note key lies outside the table object to prove that a label
// write carries foreign keys along.
constexpr char kPageClass[] = R"({"note": "kept", "table": {"label": "Students", "rows": -1, "sort": [3, -5],
  "compression": "BINARY", "pages": 4, "pageSize": 4096,
  "columns": [{"name": "c1"}, {"name": "c2"}, {"name": "c3"}, {"name": "c4"}, {"name": "c5"}],
  "indexes": [{"name": "c1", "columns": ["c1"]}]}})";
// With auditFlags at 6 the General tab is expected to show an active audit trail, before images
// and no error images. Changing the number changes those rows.
constexpr char kView[] = R"({"table": {"label": "A view", "auditFlags": 6, "columns": [{"name": "x"}]}})";

// Each test attaches the folder as SCHOOL with Attach, makes a page with Create, then reads it
// back through Page, Tabs and Rows. SetUp writes the member files but attaches nothing, so a test
// can add files or choose a read-only library first.
class MemberPageTest : public zoltest::FrameTest {
 protected:
  MemberPageTest() : FrameTest("Member Properties") {}
  void SetUp() override {
    FrameTest::SetUp();
    dir_.File("class.zoldat", "rows");
    dir_.File("class.zoldat.json", kPageClass);
    dir_.File("tour.zolview", "view");
    dir_.File("tour.zolview.json", kView);
    dir_.File("store.zolitem", "items");
  }
  void TearDown() override {
    // The page goes before the base class takes the frame down. It is null here when Create failed
    // or when the test has already destroyed its page.
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }
  sim::Libraries& Libraries() { return host().area<sim::Libraries>(); }
  // The assertion returns from Attach alone, so after a failed attach the test body still runs on.
  void Attach(bool readOnly = false) {
    sim::LibraryTraits traits;
    traits.readOnly = readOnly;
    ASSERT_NE(Libraries().Attach("SCHOOL", dir_.Path(), traits), nullptr);
  }

  // Asks the host for a member page and returns its status; on success page_ holds the new
  // control. Without a mode the attribute is left out of the list altogether, which differs from
  // passing an empty text.
  Status Create(const std::string& libref, const std::string& name, const std::string& type,
                const char* mode = nullptr) {
    std::vector<ControlAttribute> list = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 400),
                                          AttrInt(attr::Height, 200)};
    for (auto [code, text] : {std::pair{prop::Libref, &libref}, std::pair{prop::MemberName, &name},
                              std::pair{prop::Type, &type}}) {
      // The entry points into the caller's string and gives the size explicitly. The strings are
      // the caller's arguments, so they outlive the host call below.
      list.push_back(AttrStr(code, text->data(), static_cast<int64_t>(text->size())));
      list.back().valueType = AttrTextAlt;
    }
    if (mode) {
      // Unlike the three names, the mode goes as a terminated text with length 0. The cast is
      // needed because the attribute's pointer is not const.
      list.push_back(ControlAttribute{prop::BrowseOnly, 0, AttrTerminated, 0, 0, 0, const_cast<char*>(mode)});
    }
    return HostCreateControl(&page_, window(), nullptr, ClassMemberProperties, list.data(),
                             static_cast<int32_t>(list.size()), nullptr);
  }
  // Valid only while page_ holds a created page, since the pointer is not checked. Tree, Tabs,
  // Rows and RowOf all depend on it.
  MemberPage& Page() { return *static_cast<MemberPage*>(page_->instance); }

  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  sim::SimControl& Tree() { return *Controls().Find(Page().head.inner); }
  std::vector<std::string> Tabs() {
    std::vector<std::string> out;
    for (sim::PropertyNode* n : Tree().props->top) out.push_back(n->text);
    return out;
  }
  // Selects the first tab and sends it a fill event before reading, so the result reflects the
  // page's present state, a pending label included. A row comes back as "label|value", for example
  // "Label|Students". The check is an EXPECT because an ASSERT cannot return from a function that
  // yields a value.
  std::vector<std::string> Rows() {
    EXPECT_TRUE(Controls().PropertySelect(Tree(), Tree().props->top.at(0)));
    Controls().PropertyNodeEvent(Tree(), Tree().props->current, prop::NodeFill);
    std::vector<std::string> out;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  }
  // The row of that label, from 1; 0 when there is none.
  int32_t RowOf(const std::string& label) {
    // Reading the rows also selects and refills the General tab, which leaves it current for the
    // row action that usually follows. The bar in the comparison keeps a longer label with the
    // same beginning from matching. For CLASS the Label row is at index 3, so the result is 4.
    const std::vector<std::string> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(label + "|", 0) == 0) return static_cast<int32_t>(i + 1);
    return 0;
  }
  std::string Title() { return frame()->title; }

  // Filled by Create and cleared by the test through std::exchange when it destroys a page early,
  // so that TearDown does not destroy the same control twice.
  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
};

TEST_F(MemberPageTest, AReadOnlyLibraryOpensForInputOnceAndSaysSo) {
  Attach(true);
  // No mode is passed, so the browse state and the title suffix checked below come from the
  // library being read-only.
  ASSERT_EQ(Create("SCHOOL", "class", "DATA"), 0);
  EXPECT_EQ(host().CallCount<sim::svc::HostTableOpen>(), 1);
  EXPECT_EQ(Page().head.names.browseOnly, 1u);
  EXPECT_EQ(Title(), "Member Properties [Browse]");
  EXPECT_EQ(Page().columnCount, 5u);
  // Lower-cased once made; the tabs are the built ones of its kind.
  EXPECT_EQ(std::string(Page().head.names.libref, 8), "school  ");
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"General", "Contents", "Columns", "Indexes"}));
}

TEST_F(MemberPageTest, BrowsingInAWritableLibraryOpensForInputAndIsNotRetried) {
  Attach();
  // The first open fails as busy. A count of 1 after Create shows that no second open was tried,
  // and the caller sees the general StatusFailed instead of the busy status.
  host().FailService<sim::svc::HostTableOpen>(1, StatusMemberBusy);
  // The answer has to be queued beforehand, because the message box comes up while Create is still
  // running.
  Steps("answer ok");
  EXPECT_EQ(Create("SCHOOL", "CLASS", "DATA", "Browse"), StatusFailed);
  EXPECT_EQ(host().CallCount<sim::svc::HostTableOpen>(), 1);
  EXPECT_EQ(page_, nullptr);
}

TEST_F(MemberPageTest, AnEmptyNameIsTitledByTheMemberOpened) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  ControlDestroy(std::exchange(page_, nullptr));
  // The earlier page is gone by now, yet the empty name resolves to CLASS, the member it had
  // opened. The title shows the name in capitals and ends in a blank, while the page itself keeps
  // it in lower case.
  ASSERT_EQ(Create("SCHOOL", "", "DATA"), 0);
  EXPECT_EQ(Title(), "SCHOOL.CLASS Properties ");
  EXPECT_EQ(std::string(Page().head.names.name, static_cast<size_t>(Page().head.names.nameLength)), "class");
}

TEST_F(MemberPageTest, KindsOpenWhatTheyShow) {
  Attach();
  Libraries().CreateCatalog(*Libraries().Find("SCHOOL"), "REPORTS", nullptr);
  // An unknown type is shown as a catalog.
  ASSERT_EQ(Create("SCHOOL", "REPORTS", "GRAPH"), 0);
  EXPECT_EQ(host().CallCount<sim::svc::HostCatalogOpen>(), 1);
  EXPECT_EQ(Page().kind, zolzu2::MemberKind::Catalog);
  ControlDestroy(std::exchange(page_, nullptr));
  // ITEMSTOR opens nothing and shows an empty General tab.
  ASSERT_EQ(Create("SCHOOL", "STORE", "ITEMSTOR"), 0);
  // Call counts add up over the whole test, so 0 covers the catalog page before this one as well.
  EXPECT_EQ(host().CallCount<sim::svc::HostTableOpen>(), 0);
  EXPECT_EQ(Page().member, nullptr);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"General", "Contents", "Columns"}));
  EXPECT_TRUE(Rows().empty());
  ControlDestroy(std::exchange(page_, nullptr));
  // The profile catalog is the host's: borrowed, never opened or closed here.
  ASSERT_EQ(Create("ZOLUSER", "PROFILE", "CATALOG"), 0);
  EXPECT_EQ(host().CallCount<sim::svc::HostCatalogOpen>(), 1);
  EXPECT_EQ(host().CallCount<sim::svc::HostProfileCatalog>(), 1);
  ControlDestroy(std::exchange(page_, nullptr));
  // The single close belongs to REPORTS. Destroying the profile page must not add a second one.
  EXPECT_EQ(host().CallCount<sim::svc::HostCatalogClose>(), 1);
}

TEST_F(MemberPageTest, AFailureAfterTheOpenLeavesNothingOpen) {
  Attach();
  // The page's own control is the first made, its tree the second.
  host().FailService<sim::svc::HostCreateControl>(2);
  // After a failed Create page_ stays null, so TearDown has nothing to destroy and the page must
  // undo its own open. The first failure hits the tree, the second the column count, after which a
  // message box has to be answered.
  EXPECT_EQ(Create("SCHOOL", "CLASS", "DATA"), StatusFailed);
  host().FailService<sim::svc::HostTableColumnCount>(1);
  Steps("answer ok");
  EXPECT_EQ(Create("SCHOOL", "CLASS", "DATA"), StatusFailed);
  EXPECT_EQ(page_, nullptr);
}

TEST_F(MemberPageTest, TheGeneralTabShowsTheTablesFacts) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  const std::vector<std::string> rows = Rows();
  // Stops the test here if the count is wrong, because the indexes below are used without a bounds
  // check.
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows[3], "Label|Students");
  EXPECT_EQ(rows[7], "Rows|Not available");
  EXPECT_EQ(rows[9], "Compressed|Binary");
  EXPECT_EQ(rows[14], "Sorted by|c3 DESCENDING c5");
  EXPECT_EQ(rows[15], "Pages|4");
  EXPECT_EQ(rows[16], "Page size|4096");
  ControlDestroy(std::exchange(page_, nullptr));

  // A view: ten rows and the conditional ones.
  ASSERT_EQ(Create("SCHOOL", "TOUR", "VIEW"), 0);
  const std::vector<std::string> view = Rows();
  ASSERT_EQ(view.size(), 14u);
  EXPECT_EQ(view[10], "Audit trail|Active");
  EXPECT_EQ(view[11], "Before images|Yes");
  EXPECT_EQ(view[12], "Error images|No");
}

// The Compressed row names the kind: No without compression, then Yes, Character or
// Binary, and nothing for a kind the host does not name; Point access follows its bit.
TEST_F(MemberPageTest, TheCompressedRowNamesItsKind) {
  // The kind is the text written to the member's file and shown is the value expected in the row.
  // RLE stands for a kind without a name, whose row remains but has an empty value.
  const struct {
    const char* name;
    const char* kind;
    const char* shown;
    bool pointAccess;
  } cases[] = {{"NONE", "NO", "No", false},         {"PLAIN", "YES", "Yes", true},  {"CHARS", "CHAR", "Character", false},
               {"BINS", "BINARY", "Binary", true}, {"ODD", "RLE", "", false}};
  for (const auto& c : cases) {
    dir_.File(std::string(c.name) + ".zoldat", "rows");
    // For PLAIN this yields {"table": {"compression": "YES", "pointAccess": true}}, hence the rows
    // "Compressed|Yes" and "Point access|Yes".
    dir_.File(std::string(c.name) + ".zoldat.json", std::string(R"({"table": {"compression": ")") + c.kind +
                                                        "\", \"pointAccess\": " + (c.pointAccess ? "true" : "false") + "}}");
  }
  Attach();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Create("SCHOOL", c.name, "DATA"), 0);
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows.at(9), std::string("Compressed|") + c.shown);
    EXPECT_EQ(rows.at(12), std::string("Point access|") + (c.pointAccess ? "Yes" : "No"));
    ControlDestroy(std::exchange(page_, nullptr));
  }
}

// The Label row's menu item is greyed for a member only browsed, so nothing is asked; a
// view's label is not changed here: neither its menu nor its activation asks anything.
TEST_F(MemberPageTest, TheLabelEditIsOfferedByModeAndKind) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA", "B"), 0);
  Steps("pick 1");
  // RowOf runs before the action and brings the General tab up. The queued pick then meets a
  // greyed item, which the transcript records as refused, and no edit is left pending.
  ASSERT_TRUE(Controls().PropertyRowAction(Tree(), RowOf("Label"), prop::RowPopup, 0));
  EXPECT_TRUE(host().TranscriptHas("menu", "greyed item refused"));
  EXPECT_EQ(Page().firstTab->pendingEdit, nullptr);
  ControlDestroy(std::exchange(page_, nullptr));

  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  // One popup event consumes all three steps: the menu item, the text typed into the prompt and
  // its OK.
  Steps("pick 1\ntype \"Pupils\"\npress \"OK\"");
  ASSERT_TRUE(Controls().PropertyRowAction(Tree(), RowOf("Label"), prop::RowPopup, 0));
  EXPECT_EQ(Rows()[3], "Label|Pupils");
  ControlDestroy(std::exchange(page_, nullptr));

  ASSERT_EQ(Create("SCHOOL", "TOUR", "VIEW"), 0);
  // Both baselines are taken after Create, so that frames and menus from the earlier parts of the
  // test do not count. A prompt would raise the frame count, a menu the transcript size.
  const size_t menus = Transcript("menu").size();
  const int64_t frames = host().CallCount<sim::svc::HostFrameCreate>();
  for (const uint32_t event : {prop::RowPopup, prop::RowAct})
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), RowOf("Label"), event, 0));
  EXPECT_EQ(Transcript("menu").size(), menus);
  EXPECT_EQ(host().CallCount<sim::svc::HostFrameCreate>(), frames);
}

TEST_F(MemberPageTest, ActingOnTheLabelRowOfABrowsedMemberMarksTheActAndChangesNothing) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA", "B"), 0);
  const int32_t label = RowOf("Label");
  // RowOf gives 0 for a missing label, and the action must not be sent for a row that does not
  // exist.
  ASSERT_GT(label, 0);
  ASSERT_TRUE(Controls().PropertyRowAction(Tree(), label, prop::RowAct, 0));
  EXPECT_TRUE(host().TranscriptHas("event", "the act is marked as not taken"));
  EXPECT_EQ(Page().firstTab->pendingEdit, nullptr);
}

// The label's edit through the tab, then the dialog's end as the page's Destroy reads it.
class LabelEditTest : public MemberPageTest {
 protected:
  // Queues the prompt's answers first, since the prompt runs inside the row action. The text is
  // placed between quotes in the step script, so it must not contain a quote itself.
  void Edit(const std::string& text) {
    Steps("type \"" + text + "\"\npress \"OK\"");
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), RowOf("Label"), prop::RowAct, 0));
  }
  std::string Pending() {
    // The tab holds the edit as an untyped pointer, null while nothing is pending. The text is
    // read by its length, not up to a terminator.
    const auto* label = static_cast<const zolzu2::PendingLabel*>(Page().firstTab->pendingEdit);
    return label ? std::string(label->text, static_cast<size_t>(label->length)) : "(none)";
  }
};

TEST_F(LabelEditTest, TheLastOfTwoEditsWinsSurvivesARefillAndIsWrittenOnEnd) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  Edit("Pupils");
  Edit("Learners");
  EXPECT_EQ(Pending(), "Learners");
  EXPECT_EQ(Rows()[3], "Label|Learners");
  // An equal text, trailing blanks aside, is no change.
  Edit("Learners   ");
  EXPECT_EQ(Pending(), "Learners");
  // Up to this point the edits live in the page alone and the file is still identical byte for
  // byte.
  EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kPageClass);
  // Ending writes the pending label and releases the member, so the later destruction in TearDown
  // finds member already null.
  EXPECT_EQ(zolzu2::MemberWriteBack(Page(), frame(), CommandEnd), 0);
  EXPECT_EQ(Page().member, nullptr);
  // The result is parsed instead of compared as text, so the check does not depend on how the file
  // is laid out after the rewrite.
  const Json written = Json::parse(zoltest::ReadFile(dir_ / "class.zoldat.json"));
  EXPECT_EQ(written["table"]["label"], "Learners");
  EXPECT_EQ(written["note"], "kept");
}

// The prompt starts from the label shown, or from one blank when there is none, so that
// its OK can be pressed at once; OK on the text as it stands changes nothing.
TEST_F(LabelEditTest, ThePromptStartsFromTheLabelOrOneBlank) {
  dir_.File("bare.zoldat", "rows");
  dir_.File("bare.zoldat.json", R"({"table": {"label": ""}})");
  Attach();
  for (const char* name : {"CLASS", "BARE"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Create("SCHOOL", name, "DATA"), 0);
    Steps("\"Label\": press \"OK\"");
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), RowOf("Label"), prop::RowAct, 0));
    // For BARE the prompt returns a single blank, which equals the empty label once trailing
    // blanks are dropped, so no edit is recorded.
    EXPECT_EQ(Pending(), "(none)");
    // An empty list proves that the prompt did appear and took the press; otherwise the step would
    // still be waiting.
    EXPECT_EQ(TakePendingSteps(), std::vector<std::string>{});
    EXPECT_EQ(TakeFaults(), std::vector<std::string>{});
    ControlDestroy(std::exchange(page_, nullptr));
  }
}

TEST_F(LabelEditTest, CancelCloseAndSaveWriteNothing) {
  Attach();
  for (int32_t command : {CommandCancel, CommandHostClose, CommandSave}) {
    ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
    Edit("Changed");
    EXPECT_EQ(zolzu2::MemberWriteBack(Page(), frame(), command), 0);
    ControlDestroy(std::exchange(page_, nullptr));
    // Read after the page is destroyed, so a write made during destruction would be caught too.
    EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kPageClass) << command;
  }
}

TEST_F(LabelEditTest, AFailedWriteIsShownAndLeavesTheFiles) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  Edit("Lost");
  // Set after Create and Edit, so the error strikes when the write back creates the file. The old
  // content must survive that failure.
  host().area<sim::Files>().FailPath(dir_ / "class.zoldat.json", sim::FileOp::Create, EIO);
  Steps("answer ok");
  EXPECT_EQ(zolzu2::MemberWriteBack(Page(), frame(), CommandEnd), StatusMemberWriteFailed);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kPageClass);
  EXPECT_FALSE(Transcript("box").empty());
}

TEST_F(MemberPageTest, TabsFollowTheTablesAnswers) {
  Attach();
  ASSERT_EQ(Create("SCHOOL", "CLASS", "DATA"), 0);
  // A second add adds nothing.
  EXPECT_EQ(zolzu2::MemberPropertiesAddTabs(Page().head.inner, &Page(), nullptr), 0);
  EXPECT_EQ(Tabs().size(), 4u);
}

// A view keeps no named values: it has no tab for them, whatever else it has.
TEST_F(MemberPageTest, EachKindGetsItsTabs) {
  Attach();
  const struct {
    const char* name;
    const char* type;
    std::vector<std::string> tabs;
  } cases[] = {
      {"CLASS", "DATA", {"General", "Contents", "Columns", "Indexes"}},
      {"CLASS", "TABLE", {"General", "Contents", "Columns", "Indexes"}},
      {"TOUR", "VIEW", {"General", "Columns"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Create("SCHOOL", c.name, c.type), 0) << c.type;
    EXPECT_EQ(Tabs(), c.tabs) << c.type;
    ControlDestroy(std::exchange(page_, nullptr));
  }
}

}  // namespace
