// COPYSELS: the selected rows of the content list become the session's paste buffer
// (members, entries; libraries and file references by kind only) or its host-file
// selection, and go to the clipboard as quoted, comma-separated cells.  The two
// selections are independent: each copy replaces one and leaves the other.
#include <algorithm>
#include <cstring>
#include <vector>

#include "explorer/selection_workers.h"
#include "module/command_text.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kRowBuffer = 1024;
constexpr char kClipboardTarget[] = "DEFAULT ";

struct Cell {
  const char* text;
  int32_t length;
};
// A cell without its trailing blanks; a path cell whole, as a file name may end in blanks.
Cell CellOf(const TextItem* row, int64_t cells, int32_t index, bool trimmed = true) {
  if (row == nullptr || index >= cells || row[index].text == nullptr) return {"", 0};
  const int32_t length = std::max<int32_t>(static_cast<int32_t>(row[index].length), 0);
  return {row[index].text, trimmed ? static_cast<int32_t>(TrimmedLength(row[index].text, length)) : length};
}

// The host-file selection from these paths, all or nothing: a path that does not fit its
// text buffer, or memory that cannot be had, keeps the earlier selection.
bool ReplaceHostFileSelection(ExplorerRecord* record, const Cell* paths, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (paths[i].length >= PathTextSize) return false;
  HostBlock<PathRecord> made(static_cast<int64_t>(count) * sizeof(PathRecord));
  if (!made) return false;
  std::vector<HostBlock<char>> texts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    texts[i] = HostBlock<char>(PathTextSize);
    if (!texts[i]) return false;
    std::memcpy(texts[i].get(), paths[i].text, static_cast<size_t>(paths[i].length));
    texts[i].get()[paths[i].length] = '\0';
  }
  for (int32_t i = 0; i < count; ++i)
    made.get()[i] = PathRecord{0, static_cast<uint64_t>(paths[i].length), texts[i].Release(), {}};
  PasteBuffer keep = record->pasteBuffer;
  record->pasteBuffer = PasteBuffer{};
  ReleaseExplorerSelections(record);
  record->pasteBuffer = keep;
  record->hostFileSelection = made.Release();
  record->hostFileSelectionCount = count;
  return true;
}

// The paste buffer resized to the count and cleared; false (buffer as it was) without memory.
bool ResizePasteBuffer(PasteBuffer& b, uint32_t kind, int32_t count) {
  const int64_t bytes = static_cast<int64_t>(count) * sizeof(LibraryItemRef);
  void* items = b.items == nullptr ? HostAllocate(bytes) : HostReallocate(b.items, bytes);
  if (items == nullptr) return false;
  std::memset(items, 0, static_cast<size_t>(bytes));
  b.items = static_cast<LibraryItemRef*>(items);
  b.kind = kind;
  b.count = count;
  return true;
}

// A libref or type cell into its 8-byte field, upper-cased; the cell's first 8 bytes.
void Blanks8(char* field, const char* text, int32_t length) {
  SetBlankPadded({field, 8}, {text, static_cast<size_t>(std::clamp(length, 0, 8))});
  UpcaseInPlace(field, 8);
}

// A name longer than its field is kept as none: cut, it would name another item, and the
// paste refuses an item without a name.
int32_t FittingLength(Cell name) { return name.length <= NameLength ? name.length : 0; }

void FillItem(LibraryItemRef& item, uint32_t kind, const NodeData& node, Cell name, Cell type) {
  if (kind != NodeKindLibrary && kind != NodeKindCatalog) return;
  Blanks8(item.type, type.text, type.length);
  const NodeEntry* entry = node.entry;
  if (kind == NodeKindLibrary) {
    const char* libref = entry != nullptr ? entry->name : "";
    Blanks8(item.libref, libref, static_cast<int32_t>(strnlen(libref, sizeof entry->name)));
    item.nameLength = static_cast<int16_t>(FittingLength(name));
    std::memcpy(item.name, name.text, static_cast<size_t>(item.nameLength));
    return;
  }
  if (entry == nullptr) return;
  if (entry->libref != nullptr) {
    std::memcpy(item.libref, entry->libref, 8);
    UpcaseInPlace(item.libref, 8);
  }
  item.entryLength = static_cast<int16_t>(FittingLength(name));
  std::memcpy(item.entryName, name.text, static_cast<size_t>(item.entryLength));
  UpcaseInPlace(item.entryName, item.entryLength);
  item.nameLength = static_cast<int16_t>(strnlen(entry->name, 32));
  std::memcpy(item.name, entry->name, static_cast<size_t>(item.nameLength));
  CaseMemberName(item.libref, item.name, item.nameLength);
}

