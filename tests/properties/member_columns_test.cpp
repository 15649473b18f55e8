// The member page's Columns and index list tabs over a library of a real folder: the
// checks behind their edits as tables, the edits through the tabs, and what the dialog's
// end makes of them.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/properties.h"
#include "host/tables.h"
#include "module/member_requests.h"
#include "properties/column_edits.h"
#include "properties/member_page.h"
#include "simhost/controls/property_tree.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/frames.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;
using Json = nlohmann::json;
using zolzu2::MemberPage;

constexpr char kColumnsClass[] = R"({"table": {"label": "Students",
  "columns": [{"name": "Name", "type": "char", "length": 8, "label": "Given"},
              {"name": "Age", "type": "num", "format": "AUTO12."},
              {"name": "Height", "type": "num"}],
  "indexes": [{"name": "Name", "columns": ["Name"]},
              {"name": "Trio", "columns": ["Name", "Age", "Height"], "flags": 4}]}})";

class ColumnsTest : public zoltest::FrameTest {
 protected:
  ColumnsTest() : FrameTest("Member Properties") {}
  void SetUp() override {
    FrameTest::SetUp();
    dir_.File("class.zoldat", "rows");
    dir_.File("class.zoldat.json", kColumnsClass);
    dir_.File("tour.zolview", "view");
    dir_.File("tour.zolview.json", kColumnsClass);
  }
  void TearDown() override {
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }
  sim::Libraries& Libraries() { return host().area<sim::Libraries>(); }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  void Attach(bool readOnly = false) {
    sim::LibraryTraits traits;
    traits.readOnly = readOnly;
    ASSERT_NE(Libraries().Attach("SCHOOL", dir_.Path(), traits), nullptr);
  }
  // The page of SCHOOL's member, on the tab of that title.
  void Open(const std::string& name, const std::string& type, const std::string& tab, const char* mode = nullptr,
            int32_t width = 400) {
    std::vector<ControlAttribute> list = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, width),
                                          AttrInt(attr::Height, 200)};
    const std::string libref = "SCHOOL";
    for (auto [code, text] : {std::pair{prop::Libref, &libref}, std::pair{prop::MemberName, &name},
                              std::pair{prop::Type, &type}}) {
      list.push_back(AttrStr(code, text->data(), static_cast<int64_t>(text->size())));
      list.back().valueType = AttrTextAlt;
    }
    if (mode) list.push_back(ControlAttribute{prop::BrowseOnly, 0, AttrTerminated, 0, 0, 0, const_cast<char*>(mode)});
    ASSERT_EQ(HostCreateControl(&page_, window(), nullptr, ClassMemberProperties, list.data(),
                                static_cast<int32_t>(list.size()), nullptr),
              0);
    sim::PropertyNode* node = Controls().PropertyNodeByPath(Tree(), {tab});
    ASSERT_NE(node, nullptr) << tab;
    ASSERT_TRUE(Controls().PropertySelect(Tree(), node));
  }
  void Close(int32_t command) {
    zolzu2::MemberWriteBack(Page(), frame(), command);
    ControlDestroy(std::exchange(page_, nullptr));
  }
  MemberPage& Page() { return *static_cast<MemberPage*>(page_->instance); }
  sim::SimControl& Tree() { return *Controls().Find(Page().head.inner); }
  sim::SimControl& Pane() { return *Tree().props->current->pane; }
  std::vector<std::string> Row(int32_t row) {
    std::vector<std::string> cells;
    for (std::string_view c : Pane().rows.at(static_cast<size_t>(row - 1)).cells.Views()) cells.emplace_back(c);
    return cells;
  }
  // Acts on a row: a key, or the menu's item (the steps answer what it opens).
  void Key(int32_t row, char key, const std::string& steps) {
    Steps(steps);
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), row, prop::RowKey, static_cast<uint32_t>(key)));
  }
  void Menu(int32_t row, int32_t item, const std::string& steps) {
    Steps("pick " + std::to_string(item) + (steps.empty() ? "" : "\n" + steps));
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), row, prop::RowPopup, 0));
  }
  std::vector<int32_t> Edited() {
    std::vector<int32_t> out;
    if (!Page().columnsTab) return out;
    for (auto* e = static_cast<zolzu2::EditedColumn*>(Page().columnsTab->pendingEdit); e; e = e->next)
      out.push_back(e->number);
    return out;
  }
  Json Written() { return Json::parse(zoltest::ReadFile(dir_ / "class.zoldat.json")); }
  // The last box shown, with its answer.
  std::string LastBox() {
    const std::vector<std::string> boxes = Transcript("box");
    return boxes.size() < 2 ? std::string() : boxes[boxes.size() - 2] + boxes.back();
  }

  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
};

