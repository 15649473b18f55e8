// The Options window in a node-list control of a test's frame, over an option table of
// the test's own: the tree and its lists, editing, resetting and finding options.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "explorer_options/system_options.h"
#include "host/explorer.h"
#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/options/option_store.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/frames.h"
#include "tests/support/test_frame.h"

namespace zoltest {
namespace {

// The frame is created under this title, and Control and Frame find it again by the same text, so
// the helpers below depend on the two agreeing.
constexpr char kTitle[] = "Session Options";

// Groups A (shown) with subgroups A1 and A2 (no options), B (whose only subgroup has no
// options), INTERNAL (220/302, never shown) and C with one subgroup of one option.
constexpr char kTable[] = R"({"groups": [
  {"name": "A", "label": "Alpha", "description": "First group", "groups": [
    {"name": "A1", "label": "Alpha one", "description": "Sub one", "options": [
      {"name": "FLAG", "type": "boolean", "description": [633, 100], "default": "0"},
      {"name": "COUNT", "type": "number", "min": -100, "max": 50, "default": 7, "value": 49},
      {"name": "MODE", "type": "text", "values": ["LOW", "HIGH"], "default": "LOW"},
      {"name": "PATH", "type": "text", "default": "/tmp"},
      {"name": "SECRET", "type": "text", "hidden": true},
      {"name": "LOCKED", "type": "text", "default": "x", "protected": true}
    ]},
    {"name": "A2", "options": []}
  ]},
  {"name": "B", "groups": [{"name": "B1", "options": []}]},
  {"name": "INTERNAL", "groups": [{"name": "I1", "options": [{"name": "I", "type": "text"}]}]},
  {"name": "C", "description": "Third", "groups": [
    {"name": "C1", "options": [{"name": "ONLY", "type": "text", "default": "one"}]}
  ]}
]})";

// Each test starts with kTable loaded and an empty node-list control. It calls Open, moves through
// the tree by paths of labels, and compares what the list, the status line and the stored options
// show. Answers for a prompt or menu are queued with Steps before the Activate or Popup that
// raises it, because that call runs the whole dialogue before it returns.
class SystemOptionsTest : public FrameTest {
 protected:
  SystemOptionsTest() : FrameTest(kTitle) {}
  // The base comes first because it supplies the host and the frame. The table is loaded before
  // any window opens, and a refused load reports the store's own reason.
  void SetUp() override {
    FrameTest::SetUp();
    std::string reason;
    ASSERT_TRUE(store().Load(kTable, &reason)) << reason;
    Recreate();
  }
  // Gives a test a second, fresh window. The pointer is cleared between destroying and creating,
  // so that if creation fails TearDown does not destroy the old control again.
  void Recreate() {
    if (control_) ControlDestroy(control_);
    control_ = nullptr;
    ControlAttribute create[] = {AttrInt(attr::Width, 400), AttrInt(attr::Height, 300),
                                 AttrInt(attr::NodeListTitleFlag, 1), AttrInt(attr::NodeListMessageLine, 1)};
    ASSERT_EQ(HostCreateControl(&control_, window(), window(), ClassNodeListMain, create,
                                static_cast<int32_t>(std::size(create)), nullptr),
              0);
  }
  // The control was created inside the base's window, so it is destroyed before the base takes
  // that window down.
  void TearDown() override {
    // The control deletes every node: the window, its records and its handlers go back.
    if (control_) ControlDestroy(control_);
    control_ = nullptr;
    FrameTest::TearDown();
  }

