#include <string>
#include <vector>

#include "module/host_calls.h"
#include "tests/support/host_test.h"

namespace {

using ModalDepthTest = zoltest::HostTest;

// Each modal loop nests on the stack: past the fixed depth a frame or a box is refused with
// a message, and room made by closing one lets the next one open.
TEST_F(ModalDepthTest, TheDepthIsFixedAndFreedRoomIsUsedAgain) {
  std::vector<HostFrame*> open;
  for (int i = 0; i < sim::Frames::kModalDepth; ++i) {
    HostFrame* f = nullptr;
    ASSERT_EQ(HostFrameCreate(zolzu2::Session(), &f, FrameCreateModal, "Deep", 0), 0) << i;
    open.push_back(f);
  }
  HostFrame* extra = nullptr;
  EXPECT_EQ(HostFrameCreate(zolzu2::Session(), &extra, FrameCreateModal, "One more", 0), StatusFailed);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(HostMessageBox(nullptr, nullptr, "Full", 4, 0), AnswerOk);
  EXPECT_EQ(zoltest::LastOf(Transcript("frame")), "refused the box \"Full\": modal windows nest 64 deep at most");
  // A frame that is not modal does not count.
  HostFrame* plain = nullptr;
  EXPECT_EQ(HostFrameCreate(zolzu2::Session(), &plain, 0, "Plain", 0), 0);
  HostFrameDestroy(plain);

  HostFrameDestroy(open.back());
  open.pop_back();
  EXPECT_EQ(HostFrameCreate(zolzu2::Session(), &extra, FrameCreateModal, "One more", 0), 0);
  open.push_back(extra);
  for (HostFrame* f : open) HostFrameDestroy(f);
}

}  // namespace