// The checks alone, on an open table.
class ChecksTest : public ColumnsTest {
 protected:
  void* OpenTable() {
    Attach();
    MemberOpenRequest r = zolzu2::MakeMemberOpenRequest("SCHOOL  ", "CLASS", 5, "DATA    ", TableOpenUpdate);
    void* table = nullptr;
    EXPECT_EQ(HostTableOpen(&table, &r), 0);
    return table;
  }
};

TEST_F(ChecksTest, FormatTextsAgainstTheColumnsType) {
  using zolzu2::FormatVerdict;
  const struct {
    const char* text;
    uint8_t type;
    FormatVerdict verdict;
    const char* name = "";
    int16_t width = 0, decimals = 0;
  } cases[] = {
      {"$CHAR8.", ColumnNumeric, FormatVerdict::BadSyntax},
      {"8.2", ColumnCharacter, FormatVerdict::BadSyntax},
      {"ABC12.", ColumnNumeric, FormatVerdict::BadSpecification},  // a name, but unknown
      {".5", ColumnNumeric, FormatVerdict::BadSyntax},
      {"12", ColumnNumeric, FormatVerdict::BadSyntax},
      {"", ColumnNumeric, FormatVerdict::Ok, "", 0, 0},
      {"group6.1 ", ColumnNumeric, FormatVerdict::Ok, "GROUP", 6, 1},
      {"8.2", ColumnNumeric, FormatVerdict::Ok, "", 8, 2},
      {"$CHAR8.", ColumnCharacter, FormatVerdict::Ok, "$CHAR", 8, 0},
      {"$8.", ColumnCharacter, FormatVerdict::Ok, "$", 8, 0},
      {"AMOUNT12.2x", ColumnNumeric, FormatVerdict::BadSpecification},
  };
  for (const auto& c : cases) {
    zolzu2::ParsedFormat parsed{};
    ASSERT_EQ(zolzu2::CheckColumnFormat(c.text, c.type, &parsed), c.verdict) << c.text;
    if (c.verdict != FormatVerdict::Ok) continue;
    EXPECT_EQ(std::string(parsed.name, static_cast<size_t>(parsed.nameLength)), c.name) << c.text;
    EXPECT_EQ(parsed.width, c.width) << c.text;
    EXPECT_EQ(parsed.decimals, c.decimals) << c.text;
  }
}