  sim::OptionStore& store() { return host().area<sim::OptionStore>(); }
  sim::Controls& controls() { return host().area<sim::Controls>(); }
  // The title goes over as pointer and length, so an empty one arrives with length 0, which the
  // title fallback test relies on. The string only has to live until the call returns. The result
  // can be null, and the tests check it before going on.
  OptionsWindowRecord* Open(const std::string& title = "Options") {
    ControlAttribute pair[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, const_cast<char*>("")},
                               AttrStr(0, title.data(), static_cast<int64_t>(title.size()))};
    return CallRoutine<routine::OptionsWindowOpen>(control_, pair);
  }
  // Returns a reference without checking, so a window must be open. List returns a pointer
  // instead, and its null is handled by Rows and ListTitle.
  sim::SimControl& Tree() { return *Control(kTitle, "tree#1"); }
  sim::SimControl* List() { return Control(kTitle, "list#1"); }
  // A path holds the labels from the root down, such as Options, Alpha, Alpha one. The tests
  // expand a group before they name one of its subgroups, since a node has to be in the tree to be
  // found.
  NodeRecord* Item(const std::vector<std::string>& path) { return controls().NodeByPath(Tree(), path); }
  // The path must not be empty, as its last label names the missing item in the failure. A fatal
  // assertion here ends only this helper; the calling test runs on.
  void Select(const std::vector<std::string>& path) {
    NodeRecord* item = Item(path);
    ASSERT_NE(item, nullptr) << path.back();
    controls().TreeSelect(Tree(), item);
  }
  void Expand(const std::vector<std::string>& path) {
    NodeRecord* item = Item(path);
    ASSERT_NE(item, nullptr) << path.back();
    controls().TreeExpand(Tree(), item);
  }
  // Follows the sibling links from the first child, so the order is the tree's own. A missing
  // parent gives a single text naming it, so that a comparison fails with the cause in view
  // instead of looking like a node without children.
  std::vector<std::string> Children(const std::vector<std::string>& path) {
    std::vector<std::string> out;
    NodeRecord* parent = Item(path);
    if (!parent) return {"no item " + path.back()};
    for (NodeRecord* r = parent->firstChild; r; r = r->next) out.push_back(Tree().tree->items.at(r)->text);
    return out;
  }
  // Without a list the result is empty, the same as for a list with no rows.
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> out;
    if (sim::SimControl* list = List())
      for (const sim::ListRow& row : list->rows) out.push_back(row.cells.Texts());
    return out;
  }
  // Looks the row up by its first cell, where option names stand in lower case, and returns the
  // second. A missing row returns a text that no expected value equals.
  std::string Value(const std::string& row) {
    for (const auto& r : Rows())
      if (r.at(0) == row) return r.at(1);
    return "no row " + row;
  }
  std::string StatusLine() { return Frame(kTitle)->messageLine; }
  std::string ListTitle() { return List() ? List()->otherTexts[attr::TitleText] : "no list"; }
  // Row numbers count from 1, and 0 means that no row has the text. Code that indexes the rows
  // vector therefore subtracts 1.
  void SelectRow(const std::string& name) {
    const int32_t row = controls().RowByText(*List(), name);
    ASSERT_NE(row, 0) << name;
    controls().Select(*List(), {row});
  }
  // Reads the option from the session's text area, not from the list, so a test can check both the
  // stored value and the row. The option must exist: the pointer is followed unchecked.
  const std::string& Stored(const char* name) { return *host().area<sim::TextArea>().Option(std::string(name)); }
  // Counts over the whole transcript of the test, not just since the last step. Expected numbers
  // therefore include boxes raised earlier with the same text.
  size_t BoxesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : Transcript("box")) n += line.find(text) != std::string::npos;
    return n;
  }
  // The subgroup A1 shown, its options listed.
  void ShowA1() {
    ASSERT_NE(Open(), nullptr);
    // Alpha one can be selected only once its group has been expanded.
    Expand({"Options", "Alpha"});
    Select({"Options", "Alpha", "Alpha one"});
  }

  ControlHandle* control_ = nullptr;
};

// Four groups are in the table and two are shown. B drops out because its only subgroup is empty,
// and INTERNAL drops out although it does hold an option. A group with a label shows it, while C,
// which has none, shows its name.
TEST_F(SystemOptionsTest, TreeShowsGroupsWithOptionsAndNeverTheExcludedOne) {
  OptionsWindowRecord* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Children({"Options"}), (std::vector<std::string>{"Alpha", "C"}));
  Expand({"Options", "Alpha"});
  EXPECT_EQ(Children({"Options", "Alpha"}), (std::vector<std::string>{"Alpha one"}));
  // The root's list: one row per group shown, and the status counts them.
  Select({"Options"});
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Alpha", "First group"}, {"C", "Third"}}));
  EXPECT_EQ(StatusLine(), "option groups: 2");
  EXPECT_EQ(ListTitle(), "Option groups");
}

