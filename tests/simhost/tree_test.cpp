/*
 * Drives the simulated tree control with the messages a module sends it and checks the drawn rows,
 * the statuses and the callbacks that come back; the last test covers the event bus instead. The
 * fixture builds chains of records, inserts them through ControlMethods and reads the rows back
 * with Drawn(). What the tree reports lands in file-wide vectors: g_events for the control's
 * events, g_itemMessages and g_dragHeard for item callbacks. The fixture clears only g_events, so
 * a test that uses the others, or wants earlier events left out, clears them itself before the
 * step it checks.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/attributes.h"
#include "host/nodes.h"
#include "module/host_calls.h"
#include "module/host_service_address.h"
#include "simhost/bus/bus.h"
#include "simhost/controls/tree.h"
#include "simhost/script/script.h"
#include "tests/support/test_frame.h"

namespace {

namespace attr = zolzu2::attr;

std::vector<std::string> g_events;

Status TreeEvents(ControlHandle*, ControlEvent* e, ControlAttribute* list, int32_t count) {
  const auto* ev = reinterpret_cast<const NodeEvent*>(e);
  std::string s = "kind " + std::to_string(ev->kind);
  // The attribute list is read only for removals, whose first attribute holds the removed node's
  // extension and so tells which node went.
  if (ev->kind == TreeEventRemoved) s += " ext " + std::to_string(reinterpret_cast<intptr_t>(AttrValuePointer(list[0])));
  g_events.push_back(s);
  return 0;
}

// Null serves both as "no node", meaning the top level, and as the empty slot that a walking or
// finding call fills with its answer.
ControlAttribute Rec(const void* p) {
  return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

class TreeTest : public zoltest::FrameTest {
 protected:
  TreeTest() : FrameTest("Tree") {}
  void SetUp() override {
    FrameTest::SetUp();
    g_events.clear();
    zolzu2::MakeCallback(&TreeEvents, &events_, frame()->owner);
    ASSERT_EQ(HostCreateControl(&tree_, window(), nullptr, ClassTree, nullptr, 0, events_), 0);
  }
  // A chain of records named by the texts, linked through their sibling words.
  NodeRecord* Chain(std::vector<std::string> names) {
    // Each vector gets its full size at once, and both deques keep their elements in place as they
    // grow at the end, so sibling links and name pointers stay good while a test adds more chains.
    // In a vector, short strings would take their characters with them when it grows.
    auto& chain = chains_.emplace_back(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      chain[i].name = names_.emplace_back(names[i]).data();
      chain[i].length = static_cast<int32_t>(names[i].size());
      // A number in place of a pointer, not to be dereferenced. chains_ already counts this chain,
      // so the first one holds 1010, 1011 and so on, the second 1020, 1021. A chain of more than
      // ten records would run into the numbers of the next.
      chain[i].extension = reinterpret_cast<NodeExtension*>(static_cast<intptr_t>(1000 + chains_.size() * 10 + i));
      if (i) {
        chain[i].prev = &chain[i - 1];
        chain[i - 1].next = &chain[i];
      }
    }
    return chain.data();
  }
  // With TreeInsertLast, where is the parent, or null for the top level; with TreeInsertBefore it
  // is the sibling the chain goes in front of. All three attributes carry code 0, so only their
  // order tells where from chain.
  Status Insert(NodeRecord* where, NodeRecord* chain, int64_t mode) {
    ControlAttribute list[] = {Rec(where), Rec(chain), AttrInt(0, mode)};
    return ControlMethods(tree_, TreeInsert, list, 3);
  }
  // The item keeps the drag callback and the representation it offers or accepts.
  void Keep(ControlHandle* tree, NodeRecord* node, CallbackHandle callback, int16_t code, const char* representation) {
    // The list and its text entry live on this stack frame, while the drags come later, so the
    // tree has to take what it needs before the call returns.
    TextItem names[] = {{static_cast<uint32_t>(std::strlen(representation)), 0, const_cast<char*>(representation)}};
    ControlAttribute list[] = {ControlAttribute{16, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(callback), nullptr},
                               AttrArray(code, AttrTextList, 1, names)};
    ASSERT_EQ(
        InvokeCallback<method::SetItemAttributes>(tree->methods->slot[SlotSetItemAttributes], tree, node->item, list, 2),
        0);
  }
  // Each level is drawn two columns further in: " + a" is a collapsed node with children, " - a"
  // an expanded one and "   b" a node without children.
  std::vector<std::string> Drawn() {
    return host().area<sim::Controls>().DrawTree(*host().area<sim::Controls>().Find(tree_));
  }
  ControlHandle* tree_ = nullptr;
  CallbackHandle events_ = nullptr;
  std::deque<std::vector<NodeRecord>> chains_;
  std::deque<std::string> names_;
};

TEST_F(TreeTest, ChainsGoInBeforeANodeOrAsLastChildren) {
  NodeRecord* top = Chain({"a", "c"});
  ASSERT_EQ(Insert(nullptr, top, TreeInsertLast), 0);
  ASSERT_EQ(Insert(&top[1], Chain({"b"}), TreeInsertBefore), 0);
  ASSERT_EQ(Insert(&top[0], Chain({"x", "y"}), TreeInsertLast), 0);
  // A collapsed node hides its children, as the window shows it.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{" + a", "   b", "   c"}));
  ControlAttribute a = Rec(&top[0]);
  ASSERT_EQ(ControlMethods(tree_, TreeExpand, &a, 1), 0);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{" - a", "     x", "     y", "   b", "   c"}));
  // The insert writes the record's own address into its item word: the caller's record is itself
  // the node, so it has to live as long as the tree uses it.
  EXPECT_EQ(top[0].item, &top[0]);
  // A node held already, a loop and an unknown place are refused.
  EXPECT_EQ(Insert(nullptr, &top[0], TreeInsertLast), StatusFailed);
  EXPECT_EQ(Insert(nullptr, Chain({"z"}), 5), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 2u);
}

TEST_F(TreeTest, DeleteTellsEveryNodeDescendantsFirst) {
  NodeRecord* top = Chain({"a", "b"});
  Insert(nullptr, top, TreeInsertLast);
  NodeRecord* kids = Chain({"k1", "k2"});
  Insert(&top[0], kids, TreeInsertLast);
  ControlAttribute gone = Rec(&top[0]);
  ASSERT_EQ(ControlMethods(tree_, TreeDelete, &gone, 1), 0);
  auto ext = [](const NodeRecord& r) { return "kind 8 ext " + std::to_string(reinterpret_cast<intptr_t>(r.extension)); };
  // The children go first, in order, then their parent: 1020, 1021, 1010. g_events was not cleared
  // after the inserts, so this also shows that they send no events.
  EXPECT_EQ(g_events, (std::vector<std::string>{ext(kids[0]), ext(kids[1]), ext(top[0])}));
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"   b"}));
}

TEST_F(TreeTest, RemovingChildrenKeepsTheNodeCollapsedForTheNextExpansion) {
  NodeRecord* top = Chain({"a"});
  Insert(nullptr, top, TreeInsertLast);
  ControlAttribute a = Rec(&top[0]);
  // Without children yet it stays as it is: expanded.
  ASSERT_EQ(ControlMethods(tree_, TreeExpand, &a, 1), 0);
  // With no children to remove the node stays expanded, so the ones inserted next show at once
  // under " - a".
  ASSERT_EQ(ControlMethods(tree_, TreeRemoveChildren, &a, 1), 0);
  NodeRecord* kids = Chain({"k1", "k2"});
  Insert(&top[0], kids, TreeInsertLast);
  NodeRecord* grandchild = Chain({"g"});
  Insert(&kids[1], grandchild, TreeInsertLast);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{" - a", "     k1", "   + k2"}));
  g_events.clear();
  ASSERT_EQ(ControlMethods(tree_, TreeRemoveChildren, &a, 1), 0);
  auto ext = [](const NodeRecord& r) { return "kind 8 ext " + std::to_string(reinterpret_cast<intptr_t>(r.extension)); };
  // Each node is told after its own children: k1, then g, then its parent k2. The node a stays and
  // is not told.
  EXPECT_EQ(g_events, (std::vector<std::string>{ext(kids[0]), ext(grandchild[0]), ext(kids[1])}));
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"   a"}));
  // Collapsed: expanding it again is told again.
  g_events.clear();
  ASSERT_EQ(ControlMethods(tree_, TreeExpand, &a, 1), 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"kind 4"}));
}

TEST_F(TreeTest, WalkingAnswersCopiesThatNameTheirNode) {
  NodeRecord* top = Chain({"a", "b"});
  Insert(nullptr, top, TreeInsertLast);
  ControlAttribute ask[] = {Rec(nullptr), Rec(nullptr)};
  ASSERT_EQ(ControlMethods(tree_, TreeFirstChild, ask, 2), 0);
  auto* first = static_cast<NodeRecord*>(AttrValuePointer(ask[1]));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, &top[0]);
  EXPECT_EQ(std::string(first->name, first->length), "a");
  // The copy stands for its node in the next message.
  ControlAttribute next[] = {Rec(first), Rec(nullptr)};
  ASSERT_EQ(ControlMethods(tree_, TreeNextSibling, next, 2), 0);
  EXPECT_EQ(static_cast<NodeRecord*>(AttrValuePointer(next[1]))->item, &top[1]);
  // Released only now, because first points to the copy that ask holds and the second call was
  // given it.
  ControlCleanupResources(tree_, ask, 2);
  ControlCleanupResources(tree_, next, 2);
}

// The item is the node; this one compares names exactly.
int32_t SameName(void* item, const char* text, int32_t length) {
  const auto* r = static_cast<const NodeRecord*>(item);
  return r->length == length && std::string(r->name, r->length) == std::string(text, length);
}
int32_t NeverMatches(void* item, const char*, int32_t) { return 0; }

TEST_F(TreeTest, FindUsesTheCompareRoutineOrTheHostsCompare) {
  NodeRecord* top = Chain({"a", "b"});
  Insert(nullptr, top, TreeInsertLast);
  Insert(&top[0], Chain({"Inner"}), TreeInsertLast);
  CallbackHandle matches = nullptr, never = nullptr;
  zolzu2::MakeCallback(&SameName, &matches, frame()->owner);
  zolzu2::MakeCallback(&NeverMatches, &never, frame()->owner);
  // The host's own compare, passed by its address.
  void* host = reinterpret_cast<void*>(zolzu2::HostServiceAddress<host::svc::HostItemTextCompare>());
  ASSERT_NE(host, nullptr);
  struct Case {
    NodeRecord* parent;
    const char* text;
    int64_t scope;
    void* compare;
    const char* found;
  };
  // The exact routine misses b for "B"; the host's compare ignores case and trailing blanks, so "B
  // " finds it, and a null routine does the same for "inner ". The search stays on one level:
  // TreeFindTop does not descend to Inner, and TreeFindChildren of a does not see b at the top.
  const Case cases[] = {
      {nullptr, "b", TreeFindTop, matches, "b"},    {nullptr, "B", TreeFindTop, matches, nullptr},
      {nullptr, "b", TreeFindTop, never, nullptr},
      {&top[0], "inner ", TreeFindChildren, nullptr, "Inner"}, {nullptr, "inner", TreeFindTop, nullptr, nullptr},
      {nullptr, "B  ", TreeFindTop, host, "b"},     {&top[0], "INNER", TreeFindChildren, host, "Inner"},
      {nullptr, "c", TreeFindTop, host, nullptr},   {&top[0], "b", TreeFindChildren, host, nullptr},
  };
  for (const Case& c : cases) {
    ControlAttribute find[] = {Rec(c.parent), AttrStr(0, c.text), AttrInt(0, c.scope),
                               ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(c.compare), nullptr},
                               Rec(nullptr)};
    Status s = ControlMethods(tree_, TreeFind, find, 5);
    auto* node = static_cast<NodeRecord*>(AttrValuePointer(find[4]));
    // A hit has a status of its own and an answer marked for release, so cleanup runs only on this
    // branch. A miss is no failure: it returns 0 and leaves the fifth attribute null.
    if (c.found) {
      EXPECT_EQ(s, TreeFoundNode) << c.text;
      EXPECT_EQ(find[4].status, static_cast<uint32_t>(AnswerToRelease));
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(std::string(node->name, node->length), c.found);
      ControlCleanupResources(tree_, find, 5);
    } else {
      EXPECT_EQ(s, 0) << c.text;
      EXPECT_EQ(node, nullptr);
    }
  }
  HostFreeCallbackHandle(matches);
  HostFreeCallbackHandle(never);
}

TEST_F(TreeTest, ChangeLeavesMinusOneWordsAsTheyWere) {
  NodeRecord* top = Chain({"old"});
  top[0].openIcon = 5;
  top[0].flagA = 1;
  Insert(nullptr, top, TreeInsertLast);
  // Copied after the insert, so it carries the item word that names the node; the tree finds the
  // node although it is handed the address of change.
  NodeRecord change = top[0];
  char name[] = "new";
  change.name = name;
  change.length = 3;
  change.openIcon = 9;
  change.flagA = NodeWordUnchanged;
  change.state = NodeWordUnchanged;
  change.overlayIcon = 4;
  ControlAttribute a = Rec(&change);
  ASSERT_EQ(ControlMethods(tree_, TreeRename, &a, 1), 0);
  EXPECT_EQ(std::string(top[0].name, top[0].length), "new");
  EXPECT_EQ(top[0].openIcon, 9);
  EXPECT_EQ(top[0].flagA, 1);
  EXPECT_EQ(top[0].overlayIcon, 4);
  name[0] = 'X';  // the tree keeps its own label
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"   new"}));
}

std::vector<int32_t> g_itemMessages;
Status ItemCallback(int32_t message, void*, ControlHandle*) {
  g_itemMessages.push_back(message);
  return 0;
}

TEST_F(TreeTest, ItemSlotsKeepTheirCodesAndCallTheItemCallback) {
  NodeRecord* top = Chain({"a"});
  Insert(nullptr, top, TreeInsertLast);
  CallbackHandle cb = nullptr;
  zolzu2::MakeCallback(&ItemCallback, &cb, frame()->owner);
  g_itemMessages.clear();
  ControlAttribute set[] = {AttrI16(0, 1), ControlAttribute{16, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(cb), nullptr},
                            AttrInt(99, 1)};
  // The call as a whole succeeds although 99 is unknown: that attribute alone gets an error
  // status, and the two before it are still set.
  ASSERT_EQ(InvokeCallback<method::SetItemAttributes>(tree_->methods->slot[SlotSetItemAttributes], tree_, top[0].item,
                                                      set, 3),
            0);
  EXPECT_EQ(set[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  // The set call itself calls back, once, with message 1, which is why the vector is cleared
  // before it.
  EXPECT_EQ(g_itemMessages, (std::vector<int32_t>{1}));
  ControlAttribute get[] = {AttrQuery(0), AttrQuery(16)};
  InvokeCallback<method::GetItemAttributes>(tree_->methods->slot[SlotGetItemAttributes], tree_, top[0].item, get, 2);
  EXPECT_EQ(get[0].value, 1);
  EXPECT_EQ(AttrValuePointer(get[1]), cb);
  HostFreeCallbackHandle(cb);
}

std::vector<std::pair<void*, int32_t>> g_dragHeard;
Status DragCallback(int32_t message, void* item, ControlHandle*) {
  g_dragHeard.push_back({item, message});
  return 0;
}

TEST_F(TreeTest, ADragTellsSourceAndTargetItemsAndDropsWhereTheRepresentationIsAccepted) {
  NodeRecord* top = Chain({"from", "onto", "picky"});
  Insert(nullptr, top, TreeInsertLast);
  CallbackHandle cb = nullptr;
  zolzu2::MakeCallback(&DragCallback, &cb, frame()->owner);
  // Representations match without regard to case: "_dnd_file" takes what "_DND_FILE" offers, while
  // "MEMBERS" does not.
  Keep(tree_, &top[0], cb, ItemOffers, "_DND_FILE");
  Keep(tree_, &top[1], cb, ItemAccepts, "_dnd_file");
  Keep(tree_, &top[2], cb, ItemAccepts, "MEMBERS");
  auto& controls = host().area<sim::Controls>();
  sim::SimControl& tree = *controls.Find(tree_);
  struct Case {
    NodeRecord* target;
    bool dropped;
    std::vector<std::pair<void*, int32_t>> heard;
  };
  // The source hears the start, the request for data and the end either way; the target hears
  // DragOver, then DragDropped or DragLeft. The tree's own event, kind 10, comes only with a drop.
  const Case cases[] = {
      {&top[1], true,
       {{&top[0], DragStarts}, {&top[0], DragDataWanted}, {&top[1], DragOver}, {&top[1], DragDropped},
        {&top[0], DragEnded}}},
      {&top[2], false,
       {{&top[0], DragStarts}, {&top[0], DragDataWanted}, {&top[2], DragOver}, {&top[2], DragLeft},
        {&top[0], DragEnded}}},
  };
  for (const Case& c : cases) {
    g_dragHeard.clear();
    g_events.clear();
    EXPECT_EQ(controls.Drag(tree, top[0].item, tree, c.target->item, DropMove), c.dropped);
    EXPECT_EQ(g_dragHeard, c.heard);
    EXPECT_EQ(g_events, c.dropped ? std::vector<std::string>{"kind 10"} : std::vector<std::string>{});
  }
  // The drop left the operation and the representation on the target item.
  ControlAttribute get[] = {AttrQuery(ItemDropOperation), AttrQuery(ItemDropRepresentation, AttrText)};
  ControlGetItemAttributes(tree_, top[1].item, get, 2);
  EXPECT_EQ(get[0].value, DropMove);
  // The target gets the source's spelling, not its own "_dnd_file". The text is read before the
  // release, by pointer and length.
  EXPECT_EQ(std::string(static_cast<const char*>(get[1].pointer), static_cast<size_t>(get[1].value)), "_DND_FILE");
  ControlReleaseItemAttributes(tree_, top[1].item, get, 2);
  // The script's step: a drag onto the node of another path, as a copy.
  auto step = sim::ParseStep("node drag \"from\" onto \"onto\" in tree#1");
  ASSERT_TRUE(step.step) << step.error;
  // A step without a closing word means a copy; the one ending in "move" below gives DropMove.
  EXPECT_EQ(step.step->numbers, (std::vector<int64_t>{1, DropCopy}));
  EXPECT_FALSE(sim::ParseStep("node drag \"from\" in tree#1").step);
  // Onto a row of another window's list, as a move.
  step = sim::ParseStep("row drag \"from\" in list#1 onto \"onto\" in \"Other\": list#2 move");
  ASSERT_TRUE(step.step) << step.error;
  EXPECT_EQ(step.step->targetFrame, "Other");
  ASSERT_TRUE(step.step->target);
  EXPECT_EQ(step.step->target->index, 2);
  EXPECT_EQ(step.step->control.index, 1);
  EXPECT_EQ(step.step->numbers, (std::vector<int64_t>{1, DropMove}));
  HostFreeCallbackHandle(cb);
}

// A drag step onto a node of another window's tree drops there, unless the user could not
// reach it: a greyed control, a window that a modal one holds, a closed window.
TEST_F(TreeTest, ADragOntoAnotherWindowDropsOnlyWhereTheUserCanReach) {
  NodeRecord* from = Chain({"from"});
  Insert(nullptr, from, TreeInsertLast);
  zoltest::TestFrame other("Other");
  ASSERT_EQ(HostFrameShow(other.get()), 0);
  ControlHandle* target = nullptr;
  // Both trees share events_, so a drop in the other window is recorded in g_events too.
  ASSERT_EQ(HostCreateControl(&target, other.window(), nullptr, ClassTree, nullptr, 0, events_), 0);
  NodeRecord* onto = Chain({"onto"});
  ControlAttribute insert[] = {Rec(nullptr), Rec(onto), AttrInt(0, TreeInsertLast)};
  ASSERT_EQ(ControlMethods(target, TreeInsert, insert, 3), 0);
  CallbackHandle cb = nullptr;
  zolzu2::MakeCallback(&DragCallback, &cb, frame()->owner);
  Keep(tree_, from, cb, ItemOffers, "_DND_FILE");
  Keep(target, onto, cb, ItemAccepts, "_DND_FILE");
  sim::SimControl& shown = *host().area<sim::Controls>().Find(target);
  // Each row brings about one state and takes it back after the step. The hidden row stands last
  // because its closing is not undone, so a row after it would meet a closed window. The empty
  // name marks the plain case, the one that drops.
  const struct {
    const char* state;
    std::function<void()> make, unmake;
  } cases[] = {
      {"", [] {}, [] {}},
      {"greyed", [&] { shown.greyed = true; }, [&] { shown.greyed = false; }},
      {"blocked", [&] { HostModalBlock(other.get()); }, [&] { HostModalUnblock(other.get()); }},
      {"hidden", [&] { HostFrameClose(other.get()); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    g_dragHeard.clear();
    g_events.clear();
    host().ClearTranscript();
    c.make();
    Steps("node drag \"from\" in tree#1 onto \"onto\" in \"Other\": tree#1");
    HostFrameWaitEvent(frame());
    c.unmake();
    const bool dropped = *c.state == 0;
    EXPECT_EQ(g_events, dropped ? std::vector<std::string>{"kind 10"} : std::vector<std::string>{});
    // Five messages as in the test above, three to the source and two to the target. A refused
    // drag sends none, so the source does not even hear a start.
    EXPECT_EQ(g_dragHeard.size(), dropped ? 5u : 0u);
    EXPECT_EQ(host().TranscriptHas("event", std::string("ignored (") + c.state + ")"), !dropped);
  }
  HostFreeCallbackHandle(cb);
}

// A step names a node whole: a text two nodes of a level show names neither, and the
// step is refused with nothing done; #n names the n-th node of its level; a text names a
// node whose label is the text with blanks after it, unless another shows it too.
TEST_F(TreeTest, AStepNamesOneNodeOrIsRefused) {
  NodeRecord* top = Chain({"dup", "dup", "x  ", "y", "y  "});
  Insert(nullptr, top, TreeInsertLast);
  sim::SimControl& tree = *host().area<sim::Controls>().Find(tree_);
  // Places count from 1: #2 is top[1], and #6 is past the five nodes. "x" names "x  " as its only
  // match; "y" fits both "y" and "y  " and is refused, while "y  " with its blanks names only the
  // fifth node.
  const struct {
    const char* step;
    NodeRecord* selected;  // null: refused, saying so
    const char* why;
  } cases[] = {
      {"node select \"dup\" in tree#1", nullptr,
       "tree#1 has 2 nodes \"dup\" at its top: name one by its place there, #1 or #2"},
      {"node select #2 in tree#1", &top[1], ""},
      {"node select #6 in tree#1", nullptr, "tree#1 has no node at that path"},
      {"node select \"x\" in tree#1", &top[2], ""},
      {"node select \"y\" in tree#1", nullptr, "tree#1 has 2 nodes \"y\" at its top"},
      {"node select \"y  \" in tree#1", &top[4], ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Reset, so that a refused step has to leave null and cannot pass on the selection of the row
    // before.
    tree.tree->current = nullptr;
    g_events.clear();
    Steps(c.step);
    HostFrameWaitEvent(frame());
    EXPECT_EQ(tree.tree->current, c.selected);
    // Taking the faults also empties the list, so each row counts only its own.
    const std::vector<std::string> faults = host().TakeFaults();
    EXPECT_EQ(g_events.size(), c.selected ? 1u : 0u);
    ASSERT_EQ(faults.size(), c.selected ? 0u : 1u);
    if (!c.selected) {
      EXPECT_NE(faults[0].find(c.why), std::string::npos) << faults[0];
    }
  }
}

TEST_F(TreeTest, ThePostReachesListenersWhoseInterestsPassIt) {
  HostListener* one = nullptr;
  HostListener* two = nullptr;
  HostListener* three = nullptr;
  ASSERT_EQ(HostEventSubscribe(frame()->owner, zolzu2::Session(), &one, nullptr), 0);
  ASSERT_EQ(HostEventSubscribe(frame()->owner, zolzu2::Session(), &two, nullptr), 0);
  ASSERT_EQ(HostEventSubscribe(frame()->owner, zolzu2::Session(), &three, nullptr), 0);
  // A zero word lets any value pass, so {16, 0, 0} takes the header {16, 2, 1}. The listener two
  // is given no interests and gets nothing.
  InterestRecord wants{{16, 0, 0}};
  InterestRecord* list[] = {&wants};
  HostEventInterests(one, list, 1);
  HostEventInterests(three, list, 1);
  InterestRecord header{{16, 2, 1}};
  const char data[] = "/tmp/x";
  // Six bytes leave out the terminator, so a receiver has to go by the length it is given.
  ASSERT_EQ(HostEventPost(frame()->owner, &header, data, 6), 0);
  EXPECT_TRUE(host().TranscriptHas("bus", "post {16, 2, 1} of 6 bytes to 2 listeners"));
  // Each taker has the whole post, the first one's copy as the last one's.
  for (HostListener* taker : {one, three}) {
    BusEvent event{};
    const InterestRecord* got = nullptr;
    int64_t a = 0, b = 0;
    ASSERT_EQ(HostEventNext(taker, &event, &got, &a, &b), 0);
    // The 2 comes from the posted header; the interest record has 0 in that place.
    EXPECT_EQ(got->word[1], 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(static_cast<intptr_t>(a)), static_cast<size_t>(b)), "/tmp/x");
    // One post gives each taker one event, so a second read has to fail.
    EXPECT_NE(HostEventNext(taker, &event, &got, &a, &b), 0);
  }
  BusEvent event{};
  const InterestRecord* got = nullptr;
  int64_t a = 0, b = 0;
  EXPECT_NE(HostEventNext(two, &event, &got, &a, &b), 0);  // no interests, nothing delivered
  HostEventUnsubscribe(one);
  HostEventUnsubscribe(two);
  HostEventUnsubscribe(three);
  EXPECT_EQ(host().area<sim::Bus>().Live(), 0);
}

}  // namespace