TEST_F(ChecksTest, IndexPlansFromTheNameAndTheLines) {
  void* table = OpenTable();
  const struct {
    const char* name;
    std::vector<std::string_view> lines;
    int32_t message;
    bool create;
    const char* planned;
    std::vector<int32_t> columns;
    const char* word;
  } cases[] = {
      {"", {}, 0, false, "", {}, ""},                                 // nothing entered
      {"age", {}, 0, true, "age", {2}, ""},                           // a name alone: its column
      {"Weight", {}, 284, false, "Weight", {}, ""},                  // a name that is no column
      {"", {"Age"}, 0, true, "Age", {2}, "Age"},                      // the column's own name
      {"Years", {"Age"}, 285, false, "Years", {2}, "Age"},            // one word, another name
      {"Name", {"Age Height"}, 288, false, "Name", {2, 3}, "Height"},
      {"", {"Age Height"}, 283, false, "", {2, 3}, "Height"},
      {"Pair", {"Age Hieght Name"}, 292, false, "Pair", {2}, "Hieght"},  // later words not read
      {"Pair", {"Age", "  Height  Age"}, 291, false, "Pair", {2, 3}, "Age"},
      {"Pair", {"  Age ", "", "      Height"}, 0, true, "Pair", {2, 3}, "Height"},
      {"Pair", {"A23456789012345678901234567890123"}, 292, false, "Pair", {}, "A23456789012345678901234567890123"},
  };
  for (const auto& c : cases) {
    const zolzu2::IndexPlan plan = zolzu2::PlanIndex(table, 3, c.name, c.lines);
    EXPECT_EQ(plan.message, c.message) << c.name;
    EXPECT_EQ(plan.create, c.create) << c.name;
    EXPECT_EQ(plan.name, c.planned) << c.name;
    EXPECT_EQ(plan.columns, c.columns) << c.name;
    EXPECT_EQ(plan.word, c.word) << c.name;
  }
  // Many repeats never grow the numbers past the table's columns.
  const std::vector<std::string_view> many(100, "Age Height Name Age");
  EXPECT_EQ(zolzu2::PlanIndex(table, 3, "Many", many).message, 291);
  EXPECT_EQ(zolzu2::IndexCreateMessage(StatusIndexNameUsed, 1), 288);
  EXPECT_EQ(zolzu2::IndexCreateMessage(StatusIndexNameUsed, 2), 287);
  EXPECT_EQ(zolzu2::IndexCreateMessage(StatusIndexAlreadyThere, 2), 0);
  EXPECT_EQ(zolzu2::IndexCreateMessage(StatusFailed, 2), 289);
  HostTableClose(table, 0);
}

TEST_F(ColumnsTest, TheTabShowsEveryColumn) {
  Attach();
  Open("CLASS", "DATA", "Columns");
  ASSERT_EQ(Pane().rows.size(), 3u);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Name", "Character", "8", "", "", "Given"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"Age", "Numeric", "8", "AUTO12.", "", ""}));
  EXPECT_EQ(Pane().rows[0].icon, 256);
  EXPECT_EQ(Pane().rows[1].icon, 126);
  // The length, a number, stands to the right of its column.
  std::vector<int32_t> styles;
  for (const sim::ListColumn& column : Pane().columns) styles.push_back(column.style);
  EXPECT_EQ(styles, (std::vector<int32_t>{0, 0, 2, 0, 0, 0}));
}

