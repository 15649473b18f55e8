// The executive windows: Explorer windows numbered 1 to 200 that commands can address by
// number.  The window manager asks ExecutiveWindowCheck about the number a command names;
// ExecutiveEventHandler rebuilds the root or refreshes the view on the host's notices.
#include <algorithm>
#include <cstring>

#include "explorer/explorer_window.h"
#include "host/explorer_menu.h"
#include "host/attributes.h"
#include "host/messages.h"
#include "module/member_requests.h"
#include "module/composite_control.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/host_service_address.h"
#include "module/item_state.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// ExplorerOpenFrame writes up to 256 characters and a zero through its title pointer without being
// told a size, so a caller's buffer must have at least this capacity.
constexpr int32_t kTitleCapacity = 257;
constexpr int32_t kSavedState = 200;
constexpr char kExecutiveVariable[] = "__DMS_EXECUTIVE";
constexpr char kSuffixVariable[] = "__EXECUTIVE_SUFFIX";
// Padded to 8 characters because it is compared as a whole name field. This word is accepted in
// place of a library and is not reported as unassigned.
constexpr char kNewName[] = "NEW     ";
constexpr uint32_t kU32Flags = 0x2006;
constexpr uint32_t kExecutiveMask = 32;
// These are compared with the words of the notice in ExecutiveEventHandler: the refresh needs word
// 2 alone, while the rebuild needs word 2 and the subkind in word 1.
constexpr uint32_t kRefreshAction = 0x200000, kRootAction = 0x100000, kRootSubkind = 4;
// Window numbers start at 1, so number m belongs to slot m - 1 and the highest number uses the
// last slot.
constexpr int32_t kMaxNumber = kExplorerWindowSlots;

// Numbers of texts in the Explorer message set. Some are shown as messages and others are read
// with MessageText as titles and labels; where a text takes inserts, the comment gives their
// formats and order.
enum : int32_t {
  kNoWindow = 496,       // %d: no executive window of that number
  kNotLibrary = 497,     // %s: not an assigned library
  kNotNumber = 499,      // %d
  kNoCatalog = 500,      // %s.%s
  kLibrariesItem = 2,
  kTitleFirst = 1,
  kTitleNumbered = 111,
  kNotOpened = 15,
  kRootLabel = 11,
};

const MacroVarEntry* ExecutiveVariable() {
  const MacroVarEntry* entry = nullptr;
  // A failed lookup gives null, whatever the call may have left in entry.
  if (HostGetMacroVar(Session(), 0, kExecutiveVariable, sizeof kExecutiveVariable - 1, &entry, 0) != 0) return nullptr;
  return entry;
}

void BringForward(const MacroVarEntry* entry) {
  // If the host finds no window for the entry, nothing is activated and the caller is not told.
  if (HostFrame* window = HostWindowOfEntry(entry)) HostActivateWindow(0, window);
}

// A message on the active window; none without one.
template <class... I>
void OnActiveWindow(int32_t id, I... inserts) {
  HostFrame* window = HostActiveWindow();
  if (!window) return;
  // At least one insert must be passed, because an array of zero elements is not valid C++.
  const Insert list[] = {inserts...};
  HostWindowMessage(window, 0, 1, msg::ExplorerSet, id, list, static_cast<int32_t>(sizeof...(I)));
}

// A name as the messages show it: its first character upper case, the rest lower case.
int32_t Capitalised(const char* text, int32_t length, char* out, int32_t capacity) {
  // The text is cut to the capacity and gets no terminator, so callers must use the returned
  // length. WORK becomes Work with length 4; a single character has no tail to lower.
  const int32_t n = std::clamp(length, 0, capacity);
  std::memcpy(out, text, static_cast<size_t>(n));
  UpcaseInPlace(out, n);
  if (n > 1) HostLowerCaseTail(out, n);
  return n;
}

// The first empty slot's number; 0 when all 200 are taken.
int32_t NextNumber(const ExplorerRecord* record) {
  // The lowest free number wins: with windows 1 and 3 open the next one is 2, so the number of a
  // closed window is used again.
  for (int32_t i = 0; i < kExplorerWindowSlots; ++i)
    if (!record->executiveFrames[i]) return i + 1;
  return 0;
}

int32_t IntegerOf(const CommandRecord* token) {
  // value starts at 0, and ExecutiveWindowCheck relies on 0 to mean that the token is not a usable
  // number.
  int32_t used = 0, value = 0;
  HostTextToInteger(token->text, std::min(token->length, 99), 0, &used, &value);
  return value;
}

