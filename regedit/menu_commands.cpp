// What the editor's pop-up menus and command words do.  The menus answer the position of
// the item chosen, so that a site may reword and reorder them in the registry; the words
// come from the window's menu and command line.  Both are tables here, and what they reach
// is the work of the callee table.
#include <cstring>
#include <iterator>

#include "host/messages.h"
#include "module/command_text.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

using Kind = RegeditNewValueKind;

// ---- new values ----

constexpr int32_t kTitleCapacity = 34;

// One row is what RegeditMakeNewValue hands to the value editor for one kind: the registry type,
// the title text, the room for data and the edit flags.
struct NewValueSpec {
  int32_t type;
  msg::MessageId title;
  // Serves twice: as the bytes taken from the pool, and as the starting size whose address the
  // value editor receives.
  int32_t dataSize;
  int32_t flags;
  bool hexWithViewHex;  // the view's Viewhex option asks for the number in hexadecimal
};
// By RegeditNewValueKind.
constexpr NewValueSpec kNewValues[] = {
    {RegistryString, msg::RegistryStringTitle, 256, RegeditEditNew, false},
    {RegistryBinary, msg::RegistryBinaryTitle, 8192, RegeditEditNew, false},
    {RegistryUnsigned, msg::RegistryUnsignedTitle, 14, RegeditEditNew | RegeditEditHex, false},
    {RegistryUnsigned, msg::RegistryUnsignedTitle, 14, RegeditEditNew, true},
    {RegistrySigned, msg::RegistrySignedTitle, 14, RegeditEditNew, false},
    {RegistryDouble, msg::RegistryDoubleTitle, 35, RegeditEditNew, false},
    {RegistryLink, msg::RegistryStringTitle, 256, RegeditEditNew, false},
};
// The table is indexed by the kind's number, so a kind put in before Link without a row stops the
// build. Link must stay the last kind for this to work, and the order of the rows is not checked:
// two swapped rows still compile.
static_assert(std::size(kNewValues) == static_cast<size_t>(Kind::Link) + 1);

// ---- the tree's menu, the list's new-value menu and its menu of a row, by position ----

enum class TreeAction { NewKey, NewValue, CopyKey, Paste, RenameKey, DeleteKey, Find, FindNext };
// The kind counts only for NewValue; the other actions keep the default and do not read it.
struct TreeMenuItem {
  TreeAction action;
  Kind kind = Kind::String;
};
// The place in this table is the meaning of the menu's answer, counted from 1: answer 1 is NewKey,
// answer 5 is entry 4, a new unsigned value. Moving a row changes what an existing menu text does.
constexpr TreeMenuItem kTreeMenu[] = {
    {TreeAction::NewKey},
    {TreeAction::NewValue, Kind::String},
    {TreeAction::NewValue, Kind::Binary},
    {TreeAction::NewValue, Kind::DoubleWord},
    {TreeAction::NewValue, Kind::Unsigned},
    {TreeAction::NewValue, Kind::Signed},
    {TreeAction::NewValue, Kind::Double},
    {TreeAction::NewValue, Kind::Link},
    {TreeAction::CopyKey},
    {TreeAction::Paste},
    {TreeAction::RenameKey},
    {TreeAction::DeleteKey},
    {TreeAction::Find},
    {TreeAction::FindNext},
};

// This menu has its own order, with signed before unsigned where the tree's menu has them the
// other way round. Answer 4 makes a signed value here, but a DoubleWord in the tree's menu, so the
// two tables cannot share positions.
constexpr Kind kNewValueMenu[] = {Kind::String, Kind::Binary, Kind::DoubleWord, Kind::Signed,
                                  Kind::Unsigned, Kind::Double, Kind::Link};

enum class RowAction { Modify, Delete, Rename, Copy, Paste };
// Copy sits at index 3, the same index whose state the list's menu code switches on before it
// shows this menu. Move the two together.
constexpr RowAction kRowMenu[] = {RowAction::Modify, RowAction::Delete, RowAction::Rename, RowAction::Copy,
                                  RowAction::Paste};

// Turns a menu's answer, counted from 1, into a table entry. With five entries, answer 5 gives the
// last one, while 0, a negative number or 6 gives null, which the callers take as nothing chosen.
template <class T, size_t N>
const T* ByAnswer(const T (&table)[N], int32_t answer) {
  // The lower bound is tested first, so a negative answer never reaches the unsigned cast, where
  // it would become a huge number.
  return answer >= 1 && static_cast<size_t>(answer) <= N ? &table[answer - 1] : nullptr;
}

