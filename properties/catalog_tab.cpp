// The CATALOG member tab.  Each fill asks the host again: the count of entries whose
// type has no icon walks the catalog's entries once, asking the host about each type
// only the first time it is met, so a catalog of n entries of k types costs n + k steps.
#include "properties/catalog_tab.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "properties/property_tree.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLabelCapacity = 200;
constexpr int32_t kBusyKind = 4;
constexpr msg::MessageId kLibrefLabel = msg::LibrefLabel, kCatalogLabel = msg::CatalogLabel,
    kEntriesLabel = msg::EntriesLabel, kEntriesValue = msg::EntriesValue;

// Entries of the catalog whose type has no icon registered; 0 when they cannot be listed.
int64_t EntriesWithoutIcon(CatalogInfoRecord& info) {
  LookupName* found = nullptr;
  if (HostMemberLookup(Session()->directory, info.libref, &info.name, nullptr, 0, &found) != 0) return 0;
  const HostList<LookupName> list(found);
  std::unordered_map<std::string_view, bool> registered;
  int64_t count = 0;
  for (const LookupName* n = list.get(); n; n = n->next) {
    const std::string_view type(n->type, TypeLength);
    auto [at, added] = registered.try_emplace(type, false);
    if (added) at->second = HostLookupEntryTypeIcon(n->type, 0) != NoIcon;
    if (!at->second) ++count;
  }
  return count;
}

Status FillCatalogTab(ControlHandle* control, CatalogHandle catalog) {
  const PaneOfEvent at = PaneOf(control);
  CatalogInfoRecord info{};
  if (!catalog || HostCatalogQuery(catalog, CatalogQueryInfo, &info) != 0) {
    HostSetBusy(kBusyKind, 0);
    return StatusFailed;
  }
  if (!at.pane) return StatusFailed;
  const int64_t withoutIcon = EntriesWithoutIcon(info);
  char labels[3][kLabelCapacity];
  char entries[kLabelCapacity];
  auto label = [&](int i, msg::MessageId id) {
    return std::string_view(labels[i], static_cast<size_t>(std::max(MessageText(labels[i], kLabelCapacity, id), 0)));
  };
  const int32_t n = MessageText(entries, kLabelCapacity, kEntriesValue, ins::Int(info.entryCount), ins::Int(withoutIcon));
  const int16_t nameLength = std::clamp<int16_t>(info.name.length, 0, NameLength);
  return ShowRows(at.pane, {{label(0, kLibrefLabel), {info.libref, LibrefLength}},
                            {label(1, kCatalogLabel), {info.name.text, static_cast<size_t>(nameLength)}},
                            {label(2, kEntriesLabel), {entries, static_cast<size_t>(std::max(n, 0))}}}) == 0
             ? 0
             : StatusFailed;
}

}  // namespace

Status CatalogTabEvent(ControlHandle* control, uint32_t code, CatalogHandle catalog) {
  switch (code) {
    case prop::NodeSetUp: return SetUpLabelValuePane(control, kLabelCapacity);
    case prop::NodeFill: return FillCatalogTab(control, catalog);
    default: return StatusFailed;
  }
}

}  // namespace zolzu2
