// The registry editor: a key tree and a value list inside the Explorer's node-list
// control, which the window that embeds it hands over with a view record (host/regedit.h).
// Every item of the tree carries a key node; the node-list control calls the editor back
// through one pair of callbacks per view for whatever happens to the items and the rows.
#pragma once
#include <cstdint>
#include <string>

#include "host/files.h"
#include "host/messages.h"
#include "host/regedit.h"
#include "host/regedit_menu.h"
#include "host/registry.h"
#include "module/host_resources.h"
#include "module/text.h"

namespace zolzu2 {

class Dialog;

// ---- names, icons and menu items ----

inline constexpr char RegeditTopLabel[] = "ZOL_REGISTRY";
inline constexpr char RegeditInitKey[] = "CORE\\REGEDIT\\INIT";
// The pop-up menus, which a site may reword, reorder or cut down: one value per item.
inline constexpr char RegeditTreeMenuKey[] = "CORE\\REGEDIT\\MENUS\\TREEVIEW";
inline constexpr char RegeditNewValueMenuKey[] = "CORE\\REGEDIT\\MENUS\\LISTVIEWNEW";
inline constexpr char RegeditRowMenuKey[] = "CORE\\REGEDIT\\MENUS\\LISTVIEW";
// Entries of the state vectors the tree and the list hand to the pop-up menu.
inline constexpr int32_t RegeditTreeMenuStates = 16;
inline constexpr int32_t RegeditListMenuStates = 13;
// A key that holds this value with the one byte Y (either case) is not shown.
inline constexpr char RegeditHideValue[] = "hide_this_key";

inline constexpr int32_t RegeditClosedIcon = 328;
inline constexpr int32_t RegeditOpenIcon = 327;  // also every subkey row of the value list

// The value list's icons, by the type of the value shown.
enum RegeditValueIcon : int32_t {
  RegeditIconLink = 98,
  RegeditIconBinary = 620,  // and every type the editor does not know
  RegeditIconDouble = 621,
  RegeditIconHex = 622,  // unsigned, shown in hexadecimal
  RegeditIconSigned = 623,
  RegeditIconUnsigned = 624,
  RegeditIconString = 625,
};

// An attribute that names a tree item (value type 26).
inline ControlAttribute ItemArg(const NodeRecord* item, int16_t code = 0) {
  return ControlAttribute{code, 0, AttrNodeRecord, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(item)), nullptr};
}

// ---- key nodes ----

// What a key node stands for.  Told by the node's flags and by whole labels: a key named
// HKEY_SYSTEM_ROOT_OLD is a key like any other.
enum class RegeditRole {
  Key,         // a key below a root
  Top,         // ZOL_REGISTRY of the two-root view: no key at all
  Root,        // HKEY_SYSTEM_ROOT or HKEY_USER_ROOT
  MergedRoot,  // the one root of the merged view: key 0, never opened
};
RegeditRole RegeditRoleOf(const RegeditKeyNode& node);

// The node's key for one piece of work: its own open key, or the key opened here (below
// its root, by its path) and closed when this goes, its openKey back to 0.  The top node
// has none (StatusKeyNotFound); the merged root's is key 0.
class RegeditNodeKey {
 public:
  explicit RegeditNodeKey(RegeditKeyNode& node);
  ~RegeditNodeKey();
  RegeditNodeKey(const RegeditNodeKey&) = delete;
  RegeditNodeKey& operator=(const RegeditNodeKey&) = delete;
  Status status() const { return status_; }
  uint32_t key() const { return node_.openKey; }
  // Closes a key opened here now; StatusFailed when the host refuses.
  Status Close();

 private:
  RegeditKeyNode& node_;
  Status status_ = 0;
  bool opened_ = false;
};

// Whether the node's registry was read-only when its access was last read.
inline bool RegeditReadOnly(const RegeditKeyNode& node) { return (node.rootFlags & RegistryReadOnly) != 0; }

// The key node an item of the editor's tree carries; null for any other item.
RegeditKeyNode* RegeditNodeOfItem(const NodeRecord* item);
// The item's label: its text in the tree, which the tree keeps without trailing blanks.
TextPiece RegeditItemLabel(const NodeRecord* item);
// The key's own name, whole: the last name of the node's path.
TextPiece RegeditKeyName(const RegeditKeyNode& node);

