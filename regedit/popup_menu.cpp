// The pop-up menus of the key tree and the value list.  They live in the registry, so that
// a site may reword, reorder or cut them down: each value of the menu's key is one item,
// its name the text shown, its data "N;S;V" or "NN;S;V": the item's position, whether it
// may be enabled at all, and whether the host gives it its extra state 4.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// Only the first bytes of an item's data are read.
constexpr int32_t kDataCapacity = 255;
constexpr uint32_t kItemGreyed = 1;
constexpr uint32_t kItemExtra = 4;

struct ItemData {
  int32_t position = 0;
  bool enabled = false;
  bool extra = false;
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "N;S;V" with its ';' after the one digit, or "NN;S;V" whose separators are not looked
// at; a shorter text or one of another shape is no item.
bool ParseItemData(const char* data, int32_t length, ItemData* item) {
  int32_t at = 0;
  if (length >= 5 && Digit(data[0]) && data[1] == ';') {
    item->position = data[0] - '0';
    at = 2;
  } else if (length >= 6 && Digit(data[0]) && Digit(data[1])) {
    item->position = (data[0] - '0') * 10 + (data[1] - '0');
    at = 3;
  } else {
    return false;
  }
  item->enabled = data[at] == '1';
  item->extra = data[at + 2] == '1';
  return true;
}

}  // namespace

int32_t RegeditPopupMenu(ControlHandle* control, RegeditKeyNode* node, const char* menuKey, ControlHandle* target,
                         const int32_t* states, int32_t stateCount) {
  if (!node || !node->ownerView || !menuKey || !target) return 0;
  if (!states) stateCount = 0;
  HostFrame* window = RegeditScene(control).window();
  const RegeditView& view = *node->ownerView;
  SessionHandle caller = view.registryHandle;
  OpenKey key(caller);
  if (Status s = HostRegistryOpenKey(caller, RegistryRootMerged, menuKey, static_cast<int32_t>(std::strlen(menuKey)),
                                     key.out());
      s != 0) {
    MessageBoxStatus(window, s);
    return 0;
  }
  int32_t count = 0, longest = 0;
  if (Status s = HostRegistryQueryKeyInfo(caller, key.get(), nullptr, nullptr, &count, &longest, nullptr,
                                          RegistryReadFlags);
      s != 0) {
    MessageBoxStatus(window, s);
    return 0;
  }
  if (count <= 0) return 0;
  longest = std::max(longest, 1);
  // Positions no value names stay empty: the blocks come zero-filled.
  MemoryPool* pool = RegeditPoolOf(view);
  const int64_t n = count;
  PoolBlock<TextItem> texts(pool, n * static_cast<int64_t>(sizeof(TextItem)), PoolFlagsRecord);
  PoolBlock<uint32_t> itemStates(pool, n * static_cast<int64_t>(sizeof(uint32_t)), PoolFlagsRecord);
  PoolBlock<int16_t> codes(pool, n * static_cast<int64_t>(sizeof(int16_t)), PoolFlagsRecord);
  PoolBlock<char> names(pool, n * longest, PoolFlagsRecord);
  if (!texts || !itemStates || !codes || !names) {
    // The report's context is a number the registry handle is not: 0 names none.
    HostReportReturnCode(0, StatusOutOfMemory);
    return 0;
  }
  // Every item that reads and parses is shown; but a key whose last value fails shows
  // no menu at all.
  bool lastRead = false;
  for (int32_t i = 0; i < count; ++i) {
    char* name = names.get() + int64_t{i} * longest;
    int32_t nameLength = longest;
    char data[kDataCapacity + 1] = {};
    int32_t dataLength = kDataCapacity;
    int32_t type = 0;
    lastRead = false;
    if (Status s = HostRegistryEnumValue(caller, key.get(), i, name, &nameLength, &type, data, &dataLength,
                                         RegistryReadFlags);
        s != 0) {
      HostReportReturnCode(0, s);
      continue;
    }
    ItemData item;
    if (!ParseItemData(data, dataLength, &item)) {
      HostReportReturnCode(0, StatusFailed);
      continue;
    }
    lastRead = true;
    if (item.position >= count) continue;
    const int32_t p = item.position;
    const bool allowed = item.enabled && p < stateCount && states[p] != 0;
    itemStates.get()[p] = (allowed ? 0 : kItemGreyed) | (item.extra ? kItemExtra : 0);
    codes.get()[p] = nameLength == 1 ? 0 : HostParseMenuItemText(name, nameLength, nullptr, nullptr);
    texts.get()[p] = TextItem{static_cast<uint32_t>(nameLength), 0, name};
  }
  if (!lastRead) return 0;
  ControlAttribute menu[] = {AttrArray(0, AttrTextList, n, texts.get()),  AttrArray(0, AttrIntArray, n, itemStates.get()),
                             AttrArray(0, AttrIntArray, 0, nullptr),      AttrArray(0, AttrTextList, 0, nullptr),
                             AttrArray(0, AttrFlags16, n, codes.get()),   AttrInt(0, 0)};
  if (ControlMethods(target, TreePopupMenu, menu, static_cast<int32_t>(std::size(menu))) != 0) return 0;
  const int64_t answer = menu[5].value;
  return answer >= 1 && answer <= n ? static_cast<int32_t>(answer) : 0;
}

}  // namespace zolzu2
