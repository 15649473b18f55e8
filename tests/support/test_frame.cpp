#include "tests/support/test_frame.h"

#include "module/host_calls.h"

namespace zoltest {

TestFrame::TestFrame(const char* title, int32_t row, int32_t column, int32_t rows, int32_t columns) {
  HostFrameCreate(zolzu2::Session(), &frame_, FrameCreateModal, title, 0);
  HostFrameSetGeometry(frame_, row, column, rows, columns);
  HostFrameCreateWindow(frame_, &frame_->client, 1, 1, 999, 999, 0);
}

void TestFrame::Destroy() {
  if (frame_) HostFrameDestroy(frame_);
  frame_ = nullptr;
}

void FrameTest::SetUp() {
  HostTest::SetUp();
  frame_.emplace(title_);
  HostFrameShow(frame_->get());
}

void FrameTest::TearDown() {
  frame_.reset();
  HostTest::TearDown();
}

}  // namespace zoltest
