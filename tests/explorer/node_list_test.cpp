/*
 * Drives a node-list control through the host's calls and through events fired at its simulated
 * children, and checks what comes out. A test usually creates the control, adds nodes, then
 * selects or fires an event and compares attributes, the children's state and the events the
 * handlers recorded. Those records and the helper structs below are static, so a test clears or
 * sets them just before the step it measures. Later tests cover teardown, script steps and
 * creation that fails part way.
 */
#include <string>
#include <vector>

#include "host/attributes.h"
#include "simhost/script/script.h"
#include "tests/explorer/node_list_support.h"

namespace {

using zoltest::Heard;
using zoltest::HeardEvent;
namespace attr = zolzu2::attr;

// Keeps a copy of the last event so that a test can look at it after the call has returned. It is
// static because a callback is a plain function with no object to write to.
struct Seen {
  static Status Callback(ControlHandle*, ControlEvent* e, ControlAttribute*, int32_t) {
    last = *e;
    return 0;
  }
  static inline ControlEvent last{};
};

struct Favourites {
  static Status Handler(ControlHandle*, NodeEvent* e, ControlAttribute*, int32_t) {
    // For a key event the parent field is read as the window that holds the control, and the frame
    // is taken from there; other kinds leave the stored frame alone.
    if (e->kind == TreeEventKey) frame = static_cast<HostWindow*>(e->parent)->frame;
    return 0;
  }
  static inline HostFrame* frame = nullptr;
};

class NodeListControlTest : public zoltest::NodeListTest {
 protected:
  // Asks for one attribute and gives its value. A status other than 0 marks the test as failed but
  // does not stop it, so the value returned may then be meaningless.
  int64_t Get(int16_t code, uint32_t type = AttrInteger) {
    ControlAttribute a = AttrQuery(code, type);
    ControlGetAttributes(control_, &a, 1);
    EXPECT_EQ(a.status, 0u) << code;
    return a.value;
  }
  // Pointers travel in the same integer value field, so the answer is only cast back.
  void* GetPointer(int16_t code) { return reinterpret_cast<void*>(static_cast<intptr_t>(Get(code, AttrPointer))); }
};

TEST_F(NodeListControlTest, CreateLaysOutItsChildrenAndSplitsTheWidth) {
  Create({AttrInt(attr::X, 10), AttrInt(attr::Y, 20), AttrInt(attr::Width, 1000), AttrInt(attr::Height, 400)});
  // No split is given, so this is the one the control picks for a width of 1000, and the tree's
  // own width must be equal to it.
  EXPECT_EQ(Get(attr::NodeListSplit), 390);
  sim::SimControl& tree = Tree();
  EXPECT_EQ(tree.width, 390);
  EXPECT_EQ(tree.x, 10);
  EXPECT_EQ(GetPointer(attr::NodeListTree), tree.Handle());
  EXPECT_EQ(GetPointer(attr::NodeListOutline), Outline().Handle());
  EXPECT_EQ(GetPointer(attr::NodeListView), nullptr);
  EXPECT_EQ(GetPointer(attr::NodeListParent), window());
  EXPECT_EQ(GetPointer(attr::NodeListWindow), frame());
  EXPECT_EQ(Get(attr::NodeListCurrentKind), -1);
  EXPECT_NE(GetPointer(attr::NodeListListener), nullptr);
  // The tree's height leaves room for the outline band.
  int32_t band = 0;
  // The outline's height is asked for instead of written down, so the check holds for whatever
  // band the control gives it: a band of 30 would leave the tree 400 - 40 = 360.
  ControlGetSize(Outline().Handle(), nullptr, nullptr, nullptr, &band);
  EXPECT_EQ(tree.height, 400 - (band + 10));
  // SetFocus is the failing default.
  EXPECT_EQ(ControlSetFocus(control_), StatusFailed);
}

TEST_F(NodeListControlTest, AttributesAfterCreationLayOutWithoutGeometryUnlessItChanged) {
  Create();
  sim::SimControl& tree = Tree();
  tree.x = 77;  // a geometry re-send would put it back
  ControlAttribute greyed = AttrI16(attr::Enabled, 0);
  ControlSetAttributes(control_, &greyed, 1);
  EXPECT_TRUE(tree.greyed);
  EXPECT_EQ(tree.x, 77);
  ControlAttribute moved = AttrInt(attr::X, 5);
  ControlSetAttributes(control_, &moved, 1);
  EXPECT_EQ(tree.x, 5);
  // Unknown codes and 41 to 60 are marked, the rest applied.
  ControlAttribute mixed[] = {AttrInt(45, 1), AttrInt(attr::ViewMode, 14), AttrInt(8296, 1)};
  // The supported entry stands between two refused ones, so a control that stopped at the first
  // refusal would leave the view mode unset and fail below.
  ControlSetAttributes(control_, mixed, 3);
  EXPECT_EQ(mixed[0].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  EXPECT_EQ(mixed[1].status, 0u);
  EXPECT_EQ(mixed[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  EXPECT_EQ(Get(attr::ViewMode), 14);
}

TEST_F(NodeListControlTest, TreeAndChildListFlagsAreStoredAndAnswered) {
  Create();
  EXPECT_EQ(Get(attr::NodeListTreeShown), 1);
  EXPECT_EQ(Get(attr::NodeListChildShown), 1);
  ControlAttribute set[] = {AttrInt(attr::NodeListTreeShown, 0), AttrInt(attr::NodeListChildShown, 0)};
  ControlSetAttributes(control_, set, 2);
  EXPECT_EQ(set[0].status, 0u);
  EXPECT_EQ(Get(attr::NodeListTreeShown), 0);
  EXPECT_EQ(Get(attr::NodeListChildShown), 0);
  // Without the tree in the layout, a move leaves it where it was.
  ControlAttribute moved = AttrInt(attr::Y, 99);
  ControlSetAttributes(control_, &moved, 1);
  EXPECT_NE(Tree().y, 99);
}

TEST_F(NodeListControlTest, NameListsSkipLongNamesAndKeepTheSignOfTheCount) {
  Create();
  // Of the three names the one with nine characters is dropped and the one with eight is kept. The
  // count of -3 therefore comes back as -2, and ABC is filled up with blanks to eight.
  TextItem names[] = {{3, 0, "ABC"}, {9, 0, "TOOLONGXX"}, {8, 0, "EIGHTCHR"}};
  ControlAttribute set = AttrArray(attr::NodeListNames8236, AttrTextList, -3, names);
  ControlSetAttributes(control_, &set, 1);
  ControlAttribute get = AttrQuery(attr::NodeListNames8236, AttrTextList);
  ControlGetAttributes(control_, &get, 1);
  ASSERT_EQ(get.value, -2);
  auto* items = static_cast<TextItem*>(get.pointer);
  EXPECT_EQ(std::string(items[0].text, items[0].length), "ABC     ");
  EXPECT_EQ(std::string(items[1].text, items[1].length), "EIGHTCHR");

  // This list has not been set in the test, so the count is 0 and the item handed in still has a
  // null text.
  TextItem first{};
  ControlAttribute one = AttrArray(attr::NodeListNames8219, AttrTextList, 0, &first);
  ControlGetAttributes(control_, &one, 1);
  EXPECT_EQ(one.value, 0);
  EXPECT_EQ(first.text, nullptr);
}

TEST_F(NodeListControlTest, OutlineIndentsFourBlanksPerLevel) {
  Create();
  ASSERT_EQ(Add(nullptr, {"top"}), 0);
  ASSERT_EQ(Add(Node({"top"}), {"mid"}), 0);
  ASSERT_EQ(Add(Node({"top", "mid"}), {"leaf"}), 0);
  ASSERT_EQ(Add(nullptr, {"second"}), 0);
  EXPECT_EQ(Outline().items, (std::vector<std::string>{"top", "    mid", "        leaf", "second"}));
  // Positions count from 1 in outline order, a node before its children: top 1, mid 2, leaf 3,
  // second 4.
  EXPECT_EQ(Node({"top", "mid", "leaf"})->extension->outlinePosition, 3u);
  EXPECT_EQ(Node({"second"})->extension->outlinePosition, 4u);
}

TEST_F(NodeListControlTest, LongNamesAreBoundedInTheOutline) {
  Create();
  ASSERT_EQ(Add(nullptr, {std::string(2000, 'x')}), 0);
  ASSERT_EQ(Outline().items.size(), 1u);
  // The bound applies to the outline's text; the lookup of the node below still goes by all 2000
  // characters.
  EXPECT_EQ(Outline().items[0].size(), 1024u);
  // The current node's copy keeps at most 256 bytes of the name.
  host().area<sim::Controls>().TreeSelect(Tree(), Node({std::string(2000, 'x')}));
  ControlAttribute current = AttrQuery(attr::CurrentNode, AttrNodeRecord);
  ControlGetAttributes(control_, &current, 1);
  auto* copy = static_cast<NodeRecord*>(AttrValuePointer(current));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->length, 256);
}

TEST_F(NodeListControlTest, SelectionTellsHandlersOnlyWhenTheKindChanges) {
  Create();
  // Kinds 1, 1 and 2 give one step within a kind, from a to b, and one across kinds, from b to c.
  ASSERT_EQ(Add(nullptr, {"a", "b", "c"}, false, {1, 1, 2}), 0);
  auto& controls = host().area<sim::Controls>();
  struct Case {
    const char* node;
    std::vector<HeardEvent> heard;
  };
  // The cases build on each other and must stay in this order. With nothing selected, a brings its
  // kind in; b has the same kind and is merely selected; c first makes b's handler hear that its
  // kind is left, with b's data 101, and then arrives itself with 102.
  const Case cases[] = {
      {"a", {{NodeBecameCurrent, 100, window(), 0}, {TreeEventSelected, 100, window(), 0}}},
      {"b", {{TreeEventSelected, 101, window(), 0}}},
      {"c", {{NodeLeftCurrent, 101, window(), 0}, {NodeBecameCurrent, 102, window(), 0},
             {TreeEventSelected, 102, window(), 0}}},
  };
  for (const Case& c : cases) {
    Heard().clear();
    NodeRecord* node = Node({c.node});
    ASSERT_TRUE(controls.TreeSelect(Tree(), node));
    // The first list value is not compared here, so it is set to the 0 that the cases hold.
    for (HeardEvent& e : Heard()) e.first = 0;
    EXPECT_EQ(Heard(), c.heard) << c.node;
    EXPECT_EQ(Outline().chosen, static_cast<int32_t>(node->extension->outlinePosition));
  }
  ControlAttribute kind = AttrQuery(attr::NodeListCurrentKind);
  ControlGetAttributes(control_, &kind, 1);
  EXPECT_EQ(kind.value, 2);
}

TEST_F(NodeListControlTest, AClickInTheOutlineSelectsThatNode) {
  Create();
  ASSERT_EQ(Add(nullptr, {"one", "two"}), 0);
  ASSERT_EQ(Add(Node({"two"}), {"inner"}), 0);
  // Rows count from 1: one is 1, two is 2 and inner, the child of two, is 3.
  ASSERT_TRUE(host().area<sim::Controls>().Select(Outline(), {3}));
  EXPECT_EQ(Tree().tree->current, Node({"two", "inner"}));
}

TEST_F(NodeListControlTest, ACallbackOnTheTreeReadsKindAndAttribute26) {
  // A generic control callback sees the node-list record where attribute 26 lives.
  Create();
  ASSERT_EQ(Add(nullptr, {"n"}), 0);
  sim::SimControl& tree = Tree();
  // The test's callback takes the place of the control's for a single selection. The control's own
  // goes back at once, so that the later destroy runs with the callback the control installed.
  CallbackHandle own = tree.callback;
  tree.callback = Handle(&Seen::Callback);
  host().area<sim::Controls>().TreeSelect(tree, Node({"n"}));
  tree.callback = own;
  EXPECT_EQ(Seen::last.kind, TreeEventSelected);
  EXPECT_EQ(Seen::last.data, control_->instance);
}

TEST_F(NodeListControlTest, AKeyHandlerReachesTheFrameThroughTheParent) {
  Create();
  ASSERT_EQ(Add(nullptr, {"favourites"}, false, {15}, 7, Handle(&Favourites::Handler)), 0);
  NodeRecord* node = Node({"favourites"});
  // The list carries the key's character first and the node it was pressed on second.
  host().area<sim::Controls>().FireNode(
      Tree(), TreeEventKey, 0,
      {AttrInt(0, 'x'), ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(node), nullptr}});
  EXPECT_EQ(Favourites::frame, frame());
}

TEST_F(NodeListControlTest, UpFromTheViewOnATopLevelNodeSetsTheWindowsStateBit) {
  Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListViewClass, ClassList)});
  ASSERT_EQ(Add(nullptr, {"top"}), 0);
  ASSERT_EQ(Add(Node({"top"}), {"child"}), 0);
  auto& controls = host().area<sim::Controls>();
  sim::SimControl& view = *Control("Explorer", "list#1");
  controls.TreeSelect(Tree(), Node({"top", "child"}));
  // From the child, up makes its parent current. From top there is no parent, so the second event
  // leaves the selection where it is and sets the frame's bit instead; both answer
  // StatusCancelled.
  EXPECT_EQ(controls.FireNode(view, ListEventUp, 0, {}), StatusCancelled);
  EXPECT_EQ(Tree().tree->current, Node({"top"}));
  // Cleared first, so that finding the bit set afterwards can only come from the second event.
  frame()->state &= ~FrameStateEvent;
  EXPECT_EQ(controls.FireNode(view, ListEventUp, 0, {}), StatusCancelled);
  EXPECT_EQ(Tree().tree->current, Node({"top"}));
  EXPECT_TRUE(frame()->state & FrameStateEvent);
}

