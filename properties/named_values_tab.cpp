// The named-values tab of CATALOG, DATA, TABLE and ITEMSTOR members: one row per name
// and its value, as the host keeps them for the open member.  The tab changes nothing:
// the list the host lent is handed back unchanged on every path, so the host keeps no
// list behind and writes nothing.
#include <algorithm>
#include <string_view>
#include <vector>

#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "properties/member_page.h"

namespace zolzu2 {

namespace {

constexpr int32_t kBusyKind = 4;
constexpr int32_t kHeadingCapacity = 200;

Status Fill(ControlHandle* control, const MemberPage& p) {
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  ControlMethods(at.pane, ListClearRows, nullptr, 0);
  const bool catalog = p.kind == MemberKind::Catalog;
  const LentNamedValues lent = catalog ? LentNamedValues(static_cast<CatalogHandle>(p.member))
                                       : LentNamedValues(p.member);
  if (const Status s = lent.status(); s != 0) {
    // Only the table's refusal is reported; the catalog's is the catalog page's to show.
    if (!catalog) HostReportReturnCode(0, s);
    HostSetBusy(kBusyKind, 0);
    return StatusFailed;
  }
  std::vector<PaneRow> rows;
  for (const NamedValueBlock* b = lent.list(); b; b = b->next)
    for (int32_t i = 0; i < b->count; ++i) {
      const NamedValue& e = b->entries[i];
      rows.push_back({std::string_view(e.name, static_cast<size_t>(e.name ? std::max(e.nameLength, 0) : 0)),
                      std::string_view(e.value, static_cast<size_t>(e.value ? std::max(e.valueLength, 0) : 0))});
    }
  return ShowRows(at.pane, rows) == 0 ? 0 : StatusFailed;
}

}  // namespace

Status MemberNamedValuesTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  const MemberPage& p = *static_cast<const MemberPage*>(event->userData);
  if (!p.member) return StatusFailed;
  switch (event->code) {
    case prop::NodeSetUp: return SetUpLabelValuePane(control, kHeadingCapacity);
    case prop::NodeFill: return Fill(control, p);
    default: return StatusFailed;
  }
}

}  // namespace zolzu2
