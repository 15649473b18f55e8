// The file-reference page on a test frame: the page frame's attributes and methods, the
// property-tree protocol as the page speaks it, and the rows of its two nodes.
#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/files/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;

// The whole content of a pane when the page cannot read its file reference or folder: one row, in
// the label|value form that Rows() builds.
const std::string kFailure = "Information|The file reference cannot be read.";

// Owns one page at a time and the filerefs a test assigns. The helpers look through the page to
// the property tree inside it, so Tree(), Pane(), Rows() and Value() need a page that was created
// successfully.
class FilerefPageTest : public zoltest::FrameTest {
 protected:
  FilerefPageTest() : FrameTest("Fileref Properties") {}
  // The page goes first, while its filerefs are still assigned and its frame still stands. A test
  // that destroys the page itself must set page_ to null, or it would be destroyed twice here.
  void TearDown() override {
    if (page_) ControlDestroy(page_);
    for (const std::string& name : assigned_) HostDeassignFileref(name.c_str(), zolzu2::Session());
    FrameTest::TearDown();
  }

  // Takes the name by value so that it can be padded: the host call gets no length for it, and
  // "DATA" must arrive as "DATA" and four blanks. A longer name would be cut to eight characters.
  void Assign(std::string name, const std::string& path) {
    name.resize(8, ' ');
    ASSERT_EQ(HostAssignFileref(name.data(), zolzu2::Session(), "DISK    ", path.data(),
                                static_cast<int32_t>(path.size()), 0),
              0);
    // Reached only when the assignment succeeded, since the assertion above returns first. The
    // padded form is kept because TearDown hands it to the host again without a length.
    assigned_.push_back(name);
  }

  // The page, created as a classic dialog creates it: geometry, then the name fifth.
  Status Create(const std::string& name, int32_t width = 400, int32_t count = 5) {
    // The position of the entries matters: the name must stay fifth, and a count of 4 hides it
    // from the page although the array still holds it.
    ControlAttribute list[] = {AttrInt(attr::X, 4), AttrInt(attr::Y, 8), AttrInt(attr::Width, width),
                               AttrInt(attr::Height, 200), AttrStr(prop::Libref, name.data(), static_cast<int64_t>(name.size()))};
    // The name travels with its own length, unpadded and uncut, so the page itself has to deal
    // with short, lower-case and overlong names.
    list[4].valueType = AttrTextAlt;
    return HostCreateControl(&page_, window(), nullptr, ClassFilerefProperties, list, count, nullptr);
  }

  // Asked of the page on each call and not stored, because several tests destroy the page and
  // create another.
  ControlHandle* Inner() {
    ControlAttribute a = AttrQuery(prop::InnerControl, AttrPointer);
    ControlGetAttributes(page_, &a, 1);
    return static_cast<ControlHandle*>(AttrValuePointer(a));
  }
  sim::SimControl& Tree() { return *host().area<sim::Controls>().Find(Inner()); }
  // Looks for a top-level node, as the path has one part. A failed assertion leaves only this
  // helper, and the calling test runs on.
  void Select(const std::string& node) {
    auto& controls = host().area<sim::Controls>();
    ASSERT_TRUE(controls.PropertySelect(Tree(), controls.PropertyNodeByPath(Tree(), {node})));
  }
  // The pane of the node selected at the moment, so the rows read through it change with Select().
  sim::SimControl& Pane() { return *Tree().props->current->pane; }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const sim::ListRow& r : Pane().rows) out.push_back(r.cells.at(0) + "|" + r.cells.at(1));
    return out;
  }
  // Gives the value of the first row with this label. A missing row yields a text naming the
  // label, so a failed comparison shows what was absent.
  std::string Value(const std::string& label) {
    for (const sim::ListRow& r : Pane().rows)
      if (r.cells.at(0) == label) return r.cells.at(1);
    return "(no row " + label + ")";
  }
  sim::Files& Files() { return host().area<sim::Files>(); }

  ControlHandle* page_ = nullptr;
  std::vector<std::string> assigned_;
  zoltest::TempFolder dir_;
};