TEST_F(NodeListControlTest, ViewEventsGoToTheCurrentNodesViewHandler) {
  Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListViewClass, ClassList)});
  sim::SimControl& view = *Control("Explorer", "list#1");
  auto& controls = host().area<sim::Controls>();
  EXPECT_EQ(controls.FireNode(view, EventActivated, 0, {}), StatusFailed);  // no current node
  ASSERT_EQ(Add(nullptr, {"n"}), 0);
  controls.TreeSelect(Tree(), Node({"n"}));
  // Selecting the node has already been recorded, so the list is emptied to leave the view event
  // alone in it.
  Heard().clear();
  controls.FireNode(view, EventActivated, 0, {AttrInt(0, 4)});
  EXPECT_EQ(Heard(), (std::vector<HeardEvent>{{EventActivated, 100, window(), 4}}));
}

// A node whose handler shows another view, as a host folder's does when it becomes
// current: the view a list event came from is gone when the handler returns, and the
// focus goes to the one the control has now.
struct ViewSwap {
  // Records the event, then replaces the view from inside the handler while the control is still
  // busy with that event. The static flag chooses which event triggers it: activation, or the
  // node's kind becoming current.
  static Status Handler(ControlHandle* control, NodeEvent* e, ControlAttribute* list, int32_t count) {
    zoltest::RecordingHandler(control, e, list, count);
    if (e->kind == (onActivate ? uint32_t{EventActivated} : uint32_t{NodeBecameCurrent})) {
      ControlAttribute replace[] = {AttrInt(0, ClassList), AttrInt(0, 0)};
      ControlMethods(control, NodeReplaceView, replace, 2);
    }
    return 0;
  }
  static inline bool onActivate = false;
};