// A token without text also counts as the end, so callers can rely on a length of at least 1
// afterwards.
bool Ended(const CommandRecord* t) {
  return !t || t->kind == CommandTokenEnd || t->kind == CommandTokenEndOfInput || t->length <= 0;
}

ControlAttribute Node(int16_t code, const void* p) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}

// Message 38 on the tree with the host's compare routine: the item of that text below the
// parent (top level: null parent, scope 0).  The entries go back when the search goes.
struct ItemSearch {
  explicit ItemSearch(ControlHandle* t) : tree(t), handedOut(t, entries, 5) {}
  // Members are built in the order declared and destroyed in reverse. handedOut must therefore
  // stay last: it is given entries when built and has to finish with them before they go.
  ControlHandle* tree;
  ControlAttribute entries[5] = {};
  HandedOut handedOut;
  // The returned node is one of the handed-out entries, so it should be used only while this
  // object lives. An object holds one set of entries, which each search overwrites; nested
  // searches need one object each.
  NodeRecord* Find(const NodeRecord* parent, const char* text, int32_t length, int64_t scope) {
    auto* compare = reinterpret_cast<void*>(HostServiceAddress<host::svc::HostItemTextCompare>());
    entries[0] = Node(0, parent);
    entries[1] = AttrStr(0, text, length);
    entries[2] = AttrInt(0, scope);
    entries[3] = ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(compare)),
                                  nullptr};
    entries[4] = Node(0, nullptr);
    ControlMethods(tree, TreeFind, entries, 5);
    return static_cast<NodeRecord*>(AttrValuePointer(entries[4]));
  }
};

// A library is made current and then selected; a catalog the other way round.
void MakeCurrent(ControlHandle* tree, NodeRecord* node, bool selectFirst) {
  ControlAttribute current = Node(attr::CurrentNode, node);
  ControlAttribute select = Node(attr::CurrentNode, node);
  // The two opposite tests place the selection before or after the attribute change, so exactly
  // one TreeSelect is sent either way.
  if (selectFirst) ControlMethods(tree, TreeSelect, &select, 1);
  ControlSetAttributes(tree, &current, 1);
  if (!selectFirst) ControlMethods(tree, TreeSelect, &select, 1);
}

// Moves the tree to the library (and catalog) the command named; unknown ones are said on
// the window, which opens all the same.
void GoToLibrary(HostFrame* frame, ControlHandle* tree, const char* name8, const char* catalog, int32_t catalogLength,
                 bool catalogGiven) {
  char libraries[256];
  // The top item is found by its displayed text, so the label comes from the message set and not
  // from a constant in the code.
  const int32_t librariesLength = MessageText(libraries, sizeof libraries, msg::ExplorerSet, kLibrariesItem);
  ItemSearch top(tree);
  NodeRecord* item = top.Find(nullptr, libraries, librariesLength, TreeFindTop);
  if (!item) return;
  // The tree is searched for the name without its padding: WORK followed by four blanks is looked
  // up with length 4.
  const auto nameLength = static_cast<int32_t>(TrimmedLength(name8, LibrefLength));
  // A separate search object is used so that item, held by top, remains valid as the parent of
  // this search.
  ItemSearch library(tree);
  NodeRecord* found = library.Find(item, name8, nameLength, TreeFindChildren);
  if (!found) {
    // NEW is a request for a window and not the name of a library, so its absence from the tree is
    // not reported.
    if (std::memcmp(name8, kNewName, LibrefLength) != 0) {
      char shown[LibrefLength];
      const int32_t n = Capitalised(name8, nameLength, shown, sizeof shown);
      const Insert insert = ins::Text(shown, n);
      HostWindowMessage(frame, 0, 1, msg::ExplorerSet, kNotLibrary, &insert, 1);
    }
  } else if (!catalogGiven) {
    MakeCurrent(tree, found, false);
  } else {
    // The library is expanded before its children are searched, so that its catalogs can be found
    // in the tree.
    ControlAttribute expand = Node(0, found);
    ControlMethods(tree, TreeExpand, &expand, 1);
    ItemSearch inner(tree);
    // A length of 0 stands for a catalog name that was too long. It is not searched for but goes
    // straight to the message, with the catalog part empty.
    NodeRecord* cat = catalogLength > 0 ? inner.Find(found, catalog, catalogLength, TreeFindChildren) : nullptr;
    if (cat) {
      MakeCurrent(tree, cat, true);
    } else {
      char lib[LibrefLength], shownCatalog[NameLength];
      const int32_t l = Capitalised(name8, nameLength, lib, sizeof lib);
      const int32_t c = Capitalised(catalog, catalogLength, shownCatalog, sizeof shownCatalog);
      const Insert inserts[] = {ins::Text(lib, l), ins::Text(shownCatalog, c)};
      HostWindowMessage(frame, 0, 1, msg::ExplorerSet, kNoCatalog, inserts, 2);
    }
  }
}

