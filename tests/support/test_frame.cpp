/*
 * Makes a modal frame with one client window through host calls and closes it again, with a
 * fixture that keeps a shown one between the host's set-up and tear-down.
 */
#include "tests/support/test_frame.h"

#include "module/host_calls.h"

namespace zoltest {

TestFrame::TestFrame(const char* title, int32_t row, int32_t column, int32_t rows, int32_t columns) {
  // A frame that was not made would let a test pass over nothing.
  if (HostFrameCreate(zolzu2::Session(), &frame_, FrameCreateModal, title, 0) != 0 || frame_ == nullptr) {
    ADD_FAILURE() << "HostFrameCreate refused the test frame \"" << title << "\"";
    frame_ = nullptr;
    return;
  }
  EXPECT_EQ(HostFrameSetGeometry(frame_, row, column, rows, columns), 0) << title;
  EXPECT_EQ(HostFrameCreateWindow(frame_, &frame_->client, 1, 1, 999, 999, 0), 0) << title;
}

void TestFrame::Destroy() {
  if (frame_) {
    HostFrameClose(frame_);
    HostFrameDestroy(frame_);
  }
  // Cleared so that the destructor does nothing after a test's own Destroy().
  frame_ = nullptr;
}

void FrameTest::SetUp() {
  HostTest::SetUp();
  frame_.emplace(title_);
  // The constructor can only record a failure; this assertion keeps the test body from running
  // without a frame.
  ASSERT_NE(frame_->get(), nullptr);
  ASSERT_EQ(HostFrameShow(frame_->get()), 0);
}

void FrameTest::TearDown() {
  frame_.reset();
  HostTest::TearDown();
}

}  // namespace zoltest