// Each case makes and destroys a control of its own. The parent has kind 1 and the child kind 2,
// because going up between nodes of one kind would not send NodeBecameCurrent and so would not
// swap the view.
TEST_F(NodeListControlTest, AViewEventGivesTheFocusToTheViewTheControlHasAfterIt) {
  const struct {
    const char* what;
    uint32_t event;
    Status answer;
  } cases[] = {{"an activated row that opens another node", EventActivated, 0},
               {"up to a node of another kind", ListEventUp, StatusCancelled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListViewClass, ClassList)});
    CallbackHandle swap = Handle(&ViewSwap::Handler);
    ASSERT_EQ(Add(nullptr, {"top"}, false, {1}, 7, swap), 0);
    ASSERT_EQ(Add(Node({"top"}), {"child"}, false, {2}, 7, swap), 0);
    auto& controls = host().area<sim::Controls>();
    // The selection must run with the flag off, whatever the case before left in it. The child
    // becoming current then already replaces the view once.
    ViewSwap::onActivate = false;
    controls.TreeSelect(Tree(), Node({"top", "child"}));
    ViewSwap::onActivate = c.event == EventActivated;
    // Read after the selection, since that has replaced the view made at creation. The control is
    // then found by its handle and not by a name.
    auto* before = static_cast<ControlHandle*>(GetPointer(attr::NodeListView));
    sim::SimControl* from = controls.Find(before);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(controls.FireNode(*from, c.event, 0, {}), c.answer);
    auto* after = static_cast<ControlHandle*>(GetPointer(attr::NodeListView));
    EXPECT_NE(after, before);
    // Touching the view that went away during the handler would show up as a fault, and the focus
    // must be on the view that the control reports now.
    EXPECT_TRUE(TakeFaults().empty());
    sim::SimControl* now = controls.Find(after);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->window->focus, now);
    ASSERT_EQ(ControlDestroy(control_), 0);
    // Lets the next round create a new control, and keeps TearDown from destroying this one again
    // after the last round.
    control_ = nullptr;
  }
}