// The name column is as wide as the wider of its heading and the longest name shown,
// measured in the font's characters (7 pixels here), with room to spare: 40 on a list of
// groups, 20 on a list of options, none on the fixed-size display.
TEST_F(SystemOptionsTest, TheNameColumnFitsTheLongestName) {
  ASSERT_NE(Open(), nullptr);
  Select({"Options"});
  // The five letters of Alpha beat the four of the heading: 35 + 40 = 75 pixels.
  EXPECT_EQ(List()->columns.at(0).width, 5 * 7 + 40);  // "Alpha"
  Expand({"Options", "Alpha"});
  Select({"Options", "Alpha", "Alpha one"});
  // SECRET is as long as LOCKED but hidden, so the width comes from a visible name: 42 + 20 = 62.
  EXPECT_EQ(List()->columns.at(0).width, 6 * 7 + 20);  // "locked"
  Select({"Options", "C"});
  // Here the heading is the longer text, giving 28 + 40 = 68.
  EXPECT_EQ(List()->columns.at(0).width, 4 * 7 + 40);  // the heading "Name" over "C1"
  // The flag changes nothing in the list already shown. Selecting the subgroup again builds the
  // list anew, and the width is then the bare 42.
  host().area<sim::Frames>().display().flags |= DisplayFixedSize;
  Select({"Options", "Alpha", "Alpha one"});
  EXPECT_EQ(List()->columns.at(0).width, 6 * 7);
}

TEST_F(SystemOptionsTest, OneRowTakesTheSingularStatus) {
  ASSERT_NE(Open(), nullptr);
  Expand({"Options", "C"});
  Select({"Options", "C"});
  EXPECT_EQ(StatusLine(), "1 subgroup");
  EXPECT_EQ(ListTitle(), "Subgroups of C");
  Select({"Options", "C", "C1"});
  // ONLY has neither a label nor a description in the table, so its third cell is empty.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"only", "one", ""}}));
  EXPECT_EQ(StatusLine(), "1 option");
}

TEST_F(SystemOptionsTest, SubgroupListsEveryVisibleOptionReadAfresh) {
  ShowA1();
  // The table gives A1 six options.
  EXPECT_EQ(Rows().size(), 5u);  // SECRET is hidden
  EXPECT_EQ(Value("flag"), "0");
  EXPECT_EQ(StatusLine(), "5 options");
  // The table holds this description as a pair of numbers, and the list must show the text they
  // refer to.
  EXPECT_EQ(Rows()[0][2], "Shows messages in upper and lower case");
  // A value changed elsewhere in the session shows when the subgroup opens again.
  host().area<sim::TextArea>().SetOption(std::string("FLAG"), "1");
  // Selecting the group first leaves the subgroup, so that the next selection really opens it
  // again.
  Select({"Options", "Alpha"});
  Select({"Options", "Alpha", "Alpha one"});
  EXPECT_EQ(Value("flag"), "1");
}

TEST_F(SystemOptionsTest, SubgroupOfManyOptionsListsThemAll) {
  std::string options;
  // Builds the objects of a JSON array. The comma goes before every object but the first, since
  // JSON allows none at the end.
  for (int i = 0; i < 150; ++i)
    options += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"(", "default": "v"})";
  std::string reason;
  ASSERT_TRUE(store().Load(R"({"groups": [{"name": "G", "groups": [{"name": "S", "options": [)" + options + "]}]}]}",
                           &reason))
      << reason;
  ASSERT_NE(Open(), nullptr);
  Expand({"Options", "G"});
  Select({"Options", "G", "S"});
  EXPECT_EQ(Rows().size(), 150u);
  EXPECT_EQ(StatusLine(), "150 options");
}

// Options are read as their objects end; each lands in the group whose list holds it,
// wherever the group's own list of options stands among its keys.
TEST_F(SystemOptionsTest, EachOptionLandsInItsOwnGroup) {
  std::string reason;
  // G's own option stands before its subgroups, and the empty list of T follows SUB. Neither the
  // nested groups that come later nor their lists may draw an option away from its group.
  ASSERT_TRUE(store().Load(R"({"groups": [
    {"name": "G", "options": [{"name": "OWN"}], "groups": [
      {"name": "S", "options": [{"name": "SUB", "values": ["A"]}], "groups": [{"name": "T", "options": []}]}]},
    {"name": "H", "groups": [{"name": "U", "options": [{"name": "LAST"}]}]}]})",
                           &reason))
      << reason;
  // A negative index means the option is unknown. The lambda then gives a question mark, so the
  // comparison fails without indexing the store.
  auto groupOf = [&](const char* option) {
    const int32_t i = store().IndexOf(option);
    return i < 0 ? std::string("?") : store().Group(store().OptionAt(i).group)->name;
  };
  EXPECT_EQ(groupOf("OWN"), "G");
  EXPECT_EQ(groupOf("SUB"), "S");
  EXPECT_EQ(groupOf("LAST"), "U");
  const sim::StoredOption* sub = store().Find("SUB");
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->allowedCount, 1u);
  EXPECT_EQ(store().Allowed(*sub, 0), "A");
}