Status SubscribeEvents(ControlHandle* control, HostFrame* frame) {
  CallbackHandle handler = nullptr;
  // The callback is made for the frame's owner, not for the session as the window check is in
  // ExplorerExecutive. If it cannot be made, nothing is subscribed.
  if (MakeCallback(&ExecutiveEventHandler, &handler, frame->owner) != 0) return StatusFailed;
  ControlAttribute list[] = {
      Node(0, nullptr), ControlAttribute{0, 0, AttrMask, 0, 0, kExecutiveMask, nullptr},
      ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(handler)), nullptr},
      AttrPtr(0, nullptr)};
  return ControlMethods(control, NodeSubscribe, list, 4);
}

}  // namespace

// Builds the frame, window and control in that order and hands them out through the pointers only
// once all three exist. The command's argument is read after the frame is created, so a request
// for the active window destroys the new frame and returns StatusCancelled. The tree is moved to a
// named library last, when the root has been added.
Status ExplorerOpenFrame(char* title, DisplayRecord** display, HostWindow** client, HostFrame** frameOut,
                         DisplayRecord** context, ControlHandle** main, const char* libref, const CountedName* catalog) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (!record) return StatusFailed;
  const MacroVarEntry* executive = ExecutiveVariable();
  // The number is only looked up here; the slot is not taken until the frame is stored in it
  // further down.
  const int32_t n = NextNumber(record);
  // Every number taken: refused rather than put over window 1.
  if (n == 0) return StatusFailed;
  double msgcase = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, 4, &msgcase, 0, Session());
  if (libref && catalog && catalog->length > 0 && catalog->length <= NameLength) {
    CatalogOpenRequest request{};
    std::memcpy(request.libref, libref, 8);
    request.name = *catalog;
    request.mode = CatalogRead;
    OpenCatalog opened;
    opened.Open(&request);
    // Read mode is tried first and update mode only if that fails. If neither works the window is
    // opened all the same.
    if (!opened) {
      request.mode = CatalogUpdate;
      opened.Open(&request);
    }
  }
  // The frame is refused only when both forms of the check fail; one success is enough.
  if (HostFrameCheck(Session(), 1) != 0 && HostFrameCheck(Session(), 0) != 0) return StatusFailed;
  const MacroVarEntry* suffix = nullptr;
  Insert sfx = ins::Text("", 0);
  if (HostGetMacroVar(Session(), 0, kSuffixVariable, sizeof kSuffixVariable - 1, &suffix, 0) == 0 && suffix &&
      suffix->value)
    sfx = ins::Text(suffix->value, suffix->length);
  // Window 1 has a title of its own, and the others use the numbered text with n inserted.
  int32_t titleLength = n == 1 ? MessageText(title, kTitleCapacity - 1, msg::ExplorerSet, kTitleFirst)
                               : MessageText(title, kTitleCapacity - 1, msg::ExplorerSet, kTitleNumbered, ins::Int(n));
  // The length is clamped to 256 so that the terminator stays within the 257 bytes.
  titleLength = std::clamp(titleLength, 0, kTitleCapacity - 1);
  title[titleLength] = '\0';

  ExplorerFrame w;
  if (HostFrameCreate(Session(), &w.frame, 0x10, title, 7) != 0 || !w.frame) return StatusFailed;
  HostFrame* f = w.frame;
  SetBlankPadded(f->helpLibrary.text, "ZOLHELP");
  f->helpCatalog.length = 4;
  SetBlankPadded(f->helpCatalog.text, "BASE");
  f->helpEntry.length = 3;
  SetBlankPadded(f->helpEntry.text, "EXP");
  SetBlankPadded(f->helpType.text, "MAIN");
  f->kind = FrameKindExplorer;
  f->style = 0x4044;
  f->icon = 385;
  f->state |= 0x54;
  f->eventBits |= 0x20 | 0x40000;
  {
    const Insert inserts[] = {sfx, ins::Int(n)};
    char name[sizeof f->name + 1];
    // Window 3 is named EXPLORER_3 without a suffix and EXPLORERX_3 with the suffix X.
    const int32_t length = HostFormatText(name, sizeof name, "EXPLORER%s_%d", inserts, 2);
    // The frame's name is shown only: a long suffix is cut to the field.
    f->nameLength = std::clamp(length, 0, static_cast<int32_t>(sizeof f->name));
    std::memcpy(f->name, name, static_cast<size_t>(f->nameLength));
  }
  f->savedState = HostAllocate(kSavedState);
  // A failed allocation gives a capacity of 0. The window still opens, because the null state is
  // read below as nothing to restore.
  f->savedCapacity = f->savedState ? kSavedState : 0;
  HostFrameSetGeometry(f, 1, 1, 24, 80);
  ExplorerLoadKeys(f);
  w.display = HostDisplayContext();

  // The command's argument: a window number, or a library and perhaps .catalog.
  char name8[8];
  SetBlankPadded(name8, "");
  bool named = false, catalogGiven = false;
  char catalogName[NameLength];
  int32_t catalogLength = 0;
  const CommandRecord* t = HostCurrentCommandToken();
  if (!Ended(t)) {
    named = true;
    CopyBlankPadded(t->text, std::min(t->length, 8), name8, 8);
    const int32_t m = IntegerOf(t);
    // The number named is that of the active executive window: that one is brought forward and the
    // new frame is dropped. The slot has not been filled yet, so destroying the frame is enough.
    // StatusCancelled lets ExplorerExecutive return without an error message.
    if (record->activeExecutive != 0 && static_cast<int32_t>(record->activeExecutive) == m) {
      BringForward(executive);
      HostEndCommand();
      DestroyFrame(f);
      *frameOut = nullptr;
      return StatusCancelled;
    }
    t = HostNextCommandToken();
    // Only a period directly after the first token introduces a catalog; without it catalogGiven
    // stays false and the library itself is selected.
    if (t && t->kind == CommandTokenPeriod) {
      t = HostNextCommandToken();
      if (!Ended(t)) {
        catalogGiven = true;
        // A catalog name longer than a catalog's is none: it is not cut to another name.
        catalogLength = t->length <= NameLength ? t->length : 0;
        std::memcpy(catalogName, t->text, static_cast<size_t>(catalogLength));
        HostNextCommandToken();
      }
    }
  }
  HostFrameSetCatalogEntry(f, "ZOLHELP ", "CORE    ", "EXPLORER");
  // From here the record points to the frame, so later failures go through ExplorerCloseFrame in
  // fail() and not through DestroyFrame alone.
  record->executiveFrames[n - 1] = f;

  auto fail = [&]() {
    ExplorerCloseFrame(w, ExplorerLoopStyle{true, nullptr});
    *frameOut = nullptr;
    return StatusFailed;
  };
  if (HostFrameCreateWindow(f, &w.window, 1, 1, 999, 999, 0x10800000u) != 0 || !w.window) {
    w.control = nullptr;
    return fail();
  }
  f->client = w.window;
  HostWindowUpdate(f);
  void* pane = nullptr;
  HostPaneCreate(w.window, &pane, 1, 1, 999, 999, 1, HostPaneDefault(), nullptr);
  const auto* saved = static_cast<const uint32_t*>(f->savedState);
  // The first word tells whether a saved layout exists. The next four are the split, the view mode
  // and the shown flags of the tree and the child list.
  const bool restore = saved && saved[0] != 0;
  char label[256];
  const int32_t labelLength = MessageText(label, sizeof label, msg::ExplorerSet, kRootLabel);
  // Without a display context a cell of 8 by 16 stands in, so the sizes below can still be
  // computed.
  const int32_t cw = w.display ? w.display->cellWidth : 8, ch = w.display ? w.display->cellHeight : 16;
  // Sizes are in pixels, from cells times cell size, less half a cell in width: 80 columns of 8
  // give 640 - 4 = 636. The split must remain the last entry, because the count below leaves it
  // out by stopping one short.
  ControlAttribute list[] = {AttrInt(attr::X, 0),
                             AttrInt(attr::Y, 0),
                             AttrInt(attr::Height, w.window->rows * ch),
                             AttrInt(attr::Width, w.window->columns * cw - cw / 2),
                             AttrInt(attr::NodeListTitleFlag, 1),
                             AttrStr(attr::NodeListText1, label, labelLength),
                             AttrInt(attr::Shown, 0),
                             AttrInt(attr::NodeListMessageLine, 1),
                             AttrInt(attr::ViewMode, restore ? saved[2] : 2),
                             AttrI16(attr::NodeListTreeShown, static_cast<int16_t>(restore ? saved[3] : 1)),
                             AttrI16(attr::NodeListChildShown, static_cast<int16_t>(restore ? saved[4] : 1)),
                             AttrInt(attr::NodeListFlag2068, 0),
                             AttrInt(attr::NodeListFlag206a, 1),
                             AttrInt(attr::NodeListSplit, restore ? saved[1] : 0)};
  // A saved split of 0 is not passed on: 13 entries are used and the control keeps its own
  // setting.
  const int32_t count = restore && saved[1] != 0 ? 14 : 13;
  if (HostCreateControl(&w.control, w.window, pane, ClassNodeListMain, list, count, nullptr) != 0 || !w.control) {
    // Set to null so that the close in fail() does not meet a control that was not properly
    // created.
    w.control = nullptr;
    return fail();
  }
  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(w.control, &treeQuery, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
  ControlExtent extent{};
  HostGetControlExtent(f, &extent);
  // An extent with a zero side is ignored and the size given at creation stays. With display flag
  // 0x8000 two cells are added to the width, so a cell width of 8 adds 16.
  if (extent.width != 0 && extent.height != 0) {
    const int32_t width = extent.width + ((w.display && (w.display->flags & 0x8000)) ? 2 * cw : 0);
    ControlSetSize(w.control, 0, 0, width, extent.height);
  }
  *main = w.control;
  *frameOut = f;
  *client = w.window;
  if (display) *display = w.display;
  if (context) *context = w.display;

  ControlAttribute root[] = {Node(0, nullptr), ControlAttribute{0, 0, AttrTextAlt, 0, 0, 0, const_cast<char*>("")}};
  ControlMethods(w.control, NodeRootExplorer, root, 2);
  SubscribeDiskEntries(w.control, f);
  // Must follow NodeRootExplorer, because the search starts from the libraries item in the tree.
  if (named && tree) GoToLibrary(f, tree, name8, catalogName, catalogLength, catalogGiven);
  return 0;
}