// Tell renameItem and copyItem whether they act on a key or on a value.
constexpr int32_t kKey = 0, kValue = 1;

// A subkey row of the value list names the key to delete; otherwise it is the current one.
Status DeleteKeyOf(ControlHandle* control, const RegeditRow& row, int32_t* accepted) {
  const bool subkey = row.subkey() && row.labelLength > 0;
  // Null and length 0 go together and stand for the current key, the same pair the tree's menu
  // passes.
  return RegeditCalleeTable().deleteKey(control, subkey ? row.label : nullptr, subkey ? row.labelLength : 0,
                                        accepted);
}

// The menus' way to a new value: the status is dropped and only acceptance counts, so a cancelled
// or failed edit answers None and the list is not refilled for it.
RegeditChange NewValueChange(ControlHandle* control, RegeditKeyNode& node, Kind kind) {
  int32_t accepted = 0;
  RegeditMakeNewValue(RegeditScene(control).window(), node, kind, &accepted);
  return accepted ? RegeditChange::NewValue : RegeditChange::None;
}

// ---- command words ----

struct Command {
  // What a command word's action works with. It borrows everything from RegeditDispatchCommand for
  // the length of one call, so an action must not keep it.
  ControlHandle* control;
  RegeditKeyNode& node;
  const RegeditScene& scene;
  // Not null here, even if the dispatcher's caller passed null, so actions write through it
  // without a test.
  int32_t* changed;
};
using CommandAction = Status (*)(Command&);

// One function for each kind, so that the word table can hold plain function pointers and needs no
// column for the kind.
template <Kind K>
Status NewValueWord(Command& c) {
  return RegeditMakeNewValue(c.scene.window(), c.node, K, c.changed);
}
Status NewKeyWord(Command& c) { return RegeditCalleeTable().newKey(c.control, c.changed); }
Status ModifyWord(Command& c) { return RegeditCalleeTable().modifyValue(c.control, &c.node, c.changed); }
Status DeleteKeyWord(Command& c) { return DeleteKeyOf(c.control, RegeditSelectedRow(c.scene.list()), c.changed); }
Status DeleteValueWord(Command& c) { return RegeditCalleeTable().deleteValue(c.control, &c.node, c.changed); }
Status EndWord(Command&) {
  static constexpr char kEnd[] = ";END;";
  return SubmitAndRun(kEnd, sizeof kEnd - 1);
}
// The dialog reports only a status, so success counts as a change. A cancelled dialog returns a
// nonzero status and leaves the mark at 0.
Status OptionsWord(Command& c) {
  const Status s = RegeditCalleeTable().optionsDialog(c.control);
  if (s == 0) *c.changed = 1;
  return s;
}
// Builds the root nodes again for the view type in use. It answers 0 whatever comes of that and
// does not mark a change.
Status RefreshWord(Command& c) {
  BusyWhile busy(BusyRegistryEditor);
  RegeditAddRootNodes(c.scene.window(), c.scene.tree(), c.node.ownerView->viewType);
  return 0;
}
// The last argument is 0 for command words and for the list's row menu, and 1 for the tree's menu;
// copy and paste follow the same rule.
template <int32_t K>
Status RenameWord(Command& c) {
  RegeditCalleeTable().renameItem(c.control, K, 0);
  return 0;
}
template <int32_t K>
Status CopyWord(Command& c) {
  RegeditCalleeTable().copyItem(c.control, K, 0);
  return 0;
}
Status PasteWord(Command& c) {
  RegeditCalleeTable().pasteItem(c.control, 0);
  return 0;
}
template <RegeditFileCommand F>
Status FileWord(Command& c) {
  return RegeditCalleeTable().registryFile(c.control, &c.node, F);
}
// The current item's parent becomes the current item; a top-level item has none.
Status UpLevelWord(Command& c) {
  ControlHandle* tree = c.scene.tree();
  NodeRecord* current = c.scene.current();
  if (!tree || !current) return 0;
  NodeRecord* parent = RegeditParentItem(tree, current);
  if (!parent) return 0;
  ControlAttribute select = ItemArg(parent, attr::CurrentNode);
  return ControlMethods(tree, TreeSelect, &select, 1);
}
Status FindWord(Command& c) { return RegeditCalleeTable().findFirst(c.control); }
Status FindNextWord(Command& c) { return RegeditFindAgain(c.control, *c.node.ownerView); }