// A file that is no table of options is refused with its reason, and the table stays.
TEST_F(SystemOptionsTest, FileThatIsNoTableLeavesTheTable) {
  const struct {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"([1])", "is no JSON object with a list of groups"},
      {R"({"groups": [{"name": "G", "options": [7]}]})", "an option without a name"},
      {R"({"groups": [{"name": "G", "options": 3}]})", "group \"G\" has options that are no list"},
      {R"({"groups": [{"name": "G", "options": [{"name": "X"}, {"name": "x"}]}]})", "option \"x\" is listed twice"},
      {R"({"groups": [{"name": "G", "groups": [{"name": "S", "options": [{"name": "Y", "type": "colour"}]}]}]})",
       "option \"Y\" has no type boolean, number or text"},
      // Where the file has a number for a text, the reader says so rather than stopping.
      {R"({"groups": [{"name": "G", "options": [{"name": "Z", "type": 5}]}]})", "holds a value of the wrong kind"},
      {R"({"groups": [{"name": "G", "label": 5}]})", "holds a value of the wrong kind"},
  };
  // The reason only has to begin with the expected text, because rfind from position 0 matches
  // nowhere else. FLAG comes from kTable, so finding it after each refusal shows that a failed
  // load did not replace or empty the table.
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(store().Load(c.json, &reason)) << c.json;
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.json << ": " << reason;
    EXPECT_NE(store().Find("FLAG"), nullptr) << c.json;
  }
}

TEST_F(SystemOptionsTest, TitleFallsBackToTheCatalogThenToOptions) {
  host().messages().Set(msg::SysOptionsTitle, "System options");
  ASSERT_NE(Open(""), nullptr);
  EXPECT_EQ(Tree().tree->items.at(Tree().tree->top)->text, "System options");
  // The title is settled when a window opens, so the second fallback needs a new one. With the
  // catalog message gone and the given title empty, the built-in word is left.
  Recreate();
  host().messages().Remove(msg::SysOptionsTitle.set, msg::SysOptionsTitle.number);
  ASSERT_NE(Open(""), nullptr);
  EXPECT_EQ(Tree().tree->items.at(Tree().tree->top)->text, "Options");
}

// The second expansion must find the children already there. Adding them again would list Alpha
// one twice, and the root's children are checked for strays as well.
TEST_F(SystemOptionsTest, GroupIsExpandedOnce) {
  ASSERT_NE(Open(), nullptr);
  Expand({"Options", "Alpha"});
  Expand({"Options", "Alpha"});
  EXPECT_EQ(Children({"Options", "Alpha"}), (std::vector<std::string>{"Alpha one"}));
  EXPECT_EQ(Children({"Options"}), (std::vector<std::string>{"Alpha", "C"}));
}

TEST_F(SystemOptionsTest, TrueFalseStoresTheChosenItemsDigit) {
  ShowA1();
  // FLAG starts at 0, so True comes first and each pass changes the value. What is stored is the
  // item's first character: "1 = True" gives 1.
  for (const char* item : {"1 = True", "0 = False"}) {
    SelectRow("flag");
    Steps(std::string("select \"") + item + "\" in choice#1\npress \"OK\"");
    controls().Activate(*List(), controls().RowByText(*List(), "flag"));
    EXPECT_EQ(Stored("FLAG"), std::string(1, item[0]));
    EXPECT_EQ(Value("flag"), std::string(1, item[0]));
  }
}

TEST_F(SystemOptionsTest, ChoiceStoresTheChosenText) {
  ShowA1();
  SelectRow("mode");
  // MODE starts at its default LOW, so finding HIGH afterwards proves that the choice was stored.
  Steps("select \"HIGH\" in choice#1\npress \"OK\"");
  controls().Activate(*List(), controls().RowByText(*List(), "mode"));
  EXPECT_EQ(Stored("MODE"), "HIGH");
  EXPECT_EQ(Value("mode"), "HIGH");
}

