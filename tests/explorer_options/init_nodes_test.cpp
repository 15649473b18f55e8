// Switching the Explorer's initial root nodes from page 4: only the switched node's key is
// written, each row to the key of its own node.
#include <string>
#include <vector>

#include "host/registry.h"
#include "tests/explorer_options/options_fixture.h"
#include "tests/support/registry_values.h"

namespace {

using Keys = std::vector<std::string>;

class InitNodesTest : public zoltest::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    InitKeys({{"Filerefs", "On"}, {"Files", "Off"}, {"Libraries", "On"}});
  }
};

TEST_F(InitNodesTest, AddAndResetSwitchTheSelectedNodeAndTheFlagReachesTheCaller) {
  uint32_t flag = 0;
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1\npress \"Add...\"", "press \"Close\"", &flag), 0);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Files=On", "Libraries=On"}));
  EXPECT_EQ(seen_.rows.at(1), "Favorite Folders|On|156");
  EXPECT_EQ(seen_.ok, "Close");
  EXPECT_TRUE(seen_.cancelGreyed);
  EXPECT_EQ(flag, 1u);

  ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Remove\"", "press \"Close\"", &flag), 0);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=Off", "Files=On", "Libraries=On"}));
  EXPECT_EQ(flag, 1u);
}

TEST_F(InitNodesTest, ASwitchToTheStateShownDoesNothing) {
  uint32_t flag = 0;
  ASSERT_EQ(Open("select 4 in choice#1\nselect 3 in list#1\npress \"Add...\"\nselect 2 in list#1\npress \"Remove\"",
                 "press \"OK\"", &flag),
            0);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Files=Off", "Libraries=On"}));
  EXPECT_EQ(seen_.ok, "OK");
  EXPECT_FALSE(seen_.cancelGreyed);
  EXPECT_EQ(flag, 0u);
}

TEST_F(InitNodesTest, DataNeitherOnNorOffSwitchedOnBecomesOn) {
  InitKeys({{"Libraries", "x"}});
  ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Add...\""), StatusCancelled);
  EXPECT_EQ(StoredInit(), Keys{"Libraries=On"});
}

TEST_F(InitNodesTest, NodesShownAlikeEachTakeTheirOwnSwitch) {
  InitKeys({{"Libraries2", "Off"}, {"Libraries", "Off"}});
  ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Add...\""), StatusCancelled);
  EXPECT_EQ(StoredInit(), (Keys{"Libraries2=On", "Libraries=Off"}));
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1\npress \"Add...\""), StatusCancelled);
  EXPECT_EQ(StoredInit(), (Keys{"Libraries2=On", "Libraries=On"}));
}

TEST_F(InitNodesTest, HiddenKeysKeepTheirValuesAndAnUnreadableOneIsLeft) {
  // Files hidden on the fixed-size display holds a number; SOLUTIONS, hidden and last,
  // fails its next open.
  InitKeys({{"Filerefs", "Off"}, {"Files", "Off"}, {"Libraries", "Off"}, {"SOLUTIONS", "On"}});
  registry().SetWritable(sim::RegistryView::System, true);
  const int32_t number = 5;
  ASSERT_EQ(registry().SetValueAt({sim::RegistryView::System, {"CORE", "EXPLORER", "INIT", "2"}}, "Files",
                                  RegistrySigned, std::string(reinterpret_cast<const char*>(&number), 4)),
            0);
  registry().SetWritable(sim::RegistryView::System, false);
  display().flags |= DisplayFixedSize;
  // The page read again before the write meets it as the first read did: not listed.
  Midway([this] { registry().FailKeyPath("CORE\\EXPLORER\\INIT\\4"); }, "press \"Add...\"");
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1"), StatusCancelled);
  EXPECT_EQ(seen_.rows, (std::vector<std::string>{"File Shortcuts|Off|523", "Libraries|On|156"}));
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=Off", "Files=(type 5)", "Libraries=On", "SOLUTIONS=On"}));
}

// A node's data one byte longer than a row's cell: a row would hold it cut, and a switch
// of another node would write it back so.  It is read as the unreadable are, and left whole.
TEST_F(InitNodesTest, ANodeLongerThanARowHoldsIsLeftWhole) {
  const std::string longer = "On" + std::string(zolzu2::OptionsTextCapacity - 2, 'x');
  InitKeys({{"Filerefs", "Off"}, {"Libraries", longer}});
  ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npress \"Add...\""), StatusCancelled);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Libraries=" + longer}));
}