// The view's memory pool: its registry handle's.
inline MemoryPool* RegeditPoolOf(const RegeditView& view) { return view.registryHandle->owner.pool; }

// A new key node of the view, zero-filled, from the view's pool; null when there is no
// room.  Not the tree's until RegeditAddItems handed it over.
RegeditKeyNode* RegeditNewNode(RegeditView* view);
// Gives back a node the tree does not hold.
void RegeditDropNode(RegeditKeyNode* node);

// A node about to become a tree item, with the label the item shows.
struct RegeditNewItem {
  RegeditKeyNode* node;
  TextPiece label;
};
// Hands key nodes to the node-list control as items below `parent` (null: the top
// level), in the order given; *items (when asked for) gets their tree items, in that
// order.  On success the tree holds the nodes; on a failure they are still the caller's.
Status RegeditAddItems(ControlHandle* control, RegeditView* view, NodeRecord* parent, const RegeditNewItem* made,
                       int32_t count, int32_t closedIcon, int32_t openIcon, NodeRecord** items = nullptr);
// The item's parent in the tree (message 23); null for an item of the top level.
NodeRecord* RegeditParentItem(ControlHandle* tree, NodeRecord* item);
// Makes the item the tree's current one (tree message 46), then expands it (24).
void RegeditSelectAndExpand(ControlHandle* tree, NodeRecord* item);
// The tree's item of that label below `parent` (the top level for null), found with the
// compare routine (null: the tree's own compare); null when there is none.
NodeRecord* RegeditFindItem(ControlHandle* tree, NodeRecord* parent, const char* label, int32_t length,
                            void* compare);
// The child item of `parent` that stands for the key at `path` (below the parent's root),
// by its node's whole path, never by a label that reads like it; null when there is none.
NodeRecord* RegeditChildItem(ControlHandle* tree, NodeRecord* parent, TextPiece path);

// ---- what the editor reads of its node-list control ----

// The node-list control's window (8193), view (26), tree (8200), value list (8199) and
// current item (88), read at once and given back when this goes.
class RegeditScene {
 public:
  explicit RegeditScene(ControlHandle* control);
  RegeditScene(const RegeditScene&) = delete;
  RegeditScene& operator=(const RegeditScene&) = delete;

  HostFrame* window() const { return static_cast<HostFrame*>(AttrValuePointer(read_[0])); }
  RegeditView* view() const { return static_cast<RegeditView*>(AttrValuePointer(read_[1])); }
  ControlHandle* tree() const { return static_cast<ControlHandle*>(AttrValuePointer(read_[2])); }
  ControlHandle* list() const { return static_cast<ControlHandle*>(AttrValuePointer(read_[3])); }
  NodeRecord* current() const { return static_cast<NodeRecord*>(AttrValuePointer(read_[4])); }

 private:
  ControlAttribute read_[5];
  HandedOut answers_;
};

// A row of the value list with its icon and label (list message 44); number 0 for none.
// The row the editor draws for the unnamed value "@" says so in its datum, beside its
// icon: its label is a text of the catalog, which a value may have as its own name.
struct RegeditRow {
  int32_t number = 0;
  int32_t icon = 0;
  bool unnamed = false;
  int32_t labelLength = 0;
  char label[RegeditTextBuffer] = {};
  bool subkey() const { return number > 0 && (icon == RegeditOpenIcon || icon == RegeditClosedIcon); }
  bool value() const { return number > 0 && !subkey(); }
};
// The datum of the unnamed value's row: its icon and this.
inline constexpr uint64_t RegeditUnnamedRowMark = uint64_t{1} << 32;
// The row of that number (from 1); number 0 when the list has none such.
RegeditRow RegeditRowAt(ControlHandle* list, int32_t number);
// The selected row (list attribute 83); number 0 when none is selected.
RegeditRow RegeditSelectedRow(ControlHandle* list);

// Greys or enables the items that act on the value list's selected row: no row or a
// subkey row greys those of values.
void RegeditRowMenuState(HostFrame* window, const RegeditRow& row);
inline void RegeditRowMenuState(HostFrame* window, ControlHandle* list) {
  RegeditRowMenuState(window, RegeditSelectedRow(list));
}