void ExplorerExecutive(const char* libref, const CountedName* catalog, ExplorerEventHook hook) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (!record) return;
  // ExplorerOpenFrame finds its number in the same way, and no slot changes between the two
  // lookups, so both get the same n. If n is 0 the open fails, and the index n - 1 below is not
  // reached.
  const int32_t n = NextNumber(record);
  CallbackHandle check = nullptr;
  if (MakeCallback(&ExecutiveWindowCheck, &check, Session()) != 0) return;
  char title[kTitleCapacity];
  DisplayRecord* display = nullptr;
  DisplayRecord* context = nullptr;
  ExplorerFrame w;
  const Status s = ExplorerOpenFrame(title, &display, &w.window, &w.frame, &context, &w.control, libref, catalog);
  if (s != 0) {
    // The window check has not been installed yet, so the callback is released here; after a
    // successful open it is passed along in style.
    ReleaseCallbacks({&check});
    if (s == StatusFailed) IssueMessage(msg::ExplorerSet, kNotOpened);
    return;
  }
  w.display = display;
  const ExplorerLoopStyle style{true, &check};
  // A reference into the record and not to a local, because the address is published to the host
  // below.
  uint32_t& number = record->executiveNumbers[n - 1];
  number = static_cast<uint32_t>(n);
  HostInstallWindowCheck(check, 4, 4);
  HostPublishWindowNumber(&number);
  SubscribeEvents(w.control, w.frame);
  ControlHandle* tree = ShowNodeListControl(w.control);
  if (HostFrameShow(w.frame) != 0) {
    // Nothing of the window stays behind: frame, control, slot and check.
    ExplorerCloseFrame(w, style);
    return;
  }
  HostFrameActivate(w.frame);
  w.frame->state |= 0x81;
  for (int32_t item : {MenuItem2517, MenuItem2516, MenuItem2518}) YUGRITM(w.frame, item, 1);
  ControlAttribute look[] = {AttrQuery(attr::NodeListTreeShown, AttrShort), AttrQuery(attr::NodeListView, AttrPointer)};
  ControlGetAttributes(w.control, look, 2);
  auto* view = static_cast<ControlHandle*>(AttrValuePointer(look[1]));
  // The tree gets the focus when it is shown and exists; otherwise it goes to the view, if there
  // is one.
  if (look[0].value != 0 && tree) ControlSetFocus(tree);
  else if (view) ControlSetFocus(view);
  // Runs the window's event loop. style carries the check callback, as it does in the
  // ExplorerCloseFrame call above.
  ExplorerLoop(w, hook, style);
}

