// Drags of members and catalog entries out of the Explorer's lists (routine 91) and of a
// catalog shown as a tree node (routine 95).  Neither keeps anything between messages:
// each reads the item and the selection afresh.  The rows are handed over as
// LibraryItemRefs; a name that does not fit its 32-byte field is refused, because a cut
// name would make the drop copy (or a move delete) another member.
#include <algorithm>
#include <cstring>

#include "explorer_ops/drag_items.h"
#include "host/explorer.h"
#include "host/library.h"
#include "module/explorer_record.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kHintCapacity = 300;
// Blanks rather than an empty text, written over the hint once the drag is over.
constexpr char kHintEnded[] = "   ";
constexpr int kNameCell = 0, kTypeCell = 2;
constexpr char kCatalogType[] = "CATALOG ";

// A range test, so it holds only while DragDataWanted is the lowest and DragCancelled the highest
// message number. Both handlers answer 0 to anything outside it before they touch the item.
bool InProtocol(int32_t message) { return message >= DragDataWanted && message <= DragCancelled; }

// The cell's padding is trimmed before the comparison, so a cell holding "TABLE   " is compared as
// the 5 characters of "TABLE", in any case.
bool TypeIs(std::string_view type, std::string_view wanted) {
  const auto n = static_cast<int32_t>(TrimmedLength(type.data(), static_cast<int64_t>(type.size())));
  return EqualIgnoreCase(type.data(), n, wanted.data(), static_cast<int32_t>(wanted.size()));
}

// Reads the view's own fields in place as a CountedName. This depends on catalogLength and the
// catalog text after it having the same layout as that type's length and text; moving either field
// breaks it.
const CountedName* CatalogOf(const NodeObject* view) { return reinterpret_cast<const CountedName*>(&view->catalogLength); }

// Null when the view or its owner is missing; both callers test for that before allocating.
MemoryPool* DragPool(const NodeObject* view) {
  return view != nullptr && view->owner != nullptr ? view->owner->pool : nullptr;
}

// A name for a 32-byte field, or false (with a message) when it would not fit.
bool NameFits(std::string_view name) {
  // A name of exactly 32 characters passes, because the field carries no terminator and its length
  // is stored beside it.
  if (name.size() <= static_cast<size_t>(NameLength)) return true;
  IssueMessage(msg::DragNameTooLong, ins::Text(name.data(), static_cast<int64_t>(name.size())));
  return false;
}

// The name must have passed NameFits first, as nothing here bounds the copy. No terminator or
// padding is written, so a reader must go by the length.
void PutName(std::string_view name, int16_t* length, char* field) {
  *length = static_cast<int16_t>(name.size());
  std::memcpy(field, name.data(), name.size());
}

// Unlike a name, a type may be cut to the field. A shorter one is filled with blanks and keeps its
// case: "Catalog" becomes "Catalog ", a spelling CopyMember compares for byte by byte.
void PutType(std::string_view type, char* field) {
  CopyBlankPadded(type.data(), static_cast<int32_t>(std::min<size_t>(type.size(), TypeLength)), field, TypeLength);
}

