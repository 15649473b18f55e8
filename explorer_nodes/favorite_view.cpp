// What the favourites list does while its node is current: menu item states, opening a
// favourite, the pop-up menu of the list and of the node, renaming and library assignment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folder_menus.h"
#include "explorer_nodes/host_folders.h"
#include "host/explorer_menu.h"
#include "host/attributes.h"
#include "host/registry.h"
#include "module/member_requests.h"
#include "module/command_text.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/item_state.h"
#include "module/host_resources.h"
#include "module/selected_rows.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Seven entries go to the menu. The arrays sized by kMenuRoom have spare slots that stay zero and
// are not counted in the request.
constexpr int32_t kMenuItems = 7;
constexpr int32_t kMenuRoom = 12;
constexpr int32_t kMenuText = 50;
constexpr int32_t kBuffer = 1024;
constexpr char kDeleteCommand[] = ";DELETESELS;";
constexpr char kNewFavoriteCommand[] = ";NEWFAVORITE;";
constexpr char kNoOptions[] = "        ";

enum : int32_t { kItemCut = MenuItem2573, kItemCopy = MenuItem2574, kItemDelete = MenuItem2575 };
// The values are positions in kTexts counted from 1: Rename is the fourth text and kRename is 4.
// Reordering the texts, flags or words means reordering these too.
enum MenuChoice : int32_t { kOpen = 1, kExplore, kDelete, kRename, kAssign, kNewFavorite, kOpenToo };

