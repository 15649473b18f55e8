// The pop-up menus of host folders: the fixed items, the head item and the items the user
// configured for a file type, and what choosing each does.
#include "explorer_nodes/host_folder_menus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "explorer/explorer_window.h"
#include "explorer/key_events.h"
#include "explorer_nodes/host_folder_internal.h"
#include "host/explorer_menu.h"
#include "host/attributes.h"
#include "host/favorites.h"
#include "host/menu_items.h"
#include "host/registry.h"
#include "module/command_text.h"
#include "module/explorer_record.h"
#include "module/item_state.h"
#include "module/composite_control.h"
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kMenuText = 50;
// Has to agree with the AddFixed calls after the head items in HostFolderCommand and with the
// cases 1 to 9 of its switch. The tree node's menu has no head and does not use it.
constexpr int32_t kFixedItems = 9;
constexpr int32_t kNameCapacity = 512;
constexpr int32_t kDataCapacity = 256;
// Longest row path ActOnHead puts into a command. A path of 511 characters leaves 9 of the 520 in
// kCommandCapacity for the rest, so PathCommand can still refuse a shorter path when the format
// around it is long.
constexpr int32_t kRowPathMax = 511;
constexpr int32_t kCommandCapacity = 520;
constexpr int32_t kLongCommandCapacity = 1024;
constexpr int32_t kFolderPathCapacity = 1024;
constexpr int32_t kTypeCommandCapacity = 512;
constexpr uint32_t kDeleteWord = 21, kExploreWord = 96;
constexpr char kNoEngine[] = "        ";
constexpr char kOpenItems[] = ";OPENITEMS;";
constexpr char kCopySelections[] = ";COPYSELS;";
// The star takes the length from the insert, so the value needs no terminating zero; the quotes
// belong to the format.
constexpr char kPasteFormat[] = ";PASTESELS DIRDEST='%*s';";
constexpr char kPropertiesFormat[] = ";DMPROPSHEET \"%*s\";";
enum : int32_t { kItemCopy = MenuItem2574, kItemCut = MenuItem2573 };

namespace text {
// Numbers within msg::ExplorerSet, loaded by Menu::AddFixed.
constexpr int32_t Delete = 33, Rename = 34, Properties = 35, Open = 118, AssignLibrary = 196,
                  AssignFileref = 197, Explore = 240, Copy = 295, Paste = 296, AddFavorite = 635, NewFolder = 636;
constexpr int32_t ExploreCommand = 253;
}  // namespace text

