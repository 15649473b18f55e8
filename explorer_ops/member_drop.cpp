// Drops on a library or catalog: on its node in the tree (routine 86) or on its row in the
// list (routine 89).  Host paths ("_DND_FILE") become members of the library; member and
// entry records are copied, or moved, one by one.  A move deletes a record's source only
// after its copy answered 0, and the Explorer's status text shows each record and is put
// back when the drop ends.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "explorer_ops/drag_items.h"
#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/object_ops.h"
#include "host/explorer.h"
#include "module/host_resources.h"
#include "module/routine_vector.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kBusyKind = 8;
constexpr int32_t kSavedStatusSize = 256;  // the text kept, its terminator included
constexpr int32_t kStatusCapacity = 300;
constexpr char kProfileLibref[] = "Zoluser ";  // as the list shows it
constexpr char kProfileName[] = "PROFILE";
constexpr char kCatalogType[] = "CATALOG ";
constexpr char kCatalogDisplayType[] = "Catalog ";

// The library or catalog a drop goes into.
struct DropInto {
  bool catalog = false;
  char libref[LibrefLength];
  CountedName catalogName{};
};

// The Explorer control's status text, kept when the drop starts and put back when it
// ends; what lies beyond the kept size is not put back.
class SavedStatusText {
 public:
  explicit SavedStatusText(ControlHandle* control) : control_(control) {
    ControlAttribute a = AttrQuery(attr::NodeListText3, AttrText);
    HandedOut given(control, &a, 1);
    if (ControlGetAttributes(control, &a, 1) != 0 || a.status != 0 || a.pointer == nullptr) return;
    length_ = static_cast<int32_t>(std::clamp<int64_t>(a.value, 0, kSavedStatusSize - 1));
    std::memcpy(text_, a.pointer, static_cast<size_t>(length_));
  }
  ~SavedStatusText() {
    ControlAttribute a = AttrStr(attr::NodeListText3, text_, length_);
    ControlSetAttributes(control_, &a, 1);
  }
  SavedStatusText(const SavedStatusText&) = delete;
  SavedStatusText& operator=(const SavedStatusText&) = delete;

 private:
  ControlHandle* control_;
  char text_[kSavedStatusSize] = {};
  int32_t length_ = 0;
};

bool NameFits(int16_t length) { return length >= 1 && length <= NameLength; }

CountedName NameOf(int16_t length, const char* text) {
  CountedName name{};
  name.length = length;
  std::memcpy(name.text, text, static_cast<size_t>(length));
  return name;
}

// A node name as a target: a library's libref (at most 8 characters), a catalog's name
// (at most 32).  False when it does not fit.
bool ReadTarget(bool catalog, const char* name, size_t size, const char* catalogLibref, DropInto* out) {
  const auto length = static_cast<int32_t>(strnlen(name, size));
  out->catalog = catalog;
  if (!catalog) {
    if (length < 1 || length > LibrefLength) return false;
    CopyBlankPadded(name, length, out->libref, LibrefLength);
    return true;
  }
  if (catalogLibref == nullptr || length < 1 || length > NameLength) return false;
  std::memcpy(out->libref, catalogLibref, LibrefLength);
  out->catalogName = NameOf(static_cast<int16_t>(length), name);
  return true;
}

// The member copy that serves the record's type: the catalog copy, the data copy ("Data"
// and "Table" as the list shows them) or the copy by type.
Status CopyMember(HostFrame* window, const LibraryItemRef& r, CountedName* member, const DropInto& to,
                  int32_t* state) {
  if (std::memcmp(r.type, kCatalogType, TypeLength) == 0 || std::memcmp(r.type, kCatalogDisplayType, TypeLength) == 0)
    return ThroughVector<routine::CopyCatalogMembers>::Call(window, r.libref, member, to.libref, member, state);
  if (HostCompareText(r.type, "Data", 4) == 0 || HostCompareText(r.type, "Table", 5) == 0)
    return ThroughVector<routine::CopyDataMembers>::Call(window, r.libref, member, to.libref, member, state);
  return ThroughVector<routine::CopyMembersOfType>::Call(window, r.libref, member, r.type, to.libref, member, state);
}