// One clipboard line: each cell between double quotes with its own doubled, by commas.
// A row that does not fit the line is left out whole rather than cut.
int32_t ClipboardRow(char* line, const TextItem* row, int64_t cells, int32_t used) {
  int32_t n = 0;
  for (int32_t k = 0; k < used; ++k) {
    const Cell c = CellOf(row, cells, k);
    if (k > 0) {
      if (n + 1 > kRowBuffer - 1) return -1;
      line[n++] = ',';
    }
    const int32_t q = QuoteCommandText(c.text, c.length, '"', line + n, kRowBuffer - 1 - n);
    if (q < 0) return -1;
    n += q;
  }
  return n;
}

// The selection holds every row; the clipboard does not: the user hears how many are missing.
void TellLeftOut(HostFrame* window, int32_t leftOut) {
  char text[200];
  const Insert in[] = {ins::Int(leftOut), ins::Int(kRowBuffer - 1)};
  const int32_t n =
      HostFormatText(text, sizeof text, "%d of the selected rows were not put on the clipboard: longer than %d bytes.",
                     in, 2);
  if (n <= 0 || n >= static_cast<int32_t>(sizeof text)) return;
  text[n] = '\0';
  MessageBoxText(window, text, BoxIconExclamation, nullptr);
}

}  // namespace

Status ExplorerCopySelections(HostFrame* window, ControlHandle*, ControlHandle*, ControlHandle* list,
                              NodeData* node) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusOutOfMemory;
  if (node == nullptr) {
    WindowMessage(window, msg::NothingToCopy);
    return 0;
  }
  const uint32_t kind = node->kind;
  if (kind != NodeKindLibraries && kind != NodeKindLibrary && kind != NodeKindCatalog && kind != NodeKindFilerefs &&
      kind != NodeKindHostFolder) {
    ControlAttribute selected = AttrQuery(attr::SelectionCount, AttrInteger);
    const bool rows = ControlGetAttributes(list, &selected, 1) == 0 && selected.value != 0;
    return rows ? CopySelectionRows(list) : CopySelectionTable(list);
  }
  ControlAttribute rows = AttrQuery(attr::SelectedRows, AttrList);
  HandedOut selectedRows(list, &rows, 1);
  const bool got = list != nullptr && ControlGetAttributes(list, &rows, 1) == 0 && rows.pointer != nullptr;
  const int32_t count = got ? static_cast<int32_t>(std::max<int64_t>(rows.value, 0)) : 0;
  const auto* const* selected = static_cast<const TextItem* const*>(rows.pointer);
  const int64_t cells = rows.reserved1;
  if (count == 0) {
    selectedRows.GiveBack();
    if (kind != NodeKindHostFolder) {
      WindowMessage(window, msg::SelectItemsToCopy);
      return 0;
    }
    // Nothing selected in a folder: the folder itself.
    const auto* folder = reinterpret_cast<const HostFolderEntry*>(node->entry);
    const Cell path = folder != nullptr && folder->path != nullptr ? Cell{folder->path, folder->pathLength} : Cell{"", 0};
    if (path.length <= 0) MessageBoxStatus(window, StatusPathNotFound);
    else if (!ReplaceHostFileSelection(record, &path, 1)) MessageBoxStatus(window, StatusPathTooLong);
    return 0;
  }
  if (kind == NodeKindHostFolder) {
    HostBlock<Cell> paths(static_cast<int64_t>(count) * sizeof(Cell));
    bool replaced = false;
    if (paths) {
      for (int32_t r = 0; r < count; ++r) paths.get()[r] = CellOf(selected[r], cells, 3, false);
      replaced = ReplaceHostFileSelection(record, paths.get(), count);
    }
    if (!replaced) {
      // A path longer than its record's text is refused; the earlier selection stays.
      const bool allocated = static_cast<bool>(paths);
      paths.Free();
      selectedRows.GiveBack();
      MessageBoxStatus(window, allocated ? StatusPathTooLong : StatusOutOfMemory);
      return 0;
    }
  } else if (!ResizePasteBuffer(record->pasteBuffer, kind, count)) {
    return StatusOutOfMemory;
  }

  uint32_t capacity = kRowBuffer, word = 0, lines = static_cast<uint32_t>(count);
  const bool clipboard = HostClipboardOpen(kClipboardTarget, 2, &capacity, &word, &lines, Session()) == 0;
  HostBlock<char> line, work;
  if (clipboard) line = HostBlock<char>(kRowBuffer), work = HostBlock<char>(kRowBuffer);
  const int32_t used = kind == NodeKindFilerefs ? 4 : 5;
  int32_t leftOut = 0;
  for (int32_t r = 0; r < count; ++r) {
    if (line && work) {
      const int32_t n = ClipboardRow(line.get(), selected[r], cells, used);
      if (n >= 0) HostClipboardWrite(3, n, line.get(), work.get(), Session());
      else ++leftOut;
    }
    if (kind != NodeKindHostFolder)
      FillItem(record->pasteBuffer.items[r], kind, *node, CellOf(selected[r], cells, 0), CellOf(selected[r], cells, 2));
  }
  if (clipboard) HostClipboardClose(Session());
  if (leftOut > 0) TellLeftOut(window, leftOut);
  return 0;
}

}  // namespace zolzu2