TEST_F(FilerefPageTest, FrameKeepsItsAttributesAndPassesMethodsOn) {
  Assign("DATA", dir_.File("a.txt"));
  ASSERT_EQ(Create("DATA"), 0);
  sim::SimControl& tree = Tree();
  ASSERT_EQ(tree.cls, ClassPropertyTree);
  EXPECT_EQ(tree.viewMode, 2);

  // 61 round-trips apart from 0, both as 16-bit values; 45 and 60 are not the page's.
  ControlAttribute set[] = {AttrInt(attr::Shown, 0x1ffff), AttrInt(attr::Enabled, 7)};
  ControlSetAttributes(page_, set, 2);
  ControlAttribute get[] = {AttrQuery(attr::Shown), AttrQuery(attr::Enabled), AttrQuery(45), AttrQuery(attr::Selected)};
  ControlGetAttributes(page_, get, 4);
  // Of 0x1ffff the low sixteen bits, 0xffff, are kept and read back signed as -1; 7 fits and
  // returns unchanged.
  EXPECT_EQ(get[0].value, -1);
  EXPECT_EQ(get[1].value, 7);
  EXPECT_EQ(get[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  EXPECT_EQ(get[3].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  // The geometry goes to the child after every SetAttributes, whatever it held.
  EXPECT_EQ(std::vector<int32_t>({tree.x, tree.y, tree.width, tree.height}), std::vector<int32_t>({4, 8, 400, 200}));
  // The child is changed behind the page's back. The next list holds no geometry, so 4 and 400 can
  // come back only from the page's own copy.
  tree.x = tree.width = 0;
  ControlAttribute only0 = AttrInt(attr::Enabled, 1);
  ControlSetAttributes(page_, &only0, 1);
  EXPECT_EQ(std::vector<int32_t>({tree.x, tree.width}), std::vector<int32_t>({4, 400}));

  // SetSize: four -1 values call nothing; one value sets that one only.
  tree.width = 0;
  ControlSetSize(page_, -1, -1, -1, -1);
  // Still the 0 written straight into the child; a call passed on with the page's geometry would
  // have restored 400.
  EXPECT_EQ(tree.width, 0);
  ControlSetSize(page_, -1, -1, 300, -1);
  int32_t x = 0, y = 0, w = 0, h = 0;
  ControlGetSize(page_, &x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h, tree.width}), std::vector<int32_t>({4, 8, 300, 200, 300}));
  EXPECT_EQ(ControlGetSize(page_, nullptr, nullptr, nullptr, nullptr), 0);

  // Slot 3 passes the negated flag, slot 4 the value, slot 5 inverts the answer.
  ControlSetState(page_, 0);
  EXPECT_EQ(tree.state, 1);
  EXPECT_EQ(ControlGetState(page_), 1);
  ControlSetGreyed(page_, 1);
  EXPECT_TRUE(tree.greyed);
  EXPECT_EQ(ControlGetState(page_), 0);
  EXPECT_EQ(ControlMethods(page_, 1, nullptr, 0), StatusFailed);
}

TEST_F(FilerefPageTest, NamesThatDoNotFitFailTheCreateLeavingNothing) {
  EXPECT_EQ(Create("ABCDEFGHIJKL"), StatusFailed);
  EXPECT_EQ(page_, nullptr);
  // Trailing blanks aside, eight characters fit.
  Assign("ABCDEFGH", dir_.File("a.txt"));
  // Also twelve characters, but the last four are blanks. The Kind row shows that the shortened
  // name found its fileref.
  ASSERT_EQ(Create("ABCDEFGH    "), 0);
  EXPECT_EQ(Value("Kind"), "D");
}

TEST_F(FilerefPageTest, NoNameUnlessTheFifthEntryIsAText) {
  Assign("DATA", dir_.File("a.txt"));
  ASSERT_EQ(Create("DATA", 400, 4), 0);  // a list of four
  EXPECT_EQ(Rows(), std::vector<std::string>{kFailure});
  // Exchange clears page_ as the old page is destroyed, so the next create starts from null and
  // TearDown has no stale handle.
  ControlDestroy(std::exchange(page_, nullptr));
  // The fifth entry has the right code but holds an integer, so the page treats it as no name and
  // still opens.
  ControlAttribute list[] = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 100),
                             AttrInt(attr::Height, 100), AttrInt(prop::Libref, 12345)};
  ASSERT_EQ(HostCreateControl(&page_, window(), nullptr, ClassFilerefProperties, list, 5, nullptr), 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{kFailure});
}

