// The Explorer window: the frame built from the caller's arguments or the option words of
// the current command, and its run loop.
#include "explorer/explorer_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/explorer_menu.h"
#include "host/attributes.h"
#include "explorer/node_list.h"
#include "module/member_requests.h"
#include "module/composite_control.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {


// The control is made visible first, then asked for its tree. BuildFrame creates the control with
// Shown 0, so this call is what brings the filled control up. The returned tree can be null, and
// ExplorerRunWindow tests it before giving it the focus.
ControlHandle* ShowNodeListControl(ControlHandle* control) {
  ControlAttribute shown = AttrInt(attr::Shown, 1);
  ControlSetAttributes(control, &shown, 1);
  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &treeQuery, 1);
  return static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
}

// Checks that the three icon keys can be opened; the keys themselves are local to the loop body
// and nothing of them reaches the caller. BuildFrame refuses the libraries, library and catalog
// windows when the result is not 0.
Status ExplorerOpenIconKeys() {
  static const char* const kKeys[] = {"CORE\\EXPLORER\\ICONS\\ENTRIES", "CORE\\EXPLORER\\ICONS\\MEMBERS",
                                      "CORE\\EXPLORER\\ICONS\\FILES"};
  Status all = 0;
  for (const char* path : kKeys) {
    OpenKey key;
    const Status s = HostRegistryOpenKey(Session(), 0, path, static_cast<int32_t>(std::strlen(path)), key.out());
    // An open that reports success but yields no key counts as StatusFailed. The statuses are
    // or-ed together so that a later success cannot hide an earlier failure; the sum is good for a
    // test against 0, not for telling which key failed.
    all |= s != 0 ? s : (!key ? StatusFailed : 0);
  }
  if (all != 0) HostReportReturnCode(0, all);
  return all;
}

void SubscribeDiskEntries(ControlHandle* control, HostFrame* frame) {
  // The handle is the frame's owner's: it goes with the frame.
  CallbackHandle handler = nullptr;
  // Without a handler the subscription is skipped and the window still opens; the caller is not
  // told.
  if (MakeCallback(&DiskEntryHandler, &handler, frame->owner) != 0) return;
  // The entries carry code 0, so the request knows them by position: keep all five, in this order,
  // even the null ones.
  ControlAttribute list[] = {
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr},
      ControlAttribute{0, 0, AttrMask, 0, 0, DiskEntryMask0, nullptr},
      ControlAttribute{0, 0, AttrCallback, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(handler)), nullptr},
      AttrPtr(0, nullptr),
      ControlAttribute{0, 0, AttrMask, 0, 0, DiskEntryMask1, nullptr}};
  ControlMethods(control, NodeSubscribe, list, 5);
}

// Ticks the menu item of the current view and clears the other three. View 2, for example, ticks
// MenuDetails; a value outside 0 to 3 leaves all four cleared.
void SetViewChecks(HostFrame* frame, int64_t view) {
  const struct {
    int32_t item;
    int64_t view;
  } items[] = {{MenuLargeIcons, 1}, {MenuSmallIcons, 0}, {MenuList, 3}, {MenuDetails, 2}};
  for (auto& i : items) YUSTITM(frame, i.item, i.view == view ? 1 : 0);
}

// Gives the part of a control that should take the focus. A failed query or a null answer falls
// back to the control itself, so the result is null only for a null control.
ControlHandle* ControlFocusTarget(ControlHandle* control) {
  if (control == nullptr) return nullptr;
  ControlAttribute a = AttrQuery(attr::NodeListFocusTarget, AttrPointer);
  if (ControlGetAttributes(control, &a, 1) == 0 && AttrValuePointer(a) != nullptr)
    return static_cast<ControlHandle*>(AttrValuePointer(a));
  return control;
}

}  // namespace zolzu2

