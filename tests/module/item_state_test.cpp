#include <utility>
#include <vector>

#include "module/host_calls.h"
#include "module/item_state.h"
#include "simhost/session/session_area.h"
#include "tests/support/host_test.h"

namespace {

using zolzu2::YUGRITM;
using zolzu2::YUSTITM;

class ItemStateTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    HostFrameCreate(zolzu2::Session(), &frame_, FrameCreateModal, "Menus", 0);
  }
  void TearDown() override {
    if (frame_) HostFrameDestroy(frame_);
    HostTest::TearDown();
  }
  MacroVarEntry& BatchDriver() { return host().area<sim::SessionArea>().SetVariable("batch_driver", "1"); }
  // (item, check state, grey state) of each record, in list order; the back links checked.
  std::vector<std::vector<uint32_t>> Records() {
    std::vector<std::vector<uint32_t>> out;
    const ItemStateRecord* previous = nullptr;
    for (const ItemStateRecord* r = frame_->itemStates; r; previous = r, r = r->next) {
      EXPECT_EQ(r->prev, previous);
      out.push_back({r->item, r->checkState, r->greyState});
    }
    return out;
  }
  sim::SimFrame::MenuItem HostItem(int32_t item) { return Frame("Menus")->menuItems[item]; }
  int64_t SessionBlocks() { return host().pools().LiveBlocks(host().Session()->owner.pool); }
  HostFrame* frame_ = nullptr;
};

TEST_F(ItemStateTest, WithoutABatchDriverOnlyTheHostIsTold) {
  // No variable, a variable of another kind, one not in force.
  std::vector<std::pair<uint32_t, uint32_t>> entries = {{0, 0}, {1, 1}, {MacroVarText, 0}};
  for (auto [kind, active] : entries) {
    if (kind != 0) {
      MacroVarEntry& e = BatchDriver();
      e.kind = kind;
      e.active = active;
    }
    YUSTITM(frame_, 5, 1);
    YUGRITM(frame_, 6, 1);
    EXPECT_EQ(frame_->itemStates, nullptr) << kind << " " << active;
  }
  EXPECT_EQ(HostItem(5).check, 1);
  EXPECT_EQ(HostItem(6).grey, 1);
}

TEST_F(ItemStateTest, UnderABatchDriverEachItemKeepsOneRecordOfBothStates) {
  BatchDriver();
  YUSTITM(frame_, 5, 1);
  YUGRITM(frame_, 5, 0);
  YUGRITM(frame_, 3, 1);
  YUSTITM(frame_, 7, 1);
  YUSTITM(frame_, 5, 0);
  YUSTITM(frame_, 4, 1);
  EXPECT_EQ(Records(), (std::vector<std::vector<uint32_t>>{{5, 0, 0}, {3, 99, 1}, {7, 1, 99}, {4, 1, 99}}));
  EXPECT_EQ(HostItem(5).check, 0);
  EXPECT_EQ(HostItem(3).grey, 1);

  // The records go with the frame.
  EXPECT_EQ(SessionBlocks(), 4);
  HostFrameDestroy(std::exchange(frame_, nullptr));
  EXPECT_EQ(SessionBlocks(), 0);
}

TEST_F(ItemStateTest, ARecordThatCannotBeMadeIsReportedAndTheHostStillTold) {
  BatchDriver();
  YUSTITM(frame_, 1, 1);
  host().pools().FailAfter(host().Session()->owner.pool, 0);
  YUSTITM(frame_, 2, 1);
  YUGRITM(frame_, 3, 1);
  YUSTITM(frame_, 1, 0);  // an item with a record needs no memory
  host().pools().FailAfter(host().Session()->owner.pool, -1);
  EXPECT_EQ(Transcript("output"),
            (std::vector<std::string>{"3: YUSTITM: memory failure1 ", "3: YUGRITM: memory failure1 "}));
  EXPECT_EQ(Records(), (std::vector<std::vector<uint32_t>>{{1, 0, 99}}));
  EXPECT_EQ(HostItem(2).check, 1);
  EXPECT_EQ(HostItem(3).grey, 1);
}

}  // namespace
