// The host's property tree as pages beyond the file-reference page use it: child nodes,
// the tree's messages, the list pane's keys, and the user's row actions as script steps.
#include <cstring>
#include <string>
#include <vector>

#include "host/properties.h"
#include "module/host_calls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/script/script.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;

std::vector<std::string> g_events;

ControlAttribute Ref(int16_t code, const void* p) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

// A node of the test's own: its set-up asks for key 'R', its fill shows two rows.
Status TestPage(ControlHandle* control, PageEvent* event, PageEventData*) {
  g_events.push_back("page " + std::to_string(event->code));
  if (event->code == prop::NodeSetUp) {
    const uint16_t keys[] = {'R'};
    ControlAttribute ask[] = {AttrInt(0, 4), AttrQuery(0, AttrPointer), AttrArray(prop::PaneKey, AttrFlags16, 1, keys),
                              AttrI16(prop::PaneOption, 0)};
    return ControlMethods(control, prop::ListPaneOf, ask, 4);
  }
  if (event->code == prop::NodeFill) {
    ControlAttribute pane = AttrQuery(prop::ListPane, AttrPointer);
    ControlGetAttributes(control, &pane, 1);
    TextItem cells[2][2] = {{{1, 0, "a"}, {1, 0, "1"}}, {{1, 0, "b"}, {1, 0, "2"}}};
    TextItem* rows[] = {cells[0], cells[1]};
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 2, 2, rows)};
    auto* list = static_cast<ControlHandle*>(AttrValuePointer(pane));
    ControlMethods(list, ListClearRows, nullptr, 0);
    return ControlMethods(list, ListAddRows, add, 3);
  }
  return 0;
}

Status TestRow(ControlHandle*, PageEvent* event, PageEventData*) {
  g_events.push_back("row " + std::to_string(event->code) + (event->key ? " key " + std::to_string(event->key) : ""));
  return 0;
}

class PropertyTreeTest : public zoltest::FrameTest {
 protected:
  PropertyTreeTest() : FrameTest("Pages") {}
  void SetUp() override {
    FrameTest::SetUp();
    g_events.clear();
    // A file-reference page makes the property tree; the test adds its own nodes to it.
    ControlAttribute list[] = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 200),
                               AttrInt(attr::Height, 100), AttrStr(prop::Libref, "NONE", 4)};
    ASSERT_EQ(HostCreateControl(&page_, window(), nullptr, ClassFilerefProperties, list, 5, nullptr), 0);
    ControlAttribute inner = AttrQuery(prop::InnerControl, AttrPointer);
    ControlGetAttributes(page_, &inner, 1);
    inner_ = static_cast<ControlHandle*>(AttrValuePointer(inner));
  }
  void TearDown() override {
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }
  sim::SimControl& Tree() { return *host().area<sim::Controls>().Find(inner_); }
  void Apply(const std::string& line) {
    sim::ParsedStep parsed = sim::ParseStep(line);
    ASSERT_TRUE(parsed.step) << parsed.error;
    host().area<sim::Script>().Apply(*parsed.step, *Frame("Pages"));
  }
  // Adds a child under the node with the test's callbacks.
  void AddChild(void* parent, const char* text) {
    uint32_t id = 9;
    PropertyNodeDescriptor d{};
    d.text = text;
    d.textLength = static_cast<uint32_t>(std::strlen(text));
    void* data = nullptr;
    CallbackHandle page = nullptr, row = nullptr;
    zolzu2::MakeCallback(&TestPage, &page, zolzu2::HostOwnerOf());
    zolzu2::MakeCallback(&TestRow, &row, zolzu2::HostOwnerOf());
    ControlAttribute add[] = {Ref(0, parent), AttrArray(0, AttrIntArray, 1, &id), AttrArray(0, AttrNodeRecords, 1, &d),
                              AttrArray(0, AttrNodeData, 1, &data), AttrPtr(0, page), AttrPtr(0, row), AttrI16(0, 0)};
    ASSERT_EQ(ControlMethods(inner_, prop::AddNodes, add, 7), 0);
  }

  ControlHandle* page_ = nullptr;
  ControlHandle* inner_ = nullptr;
};

TEST_F(PropertyTreeTest, ChildrenRowsAndKeys) {
  void* general = &Tree().props->top[0]->descriptor;
  AddChild(general, "Child");
  AddChild(general, "Other");
  ASSERT_EQ(host().area<sim::Controls>().DrawPropertyTree(Tree()),
            (std::vector<std::string>{"* \"General\"", "    \"Child\"", "    \"Other\"", "  \"Contents\""}));
  Apply("node select \"General\" \"Child\" in 8206#1");
  EXPECT_EQ(g_events, (std::vector<std::string>{"page 8192", "page 1"}));
  g_events.clear();
  Apply("row expand \"b\" in 8206#1");  // a double click acts on the row
  Apply("row menu \"a\" in 8206#1");
  Apply("row key \"a\" 82 in 8206#1");  // R: the pane passes it on
  Apply("row key \"a\" 81 in 8206#1");  // Q: it does not
  EXPECT_EQ(g_events, (std::vector<std::string>{"row 9", "row 5", "row 15 key 82"}));
  ControlAttribute selected = AttrQuery(attr::Selection, AttrIntArray);
  ControlHandle* pane = &Tree().props->current->pane->handle;
  ControlGetAttributes(pane, &selected, 1);
  ASSERT_EQ(selected.value, 1);
  EXPECT_EQ(static_cast<int32_t*>(selected.pointer)[0], 1);
  ControlCleanupResources(pane, &selected, 1);

  // The tree: a child by its text, a new root for an unknown text at the top, and the
  // children dropped, each told.
  ControlAttribute tree = AttrQuery(prop::Tree, AttrPointer);
  ControlGetAttributes(inner_, &tree, 1);
  auto* nodes = static_cast<ControlHandle*>(AttrValuePointer(tree));
  ControlAttribute find[] = {Ref(0, general), AttrStr(0, "Other", 5), AttrInt(0, 2), AttrPtr(0, nullptr), Ref(0, nullptr)};
  ASSERT_EQ(ControlMethods(nodes, prop::ChildByText, find, 5), 0);
  EXPECT_EQ(AttrValuePointer(find[4]), &Tree().props->top[0]->children[1]->descriptor);
  ControlAttribute root[] = {Ref(0, nullptr), AttrStr(0, "Extra", 5), AttrInt(0, 2), AttrPtr(0, nullptr), Ref(0, nullptr)};
  ASSERT_EQ(ControlMethods(nodes, prop::ChildByText, root, 5), 0);
  EXPECT_NE(AttrValuePointer(root[4]), nullptr);
  g_events.clear();
  ControlAttribute drop = Ref(0, general);
  ASSERT_EQ(ControlMethods(nodes, prop::DropChildren, &drop, 1), 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"page 8", "page 8"}));
  EXPECT_EQ(Tree().props->current, nullptr);
  EXPECT_EQ(host().area<sim::Controls>().DrawPropertyTree(Tree()),
            (std::vector<std::string>{"  \"General\"", "  \"Contents\"", "  \"Extra\""}));
}

}  // namespace
