// NEWFAVOR: the name and folder asked for, the favourite key written, every window told;
// the scan for a live favourite of a name.
#include <cstring>

#include "host/registry.h"
#include "simhost/files/files.h"
#include "simhost/registry/registry.h"
#include "tests/explorer_nodes/favorites_support.h"

namespace {

using zoltest::Favorite;

class NewFavoriteTest : public zoltest::FavoritesTest {
 protected:
  Status NewFavorite(int32_t expmsg = 0) {
    if (!control_) Create();
    return zolzu2::ExplorerNewFavoriteFolder(control_, nullptr, expmsg);
  }
  // The prompt filled and accepted.
  void Answer(const std::string& name, const std::string& folder) {
    Steps("type \"" + name + "\" in entry#1\ntype \"" + folder + "\" in entry#2\npress \"OK\"");
  }
  int Posts(const std::string& header) {
    int n = 0;
    for (auto& line : Transcript("bus"))
      if (line.find("post " + header) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(NewFavoriteTest, ScanFindsLiveFavoritesByBlankPaddedNameWithCaseCounting) {
  SetFavorites({{"EXPLORER0", "Work  ", "/tmp"}, {"EXPLORER1", "Gone", "/tmp", 1}, {"EXPLORER2", "", "/tmp"}});
  const struct {
    const char* name;
    Status expected;
  } cases[] = {{"Work", StatusFailed}, {"Work    ", StatusFailed}, {"work", 0}, {"Gone", 0}, {"Other", 0}, {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(zolzu2::FavoriteFolderScan(c.name, static_cast<int32_t>(std::strlen(c.name))), c.expected) << c.name;
}

TEST_F(NewFavoriteTest, WritesTheLowestFreeKeyAndASecondWindowGainsTheNode) {
  const std::string folder = Folder("alpha");
  SetFavorites({{"EXPLORER0", "A", folder}, {"EXPLORER1", "B", folder}, {"EXPLORER3", "D", folder}});
  // The second window: a favourites node of its own, in a frame of its own.
  zoltest::TestFrame other("Other Explorer");
  ControlHandle* second = nullptr;
  ControlAttribute size[] = {AttrInt(attr::Width, 400), AttrInt(attr::Height, 300)};
  ASSERT_EQ(HostCreateControl(&second, other.window(), other.window(), ClassNodeList, size, 2, nullptr), 0);
  ControlAttribute init[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrStr(0, "Favorite Folders")};
  ASSERT_EQ(ControlMethods(second, NodeFavoriteInit, init, 2), 0);
  Answer("Projects", folder);
  ASSERT_EQ(NewFavorite(), 0);
  auto v = Values("EXPLORER2");
  EXPECT_EQ(v["Path"], folder);
  EXPECT_EQ(v["Name"], "Projects");
  EXPECT_EQ(v["Icon"], "656");
  EXPECT_EQ(v["Open"], "660");
  EXPECT_EQ(v["Closed"], "656");
  EXPECT_EQ(Posts("{32, 1, 1} of 9 bytes"), 1);
  ASSERT_EQ(ControlMethods(second, NodePumpEvents, nullptr, 0), 0);
  auto& controls = host().area<sim::Controls>();
  sim::SimControl* tree = nullptr;
  for (sim::SimControl* c : controls.In(*Frame("Other Explorer")))
    if (c->cls == ClassTree) tree = c;
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(controls.NodeByPath(*tree, {"Favorite Folders", "Projects"}), nullptr);
  EXPECT_EQ(controls.NodeByPath(*tree, {"Favorite Folders", "A"}), nullptr);  // only the new one was added
  EXPECT_EQ(ControlDestroy(second), 0);
}

TEST_F(NewFavoriteTest, WithEveryNumberTakenNothingIsWrittenAndNoEventPosted) {
  const std::string folder = Folder("alpha");
  auto& reg = host().area<sim::Registry>();
  for (int n = 0; n < FavoriteKeyLimit; ++n) {
    RegistryKey k = 0;
    bool created = false;
    reg.Create(RegistryRootMerged, std::string(FavoriteFoldersKey) + "\\EXPLORER" + std::to_string(n), &k, &created);
    reg.Close(k);
  }
  Answer("Projects", folder);
  Steps("answer ok");
  EXPECT_EQ(NewFavorite(), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "No favourite folder number is free"));
  EXPECT_TRUE(Values("EXPLORER1023").empty());
  EXPECT_EQ(Posts("{32"), 0);
}

TEST_F(NewFavoriteTest, DuplicateNamesAskAndOnlyOkAsksAgain) {
  const std::string folder = Folder("alpha");
  // A name used only by a favourite marked deleted is free.
  SetFavorites({{"EXPLORER0", "Work", folder}, {"EXPLORER1", "Old", folder, 1}});
  Answer("Old", folder);
  ASSERT_EQ(NewFavorite(), 0);
  EXPECT_EQ(Values("EXPLORER2")["Name"], "Old");

  // OK: the prompt again, with the default name and the folder kept.
  Answer("Work", folder);
  Steps("answer ok\npress \"OK\"");
  ASSERT_EQ(NewFavorite(), 0);
  EXPECT_EQ(Values("EXPLORER3")["Name"], "UNTITLED");
  EXPECT_EQ(Values("EXPLORER3")["Path"], folder);

  // Cancel, or a box that answers neither (here: one the host could not show), writes nothing.
  for (bool cancel : {true, false}) {
    Answer("Work", folder);
    if (cancel) Steps("answer cancel");
    else host().FailService<sim::svc::HostMessageBox>(1);
    EXPECT_EQ(NewFavorite(), StatusFailed) << cancel;
    EXPECT_TRUE(Values("EXPLORER4").empty()) << cancel;
  }
}

// The folder is kept as typed, every byte: "alpha " beside "alpha" is its own folder, and
// blanks before a path make another path, refused when no folder is there.
TEST_F(NewFavoriteTest, TheFolderIsStoredEveryByteAndRefusedWhenNoFolder) {
  const std::string folder = Folder("alpha"), twin = Folder("alpha ");
  Answer("Twin", twin);
  ASSERT_EQ(NewFavorite(), 0);
  EXPECT_EQ(Values("EXPLORER0")["Path"], twin);

  // A folder typed relative to the current folder is kept as the host spells it: in full,
  // so that the upkeep, which compares full paths, finds it.
  host().area<sim::Files>().SetCurrentFolder(dir_.Path());
  Answer("Relative", "alpha");
  ASSERT_EQ(NewFavorite(), 0);
  EXPECT_EQ(Values("EXPLORER1")["Path"], folder);
  host().area<sim::Files>().SetCurrentFolder("");

  for (const std::string& missing : {folder + "/nowhere", "   " + folder}) {
    Answer("Missing", missing);
    Steps("answer ok");
    EXPECT_EQ(NewFavorite(), StatusFailed);
    EXPECT_TRUE(host().TranscriptHas("box", "'" + missing + "' is not a folder"));
    EXPECT_TRUE(Values("EXPLORER2").empty());
  }

  // Cancelled: nothing.  A name of blanks is no name: OK stays unavailable and the prompt
  // waits, rather than closing with nothing made and nothing said.
  Steps("press \"Cancel\"");
  EXPECT_EQ(NewFavorite(), StatusFailed);
  Answer("   ", folder);
  Steps("press \"Cancel\"");
  EXPECT_EQ(NewFavorite(), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("event", "press ignored (greyed)"));
  EXPECT_TRUE(Values("EXPLORER2").empty());
}

TEST_F(NewFavoriteTest, ExpmsgOffersTheFilesRootOnceAndTellsTheWindows) {
  const std::string folder = Folder("alpha");
  Answer("Projects", folder);
  Steps("answer no");
  ASSERT_EQ(NewFavorite(1), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "Projects");
  EXPECT_EQ(host().TranscriptOf("box").size(), 2u);  // asked once: shown and answered
  EXPECT_EQ(Posts("{32, 4, 1048576} of 0 bytes"), 1);
  EXPECT_EQ(Posts("{32, 1, 1}"), 0);
  auto& reg = host().area<sim::Registry>();
  RegistryKey k = 0;
  ASSERT_EQ(reg.Open(RegistryRootMerged, "CORE\\EXPLORER\\INIT\\2", &k), 0);
  sim::Registry::ValueRef v;
  ASSERT_EQ(reg.QueryValue(k, "Files", &v), 0);
  EXPECT_EQ(v.data, "Off");
  reg.Close(k);

  Answer("Second", folder);
  Steps("answer yes");
  ASSERT_EQ(NewFavorite(1), 0);
  ASSERT_EQ(reg.Open(RegistryRootMerged, "CORE\\EXPLORER\\INIT\\2", &k), 0);
  ASSERT_EQ(reg.QueryValue(k, "Files", &v), 0);
  EXPECT_EQ(v.data, "On");
  reg.Close(k);
}

TEST_F(NewFavoriteTest, ExpmsgReportsAnInitKeyThatCannotBeOpenedAndStillSucceeds) {
  const std::string folder = Folder("alpha");
  auto& reg = host().area<sim::Registry>();
  reg.SetKeyFlags(RegistryRootSystem, RegistrySetAccess | RegistryWritable);
  ASSERT_EQ(reg.DeleteKey(RegistryRootSystem, "CORE\\EXPLORER\\INIT", true), 0);
  Answer("Projects", folder);
  ASSERT_EQ(NewFavorite(1), 0);
  EXPECT_EQ(Values("EXPLORER0")["Name"], "Projects");
  EXPECT_EQ(Posts("{32, 4"), 0);
  EXPECT_EQ(Transcript("return-code"), std::vector<std::string>{"0x8001b004"});
}

TEST_F(NewFavoriteTest, AFailedWriteIsReportedAndLeavesNoHalfFavorite) {
  const std::string folder = Folder("alpha");
  Answer("Projects", folder);
  Steps("answer ok");
  host().FailService<sim::svc::HostRegistrySetValue>(2);
  EXPECT_EQ(NewFavorite(), StatusFailed);
  EXPECT_FALSE(KeyExists(std::string(FavoriteFoldersKey) + "\\EXPLORER0"));
  EXPECT_EQ(Posts("{32"), 0);
}

}  // namespace