// The columns' widths: letters M of a measured font, else character cells.
TEST_F(ColumnsTest, TheColumnWidthsFollowTheFont) {
  Attach();
  DisplayRecord& display = host().area<sim::Frames>().display();
  const int32_t m = HostTextWidth("M", 1);
  const struct {
    int32_t fontFlag;
    std::vector<int32_t> widths;
  } cases[] = {{1, {12 * m, 6 * m, 6 * m, 12 * m, 12 * m, 35 * m}},
               {0, {10 * 8, 6 * 8, 7 * 8, 10 * 8, 10 * 8, 30 * 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fontFlag);
    display.fontFlag = c.fontFlag;
    Open("CLASS", "DATA", "Columns");
    std::vector<int32_t> widths;
    for (const sim::ListColumn& column : Pane().columns) widths.push_back(column.width);
    EXPECT_EQ(widths, c.widths);
    ControlDestroy(std::exchange(page_, nullptr));
  }
  display.fontFlag = 1;
}

TEST_F(ColumnsTest, FormatEditsAreCheckedAndOnlyAcceptedOnesRecorded) {
  Attach();
  Open("CLASS", "DATA", "Columns");
  const struct {
    int32_t row, item;
    const char* text;
    const char* box;  // empty: none
    const char* cell;
  } cases[] = {
      {2, 2, "$CHAR8.", "$CHAR8. is not a format for the column Age.", "AUTO12."},
      {1, 2, "8.2", "8.2 is not a format for the column Name.", ""},
      {2, 2, "ABC12.", "The format ABC12. is not known.", "AUTO12."},
      {2, 2, ".5", ".5 is not a format", "AUTO12."},
      {2, 2, "12", "12 is not a format", "AUTO12."},
      {2, 2, "group6.1", "", "GROUP6.1"},
      {2, 3, "n8.2", "", "N8.2"},
      {2, 2, " ", "", ""},  // no text: no format
  };
  for (const auto& c : cases) {
    const size_t boxes = Transcript("box").size();
    Menu(c.row, c.item, "type \"" + std::string(c.text) + "\"\npress \"OK\"" + (*c.box ? "\nanswer ok" : ""));
    const bool shown = Transcript("box").size() > boxes;
    EXPECT_EQ(shown, *c.box != 0) << c.text;
    if (*c.box) {
      EXPECT_NE(LastBox().find(c.box), std::string::npos) << LastBox();
    }
    EXPECT_EQ(Row(c.row).at(c.item == 3 ? 4 : 3), c.cell) << c.text;
  }
  // Only the accepted edits recorded, each column once.
  EXPECT_EQ(Edited(), std::vector<int32_t>{2});
  Close(CommandEnd);
  const Json written = Written();
  EXPECT_EQ(written["table"]["columns"][1]["format"], "");
  EXPECT_EQ(written["table"]["columns"][1]["informat"], "N8.2");
}

TEST_F(ColumnsTest, NameAndLabelEdits) {
  Attach();
  Open("CLASS", "DATA", "Columns");
  // Another column's name: the host's message, nothing recorded.
  Key(2, 'r', "type \"NAME\" in entry#1\npress \"OK\"\nanswer ok");
  EXPECT_NE(LastBox().find("Another column"), std::string::npos) << LastBox();
  EXPECT_TRUE(Edited().empty());
  // Cancelled: still recorded.  A change of case alone is a rename; the same name and
  // label change nothing.
  Key(1, 'R', "press \"Cancel\"");
  Key(2, 'R', "type \"AGE\" in entry#1\npress \"OK\"");
  EXPECT_EQ(Row(2)[0], "AGE");
  const int64_t renames = host().CallCount<sim::svc::HostColumnRename>();
  Key(2, 'R', "press \"OK\"");
  EXPECT_EQ(host().CallCount<sim::svc::HostColumnRename>(), renames);
  Key(2, 'R', "type \"Years\" in entry#1\ntype \"In years\" in entry#2\npress \"OK\"");
  EXPECT_EQ(Row(2)[0], "Years");
  EXPECT_EQ(Row(2)[5], "In years");
  EXPECT_EQ(Edited(), (std::vector<int32_t>{2, 1}));
  // The cancelled column holds no change and writes nothing of its own.
  Close(CommandEnd);
  const Json written = Written();
  EXPECT_EQ(written["table"]["columns"][1]["name"], "Years");
  EXPECT_EQ(written["table"]["columns"][1]["label"], "In years");
  EXPECT_EQ(written["table"]["indexes"][1]["columns"][1], "Years");
  EXPECT_EQ(written["table"]["columns"][0]["label"], "Given");
}

// Renames made one after another in the open table become the member's together at OK: a
// name one column gave up is another's, and three renames swap two names.  The indexes
// follow their columns, a simple index taking its column's new name.
TEST_F(ColumnsTest, RenamesThatReuseAFreedNameAreWrittenTogether) {
  Attach();
  const struct {
    std::vector<std::pair<int32_t, const char*>> renames;  // row, new name
    std::vector<const char*> columns;
    std::vector<const char*> trio;
    const char* simpleIndex;
  } cases[] = {
      {{{1, "First"}, {2, "Name"}}, {"First", "Name", "Height"}, {"First", "Name", "Height"}, "First"},
      {{{1, "Tmp"}, {2, "Name"}, {1, "Age"}}, {"Age", "Name", "Height"}, {"Age", "Name", "Height"}, "Age"},
  };
  for (const auto& c : cases) {
    dir_.File("class.zoldat.json", kColumnsClass);
    Libraries().Deassign("SCHOOL");
    Attach();
    Open("CLASS", "DATA", "Columns");
    for (auto [row, name] : c.renames) Key(row, 'R', "type \"" + std::string(name) + "\" in entry#1\npress \"OK\"");
    EXPECT_TRUE(Transcript("box").empty()) << LastBox();
    Close(CommandEnd);
    const Json table = Written()["table"];
    for (size_t i = 0; i < c.columns.size(); ++i) EXPECT_EQ(table["columns"][i]["name"], c.columns[i]) << i;
    EXPECT_EQ(table["indexes"][0]["name"], c.simpleIndex);
    EXPECT_EQ(table["indexes"][0]["columns"], Json::array({c.simpleIndex}));
    EXPECT_EQ(table["indexes"][1]["columns"], Json(c.trio));
  }
}

// A column dialog's changes are taken whole or not at all, and OK writes what the list
// shows: a rename whose label the host refuses is undone, a refused format leaves the
// column as it was, whatever was recorded of the column before.
TEST_F(ColumnsTest, ARefusedPartOfAColumnEditLeavesTheColumnAsTheListShowsIt) {
  const struct {
    const char* name;
    bool formatFirst;  // the column was recorded by an earlier format edit
    bool labelRefused;  // else the second format edit is refused
    const char* format;  // what the list shows and OK writes
  } cases[] = {
      {"the label refused", false, true, "AUTO12."},
      {"the label refused after a format", true, true, "GROUP6.1"},
      {"a format refused after a format", true, false, "GROUP6.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.File("class.zoldat.json", kColumnsClass);
    Libraries().Deassign("SCHOOL");
    Attach();
    Open("CLASS", "DATA", "Columns");
    if (c.formatFirst) Menu(2, 2, "type \"group6.1\"\npress \"OK\"");
    if (c.labelRefused) {
      host().FailService<sim::svc::HostColumnSetLabel>(1);
      Key(2, 'R', "type \"Years\" in entry#1\ntype \"In years\" in entry#2\npress \"OK\"\nanswer ok");
    } else {
      host().FailService<sim::svc::HostColumnSetFormat>(1);
      Menu(2, 2, "type \"n8.2\"\npress \"OK\"\nanswer ok");
    }
    host().ClearServiceFaults();
    EXPECT_EQ(Row(2)[0], "Age");
    EXPECT_EQ(Row(2)[3], c.format);
    EXPECT_EQ(Row(2)[5], "");
    Close(CommandEnd);
    const Json column = Written()["table"]["columns"][1];
    EXPECT_EQ(column["name"], "Age");
    EXPECT_EQ(column.value("label", ""), "");
    EXPECT_EQ(column["format"], c.format);
  }
}

// OK writes every edit or none: a step the host refuses, or a closing command it cannot
// tell, drops them all, and the window says that nothing was saved.
TEST_F(ColumnsTest, OkWritesTheLabelAndTheColumnsOrNothing) {
  const struct {
    const char* name;
    std::function<void(sim::Sim&)> fail;
    int32_t command;
  } cases[] = {
      {"a column not committed", [](sim::Sim& h) { h.FailService<sim::svc::HostColumnUpdate>(1); }, CommandEnd},
      {"the label not committed", [](sim::Sim& h) { h.FailService<sim::svc::HostTableAttribute>(1); }, CommandEnd},
      {"the command unknown", [](sim::Sim&) {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attach();
    Open("CLASS", "DATA", "Columns");
    Key(2, 'R', "type \"Years\" in entry#1\npress \"OK\"");
    ASSERT_TRUE(Controls().PropertySelect(Tree(), Controls().PropertyNodeByPath(Tree(), {"General"})));
    Steps("type \"Pupils\"\npress \"OK\"");
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), 4, prop::RowAct, 0));
    c.fail(host());
    Steps("answer ok");
    Close(c.command);
    host().ClearServiceFaults();
    EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kColumnsClass);
    EXPECT_NE(LastBox().find("None of the changes to school.class was saved."), std::string::npos) << LastBox();
    Libraries().Deassign("SCHOOL");
  }
}

