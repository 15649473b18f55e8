// The member tabs: which tabs each kind of member gets, in which order, and how one is
// added.  A tab joins the table when its content is built; a member's kind decides which
// rows apply, and a table that answers 0 for its indexes or its constraints gets no such
// tab.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/selected_rows.h"
#include "module/routines.h"
#include "properties/catalog_tab.h"
#include "properties/member_page.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

constexpr uint32_t kTabIcon = 328, kTabIcon2 = 327;
constexpr int32_t kHeaderCapacity = 256;
constexpr msg::MessageId kCatalogHeader = msg::LibraryLabel;
constexpr int32_t kHeaderStyle = 3;

// Kinds are bits, so one row of kTabs can serve several of them, and a member's kind is tested
// against the row with a single mask.
constexpr uint32_t kDataKinds = KindBit(MemberKind::Data) | KindBit(MemberKind::Table) | KindBit(MemberKind::View) |
                                KindBit(MemberKind::Itemstor);

// The CATALOG tab's user data is the page itself: it shows the catalog the control opened.
Status CatalogMemberTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  // The cast holds because the row for this callback hands over TabData::Page; with an object
  // setting, userData would point at a MemberTabObject instead.
  const MemberPage& p = *static_cast<const MemberPage*>(event->userData);
  return CatalogTabEvent(control, event->code, static_cast<CatalogHandle>(p.member));
}

constexpr uint32_t kNamedValueKinds = kDataKinds & ~KindBit(MemberKind::View);
constexpr uint32_t kMddb = KindBit(MemberKind::Mddb);

// Row order is tab order, since MemberPropertiesAddTabs walks the table from the top. A View, for
// example, gets GeneralTab and ColumnsTab, then IndexesTab and ConstraintsTableTab if its table
// answers for them; the mask leaves it out of ContentsTab. The data setting of a row must match
// what its callbacks cast userData to.
constexpr MemberTab kTabs[] = {
    {kDataKinds, msg::GeneralTab, &MemberGeneralTab, &MemberGeneralTabAction, TabData::FirstObject, 0,
     TabWhen::Always},
    {kNamedValueKinds, msg::ContentsTab, &MemberNamedValuesTab, nullptr, TabData::Page, 0, TabWhen::Always},
    {kDataKinds, msg::ColumnsTab, &MemberColumnsTab, &MemberColumnsTabAction, TabData::ColumnsObject, 1,
     TabWhen::Always},
    {kDataKinds, msg::IndexesTab, &MemberIndexesTab, &MemberIndexesTabAction, TabData::Object, 1,
     TabWhen::HasIndexes},
    {kDataKinds, msg::ConstraintsTableTab, &TableConstraintsTab, &DefaultMethodOk, TabData::Object, 1, TabWhen::HasConstraints},
    {KindBit(MemberKind::Catalog), msg::GeneralTab, &CatalogMemberTab, nullptr, TabData::Page, 0,
     TabWhen::Always},
    {KindBit(MemberKind::Catalog), msg::ContentsTab, &MemberNamedValuesTab, nullptr, TabData::Page, 0,
     TabWhen::Always},
    {kMddb, msg::GeneralTab, &MddbGeneralTab, &DefaultMethodOk, TabData::FirstObject, 0, TabWhen::Always},
    {kMddb, msg::DimensionsTab, &MddbDimensionsTab, &DefaultMethodOk, TabData::ColumnsObject, 0, TabWhen::Always},
    {kMddb, msg::MeasuresTab, &MddbMeasuresTab, &DefaultMethodOk, TabData::ColumnsObject, 0, TabWhen::Always},
    {kMddb, msg::AggregationsTab, &MddbAggregationsTab, &DefaultMethodOk, TabData::ColumnsObject, 0,
     TabWhen::Always},
};

// A table's answer to a question that decides a tab; a member without a table has none.
bool TableSays(const MemberPage& p, TableAttributeCode code) {
  int32_t value = 0;
  return p.member && HostTableAttribute(p.member, code, &value) == 0 && value != 0;
}

// The kind is tested first, so the host is asked about indexes or constraints only for rows meant
// for this kind.
bool Applies(const MemberPage& p, const MemberTab& tab) {
  if (!(tab.kinds & KindBit(p.kind))) return false;
  switch (tab.when) {
    case TabWhen::Always: return true;
    case TabWhen::HasIndexes: return TableSays(p, TableIndexCount);
    case TabWhen::HasConstraints:
      if (!TableSays(p, TableConstraintCount)) return false;
      {
        // Asked once before the tab is added; the tab asks again when it fills.
        ConstraintEntry first{};
        first.table = p.member;
        first.sizeWord = ConstraintSizeWord;
        HostTableTabQuery(&first);
      }
      return true;
  }
  return false;
}