// An empty status text reaches the message line as any other: an operation's last text
// must not outlive it.
TEST_F(NodeListControlTest, TheStatusTextIsShownOnTheMessageLineEmptyOrNot) {
  Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListMessageLine, 1)});
  const sim::SimFrame* f = Frame("Explorer");
  // The empty texts follow other texts, so a control that ignored them would leave the earlier
  // text on the line. A single blank must stay distinct from empty.
  for (const std::string text : {"Copying Shop.apples to STORE.apples.", "", " ", "Deleting BIG.M10000 ...", ""}) {
    ControlAttribute a = AttrStr(attr::NodeListText3, text.data(), static_cast<int64_t>(text.size()));
    ControlSetAttributes(control_, &a, 1);
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(f->messageLine, text);
  }
  // Without the flag the line is left alone.
  ControlAttribute off[] = {AttrInt(attr::NodeListMessageLine, 0), AttrStr(attr::NodeListText3, "hidden")};
  ControlSetAttributes(control_, off, 2);
  EXPECT_EQ(f->messageLine, "");
}

// The client callback sees every view event first; answering 0 it keeps the event from the
// current node's view handler.
struct Client {
  static Status Callback(ControlHandle* control, ControlEvent* e, ControlAttribute*, int32_t) {
    seen.push_back(e->kind);
    // The event is read as a node event here. For the client its data is the control's own record,
    // not the 100 given to the node.
    data = reinterpret_cast<NodeEvent*>(e)->nodeData;
    return answer;
  }
  static inline std::vector<uint32_t> seen;
  static inline uint64_t data = 0;
  static inline Status answer = 0;
};