// Message 6: the representation and the operations the drag allows.
Status Offer(ControlHandle* control, void* item, const NodeData* data, bool debug) {
  if (data == nullptr || data->kind == NodeKindLibraries) return StatusFailed;
  SelectedRows rows(control);
  if (rows.count() == 0 || rows.Row(0) == nullptr) return StatusFailed;
  const NodeObject* view = data->object;
  if (view == nullptr || (data->kind != NodeKindLibrary && data->kind != NodeKindCatalog)) return StatusFailed;
  // Only the first row is tested for the profile catalog here; DropMember tests each record again
  // when it is dropped.
  const std::string_view first = CellText(rows.Cell(0, kNameCell));
  const bool profileFirst = EqualIgnoreCase(first.data(), static_cast<int32_t>(first.size()), ProfileCatalog,
                                            sizeof ProfileCatalog - 1);
  // Copying is the default, and a move is added only when the host reports the catalog or library
  // as writable, since a move deletes the source.
  int64_t allowed = DragAllowsCopy;
  DragRepresentation representation = RepresentationEntries;
  if (data->kind == NodeKindCatalog) {
    if (HostMemberIsWritable(view->libref, CatalogOf(view)) != 0) allowed = DragAllowsCopyOrMove;
  } else {
    // The profile catalog stays where it is, whatever the library allows.
    const bool profile = HostCompareText(view->libref, ProfileLibref, LibrefLength) == 0 && profileFirst;
    if (!profile && HostLibraryIsWritable(view->libref) != 0) allowed = DragAllowsCopyOrMove;
    // The type counts only for a single row. One TABLE row offers RepresentationTable, while two
    // TABLE rows leave the type empty and offer RepresentationOthers.
    const std::string_view type = rows.count() == 1 ? CellText(rows.Cell(0, kTypeCell)) : std::string_view();
    representation = TypeIs(type, "CATALOG") ? RepresentationCatalog
                     : TypeIs(type, "TABLE") ? RepresentationTable
                                             : RepresentationOthers;
  }
  const char* name = view->representations[representation];
  if (name == nullptr) return StatusFailed;
  if (debug) LogLine("%3zDrag REP is '%s'", ins::CStr(name));
  // Nothing below reads a cell any more: the offered name comes from the view, not from the rows.
  rows.GiveBack();
  const TextItem offered{static_cast<uint32_t>(std::strlen(name)), 0, name};
  ControlAttribute set[] = {ControlAttribute{ItemOperations, 0, AttrMask, 0, 0, allowed, nullptr},
                            AttrArray(ItemOffers, AttrTextList, 1, &offered)};
  ControlSetItemAttributes(control, item, set, 2);
  return 0;
}

// Message 1: one buffer of LibraryItemRefs, one per selected row in selection order.
Status HandOver(ControlHandle* control, void* item, const NodeData* data) {
  if (data == nullptr) return StatusFailed;
  SelectedRows rows(control);
  const int64_t n = rows.count();
  MemoryPool* pool = DragPool(data->object);
  if (n == 0 || rows.Row(0) == nullptr || pool == nullptr) return StatusFailed;
  // All names are checked before anything is allocated or filled, so one name that is too long
  // refuses the whole drag instead of handing over part of the selection.
  for (int64_t r = 0; r < n; ++r)
    if (!NameFits(CellText(rows.Cell(r, kNameCell)))) return StatusFailed;
  // DropRecords gets its record count back by dividing the byte count by this same record size, so
  // the buffer must hold whole records and nothing else.
  const int64_t bytes = n * static_cast<int64_t>(sizeof(LibraryItemRef));
  PoolBlock<LibraryItemRef> refs(pool, bytes, PoolFlagsRecord);
  if (!refs) return StatusFailed;
  const NodeObject* view = data->object;
  for (int64_t r = 0; r < n; ++r) {
    LibraryItemRef& ref = refs.get()[r];
    const std::string_view name = CellText(rows.Cell(r, kNameCell));
    // In a library the row itself is the member. In a catalog the row is an entry, so the member
    // name comes from the view and the row's name goes into the entry fields.
    if (data->kind == NodeKindLibrary) {
      PutName(name, &ref.nameLength, ref.name);
    } else if (data->kind == NodeKindCatalog) {
      // The stored length is held to 0 to 32 so that the copy below stays inside the name field,
      // even for a negative length.
      ref.nameLength = std::clamp<int16_t>(view->catalogLength, 0, NameLength);
      std::memcpy(ref.name, view->catalog, static_cast<size_t>(ref.nameLength));
      PutName(name, &ref.entryLength, ref.entryName);
    } else {
      continue;
    }
    std::memcpy(ref.libref, view->libref, LibrefLength);
    PutType(CellText(rows.Cell(r, kTypeCell)), ref.type);
  }
  // All records travel in one buffer, because DropRecords is given only the first buffer of a
  // drop.
  const DndBuffer buffer{0, static_cast<uint64_t>(bytes), refs.get()};
  SetDragData(control, item, &buffer, 1);
  return 0;
}