ControlAttribute Entry(int16_t code, uint32_t type, const void* p) {
  return ControlAttribute{code, 0, type, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

// The cast to T is unchecked, so the caller must pair the attribute code with the type it really
// yields.
template <class T>
T* Attribute(ControlHandle* control, int16_t code, uint32_t type = AttrPointer) {
  ControlAttribute a = AttrQuery(code, type);
  ControlGetAttributes(control, &a, 1);
  return static_cast<T*>(AttrValuePointer(a));
}

// Fetched from the control on every call and not kept. A pointer may be null, and each user tests
// the ones it depends on.
struct Parts {
  ControlHandle* view;
  ControlHandle* tree;
  HostFrame* window;
  NodeRecord* current;  // the control's copy
};
Parts PartsOf(ControlHandle* control) {
  return Parts{Attribute<ControlHandle>(control, attr::NodeListView), Attribute<ControlHandle>(control, attr::NodeListTree),
               Attribute<HostFrame>(control, attr::NodeListWindow),
               Attribute<NodeRecord>(control, attr::CurrentNode, AttrNodeRecord)};
}

// The numbers of the selected rows (attribute 83).
std::vector<int32_t> SelectedNumbers(ControlHandle* view) {
  ControlAttribute selection = AttrQuery(attr::Selection, AttrIntArray);
  HandedOut handedOut(view, &selection, 1);
  ControlGetAttributes(view, &selection, 1);
  const auto* n = static_cast<const int32_t*>(selection.pointer);
  // The numbers are copied out while the answer is still held, so callers may keep them after the
  // view has taken its array back. A null array or a negative count gives an empty vector.
  return n ? std::vector<int32_t>(n, n + std::max<int64_t>(selection.value, 0)) : std::vector<int32_t>();
}

// A row's Name and the node it stands for (the favourite's NodeExtension), read by its
// number; false when the view has no such row.
bool ReadRow(ControlHandle* view, int32_t number, std::string* name, const NodeExtension** node) {
  // Entry 0 takes the row number in. The cells come back in entry 2, the first being the Name, and
  // the node pointer in entry 3.
  ControlAttribute read[] = {AttrInt(0, number), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrQuery(0, AttrPointer),
                             AttrI16(0, 0)};
  HandedOut row(view, read, 5);
  if (ControlMethods(view, ListReadRow, read, 5) != 0) return false;
  const auto* cells = static_cast<const TextItem*>(read[2].pointer);
  // Copied by length, as a cell carries its own count. A row without cells gives an empty name and
  // still succeeds.
  name->assign(cells && read[2].value > 0 && cells[0].text ? std::string(cells[0].text, cells[0].length) : "");
  *node = static_cast<const NodeExtension*>(AttrValuePointer(read[3]));
  return true;
}

// Expands the node and selects the child the first selected row stands for: the child that
// is the row's node, whatever other child shows the same name.  1 when a child was selected.
int32_t OpenSelected(ControlHandle* tree, NodeRecord* node, ControlHandle* view, SelectedRows& rows) {
  // The row is read before the rows are given back and the tree is expanded. From then on only the
  // node pointer is needed, and it is compared, not followed.
  const std::vector<int32_t> numbers = SelectedNumbers(view);
  std::string name;
  const NodeExtension* wanted = nullptr;
  if (!numbers.empty()) ReadRow(view, numbers[0], &name, &wanted);
  rows.GiveBack();
  ControlAttribute expand = Entry(0, AttrNodeRecord, node);
  ControlMethods(tree, TreeExpand, &expand, 1);
  // With no selection, an unreadable row or a row without a node, the node has still been
  // expanded, but nothing is selected.
  if (!wanted) return 0;
  for (FavoriteChild& child : FavoriteChildren(tree, node)) {
    if (child.record.extension != wanted) continue;
    // The record is the vector's own copy, so the selection has to be made while the loop still
    // holds the list of children.
    ControlAttribute select = Entry(attr::CurrentNode, AttrNodeRecord, &child.record);
    ControlMethods(tree, TreeSelect, &select, 1);
    return 1;
  }
  return 0;
}

// The proposal of a libref for the favourite: its name made a valid name, Capitalised.
void AssignLibrary(HostFrame* window, const std::string& name, const std::string& path) {
  // Asks until the user gives a libref that is not yet in use or leaves the prompt. The assignment
  // is then tried once, and a failure is shown without asking again.
  char proposal[kBuffer];
  int32_t length = ProposeName8(name.data(), static_cast<int32_t>(name.size()), proposal);
  char title[TextBufferSize], prompt[TextBufferSize];
  // One byte is held back from each message so that the terminator written at the returned length
  // stays inside the buffer.
  const int32_t titleLength = MessageText(title, sizeof title - 1, msg::AssignLibraryTitle);
  title[titleLength] = '\0';
  const int32_t promptLength = MessageText(prompt, sizeof prompt - 1, msg::AssignLibraryPrompt);
  prompt[promptLength] = '\0';
  for (;;) {
    if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, proposal, &length, LibrefLength) != 0) return;
    // The prompt's length is forced into 0 to LibrefLength before it is used as a size. What was
    // typed remains in proposal, so a repeated prompt starts from it.
    length = std::clamp(length, 0, LibrefLength);
    SetBlankPadded({proposal, LibrefLength + 1}, {proposal, static_cast<size_t>(length)});
    char libref[LibrefLength];
    LibrefField(proposal, &length, libref);
    // 0 means the libref already exists. The user is told so and asked again, rather than having
    // the existing library replaced.
    if (CheckLibrary(libref) == 0) {
      // One byte longer than a libref and zero-filled, so the trimmed copy is terminated even at
      // full length.
      char shown[LibrefLength + 1] = {};
      std::memcpy(shown, libref, static_cast<size_t>(TrimmedLength(libref, LibrefLength)));
      char text[TextBufferSize];
      const int32_t n = MessageText(text, sizeof text - 1, msg::LibrefAssigned, ins::CStr(shown));
      text[n] = '\0';
      MessageBoxText(window, text, BoxIconStop, title);
      continue;
    }
    if (Status s = HostLibraryAssign(Session(), libref, kNoOptions, path.data(), static_cast<int32_t>(path.size()), 0,
                                     0);
        s != 0)
      MessageBoxStatus(window, s);
    return;
  }
}