// One tab: its node with its callbacks and its user data.  False when something for it
// cannot be had; nothing of it is left then.
bool AddTab(ControlHandle* inner, MemberPage& p, const MemberTab& tab, bool first) {
  void* data = &p;
  MemberTabObject* object = nullptr;
  // With TabData::Page the page itself is the user data and nothing is allocated. The other
  // settings get a small record from the page's pool that points back at the page, so the page
  // must outlive the tab's callbacks.
  if (tab.data != TabData::Page) {
    object = static_cast<MemberTabObject*>(AllocatorAlloc(p.head.core.pool, sizeof(MemberTabObject), PoolFlagsRecord));
    if (!object) return false;
    *object = MemberTabObject{&p, nullptr, nullptr};
    data = object;
  }
  const PropertyNodeSpec node{NextUniqueNumber(), tab.title, kTabIcon, kTabIcon2, tab.expandable, data};
  if (AddPropertyNodes(inner, nullptr, &node, 1, tab.page, tab.second, Session(), first) != 0) {
    // Only a tab with its own record has something to free; otherwise data is the page, which must
    // stay.
    if (object) PoolFree(p.head.core.pool, object);
    return false;
  }
  // Recorded only once the node is in, so the page keeps no pointer to a record freed above. Three
  // Mddb rows use ColumnsObject, so columnsTab ends up at the last one, the AggregationsTab
  // record.
  if (tab.data == TabData::FirstObject) p.firstTab = object;
  if (tab.data == TabData::ColumnsObject) p.columnsTab = object;
  return true;
}

// The catalog's tabs have the libref and the catalog's name as the tree's header.
void SetCatalogHeader(ControlHandle* inner, MemberPage& p) {
  std::array<char, kHeaderCapacity> header{};
  const int32_t n = MessageText(header.data(), kHeaderCapacity, kCatalogHeader);
  // The entries count by position: a null node, the header text, the style, the libref and the
  // name. The libref goes over at its full padded width, the name at its counted length.
  ControlAttribute set[] = {AttrInt(0, 0), AttrStr(0, header.data(), n), AttrInt(0, kHeaderStyle),
                            AttrStr(0, p.head.names.libref, LibrefLength),
                            AttrStr(0, p.head.names.name, p.head.names.nameLength)};
  set[0].valueType = AttrNodeRecord;
  for (int i : {1, 3, 4}) set[i].valueType = AttrTextAlt;
  ControlMethods(inner, prop::Header, set, 5);
}

}  // namespace

// Does nothing and answers success; it fills the second callback of tabs that have no action of
// their own.
Status DefaultMethodOk(ControlHandle*, PageEvent*, PageEventData*) { return 0; }

Status SetUpTabPane(ControlHandle* control, uint16_t key, int32_t count,
                    TabColumn (*column)(int32_t index, int32_t paneWidth)) {
  constexpr int32_t kHeadingCapacity = 200;
  ControlHandle* pane = NodeListPane(control, key);
  if (!pane) return 0;
  const int32_t width = PaneWidth(pane);
  ControlAttribute view = AttrInt(attr::ViewMode, 2);
  ControlSetAttributes(control, &view, 1);
  std::vector<TabColumn> columns;
  // Each call gets the same pane width, so a caller can size its columns as shares of the pane. A
  // count of 0 or less asks for none.
  for (int32_t i = 0; i < count; ++i) columns.push_back(column(i, width));
  AddPaneColumns(pane, columns, kHeadingCapacity);
  return 0;
}

Status ShowTabRows(ControlHandle* pane, int32_t cellsPerRow, std::span<const TextItem> cells,
                   std::span<const int32_t> images) {
  if (!pane || cellsPerRow < 1) return StatusFailed;
  // The cells lie in one flat run. Seven cells at three per row make 7 / 3 = 2 rows, starting at
  // cells 0 and 3; cell 6 fills no row and is not shown. The rows point into cells, so these must
  // last through the call.
  std::vector<TextItem*> rows(cells.size() / static_cast<size_t>(cellsPerRow));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = const_cast<TextItem*>(&cells[i * static_cast<size_t>(cellsPerRow)]);
  return ShowCellRows(pane, rows, static_cast<uint32_t>(cellsPerRow), images);
}

TabRowContext RowContextOf(ControlHandle* control) {
  ControlAttribute ask[] = {AttrQuery(prop::ListPane, AttrPointer), AttrQuery(prop::CurrentNode, AttrNodeRecord),
                            AttrQuery(prop::Tree, AttrPointer), AttrQuery(prop::Window, AttrPointer)};
  ControlGetAttributes(control, ask, 4);
  // Each answer is judged by its own status, so a missing attribute leaves null in its field
  // without spoiling the others. The indexes follow the order of ask, so both must change
  // together.
  auto at = [&](int i) { return ask[i].status == 0 ? AttrValuePointer(ask[i]) : nullptr; };
  return TabRowContext{static_cast<ControlHandle*>(at(0)), at(1), static_cast<ControlHandle*>(at(2)),
                       static_cast<HostFrame*>(at(3))};
}