void DropMember(ControlHandle* control, HostFrame* window, const LibraryItemRef& r, int64_t operation,
                const DropInto& to, int32_t* state) {
  CountedName member = NameOf(r.nameLength, r.name);
  // The profile catalog never leaves its library: its move is a copy.
  if (std::memcmp(r.libref, kProfileLibref, LibrefLength) == 0 &&
      EqualIgnoreCase(member.text, member.length, kProfileName, sizeof kProfileName - 1))
    operation = DropCopy;
  const bool move = operation == DropMove;
  char text[kStatusCapacity];
  const int32_t n = MessageText(text, sizeof text, move ? msg::DropMoveMember : msg::DropCopyMember,
                                ins::Field(r.libref, LibrefLength), ins::Text(member.text, member.length),
                                ins::Field(to.libref, LibrefLength), ins::Text(member.text, member.length));
  ShowStatusLine(control, window, text, n);
  if (CopyMember(window, r, &member, to, state) == 0 && move)
    ThroughVector<routine::DeleteMember>::Call(window, r.libref, &member, r.type, nullptr);
}

void DropEntry(ControlHandle* control, HostFrame* window, const LibraryItemRef& r, int64_t operation,
               const DropInto& to, int32_t* state) {
  const CountedName catalog = NameOf(r.nameLength, r.name);
  const CountedName entry = NameOf(r.entryLength, r.entryName);
  const bool move = operation == DropMove;
  char text[kStatusCapacity];
  const int32_t n =
      MessageText(text, sizeof text, move ? msg::DropMoveEntry : msg::DropCopyEntry, ins::Field(r.libref, LibrefLength),
                  ins::Text(catalog.text, catalog.length), ins::Text(entry.text, entry.length),
                  ins::Field(r.type, TypeLength), ins::Field(to.libref, LibrefLength),
                  ins::Text(to.catalogName.text, to.catalogName.length), ins::Text(entry.text, entry.length),
                  ins::Field(r.type, TypeLength));
  ShowStatusLine(control, window, text, n);
  if (ThroughVector<routine::CopyCatalogEntries>::Call(window, r.libref, &catalog, &entry, r.type, to.libref,
                                                       &to.catalogName, &entry, r.type, state) == 0 &&
      move)
    ThroughVector<routine::DeleteCatalogEntry>::Call(window, r.libref, &catalog, &entry, r.type, nullptr);
}

// Each dropped path becomes a member of the library; a failure is reported and the next
// path follows.
void DropFiles(HostFrame* window, const DndBuffer* buffers, int64_t count, const DropInto& to) {
  for (int64_t b = 0; b < count; ++b) {
    const DndBuffer& buffer = buffers[b];
    Status s = StatusPathTooLong;
    if (buffer.data != nullptr && buffer.byteCount > 0 && buffer.byteCount < static_cast<uint64_t>(PathTextSize)) {
      char path[PathTextSize];
      std::memcpy(path, buffer.data, buffer.byteCount);
      path[buffer.byteCount] = '\0';
      s = DropHostFileIntoLibrary(RecordOf(PathText{path, static_cast<int32_t>(buffer.byteCount)}), to.libref, 1, window,
                                  ReplaceAsk);
    }
    if (s < 0) HostReportReturnCode(0, s);
  }
}