// Only the first characters are compared, so a new word that begins with another entry's compared
// characters must stand before that entry, or the shorter one takes it.
struct CommandWord {
  const char* word;
  int32_t compared;  // the characters that must match: REGPASTEX pastes too
  CommandAction action;
  bool writes;  // changes the current key, which the top node does not stand for
};
// Tried in this order; the first that matches runs.
constexpr CommandWord kWords[] = {
    {"NEWSIGNED", 9, &NewValueWord<Kind::Signed>, true},
    {"NEWUNSIGNED", 11, &NewValueWord<Kind::Unsigned>, true},
    {"NEWDWORD", 8, &NewValueWord<Kind::DoubleWord>, true},
    {"NEWSTRING", 9, &NewValueWord<Kind::String>, true},
    {"NEWLINK", 7, &NewValueWord<Kind::Link>, true},
    {"NEWDOUBLE", 9, &NewValueWord<Kind::Double>, true},
    {"NEWBINARY", 9, &NewValueWord<Kind::Binary>, true},
    {"NEWKEY", 6, &NewKeyWord, true},
    {"REGMODIFY", 9, &ModifyWord, true},
    {"DELKEY", 6, &DeleteKeyWord, false},  // refuses the top node itself
    {"DELVAL", 6, &DeleteValueWord, true},
    {"REGEND", 6, &EndWord, false},
    {"REGOPT", 6, &OptionsWord, false},
    {"REGREFRESH", 10, &RefreshWord, false},
    {"RENAMEKEY", 9, &RenameWord<kKey>, true},
    {"RENAMEVAL", 9, &RenameWord<kValue>, true},
    {"COPYKEY", 7, &CopyWord<kKey>, false},
    {"COPYVAL", 7, &CopyWord<kValue>, false},
    {"REGPASTE", 7, &PasteWord, true},
    {"REGIMPORT", 9, &FileWord<RegeditFileCommand::Import>, false},
    {"REGEXPORT", 9, &FileWord<RegeditFileCommand::Export>, false},
    {"REGUNINSTALL", 12, &FileWord<RegeditFileCommand::Uninstall>, false},
    {"REGCOMPARE", 10, &FileWord<RegeditFileCommand::Compare>, false},
    {"UPLEVEL", 7, &UpLevelWord, false},
    {"REGFIND", 7, &FindWord, false},
    {"FINDNEXT", 8, &FindNextWord, false},
};

// The length test comes first, so a token shorter than the word is passed over and the comparison
// does not run past its end: a token of 6 characters is not compared with NEWSIGNED, which needs
// 9.
const CommandWord* WordOf(const CommandRecord& token) {
  if (!token.text) return nullptr;
  for (const CommandWord& w : kWords)
    if (token.length >= w.compared && HostCompareText(token.text, w.word, w.compared) == 0) return &w;
  return nullptr;
}

// The word is not the editor's: the window says so and the command ends.
Status UnknownWord(HostFrame* window, const CommandRecord& token) {
  // The buffer starts as zeros and the copy stops one short of its end, so the insert always finds
  // a terminator. A longer token is cut, and a negative length shows an empty word.
  char word[RegeditTextBuffer] = {};
  const int32_t n = std::clamp<int32_t>(token.length, 0, RegeditTextBuffer - 1);
  if (n > 0 && token.text) std::memcpy(word, token.text, static_cast<size_t>(n));
  const Insert insert = ins::CStr(word);
  HostWindowMessage(window, 0, 1, msg::CommandNotValid.set, msg::CommandNotValid.number, &insert, 1);
  HostEndCommand();
  return StatusFailed;
}

}  // namespace

// The common way to a new value for both menus and the command words. The accepted mark must not
// be null; it is cleared first, so running out of memory also leaves it at 0.
Status RegeditMakeNewValue(HostFrame* window, RegeditKeyNode& node, RegeditNewValueKind kind, int32_t* accepted) {
  *accepted = 0;
  const NewValueSpec& spec = kNewValues[static_cast<size_t>(kind)];
  char title[kTitleCapacity + 1] = {};
  MessageText(title, kTitleCapacity, spec.title);
  char name[RegeditTextBuffer] = {};
  PoolBlock<char> data(RegeditPoolOf(*node.ownerView), spec.dataSize, PoolFlagsRecord);
  if (!data) {
    MessageBoxStatus(window, StatusOutOfMemory);
    return StatusOutOfMemory;
  }
  int32_t size = spec.dataSize;
  // An Unsigned value starts with the new flag alone; with the view's hex option on it gains the
  // hex flag and is edited just as a DoubleWord, whose row carries that flag whatever the option
  // says.
  const int32_t flags = spec.flags | (spec.hexWithViewHex && node.ownerView->viewHex ? RegeditEditHex : 0);
  return RegeditCalleeTable().editValue(window, &node, title, name, data.get(), &size, spec.type, flags, accepted);
}

