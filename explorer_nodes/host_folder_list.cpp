// The detail list of a host folder: its five columns, and the rows of a listing.
//
// A listing of n entries is turned into rows in one pass (host calls per entry: the split
// of its path, the file's own icon, its size; a type's icon once per type), sorted once
// (n log n) and handed to the list with one message; the rows live in one block for the
// call, their size and type texts packed beside it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "explorer_nodes/host_folder_internal.h"
#include "host/host_folders.h"
#include "host/messages.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleMax = 255;
constexpr int32_t kSizeWidth = 32;
constexpr int32_t kSizeBuffer = 100;
constexpr char kBlanks5[] = "     ";
constexpr char kMs[] = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";  // the longest run measured: 35

struct Column {
  msg::MessageId title;
  const char* fallback;
  int32_t ms;     // measured: width of this many 'M'
  int32_t cells;  // else this many character cells
  int64_t align;
};
constexpr Column kColumns[HostFolderColumnCount] = {
    {msg::ColumnName, "Name", 12, 10, ColumnAlignLeft},  {msg::ColumnSize, "Size", 8, 7, ColumnAlignNumber},
    {msg::ColumnType, "Type", 12, 10, ColumnAlignLeft},  {msg::ColumnPath, "Path", 35, 30, ColumnAlignLeft},
    {msg::ColumnDate, "Date", 16, 12, ColumnAlignLeft},
};
constexpr int32_t kDateColumn = 4;

const TextItem kDragFormat{sizeof DragFormatFile - 1, 0, DragFormatFile};

Status DndEntry(int32_t message, void* item, ControlHandle* control) {
  return HostFolderCalleeTable().dndCallback(message, item, control);
}

void DefaultWidths(int32_t* widths) {
  const DisplayRecord* display = HostDisplayContext();
  FontRecord font{};
  const bool measured = display && display->fontFlag != 0 && HostGetFont(-1, &font) == 0 && font.charWidth != 0;
  const int32_t cell = display ? display->cellWidth : 0;
  for (int32_t i = 0; i < HostFolderColumnCount; ++i) {
    // A width the host could not measure (a failure status) falls back to the cells.
    const int32_t w = measured ? HostTextWidth(kMs, kColumns[i].ms) : -1;
    if (w < 0) {
      widths[i] = kColumns[i].cells * cell;
    } else {
      // The date column is a tenth wider than its run.
      widths[i] = i == kDateColumn ? static_cast<int32_t>(int64_t{w} * 11 / 10) : w;
    }
  }
}

ControlAttribute Callback(int16_t code, CallbackHandle h) {
  return ControlAttribute{code, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)), nullptr};
}

bool TypeBlank(const char* type) { return type[0] == ' ' || type[0] == '\0'; }

// The icons of the types one listing shows, each asked of the host once: a folder's
// files mostly share a few types, and the registry does not change while rows are made.
class TypeIcons {
 public:
  int32_t Of(const char* type8) {
    uint64_t key = 0;
    std::memcpy(&key, type8, sizeof key);
    auto [at, added] = icons_.try_emplace(key, NoIcon);
    if (added) at->second = HostLookupFileTypeIcon(type8, 0);
    return at->second;
  }

 private:
  std::unordered_map<uint64_t, int32_t> icons_;
};
static_assert(TypeLength == sizeof(uint64_t));

// The size and type texts of a listing's rows, packed: most are a few characters, and a
// text stays where it was put until the rows are handed over.
class RowTexts {
 public:
  const char* Keep(const char* text, int32_t length) {
    const auto n = static_cast<size_t>(length);
    if (n == 0) return "";
    if (chunks_.empty() || used_ + n > kChunk) {
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
      used_ = 0;
    }
    char* at = chunks_.back().get() + used_;
    std::memcpy(at, text, n);
    used_ += n;
    return at;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t used_ = 0;
};
static_assert(kSizeWidth + TypeLength < 64 * 1024);

int32_t ShownTypeLength(const char* type) {
  int32_t n = 0;
  while (n < TypeLength && type[n] != '\0') ++n;
  return static_cast<int32_t>(TrimmedLength(type, n));
}

}  // namespace