TEST_F(SystemOptionsTest, NumberStepsStopAtTheBoundsAndTakeANegativeMinimum) {
  ShowA1();
  // COUNT starts at the table's value 49, not at its default 7, which puts it one step below the
  // maximum of 50.
  SelectRow("count");
  // 49 up twice stops at 50; -100 typed whole, then down stays at -100.
  Steps("up #6\nup #6\npress \"OK\"");
  controls().Activate(*List(), controls().RowByText(*List(), "count"));
  EXPECT_EQ(Stored("COUNT"), "50");
  EXPECT_EQ(Value("count"), "50");
  Steps("type \"-100\" in #6\ndown #6\npress \"OK\"");
  controls().Activate(*List(), controls().RowByText(*List(), "count"));
  EXPECT_EQ(Stored("COUNT"), "-100");
  // A number typed beyond the range steps by one towards it, and no further away: 52 up
  // stays, then down twice is 50; -102 down stays, then up twice is -100.
  Steps("type \"52\" in #6\nup #6\ndown #6\ndown #6\npress \"OK\"");
  controls().Activate(*List(), controls().RowByText(*List(), "count"));
  EXPECT_EQ(Stored("COUNT"), "50");
  Steps("type \"-102\" in #6\ndown #6\nup #6\nup #6\npress \"OK\"");
  controls().Activate(*List(), controls().RowByText(*List(), "count"));
  EXPECT_EQ(Stored("COUNT"), "-100");
  // Longer input is cut to the widest bound's characters.
  Steps("type \"123456\" in #6\npress \"OK\"\nanswer ok");
  // The widest bound, -100, has four characters, so 1234 is what reaches the check. It lies above
  // 50, so the box appears and the earlier -100 stays.
  controls().Activate(*List(), controls().RowByText(*List(), "count"));
  EXPECT_EQ(Stored("COUNT"), "-100");
  EXPECT_EQ(BoxesWith("outside the allowed range"), 1u);
}

TEST_F(SystemOptionsTest, FreeTextRefusalsChangeNothing) {
  ShowA1();
  SelectRow("path");
  Steps("type \"\" in entry#2\npress \"OK\"\nanswer ok");
  controls().Activate(*List(), controls().RowByText(*List(), "path"));
  EXPECT_EQ(BoxesWith("A value is required."), 1u);
  EXPECT_EQ(Stored("PATH"), "/tmp");
  // The long value is put into the session directly, past the prompt. The single answer queued
  // next is for the box, as no prompt opens to take other steps.
  host().area<sim::TextArea>().SetOption(std::string("PATH"), std::string(256, 'p'));
  Steps("answer ok");
  controls().Activate(*List(), controls().RowByText(*List(), "path"));
  EXPECT_EQ(BoxesWith("too long to be edited"), 1u);
  EXPECT_EQ(Stored("PATH"), std::string(256, 'p'));
}

TEST_F(SystemOptionsTest, RefusalTableMapsEachStatusToItsLine) {
  // The two syntax statuses share one line. A status without a line of its own gives 0, as the
  // last two cases show.
  const struct {
    Status status;
    int32_t line;
  } cases[] = {{StatusOptionValueMissing, 38}, {StatusOptionSyntax, 39},      {StatusOptionSyntaxAlt, 39},
               {StatusOptionWarning, 40},      {StatusOptionOutOfRange, 41},  {StatusOptionInvalidValue, 42},
               {StatusOptionTooLong, 44},      {StatusOptionNotKnown, 0},     {StatusFailed, 0}};
  for (const auto& c : cases) EXPECT_EQ(zolzu2::OptionsRefusalLine(c.status), c.line) << std::hex << c.status;
}

TEST_F(SystemOptionsTest, ProtectedOptionGreysItsMenuAndIgnoresADoubleClick) {
  ShowA1();
  SelectRow("locked");
  Steps("pick none");
  controls().Popup(*List());
  EXPECT_EQ(List()->menuFlags, (std::vector<uint32_t>{MenuItemGreyed, MenuItemGreyed}));
  // The count is taken after the menu has closed, so an unchanged number afterwards means that the
  // double click opened no prompt.
  const size_t frames = Transcript("frame").size();
  controls().Activate(*List(), controls().RowByText(*List(), "locked"));
  EXPECT_EQ(Transcript("frame").size(), frames);
}