TEST_F(InitNodesTest, ARefusedWriteIsShownAndNothingCounts) {
  registry().SetWritable(sim::RegistryView::User, false);
  uint32_t flag = 0;
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1\npress \"Add...\"\nanswer ok", "press \"OK\"", &flag), 0);
  EXPECT_TRUE(host().TranscriptHas("box", "read-only"));
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Files=Off", "Libraries=On"}));
  // The list shows what is stored, and the window is not in its changed state.
  EXPECT_EQ(seen_.rows.at(1), "Favorite Folders|Off|523");
  EXPECT_EQ(seen_.ok, "OK");
  EXPECT_EQ(flag, 0u);
}

TEST_F(InitNodesTest, ARowWhoseKeyIsGoneIsReported) {
  Midway([this] { InitKeys({{"Filerefs", "On"}, {"Results", "Off"}, {"Libraries", "On"}}); },
         "press \"Add...\"\nanswer ok");
  ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1"), StatusCancelled);
  EXPECT_TRUE(host().TranscriptHas("box", "registry key was not found"));
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Results=Off", "Libraries=On"}));
}

TEST_F(InitNodesTest, ADoubleClickSwitchesAndWritesWithoutTheChangedState) {
  uint32_t flag = 0;
  ASSERT_EQ(Open("select 4 in choice#1\nactivate 3 in list#1", "press \"OK\"", &flag), 0);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=On", "Files=Off", "Libraries=Off"}));
  EXPECT_EQ(seen_.rows.at(2), "Libraries|Off|523");
  EXPECT_EQ(seen_.selected, std::vector<int32_t>{3});
  EXPECT_EQ(seen_.ok, "OK");
  EXPECT_FALSE(seen_.cancelGreyed);
  EXPECT_EQ(flag, 1u);
}

TEST_F(InitNodesTest, ThePopupMenuSwitchesTheSelectedNode) {
  ASSERT_EQ(Open("select 4 in choice#1\nselect 1 in list#1\npopup list#1\npick 2"), StatusCancelled);
  EXPECT_EQ(StoredInit(), (Keys{"Filerefs=Off", "Files=Off", "Libraries=On"}));
  EXPECT_EQ(seen_.ok, "Close");
}

// Another session switches nodes while the page shows them: a switch here writes its own
// node over the nodes as stored now, and what the other session switched stays switched.
TEST_F(InitNodesTest, AnotherSessionsSwitchesStayAsTheyAre) {
  struct Case {
    const char* what;
    std::pair<std::string, std::string> theirs;  // the key (its number) and its node's data
    std::vector<std::string> stored, rows;
    uint32_t flag;
  } cases[] = {
      {"another node switched Off",
       {"3", "Off"},
       {"Filerefs=On", "Files=On", "Libraries=Off"},
       {"File Shortcuts|On|156", "Favorite Folders|On|156", "Libraries|Off|523"},
       1},
      {"the same node switched On first",
       {"2", "On"},
       {"Filerefs=On", "Files=On", "Libraries=On"},
       {"File Shortcuts|On|156", "Favorite Folders|On|156", "Libraries|On|156"},
       0},
  };
  for (const Case& c : cases) {
    registry().RemoveAt({sim::RegistryView::User, {"CORE", "EXPLORER", "INIT"}}, true);
    Midway(
        [&] {
          const std::string node = c.theirs.first == "2" ? "Files" : "Libraries";
          ASSERT_TRUE(zoltest::SetRegistryText("CORE\\EXPLORER\\INIT\\" + c.theirs.first, node, c.theirs.second,
                                               sim::RegistryView::User));
        },
        "press \"Add...\"");
    uint32_t flag = 0;
    ASSERT_EQ(Open("select 4 in choice#1\nselect 2 in list#1", c.flag ? "press \"Close\"" : "press \"OK\"", &flag), 0)
        << c.what;
    EXPECT_EQ(StoredInit(), c.stored) << c.what;
    EXPECT_EQ(seen_.rows, c.rows) << c.what;
    EXPECT_EQ(seen_.selected, std::vector<int32_t>{2}) << c.what;
    EXPECT_EQ(flag, c.flag) << c.what;
  }
}

}  // namespace