// Tells the window manager what to do with the command's argument: open a window, nothing more
// because the matter was handled here, or go to the number left in out. With no argument the last
// answer is given with out null.
int32_t ExecutiveWindowCheck(uint32_t** out) {
  if (out) *out = nullptr;
  ExplorerRecord* record = ReachExplorerRecord();
  const MacroVarEntry* executive = ExecutiveVariable();
  const CommandRecord* t = HostCurrentCommandToken();
  if (!record || Ended(t)) return ExecutiveCheckNumber;
  const int32_t m = IntegerOf(t);
  if (record->activeExecutive != 0 && static_cast<int32_t>(record->activeExecutive) == m) {
    BringForward(executive);
    return ExecutiveCheckHandled;
  }
  if (m == 0) {
    if (t->kind == CommandTokenName) {
      char name8[8];
      CopyBlankPadded(t->text, std::min(t->length, 8), name8, 8);
      // Upcased before the comparison, so that new in any case matches the padded NEW.
      UpcaseInPlace(name8, 8);
      if (std::memcmp(name8, kNewName, 8) == 0 || CheckLibrary(name8) == 0) return ExecutiveCheckOpen;
      char shown[8];
      const int32_t n = Capitalised(name8, static_cast<int32_t>(TrimmedLength(name8, 8)), shown, sizeof shown);
      OnActiveWindow(kNotLibrary, ins::Text(shown, n));
      return ExecutiveCheckHandled;
    }
    // The token is neither a name nor a number other than 0, so it can address no window.
    OnActiveWindow(kNotNumber, ins::Int(m));
    return ExecutiveCheckHandled;
  }
  // Window 200 is stored like the others and is addressed like them.
  if (m < 1 || m > kMaxNumber || !record->executiveFrames[m - 1]) {
    OnActiveWindow(kNoWindow, ins::Int(m));
    return ExecutiveCheckHandled;
  }
  // The number is returned in pool memory that passes to the caller through out. If memory runs
  // out, the command counts as handled and out stays null.
  auto* number = static_cast<uint32_t*>(AllocatorAlloc(SessionPool(), sizeof(uint32_t), kU32Flags));
  if (!number) return ExecutiveCheckHandled;
  *number = static_cast<uint32_t>(m);
  if (out) *out = number;
  else PoolFree(SessionPool(), number);
  return ExecutiveCheckNumber;
}