namespace zolzu2 {

namespace {

// 256 characters and the terminating zero: Title and the TIT option are both held to
// kTitleCapacity - 1, which leaves BuildFrame room to write the zero.
constexpr int32_t kTitleCapacity = 257;
constexpr int32_t kNodeText = 256;
constexpr int32_t kPathText = 511;

// What the window shows, from the caller's arguments or the option words.
struct WindowOptions {
  ExplorerWindowKind kind = WindowKindLibraries;
  int32_t icon = 385;
  bool noTree = false, dockable = false, noChild = false;
  int32_t style = 0;
  // -1 stands for "not given". 0 is a real view, small icons, so BuildFrame tests for >= 0 before
  // it passes the value on.
  int32_t view = -1;
  int32_t closedIcon = 19;
  // Set by ICON= and by CICON=. A folder window sends its two icon values only when this is set.
  bool iconGiven = false;
  char title[kTitleCapacity] = "";
  int32_t titleLength = 0;
  // Becomes the frame's name when given; with length 0 BuildFrame makes a name from the title
  // instead.
  CountedName wsave{};
  char node[kNodeText + 1] = "";
  int32_t nodeLength = 0;
  char path[kPathText + 1] = "";
  int32_t pathLength = 0;
  // Blank padded to 8 without a terminating zero, as is the libref below. Comparisons go over all
  // 8 bytes, so the padding counts.
  char module[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char libref[LibrefLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  CountedName name{};
};

// A cursor over the host's current command. It keeps no copy of the tokens, so a word that has
// been passed cannot be read again.
struct OptionTokens {
  const CommandRecord* at;
  bool held = false;  // the current token is the next option word: read it before moving on
  bool End() const { return at == nullptr || at->kind == CommandTokenEnd || at->kind == CommandTokenEndOfInput; }
  void Next() { at = HostNextCommandToken(); }
  // Matches on the first n characters, so n is the shortest accepted abbreviation: with "DOCKABLE"
  // and 4, both DOCK and DOCKABLE match, and so does any longer token that begins with DOCK.
  bool Is(const char* word, int32_t n) const {
    return at != nullptr && at->length >= n && HostCompareText(at->text, word, n) == 0;
  }
};

// The options' refusals, under the Explorer's title: no window is open yet to name.
Status Refuse238() {
  MessageBoxWith(nullptr, msg::ExplorerBoxTitle, BoxIconStop, msg::OptionNotValid);
  HostEndCommand();
  // StatusCancelled tells ExplorerRunWindow that the user has already seen a message, so it does
  // not add ExplorerNotOpened.
  return StatusCancelled;
}

Status RefuseLibref(const char* libref) {
  MessageBoxWith(nullptr, msg::ExplorerBoxTitle, BoxIconStop, msg::LibrefNotAssigned,
                 ins::Text(libref, TrimmedLength(libref, LibrefLength)));
  HostEndCommand();
  return StatusCancelled;
}

// The value token after "WORD=": null when the equals sign or the value is missing.
const CommandRecord* ValueOf(OptionTokens& t) {
  // On success the cursor is left on the value itself, and the step of the loop in ReadOptions
  // then moves past it.
  t.Next();
  if (t.at == nullptr || t.at->kind != TokenKindEquals) return nullptr;
  t.Next();
  return t.End() ? nullptr : t.at;
}

int32_t IntegerOf(const CommandRecord* v) {
  int32_t used = 0, value = 0;
  // At most 99 characters of the token are handed to the conversion.
  HostTextToInteger(v->text, std::min(v->length, 99), 0, &used, &value);
  return value;
}

// A name that is acted on: refused when longer than its field.
bool NameInto(const CommandRecord* v, char* field, int32_t width) {
  // A null token is refused too, so the result of ValueOf can be passed straight in. Cutting a
  // long name would act on some other library or module. With width 8, "work" is stored as "WORK"
  // and four blanks.
  if (v == nullptr || v->length < 1 || v->length > width) return false;
  CopyBlankPadded(v->text, v->length, field, width);
  UpcaseInPlace(field, width);
  return true;
}

// Proves that the catalog can be opened; the open itself is a local and is not handed on. Update
// is tried first and read second, so a catalog that can only be read still gets its window.
Status OpenCatalogCheck(const char* libref, const CountedName& name) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref, 8);
  request.name = name;
  request.mode = CatalogUpdate;
  OpenCatalog catalog;
  Status s = catalog.Open(&request);
  // The handle decides, not the status.
  if (!catalog) {
    request.mode = CatalogRead;
    s = catalog.Open(&request);
  }
  if (!catalog) {
    HostEndCommand();
    // A status of 0 or above says nothing useful when there is no handle, so StatusFailed is shown
    // in its place.
    MessageBoxStatus(HostActiveWindow(), s < 0 ? s : StatusFailed);
    return StatusCancelled;
  }
  return 0;
}

// LIB=, CAT= and DAT=: the libref, and for CAT and DAT ".name".
Status LibraryOption(OptionTokens& t, WindowOptions& o, ExplorerWindowKind kind) {
  // Reads a value that spans several tokens: CAT=WORK.TOOLS comes as the equals sign, WORK, the
  // period and TOOLS, and each step below takes one of them. For LIB= the value ends after the
  // libref.
  t.Next();
  if (t.at == nullptr || t.at->kind != TokenKindEquals) {
    if (kind == WindowKindLibrary) return Refuse238();
    // CAT or DAT without "=" is passed over; the token after it is an option of its own.
    t.held = true;
    return 0;
  }
  t.Next();
  if (t.End() || !NameInto(t.at, o.libref, 8)) return Refuse238();
  // The library must be assigned before a member is looked for in it; this also gives the user the
  // message that names the libref.
  if (CheckLibrary(o.libref) != 0) return RefuseLibref(o.libref);
  o.kind = kind;
  if (kind == WindowKindLibrary) return 0;
  t.Next();
  if (t.at == nullptr || t.at->kind != CommandTokenPeriod) return Refuse238();
  t.Next();
  // The length is checked before the copy: 32 characters is the longest member name taken here.
  if (t.End() || t.at->length < 1 || t.at->length > 32) return Refuse238();
  o.name.length = static_cast<int16_t>(t.at->length);
  std::memcpy(o.name.text, t.at->text, static_cast<size_t>(t.at->length));
  // The casing depends on the library, so it needs the libref read above, and it must come before
  // the name is used to open anything.
  CaseMemberName(o.libref, o.name.text, o.name.length);
  if (kind == WindowKindCatalog) return OpenCatalogCheck(o.libref, o.name);
  o.noTree = true;
  // The open is an existence test on a local handle. Unlike the catalog check it shows no box and
  // returns StatusFailed, so ExplorerRunWindow adds its own ExplorerNotOpened message.
  OpenTable table;
  MemberOpenRequest request = MakeMemberOpenRequest(o.libref, o.name.text, o.name.length, kDataType, TableOpenExistsTest);
  const Status s = HostTableOpen(table.out(), &request);
  if (s != 0 || !table) {
    HostReportReturnCode(0, s != 0 ? s : StatusFailed);
    HostEndCommand();
    return StatusFailed;
  }
  return 0;
}

// A text value copied with its limit; texts shown only (TIT, WSAVE) are cut, paths refused.
Status TextOption(OptionTokens& t, char* out, int32_t* length, int32_t limit, bool cut) {
  // The buffer must hold limit + 1 bytes, because a zero is written after the text. With limit 32
  // and cutting allowed, a 40 character value keeps its first 32 characters. On a refusal neither
  // the buffer nor the length is touched.
  const CommandRecord* v = ValueOf(t);
  if (v == nullptr) return Refuse238();
  if (v->length > limit && !cut) return Refuse238();
  *length = std::min(v->length, limit);
  std::memcpy(out, v->text, static_cast<size_t>(*length));
  out[*length] = '\0';
  return 0;
}

Status ReadOptions(WindowOptions& o) {
  OptionTokens t{HostCurrentCommandToken()};
  // No option words at all: the defaults stand, which means the libraries window, with an icon of
  // its own.
  if (t.End()) {
    o.icon = 411;
    return 0;
  }
  // The step either clears held or moves on. For "CAT NOTREE", LibraryOption has already advanced
  // to NOTREE to look for the equals sign and sets held; the step clears it without moving, and
  // NOTREE is read as the next option.
  for (; !t.End(); t.held ? void(t.held = false) : t.Next()) {
    Status s = 0;
    if (t.Is("EXPLORER", 6)) {
      o.kind = WindowKindExplorer, o.icon = 385;
    } else if (t.Is("REFS", 4)) {
      o.kind = WindowKindFilerefs, o.icon = 659, o.noTree = true;
    } else if (t.Is("FILES", 4)) {
      o.kind = WindowKindFiles, o.icon = 657;
    } else if (t.Is("DOCKABLE", 4)) {
      o.dockable = true;
    } else if (t.Is("NOTREE", 4)) {
      o.noTree = true;
    } else if (t.Is("NOCHILD", 6)) {
      o.noChild = true;
    } else if (t.Is("SOLUTIONS", 6)) {
      o.kind = WindowKindSolutions, o.icon = 998;
    } else if (t.Is("STYLE", 4) || t.Is("VIEW", 4) || t.Is("CICON", 5) || t.Is("ICON", 4)) {
      // The word is identified before ValueOf runs, because ValueOf moves the cursor off it.
      const bool style = t.Is("STYLE", 4), view = t.Is("VIEW", 4), cicon = t.Is("CICON", 5);
      const CommandRecord* v = ValueOf(t);
      if (v == nullptr) return Refuse238();
      const int32_t n = IntegerOf(v);
      if (style) o.style = n;
      else if (view) o.view = n;
      else if (cicon) o.closedIcon = n, o.iconGiven = true;
      else {
        o.iconGiven = true;
        // ICON= replaces only these three icons; after FILES (657) or SOLUTIONS (998) the window
        // keeps its own. Order counts as well: "DIR=x ICON=5" ends with icon 5, while "ICON=5
        // DIR=x" ends with 656, since DIR sets the icon again.
        if (o.icon == 385 || o.icon == 656 || o.icon == 659) o.icon = n;
      }
    } else if (t.Is("TIT", 3)) {
      s = TextOption(t, o.title, &o.titleLength, kTitleCapacity - 1, true);
    } else if (t.Is("WSAVE", 4)) {
      char w[33];
      int32_t n = 0;
      // A refusal leaves n at 0, so the two steps below touch nothing in w and the status is
      // returned after the chain.
      s = TextOption(t, w, &n, 32, true);
      UpcaseInPlace(w, n);
      o.wsave.length = static_cast<int16_t>(n);
      std::memcpy(o.wsave.text, w, static_cast<size_t>(n));
    } else if (t.Is("NODE", 4) || t.Is("PARMS", 5)) {
      // NODE and PARMS fill the same field, so the later one wins. The text is cut at 256
      // characters rather than refused.
      s = TextOption(t, o.node, &o.nodeLength, kNodeText, true);
    } else if (t.Is("DIR", 3)) {
      s = TextOption(t, o.path, &o.pathLength, kPathText, false);
      o.kind = WindowKindFolder, o.icon = 656;
    } else if (t.Is("KEY", 3)) {
      // Shares the path field with DIR=. Each of them also sets the kind and the icon, so the last
      // one given decides what the window shows.
      s = TextOption(t, o.path, &o.pathLength, kPathText, false);
      o.kind = WindowKindSolutions, o.icon = 654;
    } else if (t.Is("DLL", 3)) {
      // The padding to 8 characters is what the module comparisons in Title and BuildFrame rely
      // on.
      if (!NameInto(ValueOf(t), o.module, 8)) return Refuse238();
      o.kind = WindowKindModule;
    } else if (t.Is("LIB", 3)) {
      s = LibraryOption(t, o, WindowKindLibrary);
    } else if (t.Is("CAT", 3)) {
      s = LibraryOption(t, o, WindowKindCatalog);
      // A CAT without "=" also returns 0 but leaves the kind as it was, hence the test of the
      // kind. For DAT=, LibraryOption sets noTree itself.
      if (s == 0 && o.kind == WindowKindCatalog) o.noTree = true;
    } else if (t.Is("DAT", 3)) {
      s = LibraryOption(t, o, WindowKindTable);
    } else {
      return Refuse238();
    }
    if (s != 0) return s;
    // CAT or DAT as the last word leaves the cursor on the end token; the loop is left here,
    // before its step.
    if (t.End()) break;
  }
  return 0;
}


// The frame's number: the first free slot; favourite windows passed before it are counted.
int32_t WindowNumber(ExplorerRecord* record, int32_t* favourites) {
  *favourites = 0;
  // Numbers start at 1 and 0 means that no slot is free. Favourites behind the first free slot are
  // not counted. With slots 1 and 2 taken, one of them a favourites window, the result is number 3
  // and a count of 1.
  for (int32_t i = 0; i < kExplorerWindowSlots; ++i) {
    auto* frame = static_cast<HostFrame*>(record->explorerFrames[i]);
    if (frame == nullptr) return i + 1;
    if (frame->title != nullptr && std::strstr(frame->title, "My Favorite Folders") != nullptr) ++*favourites;
  }
  return 0;
}

// A frame that is in no slot changes nothing, so Built can call this whether or not the frame was
// entered yet.
void ClearSlot(ExplorerRecord* record, HostFrame* frame) {
  for (auto& slot : record->explorerFrames)
    if (slot == frame) {
      slot = nullptr;
      return;
    }
}

// Writes the window title for the kind and returns its length; BuildFrame adds the terminating
// zero. The number and the count of favourites must come from WindowNumber for the slot the frame
// is about to take.
int32_t Title(const WindowOptions& o, int32_t number, int32_t favourites, char* title) {
  const MacroVarEntry* suffix = nullptr;
  static const char kSuffix[] = "__EXECUTIVE_SUFFIX";
  // Starts as an empty text, so the titles that take a suffix also work when the macro variable is
  // not set.
  Insert sfx = ins::Text("", 0);
  if (HostGetMacroVar(Session(), 0, kSuffix, sizeof kSuffix - 1, &suffix, 0) == 0 && suffix != nullptr &&
      suffix->value != nullptr)
    sfx = ins::Text(suffix->value, suffix->length);
  // Working copies: the lowering below is for display, and the libref and name in the options are
  // still needed as they are for the requests to the control.
  char lib[LibrefLength], name[NameLength];
  std::memcpy(lib, o.libref, LibrefLength);
  std::memcpy(name, o.name.text, sizeof name);
  const int32_t libLength = static_cast<int32_t>(TrimmedLength(lib, LibrefLength));
  double msgcase = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, 4, &msgcase, 0, Session());
  const int32_t cap = kTitleCapacity - 1;
  const Insert num = ins::Int(number);
  switch (o.kind) {
    case WindowKindLibrary:
      // MSGCASE need not be tested here, because BuildFrame upper-cases the whole title afterwards
      // when that option is on.
      HostLowerCaseTail(lib, libLength);
      return MessageText(title, cap, msg::LibraryContentsTitle, ins::Text(lib, libLength));
    case WindowKindCatalog:
    case WindowKindTable:
      if (msgcase == 0.0) {
        HostLowerCase(lib, libLength);
        // Lowered, a name that keeps its case could read as its twin's.
        if (!KeepsNameCase(o.libref)) HostLowerCase(name, o.name.length);
      }
      return MessageText(title, cap, msg::CatalogContentsTitle, ins::Text(lib, libLength),
                         ins::Text(name, o.name.length));
    case WindowKindFilerefs: return MessageText(title, cap, msg::FilerefsTitle);
    case WindowKindFiles:
    case WindowKindFolder:
      // The first favourites window carries no number. With one already open the count is 1 and
      // the new title says 2.
      return favourites == 0 ? MessageText(title, cap, msg::FavoritesTitle, sfx)
                             : MessageText(title, cap, msg::FavoritesNumberedTitle, sfx, ins::Int(favourites + 1));
    case WindowKindModule:
      // The blank is the eighth byte of the padded field; without it the comparison would not
      // cover the whole name.
      if (std::memcmp(o.module, "ZOLZOMI ", 8) == 0) return MessageText(title, cap, msg::ObjectManagerTitle);
      if (std::memcmp(o.module, "ZOLVMFF ", 8) == 0)
        return favourites == 0 ? MessageText(title, cap, msg::FavoritesTitle, sfx)
                               : MessageText(title, cap, msg::FavoritesNumberedTitle, sfx, ins::Int(favourites + 1));
      // Any other module is titled like a solutions window.
      [[fallthrough]];
    case WindowKindSolutions:
      return number == 1 ? MessageText(title, cap, msg::SolutionsTitle, sfx)
                         : MessageText(title, cap, msg::SolutionsNumberedTitle, sfx, num);
    case WindowKindExplorer:
      return number == 1 ? MessageText(title, cap, msg::ExplorerFirstTitle)
                         : MessageText(title, cap, msg::ExplorerNumberedTitle, num);
    default: return MessageText(title, cap, msg::LibrariesTitle);
  }
}

// What was made so far: given back on every way out but the one that hands the frame and
// its control to the window's loop.
struct Built {
  explicit Built(ExplorerRecord* r) : record(r) {}
  ExplorerRecord* record;
  FrameUnderConstruction frame;
  ControlHandle* control = nullptr;
  // The body runs before the members are destroyed, so the control goes before its frame, and the
  // slot is cleared while the frame's address can still be asked for.
  ~Built() {
    if (control != nullptr) ControlDestroy(control);
    if (frame.get() != nullptr) ClearSlot(record, frame.get());
  }
  void HandTo(ExplorerFrame* out, HostWindow* window) {
    // The exchange leaves null behind, so the destructor does not destroy a control that now
    // belongs to the window's loop. The frame is released for the same reason, and its slot in the
    // record stays filled.
    out->control = std::exchange(control, nullptr);
    out->frame = frame.Release();
    out->window = window;
  }
};

}  // namespace

