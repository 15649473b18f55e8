// Switching the Explorer's initial root nodes On and Off.  Page 4 lists the keys of
// CORE\EXPLORER\INIT in order, leaving out the hidden ones, so rows and the keys of
// listed nodes meet in step: a row belongs to the next key whose node page 4 shows as the
// row's first cell, whole.  Only a key whose stored state differs from its row's is
// written; every other key, hidden or unreadable, stays as it is.
#include <cstring>

#include "explorer_options/explorer_options.h"
#include "host/host_folders.h"
#include "host/registry.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kValueCapacity = 256;

bool BeginsWithOn(const char* text, int32_t length) { return length >= 2 && HostCompareText(text, "On", 2) == 0; }

// Writes the row's state into its key, the next one (from *next on) whose node shows as
// the row's first cell; StatusKeyNotFound when no key is left for the row.
Status WriteRow(ExplorerOptionsRecord* r, uint32_t init, int32_t keys, int32_t* next, const OptionsRow& row,
                bool solutions) {
  for (; *next <= keys; ++*next) {
    char number[12];
    const int32_t numberLength = IntToDecimal(*next, number);
    OpenKey key;
    char name[kValueCapacity], data[kValueCapacity], shown[kValueCapacity];
    int32_t nameLength = kValueCapacity, dataLength = kValueCapacity, type = 0;
    if (HostRegistryOpenKey(Session(), init, number, numberLength, key.out()) != 0 || !key ||
        HostRegistryEnumValue(Session(), key.get(), 0, name, &nameLength, &type, data, &dataLength,
                              RegistryReadFlags) != 0 ||
        OptionsRootHidden(name, nameLength, solutions))
      continue;
    const int32_t shownLength = OptionsRootShownAs(name, nameLength, shown, kValueCapacity);
    if (shownLength != row.firstLength || std::memcmp(shown, row.first, static_cast<size_t>(shownLength)) != 0)
      continue;
    ++*next;
    if (type == RegistryString && dataLength == row.secondLength &&
        std::memcmp(data, row.second, static_cast<size_t>(dataLength)) == 0)
      return 0;
    if (Status s = HostRegistrySetValue(Session(), key.get(), name, nameLength, RegistryString, row.second,
                                        row.secondLength, 0);
        s != 0)
      return s;
    r->rootsChanged = 1;
    return 0;
  }
  return StatusKeyNotFound;
}

}  // namespace

bool OptionsSwitchRow(ExplorerOptionsRecord* r, int32_t row, const bool* on) {
  const OptionsRow read = OptionsReadRow(r->list, row);
  if (!read.read || (on != nullptr && read.icon == (*on ? OptionsIconOn : OptionsIconOff))) return false;
  const bool nowOn = !BeginsWithOn(read.second, read.secondLength);
  const char* state = nowOn ? "On" : "Off";
  int32_t number = row, icon = nowOn ? OptionsIconOn : OptionsIconOff;
  TextItem cells[2] = {{static_cast<uint32_t>(read.firstLength), 0, read.first},
                       {static_cast<uint32_t>(std::strlen(state)), 0, state}};
  TextItem* rows[1] = {cells};
  void* data[1] = {read.datum};
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute replace[] = {AttrArray(p, AttrIntArray, 1, &number), AttrArray(p, AttrIntArray, 1, &icon),
                                AttrRowList(p, 1, 2, rows), AttrArray(p, AttrNodeData, 1, data),
                                AttrArray(p, AttrFlags16, 0, nullptr)};
  return ControlMethods(r->list, ListReplaceSelectedRow, replace, 5) == 0;
}

Status ExplorerInitNodesWrite(ExplorerOptionsRecord* r) {
  BusyWhile busy(BusyFolders);
  ControlAttribute count = AttrQuery(attr::RowCount);
  if (ControlGetAttributes(r->list, &count, 1) != 0 || count.status != 0) return StatusFailed;
  OpenKey init;
  int32_t keys = 0;
  Status s = OptionsOpenInit(init, &keys);
  const bool solutions = OptionsSolutionsOn();
  int32_t next = 1;
  for (int64_t row = 1; s == 0 && row <= count.value; ++row) {
    const OptionsRow read = OptionsReadRow(r->list, static_cast<int32_t>(row));
    if (!read.read) {
      ExplorerOptionsFillPage(r, PageRoots - 1);
      return StatusFailed;
    }
    s = WriteRow(r, init.get(), keys, &next, read, solutions);
  }
  if (s != 0) {
    MessageBoxStatus(r->frame, s);
    // The list shows again what is stored.
    ExplorerOptionsFillPage(r, PageRoots - 1);
    return StatusFailed;
  }
  return 0;
}

void ExplorerInitNodeOn(ExplorerOptionsRecord* record, int32_t row) {
  bool on = true;
  if (OptionsSwitchRow(record, row, &on) && ExplorerInitNodesWrite(record) == 0) ExplorerOptionsChanged(record);
}

void ExplorerInitNodeOff(ExplorerOptionsRecord* record, int32_t row) {
  bool on = false;
  if (OptionsSwitchRow(record, row, &on) && ExplorerInitNodesWrite(record) == 0) ExplorerOptionsChanged(record);
}

}  // namespace zolzu2