// Explore in a new window: the node's own command, or the one made for the first row.
void Explore(ControlHandle* view, const SelectedRows& rows, bool ofNode, const std::vector<int32_t>& numbers) {
  char command[kBuffer];
  if (ofNode) {
    const int32_t n = MessageText(command, TextBufferSize, msg::ExploreFavoritesCommand);
    SubmitAndRun(command, n);
    return;
  }
  // Only the first selected row is explored, however many are selected.
  if (numbers.empty() || rows.count() == 0) return;
  // The row is read again just for its icon number, which comes back in entry 1. Path and name
  // come from the rows taken earlier.
  ControlAttribute read[] = {AttrInt(0, numbers[0]), AttrInt(0, 0), AttrQuery(0, AttrTextList),
                             AttrQuery(0, AttrPointer), AttrI16(0, 0)};
  HandedOut row(view, read, 5);
  if (ControlMethods(view, ListReadRow, read, 5) != 0) return;
  const int64_t icon = read[1].value;
  const std::string path = rows.Text(0, 1), name = rows.Text(0, 0);
  const auto pathLength = static_cast<int32_t>(path.size()), nameLength = static_cast<int32_t>(name.size());
  // The order must match the places in the message: path, icon, icon, path, name. The leading flag
  // tells a text insert from a number.
  const CommandInsert inserts[] = {{true, path.data(), pathLength, 0}, {false, nullptr, 0, icon},
                                   {false, nullptr, 0, icon}, {true, path.data(), pathLength, 0},
                                   {true, name.data(), nameLength, 0}};
  const int32_t n = FormatCatalogCommand(msg::ExploreFavoriteCommand.set, msg::ExploreFavoriteCommand.number, inserts,
                                         5, command, sizeof command);
  if (n > 0) SubmitAndRun(command, n);
}

}  // namespace

Status FavoriteViewHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  const Parts p = PartsOf(control);
  // The window is not required here, but the view, the tree and the current node are, because
  // opening a row needs all three.
  if (!p.view || !p.current || !p.tree || !event) return StatusFailed;
  switch (event->kind) {
    case EventPressed: {
      ControlAttribute n = AttrQuery(attr::SelectionCount);
      ControlGetAttributes(p.view, &n, 1);
      if (n.value != 0) {
        for (int32_t item : {kItemCopy, kItemCut, kItemDelete}) YUGRITM(p.window, item, 0);
      } else {
        for (int32_t item : {kItemCopy, kItemDelete}) YUGRITM(p.window, item, 1);
      }
      return 0;
    }
    case EventPopupRequest:
      // A null node makes the menu act on the selected rows instead of the favourites node.
      FavoritePopupMenu(control, nullptr);
      return 0;
    case EventActivated: {
      SelectedRows rows(p.view);
      if (rows.count() == 0) return StatusFailed;
      // StatusCancelled reports that the tree has moved to the favourite. If no child matched the
      // row, the event ends with 0.
      return OpenSelected(p.tree, p.current, p.view, rows) ? StatusCancelled : 0;
    }
    case TreeEventDrop:
      return HostFolderCalleeTable().favoriteCopyMove(control, event, list, count);
    case TreeEventKey:
      // The bit is added to the frame's state, so bits already set there are kept.
      if (auto* parent = static_cast<HostWindow*>(event->parent); parent && parent->frame)
        parent->frame->state |= FrameStateEvent;
      return 0;
    case ListEventDeleteKey:
      // Sends the same command as Delete in the pop-up menu, so both ways of deleting behave
      // alike.
      SubmitAndRun(kDeleteCommand, static_cast<int32_t>(std::strlen(kDeleteCommand)));
      return 0;
    default:
      return 0;
  }
}