// The text of a label edit: the second entry of the event's data, when it is a text (its
// pointer may still be null).
bool RegeditEditedText(const ControlAttribute* list, int32_t count, TextPiece* text);

// ---- the editor's work ----

// Viewtype, Viewhex and Fullstatus of CORE\REGEDIT\INIT (merged registry) into the view;
// a value that cannot be read leaves its field and those after it as they were.
void RegeditReadViewOptions(RegeditView* view);
// A 4-byte option value of an open key; false when it cannot be read.
bool RegeditReadOption(SessionHandle caller, uint32_t key, const char* name, uint32_t* value);
// The subkeys of a node's key as items below its item, once.
Status RegeditExpandKey(ControlHandle* control, RegeditKeyNode* node, NodeRecord* item);
// Has the root items (the two roots, or the merged root) read their subkeys again.
void RegeditAddRootNodes(HostFrame* window, ControlHandle* tree, uint32_t viewType);
// Makes the item current, removes its children and expands it, so that its subkeys are
// read again.
void RegeditRefreshItem(ControlHandle* tree, NodeRecord* item);
// Where the last '\' of a key path is, 0 when it has none.
int32_t RegeditKeyPathTail(const char* text, int32_t length);
// Fills the value list with the node's subkeys and values.
Status RegeditFillValueList(ControlHandle* control, RegeditKeyNode* node);
// The same with the editor busy meanwhile, as after a change.
Status RegeditRefillValueList(ControlHandle* control, RegeditKeyNode* node);
// The text the value list shows for a value's data, appended to `out`; answers the
// row's icon.  Every text reads back to the bytes stored.
int32_t RegeditValueText(const RegeditView& view, int32_t type, const unsigned char* data, int32_t length,
                         std::string& out);

// The node-list control's callback of the editor's tree items.
Status RegeditTreeEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);

// ---- menus, commands and the value list's events ----

// What a menu answer or a command changed, so that the caller refills what shows it.
enum class RegeditChange { None, NewValue, NewKey, Other };

// Flags of a value's editing: a new value (one of that name is never overwritten), its
// number in hexadecimal, a change of a value that exists, the dialog shown again.
inline constexpr int32_t RegeditEditNew = 1;
inline constexpr int32_t RegeditEditHex = 2;
inline constexpr int32_t RegeditEditModify = 4;
inline constexpr int32_t RegeditEditAgain = 8;

// The kinds of value a menu or a command makes.
enum class RegeditNewValueKind { String, Binary, DoubleWord, Unsigned, Signed, Double, Link };
// Asks for a new value of that kind in the node's key; *accepted 1 when one was written.
Status RegeditMakeNewValue(HostFrame* window, RegeditKeyNode& node, RegeditNewValueKind kind, int32_t* accepted);

// ---- value dialogs and typed editing ----

// The window name both value dialogs save their size under.
inline constexpr char RegeditSubDialogName[] = "Registry Sub-Dialog";
// The characters of a 32-bit number's text in the dialogs: a sign and ten digits, or
// eight hexadecimal digits.
inline constexpr int32_t RegeditNumberText = 12;

// Text checks of the dialogs' data, trailing blanks ignored; an empty text passes.
int32_t HexDigitValue(char c);  // 0 for a character that is no hexadecimal digit
bool RegeditCheckSignedText(const char* text, int32_t length);
bool RegeditCheckDoubleText(const char* text, int32_t length);
// By value type; for unsigned values, RegeditEditHex in flags asks for hexadecimal digits.
bool RegeditCheckValueText(const char* text, int32_t length, int32_t type, int32_t flags);
// An unsigned value's text as its number: up to 8 hexadecimal digits (an empty text is 0),
// or decimal from 0 to 4294967295; StatusFieldOverflow beyond, the host's status when no
// decimal number is there.
Status RegeditReadUnsigned(const char* text, int32_t length, bool hex, uint32_t* number);
// A binary value's text as its bytes: pairs of hexadecimal digits, separated by blanks and
// commas, into `out` (at least length / 2 bytes).  Answers the byte count, -1 when the
// text is no such pairs.
int32_t RegeditParseBinaryText(const char* text, int32_t length, unsigned char* out);

