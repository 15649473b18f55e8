// Frames of a test's own: one to open dialogs over or to make controls in, and a fixture
// that holds a shown one.
#pragma once
#include <cstdint>
#include <optional>

#include "tests/support/host_test.h"

namespace zoltest {

// A frame with one client window, placed as a parent window is; destroyed when this goes,
// unless the test destroyed it first.
class TestFrame {
 public:
  explicit TestFrame(const char* title = "Explorer", int32_t row = 5, int32_t column = 10, int32_t rows = 20,
                     int32_t columns = 60);
  ~TestFrame() { Destroy(); }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

  HostFrame* get() const { return frame_; }
  HostWindow* window() const { return frame_ ? frame_->client : nullptr; }
  // For a test of what destroying the frame does.
  void Destroy();

 private:
  HostFrame* frame_ = nullptr;
};

// A test whose controls go into a shown frame of that title.
class FrameTest : public HostTest {
 protected:
  explicit FrameTest(const char* title) : title_(title) {}
  void SetUp() override;
  void TearDown() override;

  HostFrame* frame() const { return frame_->get(); }
  HostWindow* window() const { return frame_->window(); }
  void DestroyFrame() { frame_->Destroy(); }

 private:
  const char* title_;
  std::optional<TestFrame> frame_;
};

}  // namespace zoltest
