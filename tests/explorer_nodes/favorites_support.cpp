/*
 * Gives the favourites tests a host-folder node class of their own and the steps that drive a
 * favourites node. SetUp overrides the host-folder init routine with FolderInitStandIn, so a
 * favourite shown as a folder becomes a FolderNode kept in a process-wide deque until TearDown
 * clears it. A test writes registry keys with SetFavorites, makes the node with AddFavoritesNode,
 * which sets favorites_ for FavoriteNames, and then sends changes through Post. The selection
 * count is static as well and runs on from one test to the next.
 */
#include "tests/explorer_nodes/favorites_support.h"

#include <cstring>
#include <filesystem>

#include "host/attributes.h"
#include "host/registry.h"
#include "module/routine_vector.h"
#include "module/text.h"
#include "simhost/registry/registry.h"

namespace zoltest {

namespace {

// A host-folder node as the host-folder class makes one from a favourite: its record,
// entry and fileref; the name upper-cased under MSGCASE.
struct FolderNode {
  zolzu2::HostFolderNodeData data{};
  HostFolderEntry entry{};
  NodeRecord record{};
  std::string name, path;
  CallbackHandle handler = nullptr;
};
// Held by unique_ptr so that a FolderNode keeps its address: its data, entry and record point at
// one another and into its strings, and the control is given those pointers.
std::deque<std::unique_ptr<FolderNode>>& Nodes() {
  static std::deque<std::unique_ptr<FolderNode>> nodes;
  return nodes;
}
// The attribute's value is the text length, so no terminator is needed. A null pointer, or a
// length of zero or less, gives an empty string.
std::string TextOf(const ControlAttribute& a) {
  return a.pointer && a.value > 0 ? std::string(static_cast<const char*>(a.pointer), static_cast<size_t>(a.value))
                                  : std::string();
}

// Removal gives back the fileref unless its first byte is blank, the mark FolderInitStandIn leaves
// when it assigned none. The FolderNode itself stays in Nodes(), so its name can still be read
// after the node has gone.
Status FolderHandler(ControlHandle*, NodeEvent* event, ControlAttribute*, int32_t) {
  if (event->kind == TreeEventSelected) ++FolderNodeListings();
  if (event->kind != TreeEventRemoved) return 0;
  auto* data = reinterpret_cast<zolzu2::HostFolderNodeData*>(event->nodeData);
  if (data && data->fileref[0] != ' ') HostDeassignFileref(data->fileref, zolzu2::Session());
  return NodeReleaseHandles;
}

// Reads the attributes by position: 1 is the name, 2 the path, 3 the key, 4 and 5 the icons, while
// 0 is handed on unchanged to NodeAdd. The icons may be left out: with a count of 5 the closed
// icon is taken and the open icon is 0. Fewer than four attributes fail before a node is made.
Status FolderInitStandIn(ControlHandle* control, ControlAttribute* list, int32_t count) {
  if (!list || count < 4) return StatusFailed;
  // Stored before the control is asked to add it, so a node whose add fails is still listed by
  // MadeFolderNodes.
  auto& n = *Nodes().emplace_back(std::make_unique<FolderNode>());
  n.name = TextOf(list[1]);
  n.path = TextOf(list[2]);
  double msgcase = 0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, OptionValueNumber, &msgcase, 0, zolzu2::Session());
  if (msgcase != 0) zolzu2::UpcaseInPlace(n.name.data(), static_cast<int32_t>(n.name.size()));
  n.data.nameUpperCased = msgcase != 0 ? 1 : 0;
  const std::string key = TextOf(list[3]);
  n.data.kind = NodeKindHostFolder;
  n.data.ownsRoot = 1;
  n.data.entry = &n.entry;
  std::strncpy(n.data.keyName, key.c_str(), sizeof n.data.keyName - 1);
  std::strncpy(n.entry.name, n.name.c_str(), FolderEntryNameLength);
  n.entry.path = n.path.data();
  n.entry.pathLength = static_cast<int32_t>(n.path.size());
  // The first byte tells the states apart: blank for no fileref, zero for one that is to be
  // assigned below.
  std::memset(n.data.fileref, ' ', sizeof n.data.fileref);
  // A folder that is not there gets no fileref, so the host cannot give its path.
  std::error_code ec;
  // With the error code passed in, a path that cannot be looked up counts as no directory instead
  // of throwing.
  if (std::filesystem::is_directory(n.path, ec)) std::memset(n.data.fileref, 0, sizeof n.data.fileref);
  if (n.data.fileref[0] == 0) HostAssignFileref(n.data.fileref, zolzu2::Session(), "DISK    ", n.path.data(), static_cast<int32_t>(n.path.size()),
                    0);
  n.record.name = n.name.data();
  n.record.length = static_cast<int32_t>(n.name.size());
  n.record.closedIcon = count > 4 ? static_cast<int32_t>(list[4].value) : 0;
  n.record.openIcon = count > 5 ? static_cast<int32_t>(list[5].value) : 0;
  n.record.flagA = 1;
  zolzu2::MakeCallback(&FolderHandler, &n.handler, zolzu2::HostOwnerOf());
  static const uint32_t kKinds[] = {NodeKindHostFolder};
  uint64_t data[] = {reinterpret_cast<uintptr_t>(&n.data)};
  // Seven attributes, and the count passed to ControlMethods must stay the same. The one handler
  // fills both callback places.
  ControlAttribute add[] = {list[0],
                            AttrArray(0, AttrIntArray, 1, kKinds),
                            AttrArray(0, AttrNodeRecords, 1, &n.record),
                            AttrArray(0, AttrNodeData, 1, data),
                            ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(n.handler), nullptr},
                            ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(n.handler), nullptr},
                            AttrI16(0, 1)};
  return ControlMethods(control, NodeAdd, add, 7);
}

}  // namespace