TEST_F(NodeListControlTest, TheClientCallbackSeesViewEventsFirstAndMayKeepThem) {
  Client::seen.clear();
  Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListViewClass, ClassList)},
         Handle(&Client::Callback));
  ASSERT_EQ(Add(nullptr, {"n"}), 0);
  auto& controls = host().area<sim::Controls>();
  controls.TreeSelect(Tree(), Node({"n"}));
  sim::SimControl& view = *Control("Explorer", "list#1");
  const struct {
    Status answer;
    // With answer 0 the node's handler hears nothing; with 1 the event goes on to it, with the
    // node's data 100 and the list's first value 4.
    std::vector<HeardEvent> handler;
  } cases[] = {{0, {}}, {1, {{EventActivated, 100, window(), 4}}}};
  for (const auto& c : cases) {
    Client::answer = c.answer;
    Heard().clear();
    controls.FireNode(view, EventActivated, 0, {AttrInt(0, 4)});
    EXPECT_EQ(Heard(), c.handler) << c.answer;
  }
  // One entry for each of the two fired events, whatever the answer was. The list was emptied
  // before Create, so this also shows that creating, adding and selecting sent the client nothing.
  EXPECT_EQ(Client::seen, (std::vector<uint32_t>{EventActivated, EventActivated}));
  EXPECT_EQ(Client::data, reinterpret_cast<uintptr_t>(control_->instance));  // the control's record
}