TEST_F(SystemOptionsTest, ResetSetsTheDefaultAndTheRowAgrees) {
  ShowA1();
  SelectRow("count");
  // In a subgroup's list the second menu item is Reset; in a list of groups it is Find, as the
  // find test uses it.
  Steps("pick 2");
  controls().Popup(*List());
  EXPECT_EQ(Stored("COUNT"), "7");
  EXPECT_EQ(Value("count"), "7");
  double read = 0;
  // Reads the option back as a number through the host's own query, so the reset value is known to
  // be more than text in the row. The 5 is the length of the name.
  ASSERT_EQ(HostGetOptionValue("COUNT", 5, 0, 0, OptionValueNumber, &read, 0, zolzu2::Session()), 0);
  EXPECT_EQ(read, 7.0);
  SelectRow("path");
  // PATH already holds its default, so it is changed first to give Reset something to undo.
  host().area<sim::TextArea>().SetOption(std::string("PATH"), "elsewhere");
  Steps("pick 2");
  controls().Popup(*List());
  EXPECT_EQ(Stored("PATH"), "/tmp");
}

TEST_F(SystemOptionsTest, FindSelectsGroupSubgroupAndRow) {
  ASSERT_NE(Open(), nullptr);
  Select({"Options"});
  Steps("pick 2\ntype \"mode\" in entry#1\npress \"OK\"");
  controls().Popup(*List());
  EXPECT_EQ(Tree().tree->items.at(Tree().tree->current)->text, "Alpha one");
  const int32_t row = controls().RowByText(*List(), "mode");
  ASSERT_NE(row, 0);
  EXPECT_TRUE(List()->rows[static_cast<size_t>(row - 1)].selected);
  // Find also scrolls: the row found becomes the first one visible.
  EXPECT_EQ(List()->topRow, row);
}

