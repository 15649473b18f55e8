// Drags of host files and folders: the rows of a folder's list (routine 105), a folder
// node of the tree and a favourite row (routine 104), over real host-folder nodes.
#include <string>
#include <vector>

#include "explorer_ops/object_ops.h"
#include "host/favorites.h"
#include "simhost/registry/registry.h"
#include "tests/explorer_nodes/host_folder_fixture.h"

namespace zoltest {
namespace {

// Messages go to routine 105 with the root's list item, and results are read back from three
// places: the path list on the root record, the attributes kept on the item, and the frame's
// message line. ShowReports has to run first, because the helpers go through node_, which is null
// until then.
class FileDragTest : public HostFolderTest {
 protected:
  // The folder "reports" with three files, its node current, every row selected.
  void ShowReports() {
    // The three files exist before the node is selected, so that its list can show them. paths_
    // records them as a, b, c, the order the hand-over is later compared with.
    const std::string reports = dir_.Folder("reports");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) paths_.push_back(dir_.File(std::string("reports/") + name));
    node_ = Root("reports", reports);
    ASSERT_NE(node_, nullptr);
    // Selecting the node comes before selecting the rows: ListSelectAll can only take rows that
    // the list already holds.
    Select(node_);
    ControlMethods(View().Handle(), ListSelectAll, nullptr, 0);
  }
  zolzu2::HostFolderRoot* RootRecord() { return Data(node_)->root; }
  void* ListItem() { return RootRecord()->listItem; }
  Status Send(int32_t message) {
    return CallRoutine<routine::HostFileDndCallback>(message, ListItem(), View().Handle());
  }
  // Reads the item on the host's side, so a test sees what was really handed over and not what the
  // routine still holds.
  const sim::ItemAttributes& Kept() { return *host().area<sim::Controls>().ItemOf(View(), ListItem()).attrs; }
  std::string MessageLine() { return Frame("Explorer")->messageLine; }

  NodeRecord* node_ = nullptr;
  std::vector<std::string> paths_;
};

TEST_F(FileDragTest, ThreeRowsHandOverThreePathsInSelectionOrderWithoutTerminators) {
  ShowReports();
  // The paths are gathered on the root at the start and leave it only when the data is asked for,
  // so the two messages must come in this order.
  ASSERT_EQ(Send(DragStarts), 0);
  EXPECT_EQ(RootRecord()->dragPathCount, 3);
  ASSERT_EQ(Send(DragDataWanted), 0);
  ASSERT_NE(Kept().Find(ItemDragData), nullptr);
  // Whole strings are compared, so a path whose length counted its terminator would be one
  // character longer and fail here.
  EXPECT_EQ(Kept().Find(ItemDragData)->texts, paths_);
  // Handed over, the list is the host's: nothing stays with the root.
  EXPECT_EQ(RootRecord()->dragPaths, nullptr);
  EXPECT_EQ(RootRecord()->dragPathCount, 0);
}

TEST_F(FileDragTest, ADragThatEndsOrStartsAgainLeavesNoListBehind) {
  ShowReports();
  ASSERT_EQ(Send(DragStarts), 0);
  // No data was asked for in between, so the list still belongs to the root and ending the drag
  // has to release it.
  EXPECT_EQ(Send(DragEnded), 0);
  EXPECT_EQ(RootRecord()->dragPaths, nullptr);
  EXPECT_EQ(MessageLine(), " ");
  // A later request hands over an empty list.
  ASSERT_EQ(Send(DragDataWanted), 0);
  ASSERT_NE(Kept().Find(ItemDragData), nullptr);
  EXPECT_TRUE(Kept().Find(ItemDragData)->texts.empty());
  // A second start replaces the list; the blocks of the first go back (teardown counts).
  ASSERT_EQ(Send(DragStarts), 0);
  // There is no DragEnded between the two starts. The count stays 3 and does not grow to 6.
  ASSERT_EQ(Send(DragStarts), 0);
  EXPECT_EQ(RootRecord()->dragPathCount, 3);
  EXPECT_EQ(Send(DragEnded), 0);
  EXPECT_EQ(RootRecord()->dragPaths, nullptr);
  // No selection: refused, nothing kept.
  ControlMethods(View().Handle(), ListClearSelection, nullptr, 0);
  EXPECT_EQ(Send(DragStarts), StatusFailed);
  EXPECT_EQ(RootRecord()->dragPaths, nullptr);
}

TEST_F(FileDragTest, HintsNameTheFolderAndEndWithOneBlank) {
  ShowReports();
  EXPECT_EQ(Send(DragOver), 0);
  EXPECT_EQ(MessageLine(), "Drop to copy or move into reports.");
  for (int32_t message : {DragLeft, DragDropped, DragCancelled}) {
    // Puts the hint back before each message; otherwise the blank left by the previous round would
    // satisfy the check.
    Send(DragOver);
    EXPECT_EQ(Send(message), 0);
    EXPECT_EQ(MessageLine(), " ") << message;
  }
  for (int32_t message : {0, 8}) EXPECT_EQ(Send(message), 0);
}

TEST_F(FileDragTest, AListWithoutThePathColumnRefusesEveryMessage) {
  ShowReports();
  ControlHandle* list = nullptr;
  ASSERT_EQ(HostCreateControl(&list, window(), 0, ClassList, nullptr, 0, nullptr), 0);
  for (const char* title : {"Name", "Size", "Type"}) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 80), AttrStr(0, title)};
    ControlMethods(list, ListAddColumn, column, 3);
  }
  // The first number of each cell is its text's length, 5 for "a.txt", and must be kept in step
  // with the text.
  TextItem cells[] = {{5, 0, "a.txt"}, {1, 0, "1"}, {3, 0, "TXT"}};
  TextItem* rows[] = {cells};
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr), AttrRowList(0, 1, 3, rows)};
  ControlMethods(list, ListAddRows, add, 3);
  ControlMethods(list, ListSelectAll, nullptr, 0);
  // The item gets a valid record and hint window, which leaves the missing path column as the
  // reason for the refusal.
  ControlAttribute attrs[] = {AttrPtr(zolzu2::item::Record, Data(node_)), AttrPtr(ItemHintWindow, frame())};
  sim::Controls& controls = host().area<sim::Controls>();
  void* item = controls.GiveRowItem(*controls.Find(list), 0, attrs, 2);
  for (int32_t message = DragDataWanted; message <= DragCancelled; ++message)
    EXPECT_EQ(CallRoutine<routine::HostFileDndCallback>(message, item, list), StatusFailed) << message;
  EXPECT_EQ(RootRecord()->dragPaths, nullptr);
  ControlDestroy(list);
}

