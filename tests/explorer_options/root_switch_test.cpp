// The initial root nodes read and switched by one rule, and a switch over keys changed
// since the page was read: what the window shows and its changed state follow what is
// stored.
#include <string>
#include <vector>

#include "tests/explorer_options/options_fixture.h"

namespace {

using Keys = std::vector<std::string>;

class RootSwitchTest : public zoltest::OptionsTest {
 protected:
  // The keys, with nothing of an earlier case left in the user's layer.
  void Roots(const std::vector<std::pair<std::string, std::string>>& keys) {
    registry().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "INIT"}}, true);
    InitKeys(keys);
  }
};

TEST_F(RootSwitchTest, TheDataReadsOnOnlyWithItsOwnCaseAndAddEndsWithTheRootOn) {
  struct Case {
    const char* data;
    int32_t icon;         // as page 4 shows it
    const char* stored;   // after Add
  } cases[] = {
      {"On", 156, "On"},      {"Onward", 156, "Onward"}, {"ON", 523, "On"},
      {"on", 523, "On"},      {"oN", 523, "On"},         {"Off", 523, "On"},
  };
  for (const Case& c : cases) {
    Roots({{"Results", c.data}});
    ASSERT_EQ(Open("select 4 in choice#1"), StatusCancelled) << c.data;
    EXPECT_EQ(seen_.rows, Keys{std::string("Results|") + c.data + "|" + std::to_string(c.icon)}) << c.data;

    ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Add...\""), StatusCancelled) << c.data;
    EXPECT_EQ(StoredInit(), Keys{std::string("Results=") + c.stored}) << c.data;
    const std::string shown = c.icon == 156 ? c.data : "On";
    EXPECT_EQ(seen_.rows, Keys{"Results|" + shown + "|156"}) << c.data;
  }
}

TEST_F(RootSwitchTest, ResetLeavesDataThatReadsOffAsItIs) {
  for (const char* data : {"ON", "on", "Off"}) {
    Roots({{"Results", data}});
    ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Remove\""), StatusCancelled) << data;
    EXPECT_EQ(StoredInit(), Keys{std::string("Results=") + data}) << data;
    EXPECT_EQ(seen_.ok, "OK") << data;
  }
}

TEST_F(RootSwitchTest, AKeyThatNamesAnotherNodeSinceIsListedAsItIsNow) {
  InitKeys({{"Filerefs", "On"}, {"Files", "Off"}, {"Libraries", "On"}});
  // While the window waits, the last key comes to name another node: the switch reads the
  // page again and writes only the switched row's key, and the list shows the new node.
  Midway([this] { InitKeys({{"Filerefs", "On"}, {"Files", "Off"}, {"Results", "On"}}); }, "press \"Add...\"");
  uint32_t flag = 0;
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1", "press \"Close\"", &flag), 0);
  EXPECT_TRUE(Transcript("box").empty());
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Files=On", "Results=On"}));
  EXPECT_EQ(seen_.rows, (Keys{"File Shortcuts|On|156", "Favorite Folders|On|156", "Results|On|156"}));
  EXPECT_EQ(seen_.ok, "Close");
  EXPECT_TRUE(seen_.cancelGreyed);
  EXPECT_EQ(flag, 1u);
}

}  // namespace