int& FolderNodeListings() {
  static int listings = 0;
  return listings;
}

std::vector<std::string> MadeFolderNodes() {
  std::vector<std::string> out;
  for (auto& n : Nodes()) out.push_back(n->name);
  return out;
}

// The base comes first because SetFavorites needs the host. The empty list clears the favourites
// the host may have started with.
void FavoritesTest::SetUp() {
  NodeListTest::SetUp();
  overrides_.SetRoutine<routine::HostFolderNodeInit>(&FolderInitStandIn);
  SetFavorites({});
}

// The nodes are freed after the base has torn down, since the control's records and the node data
// FolderHandler reads lie inside them.
void FavoritesTest::TearDown() {
  NodeListTest::TearDown();
  Nodes().clear();
}

void FavoritesTest::SetFavorites(const std::vector<Favorite>& favorites) {
  auto& reg = host().area<sim::Registry>();
  // The system registry is read-only to the host's callers; a test may write it.
  reg.SetKeyFlags(RegistryRootSystem, RegistrySetAccess | RegistryWritable);
  for (RegistryKey root : {RegistryRootSystem, RegistryRootUser}) reg.DeleteKey(root, FavoriteFoldersKey, true);
  // Made read-only again before the new keys are written, so the favourites are created under the
  // flags the host's callers meet.
  reg.SetKeyFlags(RegistryRootSystem, RegistrySetAccess | RegistryReadOnly);
  for (const Favorite& f : favorites) {
    RegistryKey key = 0;
    bool created = false;
    ASSERT_EQ(reg.Create(RegistryRootMerged, std::string(FavoriteFoldersKey) + "\\" + f.key, &key, &created), 0);
    // An empty path or name leaves its value out, which lets a test set up an incomplete
    // favourite.
    if (!f.path.empty()) reg.SetValue(key, FavoriteValuePath, RegistryString, f.path);
    if (!f.name.empty()) reg.SetValue(key, FavoriteValueName, RegistryString, f.name);
    reg.SetValue(key, FavoriteValueOpen, RegistryString, "660");
    reg.SetValue(key, FavoriteValueClosed, RegistryString, "656");
    // Stored as the four raw bytes of the integer, not as digits: on a little-endian machine, 1
    // becomes the bytes 1, 0, 0, 0.
    if (f.deleted) reg.SetValue(key, FavoriteValueDeleted, RegistrySigned, std::string(reinterpret_cast<const char*>(&f.deleted), 4));
    reg.Close(key);
  }
}