// The value's name and data as text: `name` holds RegeditTextBuffer bytes, `data` at
// least `capacity`.  Flags are those of the editing.  0 accepted, StatusCancelled, or
// StatusFailed when the dialog cannot be made; *accepted 1 only when accepted.
Status RegeditSubDialog(HostFrame* parent, const char* title, int32_t titleLength, char* name, int32_t* nameLength,
                        char* data, int32_t* dataLength, int32_t capacity, int32_t flags, int32_t* accepted);
// The same for an unsigned value with the base to read it in: the number goes to *number,
// the base the user left the dialog in to the hexadecimal bit of *flags.  `data` holds at
// least RegeditNumberText bytes.
Status RegeditValueDialog(HostFrame* parent, const char* title, int32_t titleLength, char* name,
                          int32_t* nameLength, char* data, int32_t* dataLength, uint32_t* number, int32_t* flags,
                          int32_t* accepted);
// The value dialog's radio group: turns the data text into the base chosen.
Status RegeditValueDataCheck(ControlHandle* group, ControlEvent* event, ControlAttribute* list, int32_t count);

// Creates (RegeditEditNew) or changes (RegeditEditModify) a value of the node's key
// through the dialog of its type, until a write succeeds or the user cancels.  `name`
// holds RegeditTextBuffer bytes, `data` *dataSize (the caller's text for a change).
Status RegeditEditValue(HostFrame* window, RegeditKeyNode* node, const char* title, char* name, char* data,
                        int32_t* dataSize, int32_t type, int32_t flags, int32_t* accepted);
// The value a value row of the list stands for: the row drawn for the unnamed value is
// "@", any other its label, whatever it reads.
const char* RegeditRowValueName(const RegeditRow& row, int32_t* length);
// Changes the value of the value list's selected row; 1 when none is selected.
Status RegeditModifyValue(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted);

// ---- new keys, deletion, copy and paste, renaming ----

// A message of the editor's own boxes (the stop icon, title 94): `lines` texts from `id` on.
void RegeditTell(HostFrame* window, msg::MessageId id, int32_t lines);

// A question about a name typed (Yes/No, title 122); true for Yes.
bool RegeditAnsweredYes(HostFrame* window, msg::MessageId question);

// The registries that hold a key or a value (attribute 3): two words, each 16001, 1 or 0.
struct RegeditHolders {
  uint32_t words[2] = {};
  bool Has(uint32_t registry) const { return words[0] == registry || words[1] == registry; }
};
// Of the key itself when `name` is empty.
Status RegeditReadHolders(SessionHandle caller, uint32_t key, TextPiece name, RegeditHolders* out);

// Whether a name may become a key's (or value's) name below its parent: not empty, not
// too long, and nothing that would reach another key.  Tells the user why not.
bool RegeditNameAllowed(HostFrame* window, TextPiece name);

// A key path below its parent's path, terminated in `out`: the name alone when `parent`
// is empty.  StatusPathTooLong, with nothing written, when it would pass RegistryPathMax:
// a path is never cut into the name of another key.
Status RegeditJoinKeyPath(TextPiece parent, TextPiece name, char (&out)[RegeditTextBuffer], int32_t* length);
// The path of a subkey of the node's key: below a root (or the top node, whose subkeys
// are the roots) the name alone.
Status RegeditSubkeyPath(const RegeditKeyNode& node, TextPiece name, char (&out)[RegeditTextBuffer],
                         int32_t* length);

// How a change that may replace an item ended.
enum class RegeditReplace {
  Done,
  Kept,          // the item was there and the user kept it
  Failed,        // the first attempt failed otherwise (shown)
  RepeatFailed,  // the attempt with replacing failed (shown)
};
// Makes a change that may replace an item: first with the keep flag 1; when the host
// answers that the target exists, asks `question` (OK/Cancel, `lines` texts) and on OK
// makes it again with the keep flag 0.  Failures are shown with their status.
RegeditReplace RegeditReplaceConfirmed(HostFrame* window, msg::MessageId question, int32_t lines,
                                       Status (*attempt)(const void* context, int32_t keep), const void* context);