Status ExecutiveEventHandler(ControlHandle* control, const BusEvent*, const InterestRecord* header, int64_t, int64_t,
                             uint64_t) {
  if (!control || !header) return 0;
  // A refresh sets one attribute and leaves the tree's items in place; only the root notice below
  // deletes and rebuilds them.
  if (header->word[2] == kRefreshAction) {
    ControlAttribute refresh{attr::NodeListRefresh, 0, AttrShort, 0, 0, 1, nullptr};
    ControlSetAttributes(control, &refresh, 1);
  } else if (header->word[2] == kRootAction && header->word[1] == kRootSubkind) {
    // The Explorer root is several top items; all of them go before it is added again.
    bool removed = false;
    while (true) {
      // Asked afresh in each round: the null first entry requests a top item, and the one answered
      // before has been deleted by then.
      ControlAttribute top[] = {Node(0, nullptr), Node(0, nullptr)};
      HandedOut found(control, top, 2);
      ControlMethods(control, TreeParentOrTop, top, 2);
      void* item = AttrValuePointer(top[1]);
      if (!item) break;
      ControlAttribute gone = Node(0, item);
      const Status deleted = ControlMethods(control, TreeDelete, &gone, 1);
      // The item goes back before the result is examined, so both the normal round and the break
      // leave nothing held.
      found.GiveBack();
      if (deleted != 0) break;  // a top item that stays would be asked for again and again
      removed = true;
    }
    // The root is added again only if at least one item was deleted, so a notice that finds an
    // empty tree does not fill it. After a failed delete, the items already removed still cause
    // the root to be added.
    if (removed) {
      ControlAttribute root[] = {Node(0, nullptr), ControlAttribute{0, 0, AttrTextAlt, 0, 0, 0, const_cast<char*>("")}};
      ControlMethods(control, NodeRootExplorer, root, 2);
    }
  }
  return 0;
}

}  // namespace zolzu2