// With no search text kept in the view there is nothing to repeat, so the first search is started
// instead. FINDNEXT and the tree's menu both come here.
Status RegeditFindAgain(ControlHandle* control, const RegeditView& view) {
  RegeditCallees& callees = RegeditCalleeTable();
  return view.findText[0] == '\0' ? callees.findFirst(control) : callees.findNext(control);
}

// Reports only a new key or a new value. A deletion answers None even when it was accepted, as do
// copy, paste, rename and the searches.
RegeditChange RegeditTreeMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer) {
  const TreeMenuItem* item = ByAnswer(kTreeMenu, answer);
  if (!node || !item) return RegeditChange::None;
  RegeditCallees& callees = RegeditCalleeTable();
  int32_t accepted = 0;
  switch (item->action) {
    case TreeAction::NewKey:
      callees.newKey(control, &accepted);
      return accepted ? RegeditChange::NewKey : RegeditChange::None;
    case TreeAction::NewValue: return NewValueChange(control, *node, item->kind);
    case TreeAction::CopyKey: callees.copyItem(control, kKey, 1); break;
    case TreeAction::Paste: callees.pasteItem(control, 1); break;
    case TreeAction::RenameKey: callees.renameItem(control, kKey, 1); break;
    case TreeAction::DeleteKey: callees.deleteKey(control, nullptr, 0, &accepted); break;
    case TreeAction::Find: callees.findFirst(control); break;
    case TreeAction::FindNext: RegeditFindAgain(control, *node->ownerView); break;
  }
  return RegeditChange::None;
}

RegeditChange RegeditNewValueMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer) {
  const Kind* kind = ByAnswer(kNewValueMenu, answer);
  if (!node || !kind) return RegeditChange::None;
  return NewValueChange(control, *node, *kind);
}

// The row is the one the caller read before it showed the menu, and it decides between key and
// value. Only Modify and Delete can report a change; after Rename, Copy or Paste the answer is
// None, and the caller does not refill the list.
RegeditChange RegeditRowMenuAction(ControlHandle* control, RegeditKeyNode* node, int32_t answer,
                                   const RegeditRow& row) {
  const RowAction* action = ByAnswer(kRowMenu, answer);
  if (!node || !action) return RegeditChange::None;
  RegeditCallees& callees = RegeditCalleeTable();
  const int32_t kind = row.subkey() ? kKey : kValue;
  int32_t changed = 0;
  switch (*action) {
    case RowAction::Modify: callees.modifyValue(control, node, &changed); break;
    case RowAction::Delete:
      // A subkey row is a key, not a value, so it is deleted by its label through the key routine.
      if (row.subkey()) DeleteKeyOf(control, row, &changed);
      else callees.deleteValue(control, node, &changed);
      break;
    case RowAction::Rename: callees.renameItem(control, kind, 0); break;
    case RowAction::Copy: callees.copyItem(control, kind, 0); break;
    case RowAction::Paste: callees.pasteItem(control, 0); break;
  }
  return changed ? RegeditChange::Other : RegeditChange::None;
}

// Runs the host's current command token as an editor word. The change mark may be null and is
// cleared before the checks, so each early failure leaves it at 0.
Status RegeditDispatchCommand(ControlHandle* control, RegeditKeyNode* node, int32_t* changed) {
  int32_t ignored = 0;
  if (!changed) changed = &ignored;
  *changed = 0;
  if (!node || !node->ownerView) return StatusFailed;
  const RegeditScene scene(control);
  const CommandRecord* token = HostCurrentCommandToken();
  if (!token) return StatusFailed;
  const CommandWord* word = WordOf(*token);
  if (!word) return UnknownWord(scene.window(), *token);
  // The top node stands for no key: what would write into it would write a key named
  // after it.
  if (word->writes && RegeditRoleOf(*node) == RegeditRole::Top) {
    // Only words marked as writing stop here: on the top node NEWKEY is refused, while REGFIND and
    // UPLEVEL still run.
    MessageBoxCatalog(scene.window(), msg::RegistryRootUnchangeable.set, msg::RegistryRootUnchangeable.number, 1,
                      msg::KeyMessageTitle.number, BoxIconStop);
    return StatusFailed;
  }
  Command command{control, *node, scene, changed};
  return word->action(command);
}

}  // namespace zolzu2