template <class Attempt>
RegeditReplace RegeditReplaceConfirmed(HostFrame* window, msg::MessageId question, int32_t lines,
                                       const Attempt& attempt) {
  return RegeditReplaceConfirmed(
      window, question, lines,
      [](const void* context, int32_t keep) { return (*static_cast<const Attempt*>(context))(keep); }, &attempt);
}

// NEWKEY: a subkey of the current key, by the name the user gives.
Status RegeditNewKey(ControlHandle* control, int32_t* accepted);
// DELVAL: the value of the list's selected row, after the user confirmed.
Status RegeditDeleteValue(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted);
// DELKEY: the subkey named (a subkey row of the list), or the current key; *accepted is
// always 0, for the tree and the list are brought up to date here.
Status RegeditDeleteKey(ControlHandle* control, const char* subkey, int32_t subkeyLength, int32_t* accepted);
// COPYKEY (kind 0) and COPYVAL (kind 1): where the item is, for a later paste.
void RegeditCopyItem(ControlHandle* control, int32_t kind, int32_t fromTreeMenu);
// REGPASTE: a copy of what was copied, into the current key or the list's subkey row.
void RegeditPasteItem(ControlHandle* control, int32_t fromTreeMenu);
// RENAMEKEY (kind 0) and RENAMEVAL (kind 1): the new name from a prompt.
void RegeditRenameItem(ControlHandle* control, int32_t kind, int32_t fromTreeMenu);
// The label edits of the tree (of `item`, whichever is current) and of the list (of row
// `row`, whichever is selected).
void RegeditRenameKeyInPlace(ControlHandle* control, NodeRecord* item, const char* oldPath, int32_t oldLength,
                             const char* newPath, int32_t newLength);
void RegeditRenameValueInPlace(ControlHandle* control, int32_t row, const char* name, int32_t length);

// The registry-file commands.
enum class RegeditFileCommand { Import, Export, Uninstall, Compare };

// ---- registry files, the Options dialog and Find ----

// REGIMPORT, REGEXPORT, REGUNINSTALL and REGCOMPARE: the file from the host's dialog, then
// the bridge; an import and an uninstall have the roots read again.  A dialog cancelled
// answers its status and does nothing else.
Status RegeditRegistryFile(ControlHandle* control, RegeditKeyNode* node, RegeditFileCommand command);
// The bridges to the registry-file module: each answers the module's status, or the status
// (shown) of the fileref or of loading the module.
Status RegeditImportFile(ControlHandle* control, HostFrame* window, RegeditKeyNode* node, const char* path,
                         int32_t length);
// The current item's key, alone when the Save dialog's key-only flag was ticked.
Status RegeditExportFile(ControlHandle* control, const OpenFileResult* result);
Status RegeditUninstallFile(ControlHandle* control, const char* path, int32_t length);
Status RegeditCompareFile(ControlHandle* control, const char* path, int32_t length);

// What the Options and the Find dialog share: three button labels from the catalog (at
// most 50 bytes each), the buttons placed side by side at the bottom right as wide as the
// widest label, and the frame's help reference (ZOLHELP.BASE.REGEDIT.<type>).
class RegeditButtonLabels {
 public:
  RegeditButtonLabels(msg::MessageId first, msg::MessageId second, msg::MessageId third);
  ControlAttribute text(int32_t i) const;
  int32_t widest() const;

 private:
  static constexpr int32_t kCapacity = 50;
  char texts_[3][kCapacity] = {};
  int32_t lengths_[3] = {};
};
void RegeditPlaceButtons(Dialog& dialog, ControlHandle* const (&row)[3], int32_t widest);
void RegeditSetHelp(HostFrame* frame, const char* type);

// REGOPT: 0 when accepted, StatusCancelled, or StatusFailed when it cannot be built.
Status RegeditOptionsDialog(ControlHandle* control);

// The Find dialog: `text` holds RegeditTextBuffer bytes, shown in the field; on acceptance
// it holds the text without trailing blanks (terminated), *textLength its length and
// *accepted 1.  The scope boxes change the view's findFlags at once.
Status RegeditFindDialog(HostFrame* parent, const char* title, int32_t titleLength, RegeditView* view, char* text,
                         int32_t* textLength, int32_t* accepted);