void ExplorerLoadKeys(HostFrame* frame) {
  static constexpr const char* kKeys[] = {"EXPLORER"};
  LoadFrameKeys(frame, kKeys);
}

namespace {

// Packs a pointer into the integer value field and leaves the text field null. Passed with a null
// pointer it fills a place in a request, some of which are read back as results.
ControlAttribute NodeAttr(int16_t code, void* p) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}
// The length travels beside the pointer, so the text needs no terminating zero; the 8 byte module
// and libref fields are passed this way. The cast is needed because the attribute's text field is
// not const.
ControlAttribute Text24(const char* text, int64_t length) {
  return ControlAttribute{0, 0, AttrTextAlt, 0, 0, length, const_cast<char*>(text)};
}

using Frame = ExplorerFrame;

// Selects the root item of that text and expands it.
void SelectRoot(ControlHandle* tree, const char* text, int32_t length) {
  // A window may have no tree, and then there is nothing to select.
  if (tree == nullptr) return;
  ControlAttribute a[] = {NodeAttr(0, nullptr), AttrStr(0, text, length), AttrInt(0, 2),
                          ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}, NodeAttr(0, nullptr)};
  HandedOut found(tree, a, 5);
  // The last entry receives the item found. The text must be the one the root was created with,
  // which is why BuildFrame passes the same text and length to both. Without a match the selection
  // stays as it was.
  ControlMethods(tree, TreeFind, a, 5);
  if (void* item = AttrValuePointer(a[4])) {
    ControlAttribute select = NodeAttr(attr::CurrentNode, item);
    ControlMethods(tree, TreeSelect, &select, 1);
    ControlSetAttributes(tree, &select, 1);
    ControlAttribute expand = NodeAttr(0, item);
    ControlMethods(tree, TreeExpand, &expand, 1);
  }
}