TEST_F(ColumnsTest, CancelCloseAndSaveLeaveTheFileByteForByte) {
  Attach();
  for (int32_t command : {CommandCancel, CommandHostClose, CommandSave}) {
    Open("CLASS", "DATA", "Columns");
    Key(2, 'R', "type \"Years\" in entry#1\npress \"OK\"");
    Close(command);
    EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kColumnsClass) << command;
  }
  // A write that fails at the end is shown, and leaves the file.
  Open("CLASS", "DATA", "Columns");
  Key(2, 'R', "type \"Years\" in entry#1\npress \"OK\"");
  host().area<sim::Files>().FailPath(dir_ / "class.zoldat.json", sim::FileOp::Create, EIO);
  Steps("answer ok");
  Close(CommandEnd);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kColumnsClass);
}

TEST_F(ColumnsTest, ReadOnlyAndBrowsedMembers) {
  Attach(true);
  Open("CLASS", "DATA", "Columns");
  // No box at all: the window signals.
  Key(2, 'R', "");
  EXPECT_TRUE(host().TranscriptHas("frame", "signals"));
  // Find works: the row found becomes the selection.
  Menu(2, 4, "type \"Height\"\npress \"OK\"");
  EXPECT_TRUE(Pane().rows[2].selected);
  Close(CommandEnd);
  Libraries().Deassign("SCHOOL");

  // Browsed in a writable library: items 1 to 3 unavailable, and the key asks nothing:
  // the window signals as it does in a read-only library.
  Attach();
  Open("CLASS", "DATA", "Columns", "Browse");
  Steps("pick 1");
  ASSERT_TRUE(Controls().PropertyRowAction(Tree(), 2, prop::RowPopup, 0));
  EXPECT_TRUE(host().TranscriptHas("menu", "greyed item refused"));
  host().ClearTranscript();
  const size_t boxes = Transcript("box").size();
  Key(2, 'R', "");
  EXPECT_EQ(Transcript("box").size(), boxes);
  EXPECT_TRUE(host().TranscriptHas("frame", "signals"));
  Close(CommandEnd);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "class.zoldat.json"), kColumnsClass);
}

