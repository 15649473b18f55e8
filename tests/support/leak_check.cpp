// Under the sanitizers a test binary runs whole, so the leak check at its end would name no
// test: the end of each test checks for the memory it left unreachable instead, and a leak
// fails that test (the report stands above its name).
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

namespace {

class PerTestLeakCheck : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the test left memory unreachable";
  }
};

const bool kPerTestLeakCheck = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new PerTestLeakCheck);
  return true;
}();

}  // namespace
