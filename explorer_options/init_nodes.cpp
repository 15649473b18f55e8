// Switching the Explorer's initial root nodes On and Off.  Page 4 lists the keys of
// CORE\EXPLORER\INIT in order, leaving out the hidden ones, so rows and the keys of
// listed nodes meet in step: a row belongs to the next key whose node page 4 shows as the
// row's first cell, whole.  Only a key whose stored state differs from its row's is
// written; every other key, hidden or unreadable, stays as it is.  A switch reads the page
// again before it writes, so the rows are the nodes as stored then with the one switch.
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

// Writes the row's state into its key, the next one (from *next on) whose node shows as
// the row's first cell, and counts the write; StatusKeyNotFound when no key is left for
// the row.
Status WriteRow(ExplorerOptionsRecord* r, uint32_t init, int32_t keys, int32_t* next, const OptionsRow& row,
                bool solutions, int32_t* written) {
  for (; *next <= keys; ++*next) {
    char number[12];
    const int32_t numberLength = IntToDecimal(*next, number);
    OpenKey key;
    char name[kValueCapacity], data[kValueCapacity], shown[kValueCapacity];
    int32_t nameLength = OptionsCellMax, dataLength = OptionsCellMax, type = 0;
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
    ++*written;
    return 0;
  }
  return StatusKeyNotFound;
}

}  // namespace

bool OptionsSwitchRow(ExplorerOptionsRecord* r, int32_t row, const bool* on) {
  const OptionsRow read = OptionsReadRow(r->list, row);
  if (!read.read || (on != nullptr && read.icon == (*on ? OptionsIconOn : OptionsIconOff))) return false;
  const bool nowOn = !OptionsRootIsOn(read.second, read.secondLength);
  const char* state = nowOn ? "On" : "Off";
  const TextItem cells[2] = {{static_cast<uint32_t>(read.firstLength), 0, read.first},
                             {static_cast<uint32_t>(std::strlen(state)), 0, state}};
  return ReplaceListRow(r->list, row, nowOn ? OptionsIconOn : OptionsIconOff, cells,
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(read.datum))) == 0;
}

Status ExplorerInitNodesWrite(ExplorerOptionsRecord* r, int32_t* written) {
  int32_t none = 0;
  if (written == nullptr) written = &none;
  *written = 0;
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
    s = WriteRow(r, init.get(), keys, &next, read, solutions, written);
  }
  if (s != 0) {
    MessageBoxStatus(r->frame, s);
    // The list shows again what is stored.
    ExplorerOptionsFillPage(r, PageRoots - 1);
    return StatusFailed;
  }
  return 0;
}

bool OptionsSwitchRoot(ExplorerOptionsRecord* r, int32_t row, const bool* on) {
  const OptionsRow shown = OptionsReadRow(r->list, row);
  if (!shown.read) return false;
  const bool target = on != nullptr ? *on : shown.icon != OptionsIconOn;
  if (shown.icon == (target ? OptionsIconOn : OptionsIconOff)) return false;
  // The switch goes over the nodes as stored now, so that what another session switched
  // since the page was read is written back as it is: the page is read again, and the
  // row's node found there by its key and its text.
  if (ExplorerOptionsFillPage(r, PageRoots - 1) != 0) return false;
  const int32_t rows = OptionsRowCount(r->list);
  int32_t at = 0;
  for (int32_t i = 1; i <= rows && at == 0; ++i) {
    const OptionsRow now = OptionsReadRow(r->list, i);
    if (now.read && now.datum == shown.datum && now.firstLength == shown.firstLength &&
        std::memcmp(now.first, shown.first, static_cast<size_t>(shown.firstLength)) == 0)
      at = i;
  }
  if (at == 0) {
    MessageBoxStatus(r->frame, StatusKeyNotFound);
    return false;
  }
  OptionsSelectRow(r->list, at);
  if (!OptionsSwitchRow(r, at, &target)) return false;
  // A key written is a stored change, also when a later row failed: the window has no
  // undo, and the list, filled again, shows what is stored.
  int32_t written = 0;
  const Status s = ExplorerInitNodesWrite(r, &written);
  OptionsSelectRow(r->list, at);
  return s == 0 || written > 0;
}

void ExplorerInitNodeOn(ExplorerOptionsRecord* record, int32_t row) {
  const bool on = true;
  if (OptionsSwitchRoot(record, row, &on)) ExplorerOptionsChanged(record);
}

void ExplorerInitNodeOff(ExplorerOptionsRecord* record, int32_t row) {
  const bool on = false;
  if (OptionsSwitchRoot(record, row, &on)) ExplorerOptionsChanged(record);
}

}  // namespace zolzu2