// Settles the options, takes a number and title, creates the frame, then the hidden control, and
// finally sends the request that fills it for the kind. Arguments come before option words: a
// libref wins over a module, and the command's words are read only when both are null. On success
// the frame and control pass to the caller; a return before that gives back what was made.
Status BuildFrame(Frame* out, const char* libref, const CountedName* catalog, const char* module) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr || HostCurrentCommandToken() == nullptr) return StatusFailed;
  out->display = HostDisplayContext();
  // Fails only when the host refuses both forms of the check.
  if (HostFrameCheck(Session(), 1) != 0 && HostFrameCheck(Session(), 0) != 0) return StatusFailed;

  WindowOptions o;
  if (libref != nullptr) {
    // Eight bytes are read whatever the name's length, so the caller must pass a blank padded
    // field. The same holds for the module below.
    std::memcpy(o.libref, libref, 8);
    UpcaseName8(o.libref);
    if (CheckLibrary(o.libref) != 0) return RefuseLibref(o.libref);
    o.kind = WindowKindLibrary;
    // A catalog name that is empty or longer than 32 is passed over, and the library's own window
    // opens instead.
    if (catalog != nullptr && catalog->length > 0 && catalog->length <= 32) {
      o.name = *catalog;
      CaseMemberName(o.libref, o.name.text, o.name.length);
      if (Status s = OpenCatalogCheck(o.libref, o.name); s != 0) return s;
      o.kind = WindowKindCatalog, o.noTree = true;
    }
    HostEndCommand();
  } else if (module != nullptr) {
    std::memcpy(o.module, module, 8);
    UpcaseName8(o.module);
    o.kind = WindowKindModule;
    HostEndCommand();
    if (std::memcmp(o.module, "ZOLZOMI ", 8) == 0) o.icon = 187;
  } else if (Status s = ReadOptions(o); s != 0) {
    return s;
  }
  // Applied after the options are read, so it overrides a VIEW= given for these two kinds. View 2
  // is the one SetViewChecks ticks as details.
  if (o.kind == WindowKindCatalog || o.kind == WindowKindTable) o.noTree = true, o.view = 2;

  int32_t favourites = 0;
  const int32_t number = WindowNumber(record, &favourites);
  // Every slot taken: refused rather than put over the first window.
  if (number == 0) return StatusFailed;
  char title[kTitleCapacity];
  int32_t titleLength = o.titleLength;
  // A title from TIT= takes the place of the built one. Both are at most 256 characters, so the
  // zero written below fits.
  if (titleLength > 0) std::memcpy(title, o.title, static_cast<size_t>(titleLength));
  else titleLength = Title(o, number, favourites, title);
  title[titleLength] = '\0';
  double msgcase = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, 4, &msgcase, 0, Session());
  if (msgcase != 0.0) HostUpperCase(title, titleLength);

  // Declared before the frame is created so that each return from here on undoes the work done up
  // to that point.
  Built built(record);
  if (HostFrameCreate(Session(), built.frame.out(), 0x10, title, 7) != 0 || built.frame.get() == nullptr)
    return StatusFailed;
  HostFrame* f = built.frame.get();
  SetBlankPadded(f->helpLibrary.text, "ZOLHELP");
  f->helpCatalog.length = 4;
  SetBlankPadded(f->helpCatalog.text, "BASE");
  // The help topic follows from the start of the finished title, compared with regard to case:
  // FILENAME gives WINDOWS and wfilenam, CATALOG gives WINDOWS and wcat, anything else EXP and
  // MAIN. The entry length counts the characters before the padding, 7 or 3.
  const bool filename = std::strncmp(title, "FILENAME", 8) == 0, cat = std::strncmp(title, "CATALOG", 7) == 0;
  f->helpEntry.length = static_cast<int16_t>(filename || cat ? 7 : 3);
  SetBlankPadded(f->helpEntry.text, filename || cat ? "WINDOWS" : "EXP");
  SetBlankPadded(f->helpType.text, filename ? "wfilenam" : cat ? "wcat" : "MAIN");
  f->kind = FrameKindExplorer;
  f->style = 0x4044;
  f->icon = static_cast<uint32_t>(o.icon);
  f->state |= 0x54 | (o.dockable ? 0x80 : 0);
  f->eventBits |= 0x20 | 0x40000;
  if (o.wsave.length > 0) {
    f->nameLength = o.wsave.length;
    std::memcpy(f->name, o.wsave.text, static_cast<size_t>(o.wsave.length));
  } else {
    char name[8];
    // Without WSAVE= the name is derived from the first 32 characters of the title and is at most
    // 8 long.
    HostMakeValidName(2, title, std::min(titleLength, 32), name, 8);
    f->nameLength = static_cast<int32_t>(TrimmedLength(name, 8));
    std::memcpy(f->name, name, 8);
  }
  f->savedState = HostAllocate(200);
  // A failed allocation does not stop the window: the capacity is 0, and the null pointer makes
  // the restore test below false.
  f->savedCapacity = f->savedState != nullptr ? 200 : 0;
  ExplorerLoadKeys(f);
  out->display = HostDisplayContext();
  HostFrameSetCatalogEntry(f, "ZOLHELP ", "CORE    ", "EXPLORER");
  // The number counts from 1 and the slots from 0. From here a failure must free the slot again,
  // which the destructor of Built does.
  record->explorerFrames[number - 1] = f;

  HostWindow* window = nullptr;
  if (HostFrameCreateWindow(f, &window, 1, 1, 999, 999, 0x10800000u) != 0 || window == nullptr) {
    return StatusFailed;
  }
  f->client = window;
  HostWindowUpdate(f);
  void* pane = nullptr;
  HostPaneCreate(window, &pane, 1, 1, 999, 999, 1, HostPaneDefault(), nullptr);
  HostFrameSetGeometry(f, 1, 1, 24, 80);

  // Word 0 says whether a layout was saved; word 1 is the split, 2 the view mode, 3 whether the
  // tree is shown and 4 whether the child is shown. They are read after the window has been
  // created.
  const auto* saved = static_cast<const uint32_t*>(f->savedState);
  const bool restore = saved != nullptr && saved[0] != 0;
  ControlExtent extent{};
  HostGetControlExtent(f, &extent);
  char label[256];
  const int32_t labelLength = MessageText(label, sizeof label, msg::ExplorerRootLabel);
  // 8 by 16 cells are assumed when there is no display context.
  const int32_t cw = out->display != nullptr ? out->display->cellWidth : 8;
  const int32_t ch = out->display != nullptr ? out->display->cellHeight : 16;
  ControlAttribute list[45];
  int32_t n = 0;
  // Half a cell is taken off the width: 80 columns of 8 give 636. Shown is 0 so that the control
  // stays hidden while it is filled. The conditional entries below bring the list to at most 19 of
  // its 45 places; raise the size if many more are added.
  for (const ControlAttribute& a :
       {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Height, window->rows * ch),
        AttrInt(attr::Width, window->columns * cw - cw / 2), AttrInt(attr::NodeListTitleFlag, 1),
        AttrStr(attr::NodeListText1, label, labelLength), AttrInt(attr::Shown, 0), AttrInt(attr::NodeListMessageLine, 1),
        AttrInt(attr::ViewMode, 3), AttrInt(attr::NodeListFlag2068, 0), AttrInt(attr::NodeListFlag206a, 1)})
    list[n++] = a;
  if (o.noTree) list[n++] = AttrI16(attr::NodeListTreeShown, 0), list[n++] = AttrInt(attr::ViewMode, 2);
  if (o.noChild) list[n++] = AttrI16(attr::NodeListChildShown, 0);
  if (o.view >= 0) list[n++] = AttrInt(attr::ViewMode, o.view);
  if (restore && saved[1] != 0) list[n++] = AttrInt(attr::NodeListSplit, saved[1]);
  // ViewMode may by now be in the list several times: the default 3, then 2 for a window without a
  // tree, then VIEW=, then the saved value. Keep this order, from the general to the specific.
  if (restore) {
    list[n++] = AttrInt(attr::ViewMode, saved[2]);
    list[n++] = AttrI16(attr::NodeListTreeShown, static_cast<int16_t>(saved[3]));
    list[n++] = AttrI16(attr::NodeListChildShown, static_cast<int16_t>(saved[4]));
  }
  const int32_t cls = o.style == 1 ? ClassNodeListStyle1 : ClassNodeListMain;
  if (HostCreateControl(&built.control, window, pane, cls, list, n, nullptr) != 0 || built.control == nullptr) {
    // Cleared so that the destructor does not destroy a handle left by a failed creation.
    built.control = nullptr;
    return StatusFailed;
  }
  ControlHandle* control = built.control;
  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(control, &treeQuery, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
  // An extent of 0 means there is nothing to go by, and the size from the creation list stands.
  // Otherwise two cells are added to the width when the display has flag 0x8000.
  if (extent.width != 0 && extent.height != 0) {
    const int32_t width = extent.width + ((out->display != nullptr && (out->display->flags & 0x8000)) ? 2 * cw : 0);
    ControlSetSize(control, 0, 0, width, extent.height);
  }
  for (int32_t item : {MenuItem2516, MenuItem2517, MenuItem2518, MenuItem2576, MenuItem2577, MenuItem2578, MenuItem2579})
    YUGRITM(f, item, 1);
  SubscribeDiskEntries(control, f);

  // The root the window shows.
  const char* nodeText = o.node;
  int32_t nodeLength = o.nodeLength;
  char lib[LibrefLength];
  std::memcpy(lib, o.libref, LibrefLength);
  // A copy for display that may be lowered below; o.name keeps the spelling the library knows.
  char nameText[NameLength + 1] = "";
  std::memcpy(nameText, o.name.text, static_cast<size_t>(o.name.length));
  switch (o.kind) {
    case WindowKindLibraries:
      if (ExplorerOpenIconKeys() != 0) {
        return StatusFailed;
      }
      ControlMethods(control, NodeRootLibraries, nullptr, 0);
      built.HandTo(out, window);
      return 0;
    case WindowKindLibrary:
    case WindowKindCatalog: {
      if (ExplorerOpenIconKeys() != 0) {
        return StatusFailed;
      }
      if (msgcase == 0.0 && o.kind == WindowKindLibrary) HostLowerCaseTail(lib, 8);
      if (msgcase == 0.0 && o.kind == WindowKindCatalog) {
        HostLowerCase(lib, 8);
        if (!KeepsNameCase(o.libref)) HostLowerCase(nameText, o.name.length);
      }
      // A NODE= text takes precedence over the label made from the library or catalog name.
      if (nodeLength == 0) {
        nodeText = o.kind == WindowKindLibrary ? lib : nameText;
        nodeLength = static_cast<int32_t>(o.kind == WindowKindLibrary ? TrimmedLength(lib, 8) : o.name.length);
      }
      // The label is in display case; the catalog goes as its library names it, where `q1`
      // and `Q1` may be two catalogs.
      ControlAttribute root[] = {NodeAttr(0, nullptr), Text24(nodeText, nodeLength), AttrInt(0, o.kind),
                                 Text24(lib, 8),
                                 o.kind == WindowKindCatalog ? Text24(o.name.text, o.name.length) : Text24(nullptr, 0)};
      ControlMethods(control, NodeRootLibrary, root, 5);
      break;
    }
    case WindowKindFilerefs: {
      char text[kNodeText];
      if (nodeLength == 0) nodeLength = MessageText(text, sizeof text, msg::FilerefsRootLabel), nodeText = text;
      ControlAttribute root[] = {NodeAttr(0, nullptr), AttrStr(0, nodeText, nodeLength)};
      ControlMethods(control, NodeRootFilerefs, root, 2);
      SelectRoot(tree, nodeText, nodeLength);
      break;
    }
    case WindowKindFiles: {
      ControlAttribute root = NodeAttr(0, nullptr);
      ControlMethods(control, NodeRootFiles, &root, 1);
      SetBlankPadded(f->helpEntry.text, "FAVFOLD");
      f->helpEntry.length = 7;
      SetBlankPadded(f->helpType.text, "WIN");
      char text[kNodeText];
      // The root is looked up under the host's folder text, so a NODE= given for this kind has no
      // effect.
      const int32_t length = MessageText(text, sizeof text, msg::FolderNodeName);
      SelectRoot(tree, text, length);
      break;
    }
    case WindowKindFolder: {
      if (nodeLength == 0) nodeText = o.path, nodeLength = o.pathLength;
      ControlAttribute root[] = {NodeAttr(0, nullptr), AttrStr(0, nodeText, nodeLength),
                                 AttrStr(0, o.path, o.pathLength), AttrStr(0, "", 0), AttrInt(0, o.closedIcon),
                                 AttrInt(0, o.icon)};
      // The last two entries are the icons. They are left out of the count unless ICON= or CICON=
      // was given.
      ControlMethods(control, NodeHostFolderInit, root, o.iconGiven ? 6 : 4);
      SetBlankPadded(f->helpEntry.text, "FAVFOLD");
      f->helpEntry.length = 7;
      SetBlankPadded(f->helpType.text, "WIN");
      SelectRoot(tree, nodeText, nodeLength);
      break;
    }
    case WindowKindModule: {
      ControlAttribute root[] = {Text24(o.module, 8), NodeAttr(0, nullptr), Text24(nodeText, nodeLength)};
      ControlMethods(control, NodeRoutineByName, root, 3);
      ControlAttribute kind = AttrQuery(attr::NodeListCurrentKind, AttrMask);
      ControlGetAttributes(control, &kind, 1);
      // When the current kind still reads -1 or 0 after the module's routine has run, the tree's
      // top item is looked up and selected, if there is one. This kind returns without SelectRoot.
      if ((kind.value == -1 || kind.value == 0) && tree != nullptr) {
        ControlAttribute top[] = {NodeAttr(0, nullptr), NodeAttr(0, nullptr)};
        HandedOut found(tree, top, 2);
        ControlMethods(tree, TreeParentOrTop, top, 2);
        if (AttrValuePointer(top[1]) != nullptr) ControlMethods(tree, TreeSelect, &top[1], 1);
      }
      built.HandTo(out, window);
      return 0;
    }
    case WindowKindSolutions: {
      if (nodeLength == 0) nodeText = "Solutions", nodeLength = 9;
      ControlAttribute root[] = {NodeAttr(0, nullptr), AttrStr(0, nodeText, nodeLength),
                                 AttrStr(0, o.path, o.pathLength)};
      ControlMethods(control, NodeSiblingOfControl, root, 3);
      SelectRoot(tree, nodeText, nodeLength);
      break;
    }
    case WindowKindTable: {
      ControlAttribute root[] = {NodeAttr(0, nullptr), AttrStr(0, nameText, o.name.length), AttrStr(0, lib, 8),
                                 AttrStr(0, nameText, o.name.length)};
      ControlMethods(control, NodeRootDataSet, root, 4);
      // The root was made under the table's name, so SelectRoot must look for that and not for a
      // NODE= text.
      nodeText = nameText, nodeLength = o.name.length;
      break;
    }
    default: {
      ControlAttribute root = NodeAttr(0, nullptr);
      ControlMethods(control, NodeRootExplorer, &root, 1);
      built.HandTo(out, window);
      return 0;
    }
  }
  // The other kinds have either selected their root in their own case or returned already.
  if (o.kind == WindowKindLibrary || o.kind == WindowKindCatalog || o.kind == WindowKindTable)
    SelectRoot(tree, nodeText, nodeLength);
  built.HandTo(out, window);
  return 0;
}