// An attribute whose value field carries a pointer, widened to 64 bits.
ControlAttribute Entry(int16_t code, uint32_t type, const void* p) {
  return ControlAttribute{code, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

struct Parts {
  ControlHandle* view = nullptr;
  HostFrame* window = nullptr;
  ControlHandle* tree = nullptr;
  NodeRecord* current = nullptr;  // the control's copy
};
// The status of the query is not passed on: both menu functions test view and tree for null before
// they go on. Without withCurrent the fourth entry is not asked for and current stays null.
Parts PartsOf(ControlHandle* control, bool withCurrent) {
  ControlAttribute a[] = {AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::NodeListWindow, AttrPointer),
                          AttrQuery(attr::NodeListTree, AttrPointer), AttrQuery(attr::CurrentNode, AttrNodeRecord)};
  if (control) ControlGetAttributes(control, a, withCurrent ? 4 : 3);
  return Parts{static_cast<ControlHandle*>(AttrValuePointer(a[0])), static_cast<HostFrame*>(AttrValuePointer(a[1])),
               static_cast<ControlHandle*>(AttrValuePointer(a[2])),
               withCurrent ? static_cast<NodeRecord*>(AttrValuePointer(a[3])) : nullptr};
}

// The menu as the list view shows it: one element per item in each array.
struct Menu {
  // The arrays run in parallel and go to the list view with one common count, so items may only be
  // added through Add, which lengthens all of them together.
  std::vector<std::string> texts;
  std::vector<uint32_t> flags, words;
  std::vector<int16_t> codes;
  void Add(std::string text, uint32_t flag, uint32_t word, int16_t code) {
    texts.push_back(std::move(text));
    flags.push_back(flag);
    words.push_back(word);
    codes.push_back(code);
  }
  void AddFixed(int32_t number, uint32_t flag, uint32_t word = 0) {
    char buffer[kMenuText];
    int16_t code = 0;
    // A negative length gives an empty text, but the item is still added. Leaving it out would
    // move every later item up by one, and the callers tell items apart by number alone.
    const int32_t n = LoadMessageText(buffer, kMenuText, msg::ExplorerSet, number, &code);
    Add(std::string(buffer, static_cast<size_t>(std::max(n, 0))), flag, word, code);
  }
  // 0 when nothing was chosen, else the 1-based item.
  int32_t Show(ControlHandle* view) {
    const auto n = static_cast<int32_t>(texts.size());
    // These entries point into the strings of texts, so texts must not change until the list view
    // has returned.
    std::vector<TextItem> items(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
      items[i] = TextItem{static_cast<uint32_t>(texts[i].size()), 0, texts[i].c_str()};
    ControlAttribute menu[] = {AttrArray(0, AttrTextList, n, items.data()), AttrArray(0, AttrIntArray, n, flags.data()),
                               AttrArray(0, AttrIntArray, n, words.data()), AttrArray(0, AttrTextList, 0, nullptr),
                               AttrArray(0, AttrFlags16, n, codes.data()),  AttrInt(0, 0)};
    ControlMethods(view, ListPopupMenu, menu, 6);
    // The entry starts at 0, so a call that writes no answer reads as nothing chosen.
    return static_cast<int32_t>(menu[5].value);
  }
};

// A type as an 8-byte field: at most 8 characters, blank padded, upper-cased.
std::string Type8(const std::string& type) {
  // "txt" becomes "TXT" and five blanks; a type of ten characters keeps its first eight. The
  // result is built with an explicit length because callers rely on all eight characters being
  // there.
  char t[TypeLength + 1] = "        ";
  std::memcpy(t, type.data(), std::min<size_t>(type.size(), TypeLength));
  UpcaseName8(t);
  return std::string(t, TypeLength);
}
// The node folder's full path; empty when it cannot be read.
std::string NodeFolder(const HostFolderNodeData* node) {
  // The path is copied into a string, so callers can keep it across later host calls. A length
  // outside 0 to 1024 is brought into that range first.
  FileInfoRecord info{};
  if (!node || HostFileInfo(0, node->fileref, Session(), FileInfoPath, 0, &info) != 0 || !info.path) return {};
  const int32_t n = std::clamp(info.pathLength, 0, kFolderPathCapacity);
  return std::string(info.path, static_cast<size_t>(n));
}
// The empty path NodeFolder gives on failure is answered with false here, without asking the host.
bool IsFolder(const std::string& path) { return !path.empty() && PathIsFolder(path.data(), static_cast<int32_t>(path.size())); }

void Submit(const char* command, int32_t length) { SubmitAndRun(command, length); }
void Submit(const char* command) { Submit(command, static_cast<int32_t>(std::strlen(command))); }

// A command with one text insert, quoted by the format; nothing when it would not fit.
void SubmitWithText(const char* format, const std::string& value) {
  char command[kLongCommandCapacity];
  const CommandInsert insert{true, value.data(), static_cast<int32_t>(value.size()), 0};
  const int32_t n = FormatCommandText(format, static_cast<int32_t>(std::strlen(format)), &insert, 1, command,
                                      sizeof command);
  // Zero and negative lengths both mean there is no command to run, so nothing is submitted and no
  // message appears.
  if (n > 0) Submit(command, n);
}

// 614/117 for a type whose command cannot be made.
void NoCommand(HostFrame* window, const std::string& type) {
  char t[TypeLength + 1] = {};
  // One byte longer than the type and filled with zeros, t stays terminated after all eight bytes
  // are copied; ins::CStr needs that.
  std::memcpy(t, Type8(type).data(), TypeLength);
  char message[kLongCommandCapacity];
  // The capacity is passed one short so that the terminating zero always has room.
  const int32_t n = MessageText(message, sizeof message - 1, msg::NoFileTypeCommand, ins::CStr(t));
  message[n] = '\0';
  MessageBoxText(window, message, BoxIconStop, nullptr);
}

// A configured command for a path; false when the format takes anything but the path
// once or not at all, or the command would not fit.
bool PathCommand(const std::string& format, const std::string& path, std::string* out) {
  // On refusal out is left as it was. A length of 0 is not a refusal: it gives true and an empty
  // command.
  char command[kCommandCapacity];
  const int32_t n = FormatPathCommand(format.data(), static_cast<int32_t>(format.size()), path.data(),
                                      static_cast<int32_t>(path.size()), command, sizeof command);
  if (n < 0) return false;
  out->assign(command, static_cast<size_t>(n));
  return true;
}

// The items configured for the type under the root's menu key.
struct UserItem {
  // The text shown comes from the registry value's name, the action from its data.
  std::string text, action;
  int16_t code;
  uint32_t word, flags;
  int32_t position;  // 0: none asked for
};
struct UserMenu {
  // Tells a type without a usable subkey from one whose subkey has no items: the first gets a
  // greyed Open item, the second no head items at all.
  bool found = false;  // a subkey whose counts could be read
  std::vector<UserItem> items;
  std::string defaultAction;
};

// Items by their position, then those without one in reading order: no empty slot, and
// a value at a position already taken is dropped.
UserMenu ReadUserMenu(const HostFolderRoot* root, const std::string& type8, bool noRows) {
  // Reads each value once and sorts it into separators, placed items, the default action or
  // unplaced items. Flags that depend on other values, such as the line after an item or the
  // default mark, can only be set once all values are read, since they may come in any order.
  UserMenu m;
  if (!root || root->menuKey == 0) return m;
  auto* owner = reinterpret_cast<SessionHandle>(root->owner);
  OpenKey key(owner);
  // The key opened may be the one for "*" when the type has none of its own, so the items found
  // need not belong to this very type.
  if (!OpenTypeKey(owner, root->menuKey, type8.data(), key)) return m;
  int32_t values = 0, longestName = 0, longestData = 0;
  if (HostRegistryQueryKeyInfo(Session(), key.get(), nullptr, nullptr, &values, &longestName, &longestData, RegistryReadFlagsWide) ==
      0) {
    m.found = true;
    std::vector<UserItem> placed, unplaced;
    std::vector<int32_t> separators;
    for (int32_t j = 0; j < values; ++j) {
      char name[kNameCapacity], data[kDataCapacity];
      // The lengths carry the buffer sizes in and the real lengths out, so they are set anew for
      // every value. A value that cannot be read or has no data is skipped, and the rest are still
      // read.
      int32_t nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (HostRegistryEnumValue(Session(), key.get(), j, name, &nameLength, &type, data, &dataLength, RegistryReadFlagsWide) != 0 ||
          dataLength <= 0)
        continue;
      int32_t a = 0, b = 0;
      const int16_t code = HostParseMenuItemText(name, nameLength, &a, &b);
      // The sign of the position says whether the item is greyed, its amount where it goes: -3 is
      // position 3, greyed. A position of 0 means none was asked for.
      const uint32_t grey = b < 0 ? MenuItemGreyed : 0;
      b = b < 0 ? -b : b;
      UserItem item{std::string(name, static_cast<size_t>(nameLength)), std::string(data, static_cast<size_t>(dataLength)),
                    code, static_cast<uint32_t>(a), noRows ? MenuItemGreyed : 0u, b};
      // A separator, in either form, is never an item: its data is no command.
      if (name[0] == MenuSeparatorMark ||
          CompareBlankPadded(data, dataLength, MenuSeparatorData, sizeof MenuSeparatorData - 1) == 0) {
        // Only the position is kept. It later puts a line after the item at that same position; a
        // separator whose position no item holds has no effect.
        if (b >= 1) separators.push_back(b);
      } else if (b >= 1) {
        // The first value read for a position keeps it.
        const bool taken = std::any_of(placed.begin(), placed.end(), [&](const UserItem& p) { return p.position == b; });
        if (!taken) {
          item.flags |= grey;
          placed.push_back(std::move(item));
        }
      } else if (name[0] == MenuDefaultActionMark) {
        // This value is never shown. It names the action whose items are marked as default below;
        // if several values carry the mark without a position, the last one read counts.
        m.defaultAction = item.action;
      } else {
        unplaced.push_back(std::move(item));
      }
    }
    // Positions only give the order: items at 2, 5 and 9 become the first, second and third of the
    // menu.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const UserItem& x, const UserItem& y) { return x.position < y.position; });
    for (UserItem& p : placed)
      if (std::find(separators.begin(), separators.end(), p.position) != separators.end())
        p.flags |= MenuItemSeparatorAfter;
    m.items = std::move(placed);
    m.items.insert(m.items.end(), unplaced.begin(), unplaced.end());
    // Compared by action and without regard to case, so every item that runs the default action
    // gets the mark, wherever it stands.
    for (UserItem& item : m.items)
      if (!m.defaultAction.empty() &&
          EqualIgnoreCase(item.action.data(), static_cast<int32_t>(item.action.size()), m.defaultAction.data(),
                          static_cast<int32_t>(m.defaultAction.size())))
        item.flags |= MenuItemDefault;
    // The line parts the user's items from the fixed ones that follow in the same menu.
    if (!m.items.empty()) m.items.back().flags |= MenuItemSeparatorAfter | (noRows ? MenuItemGreyed : 0u);
  }
  return m;
}

// A head or user item chosen (1 to N).
void ActOnHead(const Parts& p, const SelectedRows& rows, const UserMenu& user, int32_t chosen, bool sameType) {
  const int64_t r = rows.count();
  const UserItem* item = user.items.empty() ? nullptr : &user.items[static_cast<size_t>(chosen - 1)];
  const bool select = item && !item->action.empty() && item->action[0] == MenuDefaultActionMark;
  // Rows of different types have no common action, and an action that opens a folder in the tree
  // suits one row only; either way one command takes over the whole selection. Several rows of one
  // type go on to the loop and get a command each.
  if (r >= 2 && (!sameType || select)) {
    Submit(kOpenItems);
    return;
  }
  if (r == 0) return;
  bool opened = false;
  for (int64_t i = 0; i < r; ++i) {
    // Cells are counted like the list's columns: 0 is the name, 2 the type, 3 the path.
    const std::string path = rows.Text(i, 3);
    std::string format;
    if (item) {
      // Only a single row gets here, since two or more with this action have already returned.
      if (select) {
        OpenChildOfPath(p.tree, p.current, path.data(), static_cast<int32_t>(path.size()));
        continue;
      }
      format = item->action;
    } else {
      char type[TypeLength + 1] = "        ";
      const std::string t = rows.Text(i, 2);
      std::memcpy(type, t.data(), std::min<size_t>(t.size(), TypeLength));
      char command[kTypeCommandCapacity] = {};
      int32_t length = sizeof command;
      if (FileMenuKeyLookup(type, command, &length) != 0) {
        NoCommand(p.window, t);
        // One row without a command does not stop the others: the message names its type and the
        // loop goes on.
        continue;
      }
      format.assign(command, static_cast<size_t>(std::clamp(length, 0, kTypeCommandCapacity)));
      if (!format.empty() && format[0] == MenuDefaultActionMark) {
        // The tree can show one folder at a time, so of several such rows only the first is
        // opened.
        if (!opened) OpenChildOfPath(p.tree, p.current, path.data(), static_cast<int32_t>(path.size()));
        opened = true;
        continue;
      }
    }
    std::string command;
    // A path too long for the command, or a format that takes more than the path, is
    // refused whole.
    if (path.size() > static_cast<size_t>(kRowPathMax) || !PathCommand(format, path, &command)) {
      NoCommand(p.window, rows.Text(i, 2));
      continue;
    }
    // A command looked up for the type gets a semicolon on each side, so "X" is submitted as
    // ";X;"; the user's own action goes out as it was configured.
    const std::string wrapped = item ? command : ";" + command + ";";
    Submit(wrapped.data(), static_cast<int32_t>(wrapped.size()));
  }
}

// The default style shows the first row alone, which is why the menu enables the item for exactly
// one row then; other styles submit one command for each row.
void Properties(const Parts& p, const SelectedRows& rows, const std::string& style) {
  if (style == DefaultPropSheetStyle) {
    const std::string path = rows.Text(0, 3);
    // The sheet shows the row through a fileref assigned while it runs.
    AssignedFileref fileref;
    if (path.empty() || fileref.Assign(kNoEngine, path.data(), static_cast<int32_t>(path.size())) != 0) return;
    KeyEventCalleeTable().propSheetFileref(p.window, fileref.name());
    return;
  }
  for (int64_t i = 0; i < rows.count(); ++i) SubmitWithText(kPropertiesFormat, rows.Text(i, 3));
}

}  // namespace

// The menu is a head of n items followed by nine fixed ones, and the number chosen is told apart
// by n. With n = 3, choosing 5 is the second fixed item, adding a favourite. What may be chosen is
// settled before the menu shows, from the selected rows, their types and the folder; the actions
// then work on the same rows.
Status HostFolderCommand(ControlHandle* control, HostFolderNodeData* node) {
  ExplorerRecord* record = ReachExplorerRecord();
  const Parts p = PartsOf(control, true);
  if (!p.view || !p.tree) return StatusFailed;
  char styleField[StyleLength];
  GetPropSheetStyle(styleField);
  const std::string style(styleField, StyleLength);
  // Kept until the function ends, because the chosen action still reads names, types and paths
  // from it after the menu closes.
  SelectedRows rows(p.view, true);
  HostFolderRoot* root = node ? node->root : nullptr;
  if (root) HostObjectMenuKey(root);
  const int64_t r = rows.count(), numbers = rows.numberCount();
  const bool present = r > 0;
  // Stands for all rows only if sameType holds; with mixed types the user's menu is not read at
  // all.
  const std::string type8 = r > 0 ? Type8(rows.Text(0, 2)) : std::string(8, ' ');
  bool sameType = true;
  // Comparing neighbours is enough: if each row matches the one before it, all of them match the
  // first.
  for (int64_t i = 1; i < r; ++i) {
    const std::string a = rows.Text(i - 1, 2), b = rows.Text(i, 2);
    if (!EqualIgnoreCase(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())))
      sameType = false;
  }
  const std::string folder = NodeFolder(node);
  const bool folderOk = IsFolder(folder);

  Menu menu;
  UserMenu user;
  if (r > 1 && !sameType) {
    menu.AddFixed(text::Open, MenuItemSeparatorAfter);
  } else {
    user = ReadUserMenu(root, type8, r == 0);
    if (!user.found) {
      menu.AddFixed(text::Open, MenuItemSeparatorAfter | MenuItemGreyed);
    } else {
      for (const UserItem& item : user.items) menu.Add(item.text, item.flags, item.word, item.code);
    }
  }
  // Has to be taken before the fixed items are added. It is 0 when the type's subkey holds no
  // items, and the fixed items then start at 1.
  const auto n = static_cast<int32_t>(menu.texts.size());
  const bool oneFolder = r == 1 && IsFolderType(type8.data(), TypeLength);
  const uint32_t assign = oneFolder ? 0 : MenuItemGreyed;
  const std::string first = rows.Text(0, 3);
  const int32_t copied = record ? record->hostFileSelectionCount : 0;
  // Pasting needs something copied and a single target, which must have the folder type and also
  // prove to be a folder when the host is asked. The host question for the row comes last, so it
  // is skipped when a cheaper test has failed.
  const bool pasteOk = copied > 0 && numbers == 1 && IsFolderType(type8.data(), TypeLength) && folderOk && IsFolder(first);
  // Shared by delete and rename, which need a readable folder and at least one selected row.
  const uint32_t changeOk = folderOk && present ? 0 : MenuItemGreyed;
  const bool propertiesOk = style == DefaultPropSheetStyle ? r == 1 : r >= 1;
  menu.AddFixed(text::AssignLibrary, assign);
  menu.AddFixed(text::AddFavorite, assign);
  menu.AddFixed(text::NewFolder, MenuItemSeparatorAfter | (folderOk ? 0 : MenuItemGreyed));
  menu.AddFixed(text::Copy, numbers == 0 ? MenuItemGreyed : 0);
  menu.AddFixed(text::Paste, MenuItemSeparatorAfter | (pasteOk ? 0 : MenuItemGreyed));
  menu.AddFixed(text::AssignFileref, r == 1 && !IsFolderType(type8.data(), TypeLength) ? 0 : MenuItemGreyed);
  menu.AddFixed(text::Delete, changeOk, kDeleteWord);
  menu.AddFixed(text::Rename, changeOk | MenuItemSeparatorAfter);
  menu.AddFixed(text::Properties, propertiesOk ? 0 : MenuItemGreyed);

  const int32_t chosen = menu.Show(p.view);
  const std::string name = rows.Text(0, 0);
  const auto nameLength = static_cast<int32_t>(name.size()), firstLength = static_cast<int32_t>(first.size());
  if (chosen >= 1 && chosen <= n) {
    ActOnHead(p, rows, user, chosen, sameType);
  } else if (chosen > n && chosen <= n + kFixedItems) {
    switch (chosen - n) {
      case 1: FolderMenuAssignLibrary(p.window, name.data(), nameLength, first.data(), firstLength); break;
      case 2:
        FolderMenuAddFavorite(p.window, name.data(), nameLength, first.data(), firstLength);
        break;
      case 3:
        if (node) FolderMenuNewFolder(p.window, node->fileref, kNoEngine, NewFolderTooLongList);
        break;
      case 4: Submit(kCopySelections); break;
      case 5: SubmitWithText(kPasteFormat, first); break;
      case 6: FolderMenuAssignFileref(p.window, name.data(), nameLength, first.data(), firstLength); break;
      case 7: {
        int32_t answer = 1;
        // No file information goes along here, whereas the tree node's menu and the key handler
        // pass that of the folder itself.
        KeyEventCalleeTable().hostFileDelete(control, node, nullptr, &answer);
        YUGRITM(p.window, kItemCopy, 1);
        YUGRITM(p.window, kItemCut, 0);
        break;
      }
      case 8: KeyEventCalleeTable().hostFileRename(control, node, nullptr); break;
      case 9: Properties(p, rows, style); break;
      default: break;
    }
  }
  // Reached whatever was chosen, also when nothing was, so the keyboard returns to the list.
  ControlSetFocus(p.view);
  return 0;
}