TEST_F(FileDragTest, AFolderNodeHandsOverItsPathAndHintsItsNameOrItsFavouritesName) {
  // The folder's last part, "reports", differs from the shown text "Quarterly", so the hints below
  // tell which of the two was used.
  const std::string reports = dir_.Folder("data/reports");
  NodeRecord* node = Root("Quarterly", reports);
  ASSERT_NE(node, nullptr);
  auto send = [&](int32_t message) { return zolzu2::HostFolderDndCallback(message, node->item, Tree().Handle()); };
  ASSERT_EQ(send(DragDataWanted), 0);
  const sim::ItemAttributes& kept = Item(node).attrs;
  ASSERT_NE(kept.Find(ItemDragData), nullptr);
  EXPECT_EQ(kept.Find(ItemDragData)->texts, std::vector<std::string>{reports});
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, "Drop to copy or move into reports.");
  EXPECT_EQ(send(DragLeft), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, " ");

  // A favourite's node without a path is named by the favourite's registry Name.
  auto& reg = host().area<sim::Registry>();
  RegistryKey key = 0;
  bool created = false;
  ASSERT_EQ(reg.Create(RegistryRootMerged, std::string(FavoriteFoldersKey) + "\\EXPLORER5", &key, &created), 0);
  reg.SetValue(key, FavoriteValueName, RegistryString, "Year end");
  reg.Close(key);
  zolzu2::HostFolderNodeData* data = Data(node);
  // The key name ties the node to the registry key made above. A path length of 0 is enough to
  // make the node count as having no path, though its path pointer is untouched.
  std::strcpy(data->keyName, "EXPLORER5");
  data->entry->pathLength = 0;
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, "Drop to copy or move into Year end.");
  // The favourites' key or the Name value that cannot be read: no hint, the registry's status.
  for (const bool value : {false, true}) {
    SCOPED_TRACE(value ? "Name unreadable" : "favourites key unreadable");
    // Clears the line first, so that a blank after the failed DragOver shows that no hint was
    // written.
    send(DragLeft);
    if (value)
      host().FailService<sim::svc::HostRegistryQueryValue>(1, StatusRegistryReadOnly);
    else
      host().FailService<sim::svc::HostRegistryOpenKey>(1, StatusRegistryReadOnly);
    EXPECT_EQ(send(DragOver), StatusRegistryReadOnly);
    EXPECT_EQ(Frame("Explorer")->messageLine, " ");
  }
  // Its key gone: no hint, and no failure.
  send(DragLeft);
  // The node still carries the key name. A key that is missing gives status 0, unlike one that
  // cannot be read.
  reg.DeleteKey(RegistryRootMerged, std::string(FavoriteFoldersKey) + "\\EXPLORER5", true);
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, " ");
  // Neither path nor favourite: the text the node shows.
  data->keyName[0] = '\0';
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(Frame("Explorer")->messageLine, "Drop to copy or move into Quarterly.");
  // Puts back the length zeroed above, so that the entry describes its path again before teardown.
  data->entry->pathLength = static_cast<int32_t>(reports.size());
}

TEST_F(FileDragTest, AFavouriteRowHintsItsNameAndGivesBackWhatItFetched) {
  ShowReports();
  // The item holds a pointer to this local record, so it must outlive the sends. Emptying the name
  // further down is therefore seen by the next DragOver without giving the item again.
  HostFolderEntry favorite{};
  std::strcpy(favorite.name, "Reports");
  ControlAttribute attrs[] = {AttrPtr(zolzu2::item::Record, &favorite), AttrPtr(ItemHintWindow, frame())};
  sim::Controls& controls = host().area<sim::Controls>();
  void* item = controls.GiveRowItem(View(), 0, attrs, 2);
  auto send = [&](int32_t message) { return CallRoutine<routine::FavoriteDndCallback>(message, item, View().Handle()); };
  EXPECT_EQ(send(DragOver), 0);
  EXPECT_EQ(MessageLine(), "Drop to copy or move into Reports.");
  EXPECT_EQ(send(DragCancelled), 0);
  EXPECT_EQ(MessageLine(), " ");
  for (int32_t message : {DragDataWanted, DragEnded, DragStarts}) EXPECT_EQ(send(message), 0);
  favorite.name[0] = '\0';
  EXPECT_EQ(send(DragOver), 0);
  // An empty name leaves the line empty: neither the single blank of a finished drag nor a
  // sentence with a gap in it.
  EXPECT_EQ(MessageLine(), "");
  // Without its record or window: refused.
  ControlAttribute none[] = {AttrPtr(ItemHintWindow, nullptr)};
  // Row 0 is given new attributes while the send below uses the earlier item pointer, so this
  // relies on the row keeping its item.
  controls.GiveRowItem(View(), 0, none, 1);
  EXPECT_EQ(send(DragOver), StatusFailed);
}

}  // namespace
}  // namespace zoltest