// Path 1 is a close by the host or after a failure, 2 is the END or CANCEL command, and 3 is a
// close that has no command to finish. The slot is emptied first, so the record does not point at
// a frame being taken down. The handles in w are dead afterwards, so the caller must not use them
// again.
void Close(Frame& w, ExplorerRecord* record, int path, const ExplorerLoopStyle& style) {
  if (style.executive) {
    for (auto& slot : record->executiveFrames)
      if (slot == w.frame) {
        slot = nullptr;
        break;
      }
    if (style.check && *style.check) ReleaseCallbacks({style.check});
  } else {
    ClearSlot(record, w.frame);
  }
  if (path != 3) {
    if (path == 2) HostEndCommand();
  }
  HostFrameClose(w.frame);
  // The control is told before it is destroyed; this is done for path 1 only, and not for an
  // executive window.
  if (path == 1 && !style.executive) {
    ControlAttribute destroying = AttrInt(attr::NodeListDestroying, 1);
    ControlSetAttributes(w.control, &destroying, 1);
  }
  ControlDestroy(w.control);
  DestroyFrame(w.frame);
  HostSessionRefresh(Session());
}

bool StaysOpen() { return HostWindowingQuery(-9999) == 1; }

}  // namespace

void ExplorerRunWindow(const char* libref, const CountedName* catalog, ExplorerEventHook hook, const char* module) {
  Frame w;
  const Status built = BuildFrame(&w, libref, catalog, module);
  if (built != 0) {
    HostSessionRefresh(Session());
    // StatusCancelled means a refusal box was already shown, so no second message is issued.
    if (built != StatusCancelled) IssueMessage(msg::ExplorerNotOpened);
    return;
  }
  ExplorerRecord* record = ReachExplorerRecord();
  ControlHandle* tree = ShowNodeListControl(w.control);
  if (HostFrameShow(w.frame) != 0) {
    // Nothing of the window stays behind.
    Close(w, record, 3, ExplorerLoopStyle{});
    return;
  }
  HostFrameActivate(w.frame);
  w.frame->state |= 0x81;
  // The focus goes to the tree when it is shown and exists, otherwise to the view. The view mode
  // is read back from the control, so the menu ticks match what is really in effect, a restored
  // layout included.
  ControlAttribute look[] = {AttrQuery(attr::NodeListTreeShown, AttrShort), AttrQuery(attr::NodeListView, AttrPointer),
                             AttrQuery(attr::ViewMode, AttrInteger)};
  ControlGetAttributes(w.control, look, 3);
  auto* view = static_cast<ControlHandle*>(AttrValuePointer(look[1]));
  if (look[0].value != 0 && tree != nullptr) ControlSetFocus(tree);
  else if (view != nullptr) ControlSetFocus(view);
  SetViewChecks(w.frame, look[2].value);
  ExplorerLoop(w, hook, ExplorerLoopStyle{});
}

