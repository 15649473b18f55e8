// Keeps every favourites node in step with the favourite keys: the change events add,
// remove and rename its children, and the favourite keys become host-folder nodes here.
//
// A child goes by what it stands for, not by its text: a rename or an addition names the
// child's key, whose node gives way to what the key holds now, and a notice that names only
// a shown name takes the children of that name whose key no longer holds them (two
// favourites may show one name, and only the one that changed goes).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "explorer/node_list.h"
#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folders.h"
#include "host/attributes.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kKeyCapacity = 200;
constexpr int32_t kPathCapacity = 512;
constexpr int32_t kNameCapacity = 256;
constexpr int32_t kIconCapacity = 32;

ControlAttribute Entry(uint32_t type, const void* p) {
  return ControlAttribute{0, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

// Whether a child shows the Name: as it is, or upper-cased where MSGCASE was on when the
// child was made.
bool ShowsName(const FavoriteChild& child, const HostFolderNodeData& data, const std::string& name) {
  std::string wanted = name;
  if (data.nameUpperCased) UpcaseInPlace(wanted.data(), static_cast<int32_t>(wanted.size()));
  return CompareBlankPadded(child.name.data(), static_cast<int64_t>(child.name.size()), wanted.data(),
                            static_cast<int64_t>(wanted.size())) == 0;
}

bool OfKey(const HostFolderNodeData& data, const char* key, int32_t keyLength) {
  const auto n = static_cast<int32_t>(strnlen(data.keyName, HostFolderKeyNameSize));
  return EqualIgnoreCase(data.keyName, n, key, keyLength);
}

const HostFolderNodeData* FolderDataOf(const NodeRecord& child) {
  if (!child.extension || child.extension->nodeKind != NodeKindHostFolder) return nullptr;
  return reinterpret_cast<const HostFolderNodeData*>(static_cast<uintptr_t>(child.extension->nodeData));
}

// A string value, or nothing when it is absent or no string.
bool ReadString(SessionHandle session, RegistryKey key, const char* name, int32_t capacity, std::string* out) {
  std::vector<char> buffer(static_cast<size_t>(capacity));
  int32_t type = 0, length = capacity;
  if (HostRegistryQueryValue(session, key, name, static_cast<int32_t>(std::strlen(name)), &type, buffer.data(), &length,
                             RegistryReadFlags, 0) != 0 ||
      type != RegistryString)
    return false;
  out->assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, capacity)));
  return true;
}

int32_t ReadIcon(SessionHandle session, RegistryKey key, const char* name) {
  std::string text;
  int32_t value = 0, used = 0;
  if (ReadString(session, key, name, kIconCapacity, &text))
    HostTextToInteger(text.data(), static_cast<int32_t>(text.size()), 1, &used, &value);
  return value;
}

bool MarkedDeleted(SessionHandle session, RegistryKey key) {
  int32_t type = 0, value = 0, length = sizeof value;
  return HostRegistryQueryValue(session, key, FavoriteValueDeleted, 7, &type, &value, &length, RegistryReadFlags, 0) ==
             0 &&
         type == RegistrySigned && value != 0;
}

// One favourite key's node under F.
void AddOne(ControlHandle* control, NodeRecord* favorites, const std::string& key, const std::string& path,
            const std::string& name, int32_t closed, int32_t open) {
  if (path.compare(0, FavoriteDataSetPrefixLength, FavoriteDataSetPrefix) == 0) {
    // A data set: its name between single quotes, each quote inside doubled.
    const std::string rest = path.substr(FavoriteDataSetPrefixLength);
    char quoted[kPathCapacity];
    quoted[0] = '\'';
    const int32_t n = DoubleQuotesIn(rest.data(), static_cast<int32_t>(rest.size()), '\'', quoted + 1,
                                     kPathCapacity - 2);
    if (n < 0) return;
    quoted[n + 1] = '\'';
    ControlAttribute call[] = {AttrArray(0, AttrTextAlt, 8, FavoriteDataSetRoutine), Entry(AttrNodeRecord, favorites),
                               AttrArray(0, AttrTextAlt, n + 2, quoted)};
    ControlMethods(control, NodeRoutineByName, call, 3);
    return;
  }
  ControlAttribute init[] = {Entry(AttrNodeRecord, favorites),
                             AttrStr(0, name.data(), static_cast<int64_t>(name.size())),
                             AttrStr(0, path.data(), static_cast<int64_t>(path.size())),
                             AttrStr(0, key.data(), static_cast<int64_t>(key.size())),
                             AttrInt(0, closed),
                             AttrInt(0, open)};
  ControlMethods(control, NodeHostFolderInit, init, 6);
}

}  // namespace