Status FavoritePopupMenu(ControlHandle* control, NodeRecord* node) {
  const Parts p = PartsOf(control);
  if (!p.view || !p.tree) return StatusFailed;
  // The rows are taken before the menu opens, and Explore and Assign use this copy. Open and
  // Rename ask the view for its selection again after the choice is made.
  SelectedRows rows(p.view);
  const std::vector<int32_t> numbers = SelectedNumbers(p.view);
  const bool ofNode = node != nullptr;
  const bool none = rows.count() == 0;
  // The test of none comes first so that cell 0 of row 0 is not read when nothing is selected.
  const bool noName = none || rows.Text(0, 0).empty();
  static const int32_t kTexts[kMenuItems] = {msg::MenuOpen.number,        msg::MenuExplore.number,
                                             msg::MenuDelete.number,      msg::MenuRename.number,
                                             msg::MenuAssignLibrary.number, msg::MenuNewFavorite.number,
                                             msg::MenuProperties.number};
  // On the node, Open, Explore and New favourite are available. On the list with nothing selected
  // only New favourite is, and with a named row everything but the last item. A row with an empty
  // name loses just Open and Explore. These entries run parallel to kTexts.
  const uint32_t flags[kMenuRoom] = {
      MenuItemDefault | (!ofNode && noName ? MenuItemGreyed : 0u),
      MenuItemSeparatorAfter | (!ofNode && noName ? MenuItemGreyed : 0u),
      ofNode || none ? MenuItemGreyed : 0u,
      MenuItemSeparatorAfter | (ofNode || none ? MenuItemGreyed : 0u),
      ofNode || none ? MenuItemGreyed : 0u,
      MenuItemSeparatorAfter,
      MenuItemGreyed};
  static const uint32_t kWords[kMenuRoom] = {0, 96, 21, 0, 0, 0, 0};
  char texts[kMenuItems][kMenuText];
  TextItem items[kMenuRoom] = {};
  int16_t codes[kMenuRoom] = {};
  for (int32_t i = 0; i < kMenuItems; ++i) {
    const int32_t n = LoadMessageText(texts[i], kMenuText, msg::ExplorerSet, kTexts[i], &codes[i]);
    // The item points into texts, which must therefore outlive the menu call. A negative length
    // from a failed load becomes 0, giving an empty label.
    items[i] = TextItem{static_cast<uint32_t>(std::max(n, 0)), 0, texts[i]};
  }
  ControlAttribute menu[] = {AttrArray(0, AttrTextList, kMenuItems, items), AttrArray(0, AttrIntArray, kMenuItems, flags),
                             AttrArray(0, AttrIntArray, kMenuItems, kWords), AttrArray(0, AttrTextList, 0, nullptr),
                             AttrArray(0, AttrFlags16, kMenuItems, codes),   AttrInt(0, 0)};
  ControlMethods(p.view, ListPopupMenu, menu, 6);
  // Entry 5 goes in as 0 and brings the choice back, so a menu closed without a choice matches no
  // case.
  switch (menu[5].value) {
    case kOpen:
    case kOpenToo:
      if (ofNode) {
        // Opening the node itself expands it and then selects it, while opening from the list
        // selects the child behind the first row.
        ControlAttribute expand = Entry(attr::CurrentNode, AttrNodeRecord, node);
        ControlMethods(p.tree, TreeExpand, &expand, 1);
        ControlAttribute select = Entry(attr::CurrentNode, AttrNodeRecord, node);
        ControlMethods(p.tree, TreeSelect, &select, 1);
      } else if (p.current && !none) {
        // The current node was not checked on entry, because the other choices can do without it.
        OpenSelected(p.tree, p.current, p.view, rows);
      }
      break;
    case kExplore: Explore(p.view, rows, ofNode, numbers); break;
    case kDelete: SubmitAndRun(kDeleteCommand, static_cast<int32_t>(std::strlen(kDeleteCommand))); break;
    case kRename: FavoriteRenameSelections(p.window, p.view); break;
    case kAssign:
      // Only the first selected row gets a library: its cell 0 proposes the libref and its cell 1
      // is the folder assigned.
      if (!none) AssignLibrary(p.window, rows.Text(0, 0), rows.Text(0, 1));
      break;
    case kNewFavorite:
      SubmitAndRun(kNewFavoriteCommand, static_cast<int32_t>(std::strlen(kNewFavoriteCommand)));
      break;
    default: break;
  }
  return 0;
}

std::vector<FavoriteIdentity> SelectedFavorites(ControlHandle* view) {
  std::vector<FavoriteIdentity> out;
  for (int32_t number : SelectedNumbers(view)) {
    std::string name;
    const NodeExtension* extension = nullptr;
    // The node kind is tested before the node data is cast below, since only a host folder's data
    // has that layout.
    if (!ReadRow(view, number, &name, &extension) || !extension || extension->nodeKind != NodeKindHostFolder) continue;
    FavoriteIdentity favorite;
    const auto* data = reinterpret_cast<const HostFolderNodeData*>(static_cast<uintptr_t>(extension->nodeData));
    // The name goes in as the row displayed it, so that later checks can compare the key with what
    // the user saw.
    if (FavoriteOfNode(data, name.data(), static_cast<int64_t>(name.size()), &favorite))
      out.push_back(std::move(favorite));
  }
  return out;
}