// The Explorer's status text, through the control named by the catalog node's view.
void SetStatusText(const NodeData* data, const char* text, int32_t length) {
  // The data pointer must not be null; CatalogDragSource has checked it before any call.
  ControlHandle* explorer = data->object != nullptr ? data->object->explorer : nullptr;
  ControlAttribute a = AttrStr(attr::NodeListText3, text, length);
  ControlSetAttributes(explorer, &a, 1);
}

}  // namespace

Status MemberDragSource(int32_t message, void* item, ControlHandle* control) {
  if (!InProtocol(message)) return 0;
  const ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusFailed;
  DragItem it(control, item);
  // This may be null. Offer and HandOver refuse that themselves, the hint falls back to an empty
  // name, and the end of the drag does not need it.
  const auto* data = static_cast<const NodeData*>(it.record());
  switch (message) {
    case DragStarts: return Offer(control, item, data, record->explorerDebug != 0);
    case DragDataWanted: return HandOver(control, item, data);
    case DragOver: {
      const char* shown = data != nullptr && data->entry != nullptr ? data->entry->name : "";
      // The length is bounded by the field, so a name that fills it without a terminator is not
      // read past its end. The sizeof is not evaluated, so it is harmless when data is null.
      ShowHint(it.window(), msg::DragHint, std::string_view(shown, strnlen(shown, sizeof data->entry->name)),
               kHintCapacity);
      return 0;
    }
    default:
      ShowHint(it.window(), kHintEnded, sizeof kHintEnded - 1);
      return 0;
  }
}

// The dragged item is the catalog's own node, so there is no selection to read: name and libref
// come from its entry, and every protocol message fails without one.
Status CatalogDragSource(int32_t message, void* item, ControlHandle* control) {
  if (!InProtocol(message)) return 0;
  DragItem it(control, item);
  const auto* data = static_cast<const NodeData*>(it.record());
  if (data == nullptr || data->entry == nullptr) return StatusFailed;
  const NodeEntry* info = data->entry;
  const std::string_view name(info->name, strnlen(info->name, sizeof info->name));
  switch (message) {
    // The status text is left alone until the hint or the end of the drag.
    case DragStarts: return 0;
    case DragDataWanted: {
      MemoryPool* pool = DragPool(data->object);
      // NameFits stands last because it issues a message; the user sees that message only when the
      // pool and libref are present and the name is the sole obstacle.
      if (pool == nullptr || info->libref == nullptr || !NameFits(name)) return StatusFailed;
      PoolBlock<LibraryItemRef> ref(pool, sizeof(LibraryItemRef), PoolFlagsRecord);
      if (!ref) return StatusFailed;
      std::memcpy(ref->libref, info->libref, LibrefLength);
      PutName(name, &ref->nameLength, ref->name);
      // The constant is already eight characters with its trailing blank, so it fills the field
      // without padding and matches CopyMember's exact comparison.
      std::memcpy(ref->type, kCatalogType, TypeLength);
      // The size of exactly one record makes DropRecords count one.
      const DndBuffer buffer{0, sizeof(LibraryItemRef), ref.get()};
      SetDragData(control, item, &buffer, 1);
      return 0;
    }
    case DragOver: {
      char text[kHintCapacity];
      const int32_t n = MessageText(text, sizeof text, msg::DragHint,
                                    ins::Text(name.data(), static_cast<int64_t>(name.size())));
      SetStatusText(data, text, n);
      return 0;
    }
    default:
      SetStatusText(data, kHintEnded, sizeof kHintEnded - 1);
      return 0;
  }
}

}  // namespace zolzu2