// A key without values gives the same empty map as no key at all; KeyExists tells the two apart.
std::map<std::string, std::string> FavoritesTest::Values(const std::string& key) {
  auto& reg = host().area<sim::Registry>();
  std::map<std::string, std::string> out;
  RegistryKey k = 0;
  if (reg.Open(RegistryRootMerged, std::string(FavoriteFoldersKey) + "\\" + key, &k) != 0 || k == 0) return out;
  sim::Registry::ValueRef v;
  for (int64_t i = 0; reg.EnumValue(k, i, &v) == 0; ++i) out[std::string(v.name)] = std::string(v.data);
  reg.Close(k);
  return out;
}

// The path starts at the merged root, unlike the key given to Values, which is taken below
// FavoriteFoldersKey.
bool FavoritesTest::KeyExists(const std::string& path) {
  auto& reg = host().area<sim::Registry>();
  RegistryKey k = 0;
  if (reg.Open(RegistryRootMerged, path, &k) != 0 || k == 0) return false;
  reg.Close(k);
  return true;
}

NodeRecord* FavoritesTest::AddFavoritesNode(bool underRoot) {
  if (!control_) Create();
  const std::string name = "Favorite Folders";
  if (underRoot) {
    // The host's Explorer root brings the favourites node below it, once the Files root is
    // switched on (CORE\EXPLORER\INIT\2 in the seed), and fills it by a notice the window
    // takes as it first waits.
    const sim::RegistryKeyPath files{sim::RegistryView::User, {"CORE", "EXPLORER", "INIT", "2"}};
    auto& registry = host().area<sim::Registry>();
    EXPECT_EQ(registry.CreatePath(files, nullptr), 0);
    EXPECT_EQ(registry.SetValueAt(files, "Files", RegistryString, "On"), 0);
    EXPECT_EQ(Message(NodeRootExplorer, {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}}), 0);
    favorites_ = Node({"Explorer", name});
    Message(NodePumpEvents, {});
    return favorites_;
  }
  // A null parent puts the node at the top level, where the loop below looks for it.
  NodeRecord* parent = nullptr;
  std::vector<ControlAttribute> list = {
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(parent), nullptr},
      AttrStr(0, name.data(), static_cast<int64_t>(name.size())), AttrInt(0, 11), AttrInt(0, 12)};
  EXPECT_EQ(Message(NodeFavoriteInit, list), 0);
  // The node just made: the last at the top level, whatever else shows its text.
  favorites_ = nullptr;
  for (NodeRecord* r = Tree().tree->top; r; r = r->next) favorites_ = r;
  return favorites_;
}

// Empty data is posted as a null pointer with length 0. The events are pumped before returning, so
// a test can check the tree straight away.
void FavoritesTest::Post(uint32_t subkind, uint32_t flag, const std::string& data) {
  const InterestRecord header{{FavoriteEventMask, subkind, flag}};
  HostEventPost(zolzu2::Session(), &header, data.empty() ? nullptr : data.data(), static_cast<int64_t>(data.size()));
  Message(NodePumpEvents, {});
}

std::vector<std::string> FavoritesTest::FavoriteNames() { return Children(favorites_); }

sim::SimControl* FavoritesTest::View() { return Control("Explorer", "list#1"); }

// Makes the parent folders too and accepts one that exists, so a nested or repeated name works.
std::string FavoritesTest::Folder(const std::string& name) {
  std::filesystem::create_directories(dir_ / name);
  return dir_ / name;
}

}  // namespace zoltest
