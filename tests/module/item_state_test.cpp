/*
 * Sets the check and grey states of menu items and compares two places: the host's own menu item
 * and the list of records hanging from the frame. The host is told in every case tried here, but
 * records are kept only while the batch_driver variable is a text variable in force. Each record
 * holds both states of one item and lives in the session's pool until the frame is destroyed.
 */
#include <vector>

#include "module/host_calls.h"
#include "module/item_state.h"
#include "simhost/session/session_area.h"
#include "tests/support/test_frame.h"

namespace {

// The value of a state that has not been set for an item that already has a record through its
// other state.
constexpr uint32_t kNone = ItemStateNone;


using zolzu2::YUGRITM;
using zolzu2::YUSTITM;

class ItemStateTest : public zoltest::FrameTest {
 protected:
  ItemStateTest() : FrameTest("Menus") {}
  MacroVarEntry& BatchDriver() { return host().area<sim::SessionArea>().SetVariable("batch_driver", "1"); }
  // (item, check state, grey state) of each record, in list order; the back links checked.
  std::vector<std::vector<uint32_t>> Records() {
    // Checks each back link during the forward walk, so a record linked in one direction only is
    // noticed whichever test reads the list.
    std::vector<std::vector<uint32_t>> out;
    const ItemStateRecord* previous = nullptr;
    for (const ItemStateRecord* r = frame()->itemStates; r; previous = r, r = r->next) {
      EXPECT_EQ(r->prev, previous);
      out.push_back({r->item, r->checkState, r->greyState});
    }
    return out;
  }
  sim::SimFrame::MenuItem HostItem(int32_t item) { return Frame("Menus")->menuItems[item]; }
  // Counts the live blocks of the pool the records come from, which shows whether they were given
  // back.
  int64_t SessionBlocks() { return host().pools().LiveBlocks(host().Session()->owner.pool); }
};

TEST_F(ItemStateTest, WithoutABatchDriverOnlyTheHostIsTold) {
  // No variable, a variable of another kind, one not in force.
  std::vector<std::pair<uint32_t, uint32_t>> entries = {{0, 0}, {1, 1}, {MacroVarText, 0}};
  // The pair of zeros means that the variable is not set at all. It must come first, because a
  // variable set in one round is still there in the next.
  for (auto [kind, active] : entries) {
    if (kind != 0) {
      MacroVarEntry& e = BatchDriver();
      e.kind = kind;
      e.active = active;
    }
    YUSTITM(frame(), 5, 1);
    YUGRITM(frame(), 6, 1);
    EXPECT_EQ(frame()->itemStates, nullptr) << kind << " " << active;
  }
  EXPECT_EQ(HostItem(5).check, 1);
  EXPECT_EQ(HostItem(6).grey, 1);
}

TEST_F(ItemStateTest, UnderABatchDriverEachItemKeepsOneRecordOfBothStates) {
  BatchDriver();
  YUSTITM(frame(), 5, 1);
  YUGRITM(frame(), 5, 0);
  YUGRITM(frame(), 3, 1);
  YUSTITM(frame(), 7, 1);
  YUSTITM(frame(), 5, 0);
  YUSTITM(frame(), 4, 1);
  // New records go to the end in order of first use, not sorted by item: 5, 3, 7, 4. Item 5 is set
  // to checked, then not greyed, then unchecked, and its single record ends as 0 and 0.
  EXPECT_EQ(Records(), (std::vector<std::vector<uint32_t>>{{5, 0, 0}, {3, kNone, 1}, {7, 1, kNone}, {4, 1, kNone}}));
  EXPECT_EQ(HostItem(5).check, 0);
  EXPECT_EQ(HostItem(3).grey, 1);

  // The records go with the frame.
  EXPECT_EQ(SessionBlocks(), 4);
  DestroyFrame();
  EXPECT_EQ(SessionBlocks(), 0);
}

TEST_F(ItemStateTest, ARecordThatCannotBeMadeIsReportedAndTheHostStillTold) {
  BatchDriver();
  YUSTITM(frame(), 1, 1);
  // With 0 the next allocation already fails; -1 below lifts the limit again.
  host().pools().FailAfter(host().Session()->owner.pool, 0);
  YUSTITM(frame(), 2, 1);
  YUGRITM(frame(), 3, 1);
  YUSTITM(frame(), 1, 0);  // an item with a record needs no memory
  host().pools().FailAfter(host().Session()->owner.pool, -1);
  EXPECT_EQ(Transcript("output"),
            (std::vector<std::string>{"3: YUSTITM: memory failure1 ", "3: YUGRITM: memory failure1 "}));
  // Items 2 and 3 leave no half-made record behind, and item 1 still changed from 1 to 0 while
  // memory was short.
  EXPECT_EQ(Records(), (std::vector<std::vector<uint32_t>>{{1, 0, kNone}}));
  EXPECT_EQ(HostItem(2).check, 1);
  EXPECT_EQ(HostItem(3).grey, 1);
}

}  // namespace