TEST_F(FilerefPageTest, ListPaneColumnsAndFills) {
  Assign("DATA", dir_.File("a.txt"));
  // The first column gets half the width, rounded down: 41 gives 20 and 1 gives 0. The second is
  // as wide as the whole page.
  for (auto [width, first, second] : {std::tuple{41, 20, 41}, std::tuple{1, 0, 1}}) {
    ASSERT_EQ(Create("DATA", width), 0);
    ASSERT_EQ(Pane().columns.size(), 2u);
    EXPECT_EQ(Pane().columns[0].width, first);
    EXPECT_EQ(Pane().columns[1].width, second);
    EXPECT_EQ(Pane().columns[0].heading, "Property");
    ControlDestroy(std::exchange(page_, nullptr));
  }
  ASSERT_EQ(Create("DATA"), 0);
  const std::vector<std::string> once = Rows();
  // A refill must replace the rows. If it appended them, two refills after the first fill would
  // leave three sets.
  ControlMethods(Inner(), prop::Refill, nullptr, 0);
  ControlMethods(Inner(), prop::Refill, nullptr, 0);
  EXPECT_EQ(Rows(), once);

  // Events the pages do not take fail, on both nodes and both callbacks.
  Select("Contents");
  for (sim::PropertyNode* node : Tree().props->top)
    for (CallbackHandle h : {node->page, node->second}) {
      // The event carries the node's own user data, as the callback may need it, so the failure
      // comes from the event code and not from a missing pointer.
      PageEvent event{};
      event.code = 2;
      event.userData = node->userData;
      PageEventData data{};
      EXPECT_EQ(InvokeCallback<PropertyNodeCallback>(h, Inner(), &event, &data), StatusFailed) << node->text;
    }
}

TEST_F(FilerefPageTest, GeneralRowsOfAFile) {
  const std::string path = dir_.File("report.csv", std::string(2048, 'x'));
  Assign("DATA", path);
  ASSERT_EQ(Create("data"), 0);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);  // no number
  EXPECT_EQ(rows[0], "Name|" + path);
  // 2048 bytes divided by 1024 give 2.0 KB. The type in the next row comes from the extension,
  // capitalised and padded to eight characters.
  EXPECT_EQ(rows[1], "Size|2.0 KB");
  EXPECT_EQ(rows[2], "Type|Csv     ");
  EXPECT_EQ(rows[3].substr(0, 9), "Modified|");
  EXPECT_EQ(rows[3].size(), 9u + 19u);
  // The file is written during the test, so its time is unknown: only the label, the 19 characters
  // and a colon are checked.
  EXPECT_NE(rows[3].find(':'), std::string::npos);
  EXPECT_EQ(rows[4], "Kind|D");

  // An empty file has no size to show; a number gives a sixth row.
  Assign("EMPTY", dir_.File("empty.txt", ""));
  Files().SetFilerefFacts("EMPTY", FileKindDisk, 42, "");
  ControlDestroy(std::exchange(page_, nullptr));
  ASSERT_EQ(Create("EMPTY"), 0);
  EXPECT_EQ(Value("Size"), "Not available");
  EXPECT_EQ(Value("Number"), "42");
  EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(FilerefPageTest, KindLetters) {
  Assign("DATA", dir_.File("a.txt"));
  // In 0x2b the bits of both 0x09 and 0x21 are set, so F and V would fit, and F wins by coming
  // first. 0x04 matches no letter and gives a question mark, while 0 counts as V.
  const std::pair<uint32_t, const char*> cases[] = {{0x11, "P"}, {0x09, "F"}, {0x01, "D"}, {0x04, "?"}, {0, "V"},
                                                    {0x21, "V"}, {0x102, "N"},
                                                    // Several flags: the first letter of "PFVND" that matches.
                                                    {0x3f, "P"}, {0x2b, "F"}, {0x163, "V"}, {0x441, "N"}};
  ASSERT_EQ(Create("DATA"), 0);
  for (auto [kind, letter] : cases) {
    Files().SetFilerefFacts("DATA", kind, -1, "");
    // The facts change under an open page, and the refill makes it read them again, so one page
    // serves all the cases.
    ControlMethods(Inner(), prop::Refill, nullptr, 0);
    EXPECT_EQ(Value("Kind"), letter) << kind;
  }
}