Status HostFolderListColumns(ControlHandle* control, HostFolderNodeData* node) {
  if (!control || !node || !node->root) return StatusFailed;
  HostFolderRoot* root = node->root;
  if (!ReachExplorerRecord()) return StatusFailed;
  OwnedCallback dnd;
  if (MakeCallback(&DndEntry, dnd.out(), root->owner) != 0) return StatusFailed;
  int32_t defaults[HostFolderColumnCount];
  DefaultWidths(defaults);

  ControlAttribute win = AttrQuery(attr::NodeListWindow, AttrPointer);
  ControlGetAttributes(control, &win, 1);
  auto* window = static_cast<HostFrame*>(AttrValuePointer(win));
  ControlAttribute replace[] = {
      ControlAttribute{0, 0, AttrTextAlt, 0, 0, ClassFolderList, const_cast<char*>(FolderListClassName)},
      AttrQuery(0, AttrPointer),
      ControlAttribute{FolderListCreateCode, 0, AttrTextAlt, 0, 0, sizeof FolderListCreateName - 1,
                       const_cast<char*>(FolderListCreateName)}};
  auto* view = ControlMethods(control, NodeReplaceView, replace, 3) == 0
                   ? static_cast<ControlHandle*>(AttrValuePointer(replace[1]))
                   : nullptr;
  if (!view) return StatusFailed;
  YUGRITM(window, MenuFolderView, 1);
  for (int32_t item : {MenuFolder2573, MenuFolder2580, MenuFolder2581, MenuFolderDelete, MenuFolder2901,
                       MenuFolderRename})
    YUGRITM(window, item, 0);
  ControlAttribute blanks[] = {AttrStr(attr::NodeListText2, kBlanks5, 5), AttrStr(attr::NodeListText3, kBlanks5, 5)};
  ControlSetAttributes(control, blanks, 2);
  static const int16_t kDragChar[] = {FolderListDragChar};
  ControlAttribute look[] = {AttrInt(attr::ListLook, FolderListLook), AttrArray(attr::DragText, AttrFlags16, 1, kDragChar)};
  ControlSetAttributes(view, look, 2);

  CallbackHandle converters[HostFolderColumnCount] = {nullptr, SizeConverterHandle(), nullptr, nullptr,
                                                      DateConverterHandle()};
  for (int32_t i = 0; i < HostFolderColumnCount; ++i) {
    const char* title = nullptr;
    int32_t titleLength = 0;
    if (HostMessageTextPointer(kColumns[i].title.set, kColumns[i].title.number, &title, &titleLength) != 0 || !title ||
        titleLength <= 0) {
      title = kColumns[i].fallback;
      titleLength = static_cast<int32_t>(std::strlen(title));
    }
    titleLength = std::min(titleLength, kTitleMax);
    const int32_t width = root->widths[i] != HostFolderWidthUnset ? root->widths[i] : defaults[i];
    ControlAttribute column[] = {AttrInt(0, ListAppend),         AttrInt(0, width),   AttrStr(0, title, titleLength),
                                 AttrInt(0, kColumns[i].align), AttrI16(0, 1),       Callback(0, converters[i])};
    ControlMethods(view, ListAddColumn, column, 6);
  }

  // The folder's own item, for what is dropped on the list's background.
  if (root->listItemHandle) {
    if (root->listItem) ControlDeleteItem(view, root->listItem);
    HostFreeCallbackHandle(root->listItemHandle);
  }
  root->listItem = nullptr;
  root->listItemHandle = dnd.get();
  ControlAttribute own[] = {ControlAttribute{item::DropEffect, 0, AttrMask, 0, 0, item::DropEffectFolder, nullptr},
                            AttrI16(item::State, 1),
                            Callback(item::CallbackData, dnd.get()),
                            Callback(item::CallbackDrag, dnd.get()),
                            Callback(item::CallbackDrop, dnd.get()),
                            Callback(item::CallbackCopy, dnd.get()),
                            Callback(item::CallbackProperties, dnd.get()),
                            AttrArray(item::DropFormats, AttrTextList, 1, &kDragFormat),
                            AttrArray(item::DragFormats, AttrTextList, 1, &kDragFormat),
                            AttrPtr(item::Record, node),
                            AttrPtr(ItemHintWindow, window)};
  dnd.Release();  // the root's now
  ControlAddItem(view, &root->listItem, own, 11);
  return 0;
}