Status FavoriteChangeListener(ControlHandle* control, const BusEvent*, const InterestRecord* header, int64_t a,
                              int64_t b, uint64_t userData) {
  ControlAttribute current = AttrQuery(0, AttrPointer);
  ControlMethods(control, NodeCurrentData, &current, 1);
  if (!header || header->word[1] != FavoriteSubkindFolder) return StatusFailed;
  ControlAttribute t = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &t, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(t));
  // The node that subscribed: its children are the favourites, whatever other node shows
  // the same text.
  NodeRecord* favorites = FavoritesNodeRecord(userData);
  const auto* data = reinterpret_cast<const char*>(a);
  const auto length = static_cast<int32_t>(std::clamp<int64_t>(data ? b : 0, 0, INT32_MAX));
  switch (header->word[2]) {
    case FavoriteFlagAdded:
      // A key's node stands for what the key holds now: one shown before (notices of two
      // renames may come one after the other) gives way to it.
      if (data && length > 0) FavoriteNodeRemove(tree, favorites, nullptr, 0, data, length);
      FavoriteNodesAdd(tree, control, favorites, data, length);
      break;
    case FavoriteFlagRemoved: FavoriteNodeRemove(tree, favorites, data, length, nullptr, 0); break;
    case FavoriteFlagRenamed: {
      // The record's lengths are checked against what was posted.
      FavoriteRenameRecord r{};
      if (!data || length < static_cast<int32_t>(sizeof r)) break;
      std::memcpy(&r, data, sizeof r);
      if (uint64_t{r.nameLength} + r.keyLength > static_cast<uint64_t>(length) - sizeof r) break;
      const std::string oldName(data + sizeof r, r.nameLength), key(data + sizeof r + r.nameLength, r.keyLength);
      FavoriteNodeRemove(tree, favorites, oldName.data(), static_cast<int32_t>(oldName.size()), key.data(),
                         static_cast<int32_t>(key.size()));
      FavoriteNodesAdd(tree, control, favorites, key.data(), static_cast<int32_t>(key.size()));
      break;
    }
    default: break;
  }
  if (current.value != 0 && static_cast<uint64_t>(current.value) == userData)
    ControlMethods(control, TreeRefresh, nullptr, 0);
  ControlSetFocus(tree);
  return 0;
}

Status FavoriteNodesAdd(ControlHandle* tree, ControlHandle* control, NodeRecord* favorites, const char* key,
                        int32_t length) {
  if (!tree || !favorites) return StatusFailed;
  SessionHandle session = Session();
  OpenKey folders(session);
  int32_t count = 0;
  Status answer = 0;
  if (HostRegistryOpenKey(session, RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength, folders.out()) !=
          0 ||
      !folders ||
      HostRegistryQueryKeyInfo(session, folders.get(), &count, nullptr, nullptr, nullptr, nullptr,
                               RegistryReadFlags) != 0)
    answer = StatusFailed;
  for (int32_t i = 0; answer == 0 && i < count; ++i) {
    char name[kKeyCapacity];
    int32_t nameLength = kKeyCapacity;
    OpenKey favorite(session);
    if (HostRegistryEnumKey(session, folders.get(), i, name, &nameLength, RegistryReadFlags) != 0 ||
        HostRegistryOpenKey(session, folders.get(), name, nameLength, favorite.out()) != 0 || !favorite) {
      answer = StatusFailed;
      break;
    }
    std::string path, shown;
    // A key without Path or Name, or marked deleted, is no favourite; the walk goes on.
    const bool usable = (!key || EqualIgnoreCase(name, nameLength, key, length)) &&
                        ReadString(session, favorite.get(), FavoriteValuePath, kPathCapacity, &path) &&
                        ReadString(session, favorite.get(), FavoriteValueName, kNameCapacity, &shown) &&
                        !MarkedDeleted(session, favorite.get());
    const int32_t open = ReadIcon(session, favorite.get(), FavoriteValueOpen);
    const int32_t closed = ReadIcon(session, favorite.get(), FavoriteValueClosed);
    if (usable)
      AddOne(control, favorites, std::string(name, static_cast<size_t>(nameLength)), path, shown, closed, open);
  }
  ControlAttribute expand = Entry(AttrNodeRecord, favorites);
  ControlMethods(tree, TreeExpand, &expand, 1);
  return answer;
}

Status FavoriteNodeRemove(ControlHandle* tree, NodeRecord* favorites, const char* name, int32_t length,
                          const char* key, int32_t keyLength) {
  if (!tree || !favorites) return StatusFailed;
  const std::string wanted(name ? name : "", name ? static_cast<size_t>(std::max(length, 0)) : 0);
  OpenKey folders;
  const Status opened = OpenFavoriteFolders(folders.out());
  std::vector<NodeRecord> gone;
  for (const FavoriteChild& child : FavoriteChildren(tree, favorites)) {
    const HostFolderNodeData* data = FolderDataOf(child.record);
    if (!data) continue;
    if (key) {
      // The key's node goes whatever it shows: a notice may come after a later rename.
      if (!OfKey(*data, key, keyLength)) continue;
    } else {
      if (!ShowsName(child, *data, wanted)) continue;
      // Only a child whose key no longer holds it: without any favourite key, none does.
      FavoriteIdentity shown;
      if (!FavoriteOfNode(data, child.name.data(), static_cast<int64_t>(child.name.size()), &shown)) continue;
      const Status held = opened == 0 ? CheckFavorite(folders.get(), shown)
                          : StatusIs(opened, StatusKeyNotFound) ? StatusFavoriteChanged
                                                                : opened;
      if (held != StatusFavoriteChanged) continue;
    }
    gone.push_back(child.record);
  }
  for (NodeRecord& child : gone) {
    ControlAttribute del = Entry(AttrNodeRecord, &child);
    ControlMethods(tree, TreeDelete, &del, 1);
  }
  return 0;
}

}  // namespace zolzu2