// The flag methods reach the children: the tree takes the state, the view its negation; the
// grey state goes to all three, the label only under the title flag; GetState negates the
// tree's answer (the host's controls answer their grey state).
TEST_F(NodeListControlTest, TheFlagMethodsReachTheChildren) {
  Create({AttrInt(attr::Width, 600), AttrInt(attr::Height, 300), AttrInt(attr::NodeListViewClass, ClassList),
          AttrInt(attr::NodeListTitleFlag, 1)});
  sim::SimControl& view = *Control("Explorer", "list#1");
  sim::SimControl& label = *Control("Explorer", "text#1");
  // Running 1 and then 0 shows that the second call undoes the first in every child, not just that
  // a flag can be set.
  for (int32_t flag : {1, 0}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(ControlSetState(control_, flag), 0);
    EXPECT_EQ(Tree().state, flag);
    EXPECT_EQ(view.state, flag ? 0 : 1);
    EXPECT_EQ(ControlSetGreyed(control_, flag), 0);
    EXPECT_EQ(Tree().greyed, flag != 0);
    EXPECT_EQ(view.greyed, flag != 0);
    EXPECT_EQ(label.greyed, flag != 0);
    // Must come after the greying, since the tree answers its grey state: with flag 1 the tree
    // answers 1 and the control gives 0.
    EXPECT_EQ(ControlGetState(control_), flag ? 0 : 1);
  }
}

TEST_F(NodeListControlTest, ResizingTheTreeMovesTheSplitOnlyInsideTheMargins) {
  Create();
  auto& controls = host().area<sim::Controls>();
  const struct {
    int32_t width;
    int64_t split;
  } cases[] = {{20, 390}, {980, 390}, {500, 500}, {21, 21}};
  // The control is 1000 wide. Widths of 20 and 980 lie on the margins and are refused, while 21 is
  // just inside and is taken. The refused rows come first because they expect the split of 390
  // from creation to be still in place.
  for (auto c : cases) {
    Tree().width = c.width;
    controls.FireNode(Tree(), TreeEventResized, 0, {});
    ControlAttribute split = AttrQuery(attr::NodeListSplit);
    ControlGetAttributes(control_, &split, 1);
    EXPECT_EQ(split.value, c.split) << c.width;
  }
}

TEST_F(NodeListControlTest, DestroyRemovesEveryNodeDescendantsFirst) {
  Create();
  ASSERT_EQ(Add(nullptr, {"a"}), 0);
  ASSERT_EQ(Add(Node({"a"}), {"b"}), 0);
  host().area<sim::Controls>().TreeSelect(Tree(), Node({"a"}));
  // Drops what the adds and the selection recorded, leaving the events of the destroy.
  Heard().clear();
  ASSERT_EQ(ControlDestroy(control_), 0);
  control_ = nullptr;
  std::vector<uint32_t> kinds;
  std::vector<uint64_t> data;
  for (auto& e : Heard()) {
    kinds.push_back(e.kind);
    data.push_back(e.nodeData);
  }
  // The current node's handler hears that its kind is left before any node is removed. Both nodes
  // carry 100 because each was added in a batch of its own.
  EXPECT_EQ(kinds, (std::vector<uint32_t>{NodeLeftCurrent, TreeEventRemoved, TreeEventRemoved}));
  EXPECT_EQ(data, (std::vector<uint64_t>{100, 100, 100}));  // b (its batch's first), then a
  EXPECT_EQ(host().area<sim::Controls>().In(*host().area<sim::Frames>().Live(frame(), "test")).size(), 0u);
}

TEST_F(NodeListControlTest, ReleasingHandlerHandsBackItsHandlesAndSubscriptions) {
  Create();
  // Counted after Create and before the new handle is made, so getting back to this number means
  // that the handle is gone and that the control's own are still there.
  const int before = host().LiveCallbacks();
  CallbackHandle own = Handle(&zoltest::ReleasingHandler);
  ASSERT_EQ(Add(nullptr, {"n"}, false, {}, 7, own), 0);
  ControlAttribute node = ControlAttribute{0, 0, AttrNodeRecord, 0, 0,
                                           reinterpret_cast<intptr_t>(Node({"n"})), nullptr};
  ASSERT_EQ(Message(TreeDelete, {node}), 0);
  EXPECT_FALSE(own->live);
  EXPECT_EQ(host().LiveCallbacks(), before);
}