TEST_F(FilerefPageTest, DateWithoutAFormatIsBlank) {
  Assign("DATA", dir_.File("a.txt"));
  Files().SetFormatKnown("NLDATM", false);
  ASSERT_EQ(Create("DATA"), 0);
  // The colon's position tells which format wrote the date, as NLDATM is unknown here.
  EXPECT_EQ(Value("Modified").find(':'), 13u);  // DATETIME writes it
  ControlDestroy(std::exchange(page_, nullptr));
  // NLDATM stays unknown, so now both formats are missing and the value becomes 19 blanks, keeping
  // its width.
  Files().SetFormatKnown("DATETIME", false);
  Steps("answer OK");  // the lookup's status is told
  ASSERT_EQ(Create("DATA"), 0);
  EXPECT_EQ(Value("Modified"), std::string(19, ' '));
}

TEST_F(FilerefPageTest, UnknownNameGivesTheFailureRowOnBothNodes) {
  for (const std::string& name : {std::string("NOSUCH"), std::string("        ")}) {
    // Unlike a name that is too long, one that is unknown or blank does not fail the create; the
    // page opens and reports it in its rows.
    ASSERT_EQ(Create(name), 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{kFailure}) << name;
    Select("Contents");
    EXPECT_EQ(Rows(), std::vector<std::string>{kFailure}) << name;
    ControlDestroy(std::exchange(page_, nullptr));
  }
}

TEST_F(FilerefPageTest, ContentsListTheFactsAndCloseTheFolder) {
  const std::string folder = dir_.Folder("sub");
  Assign("DATA", folder);
  ASSERT_EQ(Create("DATA"), 0);
  EXPECT_EQ(Value("Type"), "Folder  ");
  Select("Contents");
  EXPECT_EQ(Value("Filename"), folder);
  EXPECT_EQ(Value("Access Permission").substr(0, 1), "d");
  EXPECT_EQ(Value("File Size (bytes)").empty(), false);
  EXPECT_EQ(Files().OpenFolders(), 0u);
  // A folder that does not open, or gives no entry: the failure row, nothing left open.
  host().FailService<host::svc::HostOpenFolder>(1);
  // Contents is still the selected node, so the refill opens and reads the folder again and meets
  // the injected failure.
  ControlMethods(Inner(), prop::Refill, nullptr, 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{kFailure});
  // This time the folder opens and the first read fails, so the page must close it on the failure
  // path too; the count of open folders below checks that.
  host().FailService<host::svc::HostReadFolderEntry>(1);
  ControlMethods(Inner(), prop::Refill, nullptr, 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{kFailure});
  EXPECT_EQ(Files().OpenFolders(), 0u);
}

TEST_F(FilerefPageTest, InjectedFailuresFailTheCreate) {
  Assign("DATA", dir_.File("a.txt"));
  // The number picks which call fails, counted from here: the first control is the page itself,
  // the second its child. Host calls added earlier in the creation would shift these numbers.
  host().FailService<host::svc::HostCreateControl>(2);  // the page's child
  EXPECT_EQ(Create("DATA"), StatusFailed);
  host().FailService<host::svc::HostMessageText>(1);  // the first node's text
  EXPECT_EQ(Create("DATA"), StatusFailed);
  host().FailService<host::svc::HostCreateCallbackHandle>(16);  // the first node's page callback
  EXPECT_EQ(Create("DATA"), StatusFailed);
  EXPECT_EQ(page_, nullptr);
}

}  // namespace
