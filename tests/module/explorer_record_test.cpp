/*
 * Tests the listener list kept in the explorer record, a block made on first use and reached
 * through the host's context. Listeners register a control under an id, and a notification calls
 * the Methods entry of each control with that id, newest first. The fixture's controls write what
 * they are told into one shared vector, so a test can compare both the order of delivery and the
 * order of the list. Special care goes to callbacks that change the list while it is being walked.
 */
#include "module/explorer_record.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

// A control of the test's own that records what its Methods entry is told.
struct RecordListener {
  std::string name;
  ControlHandle handle{};
  ControlMethodTable methods{};
  ListenerNode* node = nullptr;
  // Runs inside the notification, after the call has been recorded, so a test can change the list
  // at exactly that point.
  std::function<void()> onNotify;
};

struct Told {
  std::string name;
  int32_t message;
  void* data;
  int64_t length;
  int32_t count;
};
// The callback receives nothing that leads to the fixture, so the place to record is reached
// through this global, set in SetUp and cleared in TearDown.
std::vector<Told>* g_told = nullptr;

Status ListenerMethods(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count) {
  auto* l = static_cast<RecordListener*>(control->instance);
  // The event arrives as two attributes: the data pointer in the first and its length in the
  // second.
  g_told->push_back({l->name, message, AttrValuePointer(list[0]), list[1].value, count});
  if (l->onNotify) l->onNotify();
  return 0;
}

class ListenerTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_told = &told_;
  }
  void TearDown() override {
    g_told = nullptr;
    // Frees the callbacks made with this fixture as their owner while the host is still up, hence
    // before the base TearDown.
    host().FreeCallbacksOf(this);
    HostTest::TearDown();
  }
  RecordListener& Add(uint64_t id, std::string name) {
    RecordListener& l = listeners_.emplace_back();
    l.name = std::move(name);
    l.handle.instance = &l;
    l.handle.methods = &l.methods;
    // The Methods slot is filled before the control is registered, so that a notification finds an
    // entry to call.
    l.methods.slot[SlotMethods] = host().MakeHostCallback(&ListenerMethods, this);
    EXPECT_EQ(CallRoutine<routine::ListenerAdd>(id, &l.handle, &l.node), 0);
    return l;
  }
  zolzu2::ExplorerRecord* Record() {
    return static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord);
  }
  // The names along the list from its head, after checking both links of every node.
  std::string Walk() {
    std::string names;
    const ListenerNode* prev = nullptr;
    for (const ListenerNode* n = Record()->listenerHead; n != nullptr; prev = n, n = n->next) {
      EXPECT_EQ(n->prev, prev);
      names += static_cast<RecordListener*>(n->object->instance)->name;
    }
    return names;
  }
  std::string ToldNames() {
    std::string names;
    for (const Told& t : told_) names += t.name;
    return names;
  }
  // A deque, because adding at its end leaves earlier elements in place. The list holds pointers
  // to their handles, tests hold references to them, and one test adds a listener from within
  // another's callback.
  std::deque<RecordListener> listeners_;
  std::vector<Told> told_;
};

TEST_F(ListenerTest, AnyFirstUserMakesTheRecordZeroFilledFromTheOwnersPool) {
  MemoryPool* pool = host().HostOwnerRecord()->pool;
  const int64_t before = host().pools().LiveBlocks(pool);
  ASSERT_EQ(Record(), nullptr);
  // No listener has this id, yet the call still makes the record and succeeds.
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, nullptr, 0u), 0);
  zolzu2::ExplorerRecord* record = Record();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(host().pools().LiveBlocks(pool), before + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  // Checks each byte, padding included, and not just the named fields.
  for (size_t i = 0; i < sizeof *record; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(zolzu2::ReachExplorerRecord(), record);
  EXPECT_EQ(host().pools().LiveBlocks(pool), before + 1);
}

TEST_F(ListenerTest, ARecordThatCannotBeMadeIsReported) {
  host().pools().FailAfter(host().HostOwnerRecord()->pool, 0);
  RecordListener l;
  // A marker that a failed Add must leave untouched: the node is written on success only.
  ListenerNode* node = reinterpret_cast<ListenerNode*>(0x1);
  EXPECT_EQ(CallRoutine<routine::ListenerAdd>(uint64_t{5}, &l.handle, &node), StatusFailed);
  EXPECT_EQ(node, reinterpret_cast<ListenerNode*>(0x1));
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, nullptr, 0u), StatusFailed);
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{5}), StatusFailed);
  EXPECT_EQ(Record(), nullptr);
  host().pools().FailAfter(host().HostOwnerRecord()->pool, -1);
  // With the pool working again the same call succeeds, so the earlier failure was not remembered.
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{5}), 0);
  EXPECT_NE(Record(), nullptr);
}