TEST_F(SystemOptionsTest, FindTellsOnlyWhenThePlaceLookUpFails) {
  OptionsWindowRecord* w = Open();
  ASSERT_NE(w, nullptr);
  // Unknown: the box names it.  An invalid name: the query's status, no box.  Empty: nothing.
  Steps("type \"NOSUCH\" in entry#1\npress \"OK\"\nanswer ok");
  // Called directly and not through the menu, so that the status it returns can be checked as well
  // as the boxes.
  EXPECT_EQ(zolzu2::OptionsFindOption(w, control_), 0);
  EXPECT_EQ(BoxesWith("The option NOSUCH was not found."), 1u);
  Steps("type \"a b\" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::OptionsFindOption(w, control_), StatusOptionNameInvalid);
  Steps("type \"   \" in entry#1\npress \"OK\"");
  EXPECT_EQ(zolzu2::OptionsFindOption(w, control_), 0);
  // The count still includes the box for NOSUCH, so 1 means that neither the invalid name nor the
  // blank one added another.
  EXPECT_EQ(BoxesWith("was not found"), 1u);
}

// The option list as a user works it, each case in a fresh window: the row or menu item
// the user takes, what the prompts and boxes are answered, and what then shows.
TEST_F(SystemOptionsTest, TheOptionListAsTheUserWorksIt) {
  std::string reason;
  ASSERT_TRUE(store().Load(R"({"groups": [
    {"name": "A", "label": "Alpha", "description": "First group", "groups": [
      {"name": "A1", "label": "Alpha one", "options": [
        {"name": "FLAG", "type": "boolean", "default": "0", "value": "1"},
        {"name": "SMALL", "type": "number", "min": 0, "max": 50, "default": 7},
        {"name": "SPAN", "type": "number", "min": 0, "default": 4096},
        {"name": "PATH", "type": "text", "default": "/tmp"}]}]},
    {"name": "INTERNAL", "groups": [{"name": "I1", "options": [{"name": "INNER", "type": "text"}]}]}]})",
                           &reason))
      << reason;
  const std::vector<std::string> alphaOne = {"Options", "Alpha", "Alpha one"};
  const std::string forty(40, 'p');
  // Gives the label of the tree's selected node, which shows where Open or Find has led.
  auto current = [this] { return Tree().tree->items.at(Tree().tree->current)->text; };
  // The seen function runs after the steps and joins several results with a bar, so that one
  // string comparison covers them all, such as the stored text and the row's value.
  struct Case {
    const char* what;
    std::vector<std::string> shown;  // the tree node whose list shows
    std::string row;                 // the row the user takes (empty: none)
    bool menu;                       // through the list's menu, else a double click
    std::string steps;
    std::function<std::string()> seen;
    std::string expected;
  } cases[] = {
      {"a true/false option offers its own value first", alphaOne, "flag", false, "press \"OK\"",
       [this] { return Stored("FLAG") + "|" + Value("flag"); }, "1|1"},
      {"a number without a maximum takes every digit", alphaOne, "span", false,
       "type \"65536\" in #6\npress \"OK\"", [this] { return Stored("SPAN") + "|" + Value("span"); }, "65536|65536"},
      {"a number of narrow bounds still takes three characters, which the host then refuses", alphaOne, "small",
       false, "type \"100\" in #6\npress \"OK\"\nanswer ok",
       [this] { return Stored("SMALL") + "|" + std::to_string(BoxesWith("outside the allowed range")); }, "7|1"},
      {"a longer value widens the value column", alphaOne, "path", false,
       "type \"" + forty + "\" in entry#2\npress \"OK\"", [this] { return std::to_string(List()->columns.at(1).width); },
       std::to_string(40 * 7 + 20)},
      {"Open on a group not yet expanded expands it and opens the subgroup", {"Options", "Alpha"}, "Alpha one", true,
       "pick 1", current, "Alpha one"},
      {"Find of an option whose group is not shown ends without a word", {"Options"}, "", true,
       "pick 2\ntype \"INNER\" in entry#1\npress \"OK\"",
       [this, current] { return current() + "|" + std::to_string(BoxesWith("was not found")); }, "Options|0"},
  };
  for (const Case& c : cases) {
    // Only the window is new for each case. Stored options and the transcript carry over, so a new
    // case must not raise a box that a later one counts, nor change an option that a later one
    // expects untouched.
    Recreate();
    ASSERT_NE(Open(), nullptr) << c.what;
    // Only a path to a subgroup needs its group expanded. A path of two labels leaves the group
    // closed, which the case that opens Alpha one from Alpha's list depends on.
    if (c.shown.size() > 2) Expand({c.shown[0], c.shown[1]});
    Select(c.shown);
    if (!c.row.empty()) SelectRow(c.row);
    Steps(c.steps);
    if (c.menu)
      controls().Popup(*List());
    else
      controls().Activate(*List(), controls().RowByText(*List(), c.row));
    EXPECT_EQ(c.seen(), c.expected) << c.what;
  }
}

TEST_F(SystemOptionsTest, HostRefusesWhatItsTableDoesNotAllow) {
  const struct {
    const char* name;
    const char* value;
    Status status;
  } cases[] = {{"FLAG", "2", StatusOptionInvalidValue}, {"FLAG", "", StatusOptionValueMissing},
               {"COUNT", "51", StatusOptionOutOfRange},  {"COUNT", "-101", StatusOptionOutOfRange},
               {"COUNT", "x", StatusOptionInvalidValue}, {"MODE", "MIDDLE", StatusOptionInvalidValue},
               {"LOCKED", "y", StatusOptionProtected},   {"NOSUCH", "1", StatusOptionNotKnown},
               {"COUNT", "-100", 0},                     {"MODE", "high", 0}};
  for (const auto& c : cases) {
    // Copied before the call, since a refused value must leave the old one in place. An unknown
    // option has no value to compare, so it gets an empty text here and is passed over below.
    const std::string before = store().Value(c.name) ? *store().Value(c.name) : "";
    const Status s = HostOptionSetText(c.name, static_cast<int32_t>(std::strlen(c.name)), 0, 0, OptionSetFromWindow,
                                       c.value, static_cast<int32_t>(std::strlen(c.value)), &zolzu2::Session()->owner);
    EXPECT_EQ(s, c.status) << c.name << "=" << c.value;
    if (s != 0 && store().Value(c.name)) {
      EXPECT_EQ(*store().Value(c.name), before) << c.name;
    }
  }
  // The last case sent "high" in lower case. The match ignores case, and what is stored is the
  // spelling of the table's list of values.
  EXPECT_EQ(*store().Value("MODE"), "HIGH");
}

}  // namespace
}  // namespace zoltest
