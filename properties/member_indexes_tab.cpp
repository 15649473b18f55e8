// The index list tab of DATA, TABLE, VIEW and ITEMSTOR members: one row per index of the
// open table with its name, three yes/no properties and its columns.  DATA and TABLE
// members offer a menu: show the tab again, or define an index, which the page removes
// again when the dialog is cancelled.
#include <algorithm>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "properties/member_page.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTextCapacity = 64;
constexpr int32_t kCells = 5;
constexpr int32_t kListsColumn = 5;  // the pane's columns are numbered from 1
constexpr int32_t kMeasuredMargin = 10;

std::string Message(msg::MessageId id) {
  char text[kTextCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kTextCapacity, id)));
}

int32_t HeadingWidth(msg::MessageId id) {
  const auto n = static_cast<int32_t>(Message(id).size());
  return TextWidths().Of(n, n);
}

// Columns 4 and 5 share what the first three leave of the pane; a narrow pane gives 0.
TabColumn ColumnOf(int32_t index, int32_t paneWidth) {
  const int32_t first = TextWidths().Of(16, 16), second = HeadingWidth(msg::UniqueHeading),
                third = HeadingWidth(msg::MissingValuesHeading);
  const int32_t rest = std::max(0, paneWidth - 6 - first - second - third);
  switch (index) {
    case 0: return {msg::IndexHeading, first, 0, 1};
    case 1: return {msg::UniqueHeading, second, 2, 0};
    case 2: return {msg::MissingValuesHeading, third, 2, 0};
    case 3: return {msg::UpdatedCentrallyHeading, rest, 2, 0};
    default: return {msg::ColumnsTab, rest, 2, 0};
  }
}

// The lists column is widened to its widest row, not only to the last one, so that no
// index's list of columns shows cut: never narrowed, and left alone when the pane reports
// no width for it.
void FitListsColumn(ControlHandle* pane, int32_t needed) {
  ControlAttribute read[] = {AttrInt(0, kListsColumn), AttrQuery(0), AttrQuery(0, AttrTextAlt), AttrQuery(0),
                             AttrQuery(0, AttrShort), AttrQuery(0, AttrCallback)};
  if (ControlMethods(pane, prop::PaneReadColumn, read, 6) != 0) return;
  const int64_t width = read[1].value;
  if (width == 0 || width >= needed) return;
  ControlAttribute set[] = {AttrInt(0, kListsColumn), AttrInt(0, needed), AttrStr(0, nullptr, 0), AttrInt(0, -1),
                            AttrI16(0, -1), AttrPtr(0, nullptr)};
  set[2].valueType = AttrTextAlt;
  set[5].valueType = AttrCallback;
  ControlMethods(pane, prop::PaneSetColumn, set, 6);
}

Status Fill(ControlHandle* control, const MemberPage& p) {
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  ControlMethods(at.pane, ListClearRows, nullptr, 0);
  IndexListEntry* list = nullptr;
  if (!p.member || HostTableIndexList(p.member, &list) != 0) return 0;
  const std::string yes = Message(msg::YesText), no = Message(msg::NoText);
  std::vector<std::string> texts;
  int32_t needed = 0;
  const TextWidths widths;
  for (const IndexListEntry* e = list; e; e = e->next) {
    texts.emplace_back(e->name, static_cast<size_t>(std::clamp<int16_t>(e->nameLength, 0, NameLength)));
    texts.push_back(e->flags & IndexUnique ? yes : no);
    texts.push_back(e->flags & IndexKeepsMissing ? no : yes);
    texts.push_back(e->flags & IndexUpdatedCentrally ? yes : no);
    std::string columns;
    for (int32_t i = 0; i < e->columnCount; ++i) {
      ColumnDescription* d = nullptr;
      // A column the host cannot describe contributes no name.
      if (HostColumnDescribe(p.member, IndexColumnNumber(*e, i), &d) != 0 || !d || !d->name) continue;
      if (!columns.empty()) columns += ", ";
      columns.append(d->name, static_cast<size_t>(std::clamp<int16_t>(d->nameLength, 0, ColumnNameMax)));
    }
    const int32_t width = widths.OfText(columns.data(), static_cast<int32_t>(columns.size())) +
                          (widths.measured() ? kMeasuredMargin : 0);
    needed = std::max(needed, width);
    texts.push_back(std::move(columns));
  }
  std::vector<TextItem> cells(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) cells[i] = TextItem{static_cast<uint32_t>(texts[i].size()), 0, texts[i].data()};
  ShowTabRows(at.pane, kCells, cells, {});
  if (!texts.empty()) FitListsColumn(at.pane, needed);
  return 0;
}

// The menu of DATA and TABLE members; the tab is shown again after either item.
Status Menu(MemberPage& p, PageEventData* data) {
  if (p.kind != MemberKind::Data && p.kind != MemberKind::Table) return 0;
  const PaneOfEvent at = PaneOf(p.head.inner);
  if (!at.pane) return 0;
  const MemberTabMenuItem items[] = {{msg::OpenItem, MenuItemDefault},
                                     {msg::DefineIndexTitle, p.head.names.browseOnly == 1 ? MenuItemGreyed : 0u}};
  const int32_t chosen = MemberTabMenu(at.pane, items);
  if (chosen == 0) return 0;
  if (chosen == 2) {
    if (void* index = IndexDefinitionDialog(p.head.inner, p.member, p.columnCount, p.head.core.pool)) {
      auto* node = static_cast<CreatedIndexNode*>(AllocatorAlloc(p.head.core.pool, sizeof(CreatedIndexNode), PoolFlagsRecord));
      // Without a node the index could not be removed on Cancel: it goes at once.
      if (!node) {
        HostIndexDelete(p.member, index);
      } else {
        *node = CreatedIndexNode{p.createdIndexes, index};
        p.createdIndexes = node;
      }
    }
  }
  ControlAttribute show = AttrInt(prop::CurrentNode, static_cast<int64_t>(reinterpret_cast<intptr_t>(data ? data->node : nullptr)));
  show.valueType = AttrNodeRecord;
  ControlMethods(p.head.inner, prop::SelectNode, &show, 1);
  return 0;
}

}  // namespace

Status MemberIndexesTab(ControlHandle* control, PageEvent* event, PageEventData* data) {
  if (!event || !event->userData) return StatusFailed;
  auto& tab = *static_cast<MemberTabObject*>(event->userData);
  MemberPage& p = *tab.page;
  switch (event->code) {
    case prop::NodeSetUp: return SetUpTabPane(control, 0, kCells, &ColumnOf);
    case prop::RowPopup: return Menu(p, data);
    case prop::NodeFill: return Fill(control, p);
    case prop::NodeGone: PoolFree(p.head.core.pool, &tab); return StatusFailed;
    default: return StatusFailed;
  }
}

// The host raises a row's menu on the second callback: it is the tab's own menu.
Status MemberIndexesTabAction(ControlHandle* control, PageEvent* event, PageEventData* data) {
  if (!event || !event->userData) return StatusFailed;
  const TabRowContext at = RowContextOf(control);
  if (event->code == prop::RowPopup) return MemberIndexesTab(control, event, data);
  if (event->code != prop::RowAct) return 0;
  return GoToRowNode(control, at);
}

}  // namespace zolzu2