TEST_F(ListenerTest, NotifyReachesTheNewestRegistrationsOfTheIdFirst) {
  Add(5, "A");
  Add(7, "B");
  Add(5, "C");
  EXPECT_EQ(Walk(), "CBA");
  char data[] = "abc";
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, static_cast<void*>(data), 3u), 0);
  // B lies between C and A in the list but has another id, so it is passed over without ending the
  // walk.
  ASSERT_EQ(ToldNames(), "CA");
  for (const Told& t : told_) {
    EXPECT_EQ(t.message, 9);
    EXPECT_EQ(t.data, data);
    EXPECT_EQ(t.length, 3);
    EXPECT_EQ(t.count, 2);
  }
  told_.clear();
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{7}, nullptr, nullptr, 0u), 0);
  ASSERT_EQ(ToldNames(), "B");
  EXPECT_EQ(told_[0].data, nullptr);
  EXPECT_EQ(told_[0].length, 0);
  // An id without listeners is not an error.
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{8}, nullptr, nullptr, 0u), 0);
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{5}), 0);
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{7}), 0);
}

TEST_F(ListenerTest, RemoveUnlinksOnceAndIsHarmlessAgain) {
  RecordListener& a = Add(1, "A");
  RecordListener& b = Add(2, "B");
  RecordListener& c = Add(3, "C");
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(c.node), 0);  // the head
  EXPECT_EQ(Walk(), "BA");
  // The variable still holds the old node. Removing it again, or removing null, answers
  // StatusFailed and leaves the list as it was.
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(c.node), StatusFailed);
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(static_cast<ListenerNode*>(nullptr)), StatusFailed);
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(a.node), 0);  // the last
  EXPECT_EQ(Walk(), "B");
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(b.node), 0);
  EXPECT_EQ(Record()->listenerHead, nullptr);
  EXPECT_EQ(CallRoutine<routine::ListenerRemove>(b.node), StatusFailed);
}

TEST_F(ListenerTest, RemoveAllKeepsTheOthersLinked) {
  // Lower-case names get id 9 and upper-case ones id 1, which places the nodes to be removed at
  // the head, in the middle and at the end of the list.
  for (const char* name : {"x", "A", "y", "B", "z"}) Add(name[0] >= 'a' ? 9 : 1, name);
  EXPECT_EQ(Walk(), "zByAx");
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{9}), 0);
  EXPECT_EQ(Walk(), "BA");
  // Finding nothing to remove counts as success, unlike ListenerRemove with a node that is no
  // longer linked.
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{9}), 0);
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{1}), 0);
  EXPECT_EQ(Record()->listenerHead, nullptr);
}

TEST_F(ListenerTest, ListenersMayRemoveThemselvesOrOthersWhileTold) {
  RecordListener& a = Add(5, "A");
  Add(5, "B");
  RecordListener& c = Add(5, "C");
  // C removes the very node being visited, so the walk must not depend on that node's next link
  // afterwards; B and A are still told.
  c.onNotify = [&c] { EXPECT_EQ(zolzu2::ListenerRemove(c.node), 0); };
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, nullptr, 0u), 0);
  EXPECT_EQ(ToldNames(), "CBA");
  EXPECT_EQ(Walk(), "BA");

  // B takes every registration of the id away, A among them, before A is reached; a
  // listener added meanwhile is not told of an event older than itself.
  told_.clear();
  // Index 1 is B, the second listener added. The list is now B, A, so B is told first and A would
  // have been next.
  listeners_[1].onNotify = [this, &a] {
    EXPECT_EQ(zolzu2::ListenerRemoveAll(5), 0);
    EXPECT_EQ(zolzu2::ListenerRemove(a.node), StatusFailed);
    Add(5, "D");
  };
  EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, nullptr, 0u), 0);
  EXPECT_EQ(ToldNames(), "B");
  EXPECT_EQ(Walk(), "D");
  EXPECT_EQ(CallRoutine<routine::ListenerRemoveAll>(uint64_t{5}), 0);
}

}  // namespace