// Here the folder node itself is the subject, so the menu has no configured items and the numbers
// in the switch are those of the AddFixed calls, counted from 1. A node that owns its root stands
// for a starting folder: it cannot be copied or added as a favourite, and it can be deleted or
// renamed only if it has a key name.
Status HostFolderNodeCommand(ControlHandle* control, HostFolderNodeData* node, NodeRecord* record) {
  if (!node) return StatusFailed;
  const std::string folder = NodeFolder(node);
  const Parts p = PartsOf(control, false);
  if (!p.view || !p.tree) return StatusFailed;
  int64_t r = 0;
  {
    // Only the number of rows is needed, so the selection is held just for this block and not
    // while the menu is open.
    SelectedRows rows(p.view);
    r = rows.count();
  }
  const ExplorerRecord* explorer = ReachExplorerRecord();
  const int32_t copied = explorer ? explorer->hostFileSelectionCount : 0;
  const bool isRoot = node->ownsRoot != 0;
  const bool favorite = isRoot && node->keyName[0] != '\0';
  const HostFolderEntry* entry = node->entry;
  const bool entryFolder = entry && entry->isFolder;
  // A root can be changed only as a favourite. Other nodes can be changed unless their entry says
  // they are no folder; a node without an entry gets the benefit of the doubt.
  const uint32_t change = isRoot ? (favorite ? 0 : MenuItemGreyed) : (entry && !entry->isFolder ? MenuItemGreyed : 0);
  // The entry's flag saves asking the host; only a node without an entry has its path looked up.
  const bool newFolderOk = entry ? entryFolder : IsFolder(folder);

  Menu menu;
  menu.AddFixed(text::Open, MenuItemDefault);
  menu.AddFixed(text::Explore, MenuItemSeparatorAfter, kExploreWord);
  menu.AddFixed(text::Copy, isRoot ? MenuItemGreyed : 0);
  menu.AddFixed(text::Paste, MenuItemSeparatorAfter | (entryFolder && copied > 0 ? 0 : MenuItemGreyed));
  menu.AddFixed(text::Delete, change, kDeleteWord);
  menu.AddFixed(text::Rename, change | MenuItemSeparatorAfter);
  menu.AddFixed(text::AssignLibrary, 0);
  menu.AddFixed(text::AddFavorite, isRoot ? MenuItemGreyed : 0);
  menu.AddFixed(text::NewFolder, MenuItemSeparatorAfter | (newFolderOk ? 0 : MenuItemGreyed));
  menu.AddFixed(text::Properties, r == 1 ? 0 : MenuItemGreyed);
  const int32_t chosen = menu.Show(p.view);

  const std::string name = record && record->name ? std::string(record->name, static_cast<size_t>(std::max(record->length, 0)))
                                                  : std::string();
  const auto nameLength = static_cast<int32_t>(name.size()), folderLength = static_cast<int32_t>(folder.size());
  char nameCopy[PathTextSize] = {};
  // Both the copy and the length in named are limited to the buffer, so a longer name is cut the
  // same way in each. The text is read by its length, as a name that fills the buffer has no zero
  // after it.
  std::memcpy(nameCopy, name.data(), std::min<size_t>(name.size(), sizeof nameCopy));
  PathRecord named{};
  named.firstLength = named.length = std::min<uint64_t>(name.size(), sizeof nameCopy);
  named.text = nameCopy;
  // Routines 38 and 39 take the path as the key handler hands it: a file-information record.
  FileInfoRecord folderPath{};
  folderPath.path = folder.data();
  folderPath.pathLength = static_cast<int32_t>(folder.size());
  const KeyEventCallees& callees = KeyEventCalleeTable();
  switch (chosen) {
    case 0: break;
    case 2: {
      if (!record) break;
      char command[kLongCommandCapacity];
      // The inserts are matched to the catalogue text by order, so they must stay as they are:
      // path, open icon, closed icon, path again, name. True marks a text, false a number.
      const CommandInsert inserts[] = {{true, folder.data(), folderLength, 0},
                                       {false, nullptr, 0, record->openIcon},
                                       {false, nullptr, 0, record->closedIcon},
                                       {true, folder.data(), folderLength, 0},
                                       {true, name.data(), nameLength, 0}};
      const int32_t n = FormatCatalogCommand(msg::ExplorerSet, text::ExploreCommand, inserts, 5, command, sizeof command);
      if (n > 0) Submit(command, n);
      break;
    }
    case 3: Submit(kCopySelections); break;
    case 4:
      // Takes the path from the entry, which also decided whether the item was enabled, and not
      // from the folder read at the start.
      if (entry && entry->path) SubmitWithText(kPasteFormat, std::string(entry->path, static_cast<size_t>(std::max(entry->pathLength, 0))));
      break;
    case 5:
      // The same split as in FolderKeyEvent: a root is passed with its label, any other node with
      // its path.
      if (isRoot) {
        callees.folderRegistryMarkDeleted(node, &named, p.window);
      } else {
        int32_t answer = 1;
        callees.hostFileDelete(control, node, &folderPath, &answer);
      }
      break;
    case 6:
      if (isRoot) callees.favoriteFolderRename(node, &named, p.window);
      else callees.hostFileRename(control, node, &folderPath);
      break;
    case 7: FolderMenuAssignLibrary(p.window, name.data(), nameLength, folder.data(), folderLength); break;
    case 8: {
      // Read again: the node's folder may have changed since the menu was built.
      const std::string again = NodeFolder(node);
      FolderMenuAddFavorite(p.window, name.data(), nameLength, again.data(), static_cast<int32_t>(again.size()));
      break;
    }
    case 9: FolderMenuNewFolder(p.window, node->fileref, nullptr, NewFolderTooLongNode); break;
    default:
      // Without the node's record the tree could not be told which node to expand and select.
      if (record) {
        ControlAttribute expand = Entry(attr::CurrentNode, AttrNodeRecord, record);
        ControlMethods(p.tree, TreeExpand, &expand, 1);
        ControlAttribute select = Entry(attr::CurrentNode, AttrNodeRecord, record);
        ControlMethods(p.tree, TreeSelect, &select, 1);
      }
      break;
  }
  ControlSetFocus(p.tree);
  return 0;
}

}  // namespace zolzu2