Status HostFolderListFill(ControlHandle* view, HostFolderEntry* list, HostFolderNodeData* node) {
  if (!view) return StatusFailed;
  const bool dotIcon = HostLookupFileTypeIcon(FileTypeDot, 0) != NoIcon;
  ControlMethods(view, ListClearRows, nullptr, 0);
  if (!list) return 0;
  if (!node || !node->root) return StatusFailed;
  const int32_t n = HostListCount(list);
  if (n <= 0) return 0;

  // Rows, their pointers, entries, icons and flags.
  const int64_t bytes = int64_t{n} * (sizeof(HostFolderRow) + sizeof(HostFolderRow*) + sizeof(int32_t) +
                                      sizeof(uint64_t) + sizeof(uint16_t));
  HostBlock<uint8_t> block(bytes);
  if (!block) return StatusOutOfMemory;
  auto* rows = reinterpret_cast<HostFolderRow*>(block.get());
  auto** pointers = reinterpret_cast<HostFolderRow**>(rows + n);
  auto* entries = reinterpret_cast<uint64_t*>(pointers + n);
  auto* icons = reinterpret_cast<int32_t*>(entries + n);
  auto* flags = reinterpret_cast<uint16_t*>(icons + n);
  RowTexts texts;

  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(node->root->control, &treeQuery, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
  ControlAttribute current = AttrQuery(attr::CurrentNode, AttrNodeRecord);
  HandedOut currentNode(tree, &current, 1);
  if (tree) ControlGetAttributes(tree, &current, 1);
  const bool haveCurrent = AttrValuePointer(current) != nullptr;
  currentNode.GiveBack();
  if (!tree || !haveCurrent) return StatusFailed;

  const int32_t folderIcon = HostLookupFileTypeIcon(FolderEntryTypeFolder, 0);
  const int32_t unknownIcon = HostLookupFileTypeIcon(FileTypeUnknown, 0);
  TypeIcons typeIcons;
  // Read at the first type shown: the option cannot change while the rows are made.
  std::optional<bool> upperCase;
  int32_t count = 0;
  for (HostFolderEntry* e = list; e && count < n; e = e->next) {
    if (!NameShown(e->name, dotIcon)) continue;
    int32_t icon = NoIcon;
    char type[TypeLength];
    SetBlankPadded(type, "");
    // A path the host cannot split names no row.
    char last[PathTextSize];
    int32_t lastLength = sizeof last;
    if (!e->path || e->pathLength <= 0 ||
        HostSplitPath(last, &lastLength, e->path, e->pathLength, nullptr, nullptr) != 0 || lastLength <= 0 ||
        lastLength > e->pathLength)
      continue;
    const bool folder = HostCompareText(e->type, FolderEntryTypeFolder, FolderTypeCompareLength) == 0;
    if (folder) {
      if (folderIcon == NoIcon) continue;  // folders then reach the list as items of their own
      icon = FolderIconClosed;
    } else {
      const char* iconType = FileTypeOfName(last, lastLength, type);
      ControlAttribute ask[] = {ControlAttribute{FileIconPath, 0, AttrTextAlt, 0, 0, e->pathLength,
                                                 const_cast<char*>(e->path)},
                                AttrInt(FileIconAnswer, 0)};
      if (HostQueryFileIcon(ask, 2) == 0) icon = static_cast<int32_t>(ask[1].value);
      else icon = typeIcons.Of(TypeBlank(e->type) ? iconType : e->type);
      // A file the status text counts is listed, with the icon of an unknown type.
      if (icon == NoIcon) icon = unknownIcon;
    }
    HostFolderRow& r = rows[count];
    // The last component is the path's tail: the row points at it.
    r.name = {static_cast<uint32_t>(lastLength), 0, e->path + (e->pathLength - lastLength)};
    r.size = {0, 0, ""};
    if (e->size > 0) {
      char formatted[kSizeBuffer];
      int32_t length = 0;
      if (HostFormatNumber(kSizeWidth, NumberStyleWhole, &e->size, formatted, sizeof formatted, &length) == 0 &&
          length > 0 && length <= kSizeWidth) {
        const int32_t shown = JustifiedLength(formatted, length, 'l');
        r.size = {static_cast<uint32_t>(shown), 0, texts.Keep(formatted, shown)};
      }
    }
    char typeText[TypeLength];
    int32_t typeLength = 0;
    const bool ownType = !TypeBlank(e->type) || TypeBlank(type);
    if (ownType) {
      typeLength = ShownTypeLength(e->type);
      std::memcpy(typeText, e->type, static_cast<size_t>(typeLength));
    } else if (!IsDotName(e->name)) {
      typeLength = static_cast<int32_t>(TrimmedLength(type, TypeLength));
      std::memcpy(typeText, type, static_cast<size_t>(typeLength));
    }
    if (typeLength > 0) {
      if (!upperCase) upperCase = MessageCaseUpper();
      ApplyMessageCase(typeText, typeLength, *upperCase);
    }
    r.type = {static_cast<uint32_t>(typeLength), 0, texts.Keep(typeText, typeLength)};
    r.path = {static_cast<uint32_t>(e->pathLength), 0, e->path};
    const int32_t dateLength = static_cast<int32_t>(strnlen(e->date, sizeof e->date));
    r.date = {static_cast<uint32_t>(TrimmedLength(e->date, dateLength)), 0, e->date};
    pointers[count] = &r;
    icons[count] = icon;
    entries[count] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e));
    flags[count] = 1;
    // The node handler finds out whether it is a folder, unless the host's listing said
    // so already: a second look at each of a large folder's files would cost a lookup of
    // its path to give the same answer.
    if (!e->kindKnown) e->isFolder = 1;
    ++count;
  }
  SortNamesByCollation(reinterpret_cast<NameCell**>(pointers), icons, entries, flags, count);
  ControlAttribute add[] = {AttrInt(0, ListAppend), AttrArray(0, AttrIntArray, count, icons),
                            AttrRowList(0, count, HostFolderColumnCount, reinterpret_cast<TextItem* const*>(pointers)),
                            AttrArray(0, AttrNodeData, count, entries), AttrArray(0, AttrFlags16, count, flags)};
  if (count > 0) ControlMethods(view, ListAddRows, add, 5);
  return 0;
}

}  // namespace zolzu2