TEST_F(ColumnsTest, TheIndexTabShowsItsIndexes) {
  Attach();
  Open("CLASS", "DATA", "Indexes");
  ASSERT_EQ(Pane().rows.size(), 2u);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"Name", "No", "Yes", "No", "Name"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"Trio", "No", "No", "No", "Name, Age, Height"}));
  // The lists column fits the widest row, not the last.
  const int32_t cell = HostDisplayContext()->cellWidth;
  EXPECT_GE(Pane().columns.at(4).width, 17 * cell);
}

// Each Yes/No cell of the index tab reads its own flag bit (the second cell inverted),
// and a pane too narrow for the last two columns leaves them at 0, widened by no row.
TEST_F(ColumnsTest, IndexCellsFollowTheirFlagBits) {
  dir_.File("marks.zoldat", "rows");
  dir_.File("marks.zoldat.json", R"({"table": {"columns": [{"name": "A", "type": "num"}, {"name": "B", "type": "num"}],
    "indexes": [{"name": "I0", "columns": ["A", "B"], "flags": 0}, {"name": "I1", "columns": ["A", "B"], "flags": 1},
                {"name": "I2", "columns": ["A", "B"], "flags": 2}, {"name": "I4", "columns": ["A", "B"], "flags": 4},
                {"name": "IC", "columns": ["A", "B"], "flags": 16384},
                {"name": "IA", "columns": ["A", "B"], "flags": 16391}]}})");
  Attach();
  Open("MARKS", "DATA", "Indexes");
  const std::vector<std::vector<std::string>> rows = {
      {"I0", "No", "Yes", "No", "A, B"},  {"I1", "No", "Yes", "No", "A, B"},  {"I2", "Yes", "Yes", "No", "A, B"},
      {"I4", "No", "No", "No", "A, B"},   {"IC", "No", "Yes", "Yes", "A, B"}, {"IA", "Yes", "No", "Yes", "A, B"}};
  ASSERT_EQ(Pane().rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Row(static_cast<int32_t>(i + 1)), rows[i]);
  Close(CommandCancel);

  Open("MARKS", "DATA", "Indexes", nullptr, 40);
  ASSERT_EQ(Pane().columns.size(), 5u);
  EXPECT_EQ(Pane().columns[3].width, 0);
  EXPECT_EQ(Pane().columns[4].width, 0);
  Close(CommandCancel);
}

