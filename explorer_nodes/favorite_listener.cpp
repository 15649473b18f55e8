// Keeps every favourites node in step with the favourite keys: the change events add,
// remove and rename its children, and the favourite keys become host-folder nodes here.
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
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_text_compare.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kFindText = 256;
constexpr int32_t kKeyCapacity = 200;
constexpr int32_t kPathCapacity = 512;
constexpr int32_t kNameCapacity = 256;
constexpr int32_t kIconCapacity = 32;

ControlAttribute Entry(uint32_t type, const void* p) {
  return ControlAttribute{0, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

// One find of message 38; its answer is given back when this goes.
class Find {
 public:
  Find(ControlHandle* tree, NodeRecord* parent, const char* text, int32_t length, CallbackHandle compare)
      : list_{Entry(AttrNodeRecord, parent), AttrStr(0, text, length),
              AttrInt(0, parent ? TreeFindChildren : TreeFindTop), Entry(AttrCallback, compare),
              Entry(AttrNodeRecord, nullptr)},
        answer_(tree, list_, 5) {
    ControlMethods(tree, TreeFind, list_, 5);
  }
  NodeRecord* found() const { return static_cast<NodeRecord*>(AttrValuePointer(list_[4])); }

 private:
  ControlAttribute list_[5];
  HandedOut answer_;
};

// A text handed to the tree, kept in the caller's frame: the Explorer root's (614/11),
// the favourites node's (614/134), a name looked for.
struct FindText {
  char text[kFindText];
  int32_t length = 0;
  explicit FindText(msg::MessageId id) { length = MessageText(text, sizeof text, id); }
  FindText(const char* name, int32_t n) {
    length = std::clamp(n, 0, kFindText);
    if (length > 0) std::memcpy(text, name, static_cast<size_t>(length));
  }
};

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
  const auto* data = reinterpret_cast<const char*>(a);
  const auto length = static_cast<int32_t>(std::clamp<int64_t>(data ? b : 0, 0, INT32_MAX));
  switch (header->word[2]) {
    case FavoriteFlagAdded: FavoriteNodesAdd(tree, control, data, length); break;
    case FavoriteFlagRemoved: FavoriteNodeRemove(tree, control, data, length); break;
    case FavoriteFlagRenamed: {
      // The record's lengths are checked against what was posted.
      FavoriteRenameRecord r{};
      if (!data || length < static_cast<int32_t>(sizeof r)) break;
      std::memcpy(&r, data, sizeof r);
      if (uint64_t{r.nameLength} + r.keyLength > static_cast<uint64_t>(length) - sizeof r) break;
      const std::string oldName(data + sizeof r, r.nameLength), key(data + sizeof r + r.nameLength, r.keyLength);
      FavoriteNodeRemove(tree, control, oldName.data(), static_cast<int32_t>(oldName.size()));
      FavoriteNodesAdd(tree, control, key.data(), static_cast<int32_t>(key.size()));
      break;
    }
    default: break;
  }
  if (current.value != 0 && static_cast<uint64_t>(current.value) == userData)
    ControlMethods(control, TreeRefresh, nullptr, 0);
  ControlSetFocus(tree);
  return 0;
}

Status FavoriteNodesAdd(ControlHandle* tree, ControlHandle* control, const char* key, int32_t length) {
  SessionHandle session = Session();
  CallbackHandle compare = nullptr;
  ItemTextCompareHandle(&compare, session);
  const FindText rootText(msg::ExplorerRootName), favoritesText(msg::FavoritesNodeName);
  Status answer = 0;
  {
    Find root(tree, nullptr, rootText.text, rootText.length, compare);
    Find favorites(tree, root.found(), favoritesText.text, favoritesText.length, compare);
    NodeRecord* f = favorites.found();
    OpenKey folders(session);
    int32_t count = 0;
    if (!f) {
      answer = StatusFailed;
    } else if (HostRegistryOpenKey(session, RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength,
                                   folders.out()) != 0 ||
               !folders) {
      answer = StatusFailed;
    } else if (HostRegistryQueryKeyInfo(session, folders.get(), &count, nullptr, nullptr, nullptr, nullptr,
                                        RegistryReadFlags) != 0) {
      answer = StatusFailed;
    }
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
      if (usable) AddOne(control, f, std::string(name, static_cast<size_t>(nameLength)), path, shown, closed, open);
    }
    if (f) {
      ControlAttribute expand = Entry(AttrNodeRecord, f);
      ControlMethods(tree, TreeExpand, &expand, 1);
    }
  }
  ReleaseCallbacks({&compare});
  return answer;
}

Status FavoriteNodeRemove(ControlHandle* tree, ControlHandle* control, const char* name, int32_t length) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (!record) return StatusFailed;
  SessionHandle session = Session();
  CallbackHandle compare = nullptr, match = nullptr;
  ItemTextCompareHandle(&compare, session);
  MakeCallback(&FavoriteNameMatch, &match, session);
  // Shown names are upper-cased under MSGCASE; the name looked for is put in the same case.
  FindText wanted(name ? name : "", name ? length : 0);
  double msgcase = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, OptionValueNumber, &msgcase, 0, session);
  if (msgcase != 0.0) UpcaseInPlace(wanted.text, wanted.length);
  const FindText rootText(msg::ExplorerRootName), favoritesText(msg::FavoritesNodeName);
  Status answer = 0;
  {
    Find root(tree, nullptr, rootText.text, rootText.length, compare);
    Find favorites(tree, root.found(), favoritesText.text, favoritesText.length, compare);
    NodeRecord* f = favorites.found();
    record->searchName = wanted.text;
    record->searchNameLength = static_cast<uint32_t>(wanted.length);
    NodeRecord* gone = nullptr;
    {
      // Without F the top level is searched, as the tree does for a find without a parent.
      Find child(tree, f, wanted.text, wanted.length, match);
      record->searchName = nullptr;
      record->searchNameLength = 0;
      gone = f ? child.found() : nullptr;
      if (gone) {
        ControlAttribute del = Entry(AttrNodeRecord, gone);
        ControlMethods(tree, TreeDelete, &del, 1);
      }
    }
    if (!f) answer = StatusFailed;
  }
  ReleaseCallbacks({&compare, &match});
  return answer;
}

int32_t FavoriteNameMatch(void* item, const char*, int32_t) {
  ExplorerRecord* record = ReachExplorerRecord();
  const auto* node = static_cast<const NodeRecord*>(item);
  if (!record || !node || !node->extension || !node->extension->nodeData) return 0;
  const auto* data = reinterpret_cast<const HostFolderNodeData*>(node->extension->nodeData);
  if (!data->entry) return 0;
  const char* name = data->entry->name;
  const auto n = static_cast<int64_t>(strnlen(name, FolderEntryNameLength + 1));
  return CompareBlankPadded(record->searchName, record->searchNameLength, name, n) == 0 ? 1 : 0;
}

}  // namespace zolzu2