// The records of the first buffer, each checked before it is acted on: a record that
// names nothing it can act on is skipped with a message.
void DropRecords(ControlHandle* control, HostFrame* window, const DndBuffer& buffer, int64_t operation,
                 const DropInto& to, bool askPlainly) {
  const auto n = static_cast<int64_t>(buffer.byteCount / sizeof(LibraryItemRef));
  int32_t state = TransferAsk;
  int32_t* run = askPlainly && n == 1 ? nullptr : &state;
  BusyWhile busy(kBusyKind);
  for (int64_t i = 0; i < n && state != TransferCancelled; ++i) {
    LibraryItemRef r;
    std::memcpy(&r, static_cast<const char*>(buffer.data) + i * static_cast<int64_t>(sizeof r), sizeof r);
    const bool usable = NameFits(r.nameLength) && (!to.catalog || NameFits(r.entryLength));
    if (!usable) {
      MessageBoxStatus(window, StatusMemberNameInvalid);
      continue;
    }
    if (to.catalog)
      DropEntry(control, window, r, operation, to, run);
    else
      DropMember(control, window, r, operation, to, run);
  }
}

Status Drop(ControlHandle* control, ControlHandle* through, HostFrame* window, void* item, bool onRow,
            const NodeData* node) {
  DroppedItem dropped(through, item, onRow);
  if (dropped.buffers() == nullptr) return StatusFailed;
  DropInto to;
  if (onRow) {
    const auto* info = static_cast<const NodeEntry*>(dropped.record());
    if (info == nullptr || (info->nodeKind != NodeInfoLibrary && info->nodeKind != NodeInfoCatalog) ||
        !ReadTarget(info->nodeKind == NodeInfoCatalog, info->name, sizeof info->name, info->libref, &to))
      return StatusFailed;
  } else {
    if (node == nullptr || node->entry == nullptr || (node->kind != NodeKindLibrary && node->kind != NodeKindCatalog) ||
        !ReadTarget(node->kind == NodeKindCatalog, node->entry->name, sizeof node->entry->name, node->entry->libref,
                    &to))
      return StatusFailed;
  }
  const std::string_view representation = dropped.representation();
  const bool files = EqualIgnoreCase(representation.data(), static_cast<int32_t>(representation.size()),
                                     DragRepresentationFile, sizeof DragRepresentationFile - 1);
  // Host paths become members of a library; a catalog's name is no libref.
  if (files && to.catalog) return StatusFailed;
  SavedStatusText saved(control);
  if (files) {
    BusyWhile busy(kBusyKind);
    DropFiles(window, dropped.buffers(), dropped.count(), to);
  } else {
    DropRecords(control, window, dropped.buffers()[0], dropped.operation(), to, onRow);
  }
  return 0;
}

}  // namespace

Status MemberDropHandler(ControlHandle* control, void* event, ControlAttribute* item) {
  const auto* e = static_cast<const NodeEvent*>(event);
  auto* tree = static_cast<ControlHandle*>(ExplorerPart(control, attr::NodeListTree));
  auto* window = static_cast<HostFrame*>(ExplorerPart(control, attr::NodeListWindow));
  // The files of a drop need the window's session; a drop without one changes nothing.
  if (tree == nullptr || window == nullptr || e == nullptr || e->kind != TreeEventDrop || item == nullptr)
    return StatusFailed;
  const auto* node = reinterpret_cast<const NodeData*>(static_cast<uintptr_t>(e->nodeData));
  return Drop(control, tree, window, DropTarget(item), false, node);
}

Status MemberDropHandlerAlt(ControlHandle* control, void* event, ControlAttribute* item) {
  const auto* e = static_cast<const NodeEvent*>(event);
  auto* list = static_cast<ControlHandle*>(ExplorerPart(control, attr::NodeListView));
  auto* window = static_cast<HostFrame*>(ExplorerPart(control, attr::NodeListWindow));
  if (ExplorerPart(control, attr::NodeListTree) == nullptr || list == nullptr || window == nullptr || e == nullptr ||
      e->kind != TreeEventDrop || item == nullptr)
    return StatusFailed;
  return Drop(control, list, window, DropTarget(item), true, nullptr);
}

}  // namespace zolzu2