void ExplorerCloseFrame(ExplorerFrame& w, const ExplorerLoopStyle& style) {
  Close(w, ReachExplorerRecord(), 3, style);
}

// Takes over the window: each return is preceded by Close, so the caller must not touch the frame
// or control after this. The tree handle is read once and kept for moving the focus.
void ExplorerLoop(ExplorerFrame& w, ExplorerEventHook hook, const ExplorerLoopStyle& style) {
  ExplorerRecord* record = ReachExplorerRecord();
  ControlAttribute treeQuery = AttrQuery(attr::NodeListTree, AttrPointer);
  ControlGetAttributes(w.control, &treeQuery, 1);
  auto* tree = static_cast<ControlHandle*>(AttrValuePointer(treeQuery));
  bool resized = false;
  // The frame is given the address of this local below. That holds because the loop is left only
  // after Close has destroyed the frame.
  void* queue = nullptr;
  for (;;) {
    // Asked again before each wait, so a listener that has appeared or changed since the last
    // event is picked up.
    ControlAttribute object = AttrQuery(attr::NodeListListener, AttrPointer);
    if (ControlGetAttributes(w.control, &object, 1) == 0 && AttrValuePointer(object) != nullptr &&
        HostEventQueueOfWindow(AttrValuePointer(object), &queue) == 0) {
      w.frame->eventQueue = &queue;
      w.frame->queueFlag = 1;
    }
    NodeListSettleOutline(w.control);
    // Set just around the wait and cleared before any event is handled, so the handlers below run
    // with it off.
    NodeListWaits(w.control, true);
    const int32_t event = HostFrameWaitEvent(w.frame);
    NodeListWaits(w.control, false);
    if (event < 0) {
      // A wait that fails would fail again: the window goes as when the host closes it.
      Close(w, record, 1, style);
      return;
    }
    if (event == FrameEventFileChange) {
      // The hook's answer is not used here: the control pumps its events either way. For a command
      // event the answer does count.
      if (hook != nullptr) hook(w.frame, event);
      ControlMethods(w.control, NodePumpEvents, nullptr, 0);
    } else if (event == FrameEventResized) {
      ControlExtent extent{};
      HostGetControlExtent(w.frame, &extent);
      const int32_t cw = w.display != nullptr ? w.display->cellWidth : 8;
      const int32_t ch = w.display != nullptr ? w.display->cellHeight : 16;
      ControlAttribute size[4];
      if (extent.width != 0 && extent.height != 0) {
        const int32_t width = extent.width + ((w.display != nullptr && (w.display->flags & 0x8000)) ? 2 * cw : 0);
        size[0] = AttrInt(attr::X, 0), size[1] = AttrInt(attr::Y, 0), size[2] = AttrInt(attr::Height, extent.height),
        size[3] = AttrInt(attr::Width, width);
      } else {
        size[0] = AttrInt(attr::X, 0), size[1] = AttrInt(attr::Y, 0),
        size[2] = AttrInt(attr::Height, w.window->rows * ch), size[3] = AttrInt(attr::Width, w.window->columns * cw - cw / 2);
      }
      ControlSetAttributes(w.control, size, 4);
      // An executive window's first resize comes as it opens: the message line stays.
      if (!style.executive || resized) HostSetMessageLine(w.frame, " ", 1, 0);
      resized = true;
    } else if (event == FrameEventCloseRequest) {
      if (StaysOpen()) {
        // In this mode the window is not closed directly: the command is submitted and run, and
        // the loop waits for what follows from it.
        HostSubmitCommand(";DLGENDR;", 9, 0, 0);
        HostRunCommands();
        continue;
      }
      Close(w, record, 3, style);
      return;
    } else if (event == FrameEventCommand) {
      const CommandRecord* command = HostCurrentCommandToken();
      if (command == nullptr) {
        // A command that cannot be read may be the closing one: waiting again could wait for ever.
        Close(w, record, 1, style);
        return;
      }
      const int32_t number = command->number;
      if (number == CommandEnd || number == CommandCancel) {
        double dms = 0.0;
        HostGetOptionValue("DMS", 3, 0, 0, 4, &dms, 0, Session());
        // Both conditions are needed to keep the frame; with DMS off, END and CANCEL close the
        // window in either mode.
        if (dms != 0.0 && StaysOpen()) {
          HostSubmitCommand(";DLGENDR;", 9, 0, 0);
          HostRunCommands();
          continue;
        }
        Close(w, record, 2, style);
        return;
      }
      if (number == CommandHostClose) {
        Close(w, record, 1, style);
        return;
      }
      // 0 from the hook means it has dealt with the command. With no hook, or any other answer,
      // the command goes to the current node.
      if (hook == nullptr || hook(w.frame, event) != 0) ControlMethods(w.control, NodeNotifyCurrent, nullptr, 0);
    } else if (event == FrameEventFocusNext || event == FrameEventFocusPrevious) {
      ControlAttribute a[] = {AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::NodeListTreeShown, AttrShort),
                              AttrQuery(attr::NodeListChildShown, AttrShort)};
      ControlGetAttributes(w.control, a, 3);
      auto* b = static_cast<ControlHandle*>(AttrValuePointer(a[0]));
      // With both parts shown the ring is the tree and the view's focus target. With the tree
      // hidden both places hold the view's target, and with the child hidden both hold the tree,
      // so the focus cannot land on a hidden part.
      ControlHandle* ring[2] = {a[1].value != 0 ? tree : ControlFocusTarget(b),
                                a[2].value != 0 ? ControlFocusTarget(b) : tree};
      if (HostFocusMove(w.window, ring, 2, event == FrameEventFocusNext ? 1 : 0) == 0 && ring[1] != nullptr)
        ControlSetFocus(ring[1]);
    } else if (event == FrameEventSecondWindow) {
      if (w.frame->other != nullptr) HostWindowWaitEvent(w.frame->other);
    } else if (event == FrameEventIgnored1 || event == FrameEventIgnored2) {
    } else {
      // Any other event clears the message line before the hook runs, so a message the hook puts
      // there stays visible.
      HostSetMessageLine(w.frame, " ", 1, 0);
      if (hook != nullptr) hook(w.frame, event);
    }
  }
}

}  // namespace zolzu2
