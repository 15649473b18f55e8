// The Explorer Options window and its type editor ask the host for a frame that may hold
// a pane first and for a plain one only when that is refused.
#include "simhost/windows/frames.h"
#include "tests/explorer_options/options_fixture.h"

namespace {

class FrameCheckTest : public zoltest::OptionsTest {
 protected:
  Status Editor() {
    Steps("close");
    zolzu2::ExplorerOptionsRecord options{};
    options.frame = parent_->get();
    options.page = zolzu2::PageFiles;
    char type[zolzu2::OptionsTextCapacity] = "TXT", description[zolzu2::OptionsTextCapacity] = {};
    int32_t icon = -1;
    uint32_t changed = 0;
    return zolzu2::ExplorerTypeEditor(0, &options, type, description, &icon, &changed);
  }
};

TEST_F(FrameCheckTest, AFrameRefusedWithAPaneIsAskedForPlain) {
  host().FailService<sim::svc::HostFrameCheck>(1);
  EXPECT_EQ(Open(""), StatusCancelled);
  EXPECT_TRUE(seen_.open);
  EXPECT_EQ(host().CallCount<sim::svc::HostFrameCheck>(), 2);
  EXPECT_FALSE(host().TranscriptHas("message", "could not be opened"));

  host().FailService<sim::svc::HostFrameCheck>(1);
  EXPECT_EQ(Editor(), StatusCancelled);
  EXPECT_EQ(host().CallCount<sim::svc::HostFrameCheck>(), 4);
  EXPECT_TRUE(host().TranscriptHas("frame", "\"Modify Type\""));
}

TEST_F(FrameCheckTest, AFrameRefusedBothWaysOpensNothing) {
  host().FailService<sim::svc::HostFrameCheck>(1);
  host().FailService<sim::svc::HostFrameCheck>(2);
  EXPECT_EQ(Open(""), StatusFailed);
  EXPECT_FALSE(seen_.open);
  EXPECT_TRUE(host().TranscriptHas("message", "The Explorer Options window could not be opened."));
}

// The host answers each kind of frame apart: the window and the editor open whenever one
// kind is left, asking for the plain kind only when the one that may hold a pane is
// refused.
TEST_F(FrameCheckTest, EachKindOfFrameIsAskedForInItsTurn) {
  const struct {
    std::vector<int32_t> refused;
    bool opens;
    int64_t checks;  // of each opening
  } cases[] = {{{}, true, 1}, {{1}, true, 2}, {{0}, true, 1}, {{0, 1}, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.refused));
    host().area<sim::Frames>().refusedChecks = c.refused;
    int64_t before = host().CallCount<sim::svc::HostFrameCheck>();
    seen_ = {};
    EXPECT_EQ(Open(""), c.opens ? StatusCancelled : StatusFailed);
    EXPECT_EQ(seen_.open, c.opens);
    EXPECT_EQ(host().CallCount<sim::svc::HostFrameCheck>() - before, c.checks);
    before = host().CallCount<sim::svc::HostFrameCheck>();
    if (c.opens) {
      EXPECT_EQ(Editor(), StatusCancelled);
      EXPECT_EQ(host().CallCount<sim::svc::HostFrameCheck>() - before, c.checks);
    }
  }
  host().area<sim::Frames>().refusedChecks.clear();
}

}  // namespace