Status GoToRowNode(ControlHandle* control, const TabRowContext& at) {
  if (!at.list || !at.node || !at.tree) return StatusFailed;
  SelectedRows selected(at.list);
  if (selected.count() < 1) return StatusFailed;
  // The first cell of the first selected row is the name to look for. It is copied before the rows
  // are given back, because the search below still needs it.
  const std::string text = selected.Text(0, 0);
  selected.GiveBack();
  ControlAttribute node = AttrInt(0, static_cast<int64_t>(reinterpret_cast<intptr_t>(at.node)));
  node.valueType = AttrNodeRecord;
  ControlMethods(at.tree, prop::ShowNode, &node, 1);
  ControlAttribute find[] = {node, AttrStr(0, text.data(), static_cast<int64_t>(text.size())), AttrInt(0, 2),
                             AttrPtr(0, nullptr), AttrQuery(0, AttrNodeRecord)};
  find[1].valueType = AttrTextAlt;
  find[3].valueType = AttrCallback;
  ControlMethods(at.tree, prop::ChildByText, find, 5);
  const HandedOut given(at.tree, find, 5);
  if (void* found = AttrValuePointer(find[4])) {
    ControlAttribute select = AttrInt(prop::CurrentNode, static_cast<int64_t>(reinterpret_cast<intptr_t>(found)));
    select.valueType = AttrNodeRecord;
    ControlMethods(control, prop::SelectNode, &select, 1);
  }
  // The answer is the same whether or not a child matched; StatusFailed is kept for an incomplete
  // context or an empty selection.
  return StatusCancelled;
}

int32_t MemberTabMenu(ControlHandle* list, std::span<const MemberTabMenuItem> items) {
  constexpr int32_t kMenuTextCapacity = 200;
  const auto n = static_cast<int64_t>(items.size());
  // The vectors get their final size up front: shown keeps pointers into texts, and growing texts
  // later would move the buffers they point at.
  std::vector<std::array<char, kMenuTextCapacity>> texts(items.size());
  std::vector<TextItem> shown(items.size());
  std::vector<uint32_t> states(items.size());
  std::vector<int16_t> values(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t length =
        LoadMessageText(texts[i].data(), kMenuTextCapacity, items[i].text.set, items[i].text.number, &values[i]);
    shown[i] = TextItem{static_cast<uint32_t>(std::max(length, 0)), 0, texts[i].data()};
    states[i] = items[i].state;
  }
  ControlAttribute menu[] = {AttrArray(0, AttrTextList, n, shown.data()), AttrArray(0, AttrIntArray, n, states.data()),
                             AttrArray(0, AttrIntArray, 0, nullptr),     AttrArray(0, AttrTextList, 0, nullptr),
                             AttrArray(0, AttrFlags16, n, values.data()), AttrInt(0, 0)};
  // A result of 0 stands for a failed call as well as for no choice: menu[5] starts at 0 and is
  // where the answer is read.
  if (ControlMethods(list, ListPopupMenu, menu, 6) != 0) return 0;
  return static_cast<int32_t>(menu[5].value);
}

Status MemberPropertiesAddTabs(ControlHandle* inner, MemberPage* page, void*) {
  if (!inner || !page) return StatusFailed;
  MemberPage& p = *page;
  // A call after a complete run ends here, so the tabs are not added twice.
  if (p.tabFlags & MemberTabsAdded) return 0;
  ControlAttribute ask[] = {AttrQuery(prop::Tree, AttrPointer), AttrQuery(prop::Window, AttrPointer)};
  ControlGetAttributes(inner, ask, 2);
  if (ask[0].status != 0 || !AttrValuePointer(ask[0]) || ask[1].status != 0 || !AttrValuePointer(ask[1]))
    return StatusFailed;
  bool first = true;
  // first stays true until a row has been added, so skipped rows do not use it up: for a Catalog
  // it goes to that kind's own GeneralTab, the sixth row.
  for (const MemberTab& tab : kTabs) {
    if (!Applies(p, tab)) continue;
    if (!AddTab(inner, p, tab, first)) return StatusFailed;
    first = false;
  }
  if (p.kind == MemberKind::Catalog) SetCatalogHeader(inner, p);
  p.tabFlags |= MemberTabsAdded;
  return 0;
}

}  // namespace zolzu2
