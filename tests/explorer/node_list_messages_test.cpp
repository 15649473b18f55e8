/*
 * Sends messages to a node list control and checks its tree, its outline of indented names, its
 * view and the events it passes on. Posts wait on the bus until NodePumpEvents is sent; the
 * control then calls the functions of the subscriptions whose masks pass, and these record what
 * they get in globals that the tests reset first. Several messages answer StatusFailed even when
 * they have done their work, so those tests check the resulting state as well as the status.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "explorer/node_list.h"
#include "host/attributes.h"
#include "simhost/bus/bus.h"
#include "simhost/nodes/nodes.h"
#include "tests/explorer/node_list_support.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::Heard;
namespace attr = zolzu2::attr;

// Carries the address of a node record in the value field. The record is not copied, so it has to
// stay alive until the message has been handled.
ControlAttribute Arg(NodeRecord* r) { return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(r), nullptr}; }

class NodeMessagesTest : public zoltest::NodeListTest {
 protected:
  // Every test starts with a control already made; the base set-up runs first.
  void SetUp() override {
    NodeListTest::SetUp();
    Create();
  }
  // Only queues the event. A subscription function sees it when the control is next told to pump.
  // The data defaults to one byte for tests that look only at the header.
  void Post(uint32_t w0, uint32_t w1, uint32_t w2, std::string data = "x") {
    InterestRecord header{{w0, w1, w2}};
    EXPECT_EQ(HostEventPost(zolzu2::Session(), &header, data.data(), static_cast<int64_t>(data.size())), 0);
  }
  // The order of the records matters: owner, mask 0, function, user value, then masks 1 and 2 if
  // given. At least one mask is needed, since masks[0] is read unconditionally. A null owner ties
  // the subscription to no node.
  Status Subscribe(NodeRecord* owner, CallbackHandle fn, uint64_t user, std::vector<uint32_t> masks) {
    std::vector<ControlAttribute> list = {Arg(owner), AttrInt(0, masks[0]),
                                          ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(fn), nullptr},
                                          AttrInt(0, static_cast<int64_t>(user))};
    for (size_t i = 1; i < masks.size(); ++i) list.push_back(AttrInt(0, masks[i]));
    return Message(NodeSubscribe, list);
  }
};

struct Delivered {
  uint64_t user;
  uint32_t header[3];
  std::string data;
};
// Global because the subscription function is a plain function that cannot reach the fixture.
// Tests that read it clear it first.
std::vector<Delivered> g_delivered;

// Here a is the address of the data and b its length in bytes. The bytes are copied into a string,
// so the tests can read them after the pump has ended.
Status Listen(ControlHandle*, const BusEvent*, const InterestRecord* header, int64_t a, int64_t b, uint64_t user) {
  g_delivered.push_back({user, {header->word[0], header->word[1], header->word[2]},
                         std::string(reinterpret_cast<const char*>(static_cast<intptr_t>(a)), static_cast<size_t>(b))});
  return 0;
}

// A sorted add merges into the children already there: E, C, A, B added to B, D gives A, B, B, C,
// D, E. The two long names share their first nine characters, so they come out right only if the
// comparison goes beyond those. Leading blanks are dropped, as "  padded" shows.
TEST_F(NodeMessagesTest, AddNodesSortedOrInArrivalOrder) {
  const struct {
    std::vector<std::string> existing;
    std::vector<std::string> added;
    bool sorted;
    std::vector<std::string> children;
  } cases[] = {
      {{}, {"B", "A", "C"}, true, {"A", "B", "C"}},
      {{}, {"B", "A", "C"}, false, {"B", "A", "C"}},
      {{"B", "D"}, {"E", "C", "A", "B"}, true, {"A", "B", "B", "C", "D", "E"}},
      {{}, {"  padded", "a  ", "a"}, true, {"a", "a", "padded"}},
      {{}, {"LONGNAME_" + std::string(300, 'z'), "LONGNAME_" + std::string(300, 'a')}, true,
       {"LONGNAME_" + std::string(300, 'a'), "LONGNAME_" + std::string(300, 'z')}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string root = "root" + std::to_string(++n);
    ASSERT_EQ(Add(nullptr, {root}), 0);
    if (!c.existing.empty()) {
      ASSERT_EQ(Add(Node({root}), c.existing, true), 0);
    }
    ASSERT_EQ(Add(Node({root}), c.added, c.sorted), 0);
    std::vector<std::string> got;
    // Cuts trailing blanks before comparing. For a name of blanks only, npos + 1 wraps to 0 and
    // gives an empty string.
    for (auto& s : Children(Node({root}))) got.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    EXPECT_EQ(got, c.children) << root;
  }
}

TEST_F(NodeMessagesTest, EqualNamesKeepTheirOrderOfArrival) {
  ASSERT_EQ(Add(nullptr, {"x", "x", "x"}, true), 0);
  std::vector<uint64_t> data;
  // Node data is numbered from 100 in the order the names were passed in, so it tells apart three
  // nodes that share one name.
  for (NodeRecord* r = Tree().tree->top; r; r = r->next) data.push_back(r->extension->nodeData);
  EXPECT_EQ(data, (std::vector<uint64_t>{100, 101, 102}));
}

TEST_F(NodeMessagesTest, AddNodesRefusesTooFewRecordsOrNodes) {
  ASSERT_EQ(Add(nullptr, {"kept"}), 0);
  EXPECT_EQ(Add(nullptr, {}, false), StatusFailed);
  // The last argument is the number of records sent. Six are refused even with a name to add, and
  // neither refusal may leave anything in the outline or the tree.
  EXPECT_EQ(Add(nullptr, {"six"}, false, {}, 6), StatusFailed);
  EXPECT_EQ(Outline().items, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"kept"}));
}

TEST_F(NodeMessagesTest, NodeDataAndCurrentNodeData) {
  ASSERT_EQ(Add(nullptr, {"a", "b"}), 0);
  ControlAttribute answer = AttrInt(0, 0);
  ASSERT_EQ(Message(NodeDataOf, {Arg(Node({"b"})), answer}), 0);
  // The braced list above holds copies, so an answer written there is lost. Passing ask by address
  // lets the test read it: b was added second and has 101.
  std::vector<ControlAttribute> ask = {Arg(Node({"b"})), AttrInt(0, 0)};
  ControlMethods(control_, NodeDataOf, ask.data(), 2);
  EXPECT_EQ(ask[1].value, 101);
  host().area<sim::Controls>().TreeSelect(Tree(), Node({"a"}));
  ControlAttribute current = AttrInt(0, 0);
  ControlMethods(control_, NodeCurrentData, &current, 1);
  EXPECT_EQ(current.value, 100);
  // Drops whatever the selection caused, so the count below covers the notification alone.
  Heard().clear();
  EXPECT_EQ(Message(NodeNotifyCurrent, {}), 0);
  ASSERT_EQ(Heard().size(), 1u);
  EXPECT_EQ(Heard()[0].kind, NodeNotified);
}

TEST_F(NodeMessagesTest, SubscriptionsGetThePostsTheirMasksPass) {
  g_delivered.clear();
  CallbackHandle fn = Handle(&Listen);
  ASSERT_EQ(Subscribe(nullptr, fn, 1, {4}), 0);
  // One shared bit in a word is enough to pass: 0x10 meets mask 0x30. All three words must pass,
  // so 0x10, 1, 8 fails because 1 and 2 share no bit. The last post, 3, shares none with 4 or
  // 0x30.
  ASSERT_EQ(Subscribe(nullptr, fn, 2, {0x30, 2, 8}), 0);
  Post(4, 0xFFFF, 0xFFFF, "one");  // mask {4}: whatever the other words hold
  Post(0x10, 2, 8, "two");         // the second
  Post(0x10, 1, 8, "none");        // word 1 fails the second's mask
  Post(3, 0, 0, "none");
  EXPECT_EQ(Message(NodePumpEvents, {}), 0);
  ASSERT_EQ(g_delivered.size(), 2u);
  EXPECT_EQ(g_delivered[0].user, 1u);
  EXPECT_EQ(g_delivered[0].data, "one");
  EXPECT_EQ(g_delivered[1].user, 2u);
  EXPECT_EQ(g_delivered[1].data, "two");
  EXPECT_EQ(g_delivered[1].header[1], 2u);
}

// The bus hands the control every post one of its subscriptions takes; each other
// subscription still gets only what its own masks 1 and 2 pass.
TEST_F(NodeMessagesTest, EachSubscriptionChecksItsOwnMasksOneAndTwo) {
  g_delivered.clear();
  CallbackHandle fn = Handle(&Listen);
  ASSERT_EQ(Subscribe(nullptr, fn, 1, {0x10}), 0);
  ASSERT_EQ(Subscribe(nullptr, fn, 2, {0x10, 2}), 0);
  // A zero mask lets any word through, so this one tests only words 0 and 2. It takes "mask 2",
  // whose word 1 is 1, and not the posts whose word 2 is 4.
  ASSERT_EQ(Subscribe(nullptr, fn, 3, {0x10, 0, 8}), 0);
  Post(0x10, 1, 4, "first only");
  Post(0x10, 2, 4, "mask 1");
  Post(0x10, 1, 8, "mask 2");
  EXPECT_EQ(Message(NodePumpEvents, {}), 0);
  std::vector<std::string> got;
  for (const Delivered& d : g_delivered) got.push_back(std::to_string(d.user) + " " + d.data);
  // Sorted so that the check does not depend on which subscription is called first for a post.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"1 first only", "1 mask 1", "1 mask 2", "2 mask 1", "3 mask 2"}));
}

TEST_F(NodeMessagesTest, APostStepIsAnnouncedOnceToTheWaitingFrame) {
  g_delivered.clear();
  ASSERT_EQ(Subscribe(nullptr, Handle(&Listen), 9, {16}), 0);
  // Each wait plays on through the script. The three numbers are the header words, so 16 meets the
  // subscription's mask and the last word arrives as 1.
  Steps("post 16 2 1 \"/data/new\"\nclose");
  EXPECT_EQ(HostFrameWaitEvent(frame()), FrameEventNone);        // the post
  EXPECT_EQ(HostFrameWaitEvent(frame()), FrameEventFileChange);  // told once
  EXPECT_EQ(Message(NodePumpEvents, {}), 0);
  EXPECT_EQ(HostFrameWaitEvent(frame()), FrameEventCommand);     // then the script goes on
  ASSERT_EQ(g_delivered.size(), 1u);
  // A path notice carries the host's record: its head, then the path.
  EXPECT_EQ(g_delivered[0].data.substr(sizeof(PathNoticeHead), 9), "/data/new");
  EXPECT_EQ(g_delivered[0].header[2], 1u);
}

// A subscription function that removes its own subscription while the pump runs.
NodeSubscription* g_self = nullptr;
int g_callCount = 0;
// The function is not told which subscription it was called for, so the test leaves the pointer in
// g_self.
Status RemoveSelf(ControlHandle* control, const BusEvent*, const InterestRecord*, int64_t, int64_t, uint64_t) {
  ++g_callCount;
  zolzu2::NodeListRemoveSubscription(zolzu2::NodeListOf(control), g_self, false);
  return 0;
}

TEST_F(NodeMessagesTest, ASubscriptionRemovedDuringThePumpIsMarkedThenFreed) {
  g_callCount = 0;
  ASSERT_EQ(Subscribe(nullptr, Handle(&RemoveSelf), 0, {1}), 0);
  auto* self = zolzu2::NodeListOf(control_);
  // Only one subscription exists, so the head of the list is the one that will remove itself.
  g_self = self->subscriptions;
  // Counted after subscribing, so the drop of one at the end is the block of the removed
  // subscription.
  const int64_t blocks = host().pools().LiveBlocks(frame()->owner->pool);
  Post(1, 0, 0);
  // Both posts are queued before the pump starts. The first call removes the subscription, and the
  // second post must then pass it by, which leaves the call count at 1.
  Post(1, 0, 0);
  EXPECT_EQ(Message(NodePumpEvents, {}), 0);
  EXPECT_EQ(g_callCount, 1);
  EXPECT_EQ(self->subscriptions, nullptr);
  EXPECT_EQ(host().pools().LiveBlocks(frame()->owner->pool), blocks - 1);
}

// Asks for the control to be destroyed while that same control is still going through its
// subscriptions.
Status DestroyFromPump(ControlHandle* control, const BusEvent*, const InterestRecord*, int64_t, int64_t, uint64_t) {
  ++g_callCount;
  return ControlDestroy(control);
}

TEST_F(NodeMessagesTest, DestroyDuringThePumpRunsAfterIt) {
  g_callCount = 0;
  ASSERT_EQ(Subscribe(nullptr, Handle(&DestroyFromPump), 0, {1}), 0);
  ASSERT_EQ(Subscribe(nullptr, Handle(&DestroyFromPump), 0, {1}), 0);
  Post(1, 0, 0);
  EXPECT_EQ(Message(NodePumpEvents, {}), 0);
  EXPECT_EQ(g_callCount, 2);  // both saw the post; the control went afterwards
  EXPECT_EQ(host().area<sim::Bus>().Live(), 0);
  // The control is gone, so the fixture must not keep a pointer to it.
  control_ = nullptr;
}

TEST_F(NodeMessagesTest, SubscriptionsOfARemovedNodeGoWithIt) {
  ASSERT_EQ(Add(nullptr, {"n"}), 0);
  ASSERT_EQ(Subscribe(Node({"n"}), Handle(&Listen), 0, {1}), 0);
  // The node points to the same subscription that the control keeps in its list, so deleting the
  // node has to take it out of both.
  EXPECT_EQ(Node({"n"})->extension->subscription, zolzu2::NodeListOf(control_)->subscriptions);
  ASSERT_EQ(Message(TreeDelete, {Arg(Node({"n"}))}), 0);
  EXPECT_EQ(zolzu2::NodeListOf(control_)->subscriptions, nullptr);
  g_delivered.clear();
  Post(1, 0, 0);
  Message(NodePumpEvents, {});
  EXPECT_TRUE(g_delivered.empty());
}

TEST_F(NodeMessagesTest, RoutinesByName) {
  // The control's own sibling routine gets the object and no further records.
  int object = 0;
  // The object comes from the one record sent, which is used up, so the routine is given 0
  // records.
  EXPECT_EQ(Message(NodeSiblingOfControl, {AttrPtr(0, &object)}), 0);
  EXPECT_EQ(Transcript("routine"), (std::vector<std::string>{"ZOLZSLN for object given with 0 records"}));
  // A routine that cannot be loaded: its status is reported and answered.
  std::vector<ControlAttribute> unknown = {AttrStr(0, "NOSUCHRT"), AttrInt(0, 0)};
  const int64_t reports = host().CallCount("HostReportReturnCode");
  EXPECT_EQ(Message(NodeRoutineByName, unknown), StatusRoutineNotFound);
  EXPECT_EQ(host().CallCount("HostReportReturnCode"), reports + 1);
  EXPECT_EQ(Message(NodeRoutineByName, {AttrStr(0, "X")}), StatusFailed);  // one record
  // Names longer than 8 use their first 8 characters.
  host().ClearTranscript();
  // The first two records, name and object, are used up and only the third is handed on. A zero
  // object is shown as "none".
  EXPECT_EQ(Message(NodeRoutineByName, {AttrStr(0, "ZOLZMEMLEXTRA"), AttrInt(0, 0), AttrInt(0, 1)}), 0);
  EXPECT_EQ(Transcript("routine"), (std::vector<std::string>{"ZOLZMEML for object none with 1 record"}));
}

TEST_F(NodeMessagesTest, HostNodeServicesAndNodeClassesAreReached) {
  // The simulated host answers 7 for this message, which shows that the control returns the host's
  // answer unchanged.
  host().area<sim::Nodes>().SetAnswer(NodeRootExplorer, 7);
  EXPECT_EQ(Message(NodeRootLibraries, {AttrInt(0, 1)}), 0);
  EXPECT_EQ(Message(NodeRootExplorer, {}), 7);
  EXPECT_EQ(Message(NodeHost2009, {}), 0);
  EXPECT_EQ(Transcript("node"), (std::vector<std::string>{"host node message 0x2004 with 1 record",
                                                          "host node message 0x2015 with 0 records",
                                                          "host node message 0x2009 with 0 records"}));
  // Node classes not built yet answer nothing the control passes on.
  for (int32_t m : {NodeRegistryOpen, NodeRegistryKey, NodeHostFolderInit, NodeFavoriteInit, NodeHostFolderInitKeepCase})
    EXPECT_EQ(Message(m, {}), 0) << m;
  // Messages of the range it does not handle go to the tree.
  EXPECT_EQ(Message(NodeRootDataSet, {}), 0);
  // 8214 is 0x2016, the number right after the 0x2015 that went to the host above.
  EXPECT_TRUE(host().TranscriptHas("tree", "message 8214"));
}

// The host's roots: the Explorer root, then those CORE\EXPLORER\INIT switches on, in the
// order of its keys; Files puts the favourites below the Explorer root.  When the module
// builds them again (its Explorer item removed), the old roots go.
TEST_F(NodeMessagesTest, TheHostsRootsAreThoseTheInitialNodesSwitchOn) {
  const struct {
    std::vector<std::pair<std::string, std::string>> init;
    std::vector<std::string> top, belowRoot;
  } cases[] = {
      {{{"Filerefs", "On"}, {"Files", "Off"}, {"Libraries", "On"}, {"Extensions", "Off"}, {"Results", "Off"}},
       {"Explorer", "File Shortcuts", "Libraries"},
       {}},
      {{{"Results", "On"}, {"Libraries", "Off"}, {"Extensions", "On"}, {"Filerefs", "on"}, {"Files", "On"}},
       {"Explorer", "Results", "Extensions"},
       {"Favorite Folders"}},
      {{{"SOLUTIONS", "On"}, {"Libraries", "On"}}, {"Explorer", "Libraries"}, {}},
  };
  // Only the exact value "On" counts: "on" for Filerefs gives no File Shortcuts root in the second
  // case. A key without a root, such as SOLUTIONS, adds nothing.
  for (const auto& c : cases) {
    zoltest::SetInitialRoots(c.init);
    // Only the Explorer root is deleted here. The other roots of the previous case still stand, so
    // the check of the top level also shows that rebuilding cleared them.
    if (NodeRecord* root = Node({"Explorer"})) {
      ASSERT_EQ(Message(TreeDelete, {Arg(root)}), 0);
    }
    ASSERT_EQ(Message(NodeRootExplorer, {}), 0);
    EXPECT_EQ(Children(nullptr), c.top) << c.top.back();
    EXPECT_EQ(Children(Node({"Explorer"})), c.belowRoot) << c.top.back();
  }
}

TEST_F(NodeMessagesTest, RenameChangesOnlyTheNodesOwnOutlineEntry) {
  ASSERT_EQ(Add(nullptr, {"one", "two"}), 0);
  ASSERT_EQ(Add(Node({"one"}), {"src"}), 0);
  ASSERT_EQ(Add(Node({"two"}), {"src"}), 0);
  // A copy of the record with a new name and length is sent; the tree's own record still says
  // "src" until the message is handled. Two nodes are called "src", so a match by name alone could
  // change the wrong outline entry.
  NodeRecord renamed = *Node({"two", "src"});
  char name[] = "lib";
  renamed.name = name;
  renamed.length = 3;
  // One record, as the host-file handler sends it; the answer stays the failing one.
  EXPECT_EQ(Message(TreeRename, {Arg(&renamed)}), StatusFailed);
  EXPECT_EQ(Outline().items, (std::vector<std::string>{"one", "    src", "two", "    lib"}));
  EXPECT_EQ(Children(Node({"two"})), (std::vector<std::string>{"lib"}));
}

// A node class that deletes a node from the tree while it handles a command, as a key
// or folder delete does.
NodeRecord* g_doomed = nullptr;
// Sends the delete straight to the tree control, found through an attribute, and not to the node
// list. The node list therefore has to bring its outline into line without having been asked for a
// delete itself. Other events, and calls while g_doomed is null, do nothing.
Status DeleteOnCommand(ControlHandle* control, NodeEvent* event, ControlAttribute*, int32_t) {
  if (event->kind != NodeNotified || !g_doomed) return 0;
  ControlAttribute tree = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &tree, 1);
  ControlAttribute gone = Arg(g_doomed);
  return ControlMethods(static_cast<ControlHandle*>(AttrValuePointer(tree)), TreeDelete, &gone, 1);
}

TEST_F(NodeMessagesTest, ANodeDeletedByACommandLeavesTheOutlineWithItsChildren) {
  CallbackHandle handler = Handle(&DeleteOnCommand);
  ASSERT_EQ(Add(nullptr, {"lib", "other"}, false, {}, 7, handler), 0);
  ASSERT_EQ(Add(Node({"lib"}), {"old", "keep"}, false, {}, 7, handler), 0);
  ASSERT_EQ(Add(Node({"lib", "old"}), {"x", "y"}, false, {}, 7, handler), 0);
  // The outline holds lib, old, x, y, keep, other, so the chosen entry is number 5. Once old and
  // its two children are gone, keep is number 2 and other is number 3.
  host().area<sim::Controls>().TreeSelect(Tree(), Node({"lib", "keep"}));
  g_doomed = Node({"lib", "old"});
  EXPECT_EQ(Message(NodeNotifyCurrent, {}), 0);
  // The node no longer exists, so the pointer is cleared before the selection below can call the
  // handler again.
  g_doomed = nullptr;
  EXPECT_EQ(Outline().items, (std::vector<std::string>{"lib", "    keep", "other"}));
  EXPECT_EQ(Outline().chosen, 2);
  // The entries left lead to their own nodes.
  ASSERT_TRUE(host().area<sim::Controls>().Select(Outline(), {3}));
  EXPECT_EQ(Tree().tree->current, Node({"other"}));
}

TEST_F(NodeMessagesTest, SelectAnswersFailedAndMovesTheOutline) {
  ASSERT_EQ(Add(nullptr, {"a", "b"}), 0);
  // StatusFailed is the answer even though the node is selected, so the outline and the tree's
  // current node show that it worked.
  EXPECT_EQ(Message(TreeSelect, {Arg(Node({"b"}))}), StatusFailed);
  EXPECT_EQ(Outline().chosen, 2);
  EXPECT_EQ(Tree().tree->current, Node({"b"}));
  // A node the tree does not hold: the tree's refusal is answered, the outline stays.
  NodeRecord stranger{};
  EXPECT_EQ(Message(TreeSelect, {Arg(&stranger)}), StatusFailed);
  EXPECT_EQ(Outline().chosen, 2);
  // The tree's refusal also raises one fault, which is collected here.
  EXPECT_EQ(TakeFaults().size(), 1u);
  EXPECT_EQ(Message(TreeInsert, {}), StatusFailed);
}

TEST_F(NodeMessagesTest, ReplaceViewMakesAndDropsTheView) {
  std::vector<ControlAttribute> make = {AttrInt(0, ClassList), AttrInt(0, 0)};
  ASSERT_EQ(Message(NodeReplaceView, make), 0);
  // The control writes the address of the new view into the second record, so the test passes an
  // array it can read afterwards.
  ControlAttribute ask[] = {make[0], make[1]};
  ASSERT_EQ(ControlMethods(control_, NodeReplaceView, ask, 2), 0);
  EXPECT_NE(AttrValuePointer(ask[1]), nullptr);
  EXPECT_NE(Control("Explorer", "list#1"), nullptr);
  // A class of -1 drops the view and makes no new one. Both records are still needed: the same
  // request with one is refused.
  std::vector<ControlAttribute> none = {AttrInt(0, -1), AttrInt(0, 0)};
  EXPECT_EQ(Message(NodeReplaceView, none), 0);
  EXPECT_EQ(Control("Explorer", "list#1"), nullptr);
  EXPECT_EQ(Message(NodeReplaceView, {AttrInt(0, -1)}), StatusFailed);
  // A later layout leaves the view out.
  ControlAttribute moved = AttrInt(attr::Width, 700);
  EXPECT_EQ(ControlSetAttributes(control_, &moved, 1), 0);
}

TEST_F(NodeMessagesTest, RefreshSelectsTheCurrentNodeAgain) {
  ASSERT_EQ(Add(nullptr, {"a"}), 0);
  EXPECT_EQ(Message(TreeRefresh, {}), 0);  // no current node: nothing
  host().area<sim::Controls>().TreeSelect(Tree(), Node({"a"}));
  // The selection above is forgotten here, so the single event left comes from the refresh.
  Heard().clear();
  EXPECT_EQ(Message(TreeRefresh, {}), 0);
  ASSERT_EQ(Heard().size(), 1u);
  EXPECT_EQ(Heard()[0].kind, TreeEventSelected);
}

}  // namespace