// The index dialog: a refusal asks Retry or Cancel and names the column; Retry keeps the
// dialog and its fields, Reset empties the name and unchecks the first box, the first box
// makes the index unique; the host's busy state ends once the dialog is built.
TEST_F(ColumnsTest, TheIndexDialogRetriesResetsAndTakesItsBoxes) {
  Attach();
  Open("CLASS", "DATA", "Indexes");
  const struct {
    const char* steps;
    const char* box;  // the refusal's box, empty: none
    const char* made;  // the index made, empty: none
    int32_t flags;
  } cases[] = {
      // Retry: the same fields again, then Cancel.
      {"type \"Years\" in entry#1\ntype \"Age\" in multiline#1\npress \"OK\"\nanswer retry\npress \"OK\"\n"
       "answer retry\npress \"Cancel\"",
       R"("Define Index" question Retry/Cancel: "The index Years is on one column:" "it must take that column's name, Age.")",
       "", 0},
      // Reset: nothing left to define, and the dialog closes on OK.
      {"type \"Pair\" in entry#1\npress checkbox#1\ntype \"Age Height\" in multiline#1\npress \"Reset\"\npress \"OK\"",
       "", "", 0},
      {"type \"Pair\" in entry#1\ntype \"Age Height\" in multiline#1\npress \"OK\"", "", "Pair", IndexKeepsMissing},
      {"type \"Duo\" in entry#1\npress checkbox#1\ntype \"Height Age\" in multiline#1\npress \"OK\"", "", "Duo",
       IndexUnique | IndexKeepsMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    host().ClearTranscript();
    const size_t rows = Pane().rows.size();
    HostSetBusy(4, 1);
    Menu(1, 2, c.steps);
    const std::vector<std::string> boxes = Transcript("box");
    if (*c.box) {
      ASSERT_EQ(boxes.size(), 4u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_EQ(boxes[2], c.box);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(Pane().rows.size(), rows + (*c.made ? 1 : 0));
    EXPECT_EQ(host().area<sim::Frames>().BusyCount(4), 0);
  }
  Close(CommandEnd);
  std::map<std::string, int32_t> flags;
  const Json written = Written();
  for (const Json& index : written["table"]["indexes"]) flags[index["name"].get<std::string>()] = index.value("flags", 0);
  EXPECT_EQ(flags.count("Years"), 0u);
  EXPECT_EQ(flags.at("Pair"), IndexKeepsMissing);
  EXPECT_EQ(flags.at("Duo"), IndexUnique | IndexKeepsMissing);
}

// An index dialog that cannot be built or shown defines nothing and still ends the
// host's busy state.
TEST_F(ColumnsTest, AnIndexDialogThatCannotBeShownEndsTheBusyState) {
  Attach();
  Open("CLASS", "DATA", "Indexes");
  namespace svc = sim::svc;
  const struct {
    const char* what;
    void (*fail)(sim::Sim&);
  } cases[] = {
      {"no frame", [](sim::Sim& s) { s.FailService<svc::HostFrameCreate>(1); }},
      {"no button", [](sim::Sim& s) { s.FailService<svc::HostCreateControl>(1); }},
      {"no field", [](sim::Sim& s) { s.FailService<svc::HostCreateControl>(4); }},
      {"not shown", [](sim::Sim& s) { s.FailService<svc::HostFrameShow>(1); }},
  };
  const size_t rows = Pane().rows.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostSetBusy(4, 1);
    c.fail(host());
    Menu(1, 2, "");
    EXPECT_EQ(host().area<sim::Frames>().BusyCount(4), 0);
    EXPECT_EQ(Pane().rows.size(), rows);
    host().ClearServiceFaults();
  }
  EXPECT_EQ(Page().createdIndexes, nullptr);
}

// The index tab's menu: Refresh and Define Index for tables, Define Index greyed while the
// member is only browsed; a view's index tab has no menu.
TEST_F(ColumnsTest, TheIndexMenuFollowsTheKindAndTheMode) {
  Attach();
  const struct {
    const char* name;
    const char* type;
    const char* mode;
    std::vector<uint32_t> flags;  // empty: no menu
  } cases[] = {
      {"CLASS", "DATA", nullptr, {8, 0}},
      {"CLASS", "TABLE", nullptr, {8, 0}},
      {"CLASS", "DATA", "Browse", {8, 1}},
      {"TOUR", "VIEW", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.mode ? " browsed" : ""));
    Open(c.name, c.type, "Indexes", c.mode);
    const size_t menus = Transcript("menu").size();
    if (!c.flags.empty()) Steps("pick none");
    ASSERT_TRUE(Controls().PropertyRowAction(Tree(), 1, prop::RowPopup, 0));
    if (c.flags.empty()) {
      EXPECT_EQ(Transcript("menu").size(), menus);
    } else {
      EXPECT_EQ(Pane().menuFlags, c.flags);
    }
    Close(CommandCancel);
  }
}

// Indexes are made at once; the host's close (3001) and Cancel take back those the page
// made, OK and any other end keep them.
TEST_F(ColumnsTest, IndexesDefinedAreKeptOnEndAndRemovedOnCancel) {
  Attach();
  // Two indexes each time, on columns no kept index has yet.
  const struct {
    int32_t command;
    bool kept;
    const char* columns[2];
  } cases[] = {{CommandCancel, false, {"\"Age\" \"Name\"", "\"Height\" \"Name\""}},
               {CommandHostClose, false, {"\"Age\" \"Name\"", "\"Height\" \"Name\""}},
               {CommandSave, true, {"\"Age\" \"Name\"", "\"Height\" \"Name\""}},
               {CommandEnd, true, {"\"Name\" \"Age\"", "\"Name\" \"Height\""}}};
  size_t count = 2;
  for (const auto& [command, kept, columns] : cases) {
    Open("CLASS", "DATA", "Indexes");
    for (const char* lines : columns) {
      const std::string name = "I" + std::to_string(command) + (lines == columns[0] ? "a" : "b");
      Menu(1, 2, "type \"" + name + "\" in entry#1\ntype " + lines + " in multiline#1\npress \"OK\"");
    }
    EXPECT_EQ(Pane().rows.size(), count + 2);
    Close(command);
    if (kept) count += 2;
    EXPECT_EQ(Written()["table"]["indexes"].size(), count) << command;
  }
}

}  // namespace