// Find: asks for a text and searches for it, remembering it for Find next.
Status RegeditFindFirst(ControlHandle* control);
// Find next: the remembered text, from after the current hit.
Status RegeditFindNext(ControlHandle* control);
// The host's search flags of the view's scope bits.
int32_t RegeditFindHostFlags(uint32_t findFlags);

// Shows a pop-up menu read from the registry key below key 0 on `target` (the tree or
// the list); answers the position of the item chosen plus one, 0 for none.  `states` holds
// an entry per position the caller acts on: 0 greys; a position past them is greyed.
int32_t RegeditPopupMenu(ControlHandle* control, RegeditKeyNode* node, const char* menuKey, ControlHandle* target,
                         const int32_t* states, int32_t stateCount);
// Carries out an answer of the tree's pop-up menu, of the list's new-value menu, and of
// the list's menu of the selected row.
RegeditChange RegeditTreeMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer);
RegeditChange RegeditNewValueMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer);
RegeditChange RegeditRowMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer,
                                   const RegeditRow& row);
// Find next, or Find while nothing was searched for yet.
Status RegeditFindAgain(ControlHandle* control, const RegeditView& view);
// The window's current command word; *changed 1 when the list must be read again.
Status RegeditDispatchCommand(ControlHandle* control, RegeditKeyNode* node, int32_t* changed);
// The node-list control's callback of the value list's rows.
Status RegeditListEvent(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);

// The work the editor's events, menus and commands hand on, reached through this one
// table: wiring/ fills it, a slot not built yet answers StatusNotSupported (a menu answer
// or a change no caller acts on), and a test puts a recorder in a slot for a while
// (tests/support/override.h).  `accepted` is set to 1 when the value list must be read
// again.
struct RegeditCallees {
  int32_t (*popupMenu)(ControlHandle* control, RegeditKeyNode* node, const char* menuKey, ControlHandle* target,
                       const int32_t* states, int32_t stateCount);
  RegeditChange (*treeMenuAction)(ControlHandle* control, RegeditKeyNode* node, int32_t answer);
  Status (*dispatchCommand)(ControlHandle* control, RegeditKeyNode* node, int32_t* changed);
  // The value list's events, the view's second callback.
  NodeHandler* listEvent;

  // Value dialogs and typed editing.  `title` is terminated; `name` holds
  // RegeditTextBuffer bytes and `data` *dataSize.
  Status (*editValue)(HostFrame* window, RegeditKeyNode* node, const char* title, char* name, char* data,
                      int32_t* dataSize, int32_t type, int32_t flags, int32_t* accepted);
  // The value of the list's selected row.
  Status (*modifyValue)(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted);

  // New keys, deletion, copy and paste, renaming.  A subkey named to deleteKey is one of
  // the current key's; none: the current key.  kind 0 is a key, 1 a value; fromTreeMenu 1
  // ignores a subkey row of the value list.
  Status (*newKey)(ControlHandle* control, int32_t* accepted);
  Status (*deleteKey)(ControlHandle* control, const char* subkey, int32_t subkeyLength, int32_t* accepted);
  Status (*deleteValue)(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted);
  void (*copyItem)(ControlHandle* control, int32_t kind, int32_t fromTreeMenu);
  void (*pasteItem)(ControlHandle* control, int32_t fromTreeMenu);
  void (*renameItem)(ControlHandle* control, int32_t kind, int32_t fromTreeMenu);
  // Renames the key of the tree's `item`, at oldPath, to newPath, both below the item's
  // root, as a label edit of that item asks.
  void (*renameKeyInPlace)(ControlHandle* control, NodeRecord* item, const char* oldPath, int32_t oldLength,
                           const char* newPath, int32_t newLength);
  // Renames the value of the list's row `row`, as a label edit of that row asks.
  void (*renameValueInPlace)(ControlHandle* control, int32_t row, const char* name, int32_t length);

  // Registry files, the Options dialog and Find.
  Status (*registryFile)(ControlHandle* control, RegeditKeyNode* node, RegeditFileCommand command);
  // 0 when it was accepted.
  Status (*optionsDialog)(ControlHandle* control);
  Status (*findFirst)(ControlHandle* control);
  Status (*findNext)(ControlHandle* control);
};
RegeditCallees& RegeditCalleeTable();

}  // namespace zolzu2
