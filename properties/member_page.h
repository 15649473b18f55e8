// The member page (class 8201): a library member opened by its kind and shown as tabs,
// one top-level node of the property tree each.  The record, the tab table's rows and
// the steps every member tab shares live here; each tab's content is in its own file.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/messages.h"
#include "host/properties.h"
#include "host/routines.h"
#include "host/tables.h"
#include "properties/property_page.h"
#include "properties/property_tree.h"

namespace zolzu2 {

enum class MemberKind : uint32_t { Catalog = 0, Data = 1, Table = 2, View = 3, Mddb = 4, Itemstor = 5 };

struct MemberPage;

// The user data of most tabs: the page, and the tab's edits waiting for the dialog's end
// (the General tab's PendingLabel, the Columns tab's list of edited columns).
struct MemberTabObject {
  MemberPage* page;
  void* pendingEdit;
  uint8_t* editedBits;  // the Columns tab: a bit per column, set when it is in the list
};

// An index defined while the page is open, removed again when the dialog is cancelled.
struct CreatedIndexNode {
  CreatedIndexNode* next;
  void* index;
};

// The General tab's new label, written as it is when the dialog ends with END.
using PendingLabel = TableLabelText;

// A column the Columns tab changed, newest first, each number once.
struct EditedColumn {
  EditedColumn* next;
  int32_t number;
};

struct MemberPage {
  PageHead head;  // names.browseOnly: the member changes in nothing here
  void* member;   // the open catalog or table; null for ITEMSTOR and once closed
  uint32_t columnCount;
  uint32_t tabFlags;  // MemberTabsAdded
  MemberKind kind;
  void* mddbInfo;
  uint32_t mddbNamesWidth;
  MemberTabObject* firstTab;
  MemberTabObject* columnsTab;
  CreatedIndexNode* createdIndexes;
  bool borrowedCatalog;  // the profile catalog: the host's handle, never closed here
  HostFrame* window;     // the parent's frame: its title, and where refusals are shown
};
inline constexpr uint32_t MemberTabsAdded = 1;

// What a tab's node gets as user data.
enum class TabData { Page, Object, FirstObject, ColumnsObject };
// When a tab is added beyond its kinds.
enum class TabWhen { Always, HasIndexes, HasConstraints };

// One row of the tab table.
struct MemberTab {
  uint32_t kinds;  // bits by MemberKind
  msg::MessageId title;
  PropertyNodeCallback* page;
  PropertyNodeCallback* second;  // null: every event refused
  TabData data;
  uint32_t expandable;
  TabWhen when;
};
constexpr uint32_t KindBit(MemberKind kind) { return 1u << static_cast<uint32_t>(kind); }

// Adds the page's tabs of its kind, in table order, the first one selected; once per page.
// StatusFailed when the tree or its window cannot be had, or a tab cannot be made (the tabs
// made so far stay, and a second call adds nothing).
Status MemberPropertiesAddTabs(ControlHandle* inner, MemberPage* page, void* unused);

// A pop-up menu over a tab's list: the items' texts from the catalog, each with its state
// (MenuItemGreyed makes it unavailable).  The chosen item's number from 1; 0 for none.
struct MemberTabMenuItem {
  msg::MessageId text;
  uint32_t state;
};
int32_t MemberTabMenu(ControlHandle* list, std::span<const MemberTabMenuItem> items);

using TabColumn = PaneColumn;
// Event NodeSetUp of a tab with columns: the node's list pane (passing `key` on when it
// is not 0), the tree's list option 2, then the columns, each made by `column` from the
// pane's width.  Answers 0.
Status SetUpTabPane(ControlHandle* control, uint16_t key, int32_t count, TabColumn (*column)(int32_t index, int32_t paneWidth));

// Fills a pane with rows of `cellsPerRow` cells (`cells` row after row), with their images
// (empty: 0 for every row), in one call.
Status ShowTabRows(ControlHandle* pane, int32_t cellsPerRow, std::span<const TextItem> cells,
                   std::span<const int32_t> images);

// What the Columns and index tabs' second callbacks read of the calling control first.
struct TabRowContext {
  ControlHandle* list;
  void* node;  // the tab's own node
  ControlHandle* tree;
  HostFrame* window;
};
TabRowContext RowContextOf(ControlHandle* control);
// Event RowAct: the tree's node of the selected row under the tab's node becomes the
// current one.  Answers StatusCancelled, or StatusFailed when the list, the node, the tree
// or a selected row is missing.
Status GoToRowNode(ControlHandle* control, const TabRowContext& at);

// The Columns tab of DATA, TABLE, VIEW and ITEMSTOR members, and its column edits.
Status MemberColumnsTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MemberColumnsTabAction(ControlHandle* control, PageEvent* event, PageEventData* data);
enum class ColumnEditMode : int32_t { NameAndLabel = 1, Format = 2, Informat = 3, Find = 4 };
Status MemberColumnEdit(ControlHandle* control, MemberPage& page, uint32_t event, ColumnEditMode mode);

// The index list tab, and the dialog that defines an index (the identifier of the index
// made, or null).
Status MemberIndexesTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MemberIndexesTabAction(ControlHandle* control, PageEvent* event, PageEventData* data);
void* IndexDefinitionDialog(ControlHandle* inner, void* table, uint32_t columnCount, MemoryPool* pool);

// The General tab of DATA, TABLE, VIEW and ITEMSTOR members.
Status MemberGeneralTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MemberGeneralTabAction(ControlHandle* control, PageEvent* event, PageEventData* data);

// A second callback that takes every act and does nothing: the tab offers no action.
Status DefaultMethodOk(ControlHandle* control, PageEvent* event, PageEventData* data);

// The named-values tab of CATALOG, DATA, TABLE and ITEMSTOR members; its user data is the
// page.  Shows nothing and answers StatusFailed for a member without an open handle.
Status MemberNamedValuesTab(ControlHandle* control, PageEvent* event, PageEventData* data);

// The constraints tab of a table that has integrity constraints.
Status TableConstraintsTab(ControlHandle* control, PageEvent* event, PageEventData* data);

// The four tabs of an MDDB member, from the description its open gave.
Status MddbGeneralTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MddbDimensionsTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MddbMeasuresTab(ControlHandle* control, PageEvent* event, PageEventData* data);
Status MddbAggregationsTab(ControlHandle* control, PageEvent* event, PageEventData* data);

// Writes back, as the dialog's closing command asks, the edits the tabs keep, and closes
// the member: END (3029) writes the label and the edited columns, whole or not at all;
// CANCEL and the host's close remove the indexes made meanwhile and write nothing; a
// command the host could not tell (0) writes nothing either.  Edits that were not saved
// are told with the host's reason; the first refusal is the answer.
Status MemberWriteBack(MemberPage& page, HostFrame* window, int32_t command);

// An MDDB member: opened with its description and tech-support log, and closed again
// (the log ended first).  StatusFailed, with nothing left open, when it cannot be.
Status OpenMddbMember(MemberPage& page, HostFrame* frame);
void CloseMddbMember(MemberPage& page);

// The routines on the page's floor that it hands work to, filled by wiring/.
struct MemberPageCallees {
  routine::ResolveMemberName::Sig* resolveMemberName;
};
MemberPageCallees& MemberPageCalleeTable();

}  // namespace zolzu2