TEST_F(NodeListControlTest, ScriptStepsActOnNodesByTheirPath) {
  Create();
  ASSERT_EQ(Add(nullptr, {"top"}), 0);
  ASSERT_EQ(Add(Node({"top"}), {"child"}), 0);
  Steps("node expand \"top\" in tree#1\n"
        "node select \"top\" \"child\" in tree#1\n"
        "node key \"top\" 13 in tree#1\n"
        "node rename \"top\" \"child\" to \"new\" in tree#1\n"
        "node properties \"top\" in tree#1\n");
  Heard().clear();
  // Each wait plays one step. Five steps give six events, because the select step brings both
  // NodeBecameCurrent and TreeEventSelected.
  for (int i = 0; i < 5; ++i) HostFrameWaitEvent(frame());
  std::vector<uint32_t> kinds;
  for (auto& e : Heard()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<uint32_t>{TreeEventExpanded, NodeBecameCurrent, TreeEventSelected, TreeEventKey,
                                          TreeEventRenamed, TreeEventProperties}));
  EXPECT_EQ(Heard()[3].first, 13);  // the key's character comes first
  const std::string drawn = sim::DrawFrames(host());
  // The child is drawn under its old name even after the rename step: the step tells the handler,
  // and this handler only records it.
  EXPECT_NE(drawn.find("     - top\n      *  child\n"), std::string::npos) << drawn;
  EXPECT_FALSE(sim::ParseStep("node delete \"top\" in tree#1").step);
  // The key step needs the character after the path, as in the 13 above.
  EXPECT_FALSE(sim::ParseStep("node key \"top\" in tree#1").step);
  EXPECT_FALSE(sim::ParseStep("row rename \"r\" in list#1").step);
}

// Creation fails at each step it can fail at; nothing it made is left behind.
TEST_F(NodeListControlTest, AFailedCreateLeavesNothing) {
  const struct {
    host::ServiceIndex service;
    const char* name;
    int nth;
  } cases[] = {{host::svc::HostEventSubscribe::index, "HostEventSubscribe", 1},
               {host::svc::HostCreateCallbackHandle::index, "HostCreateCallbackHandle", 2},
               {host::svc::HostCreateControl::index, "HostCreateControl", 1},
               {host::svc::HostCreateControl::index, "HostCreateControl", 2},
               {host::svc::HostCreateControl::index, "HostCreateControl", 3},
               {host::svc::HostCreateCallbackHandle::index, "HostCreateCallbackHandle", 14},
               {host::svc::HostCreateCallbackHandle::index, "HostCreateCallbackHandle", 15},
               {host::svc::HostCreateCallbackHandle::index, "HostCreateCallbackHandle", 16},
               {host::svc::HostCreateControl::index, "HostCreateControl", 4}};
  // The number says which call of the service fails. Higher numbers let more be made before the
  // failure, and so leave more for the control to undo.
  for (auto c : cases) {
    // The counts are taken anew in each round, since the fixture already holds a handle and the
    // frame its own blocks; what matters is that they are the same afterwards.
    const int callbacks = host().LiveCallbacks();
    const int64_t blocks = host().pools().LiveBlocks(frame()->owner->pool);
    host().FailServiceAt(c.service, c.nth, false);
    ControlHandle* made = nullptr;
    ControlAttribute list[] = {AttrInt(attr::Width, 500), AttrInt(attr::NodeListViewClass, ClassList)};
    // Called directly because the fixture's Create expects success and would keep the result in
    // control_.
    EXPECT_EQ(HostCreateControl(&made, window(), window(), ClassNodeList, list, 2, nullptr), StatusFailed)
        << c.name << " " << c.nth;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(host().LiveCallbacks(), callbacks) << c.name << " " << c.nth;
    EXPECT_EQ(host().pools().LiveBlocks(frame()->owner->pool), blocks) << c.name << " " << c.nth;
    EXPECT_EQ(host().area<sim::Controls>().In(*host().area<sim::Frames>().Live(frame(), "test")).size(), 0u);
    // Takes away the faults this round raised, so they do not carry over into the next one.
    TakeFaults();
  }
}

}  // namespace