// Handles the favourites one after another. A break leaves the current one and goes on to the
// next, while stop ends the whole run.
Status FavoriteRenameSelections(HostFrame* window, ControlHandle* view) {
  // What each row stands for is taken before the first prompt: a rename's notices change
  // the list while later prompts wait.
  const std::vector<FavoriteIdentity> favorites = SelectedFavorites(view);
  char title[TextBufferSize];
  const int32_t titleLength = MessageText(title, sizeof title - 1, msg::RenameFavoriteTitle);
  title[titleLength] = '\0';
  bool stop = false;
  for (size_t i = 0; i < favorites.size() && !stop; ++i) {
    const FavoriteIdentity& favorite = favorites[i];
    const std::string& oldName = favorite.shown;
    // Checked before the prompt so that the user is not asked about a favourite that has changed
    // or gone. The refusal has already been shown, and the next one follows.
    if (FavoriteStillShown(window, favorite) != 0) continue;
    for (bool again = true; again && !stop;) {
      // Cleared at the start of each round, so another prompt comes only when the name was taken
      // and the user answered OK.
      again = false;
      char name[kBuffer] = {};
      // The old name is cut to FavoriteNameMax without splitting a character. Each round starts
      // from it again, not from the name just refused.
      int32_t length = WholeCharacterLength(oldName.data(), static_cast<int32_t>(oldName.size()), FavoriteNameMax);
      std::memcpy(name, oldName.data(), static_cast<size_t>(length));
      char prompt[TextBufferSize];
      const int32_t promptLength =
          MessageText(prompt, sizeof prompt - 1, msg::RenameFavoritePrompt,
                      ins::Text(oldName.data(), static_cast<int64_t>(oldName.size())));
      prompt[promptLength] = '\0';
      // Leaving the prompt skips this favourite only, and the remaining ones are still offered.
      if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, name, &length, FavoriteNameMax) != 0)
        break;
      length = std::clamp(length, 0, FavoriteNameMax);
      // An empty name is refused, as NEWFAVOR refuses it; the same name changes nothing.
      if (TrimmedLength(name, length) == 0) break;
      // Trailing blanks do not count as a change: "Sales" and "Sales  " compare equal, and nothing
      // is written.
      if (CompareBlankPadded(name, length, oldName.data(), static_cast<int64_t>(oldName.size())) == 0) break;
      if (FavoriteFolderScan(name, length) != 0) {
        const int32_t answer = MessageBoxCatalog(window, msg::FavoriteExists.set, msg::FavoriteExists.number, 1,
                                                 msg::FavoriteTitle.number, BoxIconExclamation | BoxOkCancel);
        if (answer == AnswerOk) again = true;
        else if (answer == AnswerCancel) stop = true;
        // Any other answer writes nothing for this row.
        continue;
      }
      OpenKey folders;
      if (Status s = OpenFavoriteFolders(folders.out()); s != 0) {
        // A missing favourites key passes silently to the next favourite. Any other failure is
        // shown and ends the run, as it would probably repeat for each one.
        if (!StatusIs(s, StatusKeyNotFound)) MessageBoxStatus(window, s), stop = true;
        break;
      }
      if (WriteFavoriteName(window, folders.get(), favorite, name, length) != 0) break;
      // Posted only after the write succeeded. The removal names the old shown text, while the
      // addition names the key, from which the new Name can be read.
      PostFavoriteNotice(WindowTarget(window), FavoriteFlagRemoved, oldName.data(),
                         static_cast<int64_t>(oldName.size()));
      PostFavoriteNotice(WindowTarget(window), FavoriteFlagAdded, favorite.key.data(),
                         static_cast<int64_t>(favorite.key.size()));
    }
  }
  return 0;
}

}  // namespace zolzu2
