// Renaming keys and values: by the commands, which check that the item may be renamed
// and ask for the new name, and by label edits, which hand it over.  Every rename asks
// before it replaces an item of the new name, and the tree or the value list is redrawn.
// In the merged view only the user's copy is renamed; the system's keeps its name.
#include <algorithm>
#include <cstring>

#include "host/messages.h"
#include "module/message_boxes.h"
#include "module/modal_frame.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// A longer path asks first: some programs cannot read it.
constexpr int32_t kLongPath = 180;
constexpr int32_t kValueTextCapacity = 34, kKeyTextCapacity = 35;

bool AskedOk(HostFrame* window, msg::MessageId question, int32_t lines) {
  return MessageBoxCatalog(window, question.set, question.number, lines, msg::ExplorerTitle.number,
                           BoxIconExclamation | BoxOkCancel) == AnswerOk;
}

// Whether the merged view may rename what the holders name (`read` the status of their
// reading, shown when it failed): what only the system holds is refused, and what both
// hold is renamed in the user's copy when the user agrees.
bool UsersCopyRenamable(HostFrame* window, Status read, const RegeditHolders& holders, msg::MessageId onlySystem,
                        msg::MessageId both, int32_t bothLines) {
  if (read != 0) {
    MessageBoxStatus(window, read);
    return false;
  }
  if (!holders.Has(RegistryRootSystem)) return true;
  if (!holders.Has(RegistryRootUser)) {
    RegeditTell(window, onlySystem, 2);
    return false;
  }
  return AskedOk(window, both, bothLines);
}

// The new name, from a prompt that starts with the old one; false when there is none to
// rename to: the prompt cancelled, nothing typed, or the old name in any case.
bool NewName(HostFrame* window, int32_t capacity, TextPiece old, char (&name)[RegeditTextBuffer], int32_t* length) {
  char title[kKeyTextCapacity + 1] = {};
  const int32_t titleLength = MessageText(title, capacity, msg::RegistryRenameTitle);
  char prompt[kKeyTextCapacity + 1] = {};
  const int32_t promptLength = MessageText(prompt, capacity, msg::RegistryRenamePrompt);
  std::memset(name, 0, sizeof name);
  *length = std::clamp(old.length, 0, RegistryNameMax);
  if (*length > 0) std::memcpy(name, old.text, static_cast<size_t>(*length));
  for (;;) {
    if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, name, length, RegistryNameMax) != 0)
      return false;
    *length = std::clamp(*length, 0, RegistryNameMax);
    name[*length] = '\0';
    if (FixedSizeDisplay()) *length = static_cast<int32_t>(std::strlen(name));
    if (*length == 0 || FindByte(name, *length, '\\') < 0) break;
    RegeditTell(window, msg::RegistryNameHasSeparator, 2);
  }
  return *length > 0 && !EqualIgnoreCase(name, *length, old.text, old.length);
}

// The key the node's values are renamed in: the user's registry for the merged root.
uint32_t ValueKeyOf(const RegeditKeyNode& node, const RegeditNodeKey& key) {
  return RegeditRoleOf(node) == RegeditRole::MergedRoot ? RegistryRootUser : key.key();
}

void RenameValueOfRow(HostFrame* window, RegeditKeyNode& node, const RegeditRow& row, TextPiece name) {
  RegeditNodeKey key(node);
  if (key.status() != 0) {
    MessageBoxStatus(window, key.status());
    return;
  }
  SessionHandle caller = node.ownerView->registryHandle;
  const uint32_t in = ValueKeyOf(node, key);
  int32_t oldLength = 0;
  const char* old = RegeditRowValueName(row, &oldLength);
  const auto rename = [&](int32_t keep) {
    return HostRegistryRenameValue(caller, in, old, oldLength, in, name.text, name.length, keep, 0);
  };
  RegeditReplaceConfirmed(window, msg::RegistryReplaceQuestion, 1, rename);
}

// The tree after a key was renamed: the renamed key's parent item, or the current item
// when a subkey of it was renamed (or it is at the top), reads its subkeys again.
void Redraw(ControlHandle* tree, NodeRecord* current, bool subkeyRenamed) {
  NodeRecord* parent = subkeyRenamed ? nullptr : RegeditParentItem(tree, current);
  RegeditRefreshItem(tree, parent ? parent : current);
}

// Renames the key at oldPath below the node's root, asking first for a long new path, and
// redraws the tree unless nothing was renamed.
void RenameKeyPath(const RegeditScene& scene, RegeditKeyNode& node, NodeRecord* item, TextPiece oldPath,
                   TextPiece newPath, bool subkeyRenamed) {
  HostFrame* window = scene.window();
  SessionHandle caller = node.ownerView->registryHandle;
  if (node.openKey != 0) {
    HostRegistryCloseKey(caller, node.openKey);
    node.openKey = 0;
  }
  if (newPath.length > kLongPath && !AskedOk(window, msg::RegistryLongPathQuestion, 4)) return;
  const uint32_t root = node.rootKey;
  const auto rename = [&](int32_t keep) {
    return HostRegistryRenameKey(caller, root, oldPath.text, oldPath.length, newPath.text, newPath.length, keep, 0);
  };
  const RegeditReplace outcome = RegeditReplaceConfirmed(window, msg::RegistryReplaceQuestion, 1, rename);
  if (outcome == RegeditReplace::Done || outcome == RegeditReplace::RepeatFailed)
    Redraw(scene.tree(), item, subkeyRenamed);
}

void RenameValueCommand(ControlHandle* control, const RegeditScene& scene, RegeditKeyNode& node) {
  HostFrame* window = scene.window();
  // A subkey's row names no value, whatever value shares its name.
  const RegeditRow row = RegeditSelectedRow(scene.list());
  if (!row.value()) {
    RegeditTell(window, msg::RegistryNotRenamable, 1);
    return;
  }
  if (node.ownerView->viewType == RegeditTwoRoots) {
    if (RegeditReadOnly(node)) {
      RegeditTell(window, msg::RegistryRenameReadOnly, 2);
      return;
    }
  } else {
    RegeditHolders holders;
    {
      RegeditNodeKey key(node);
      Status s = key.status();
      int32_t nameLength = 0;
      const char* name = RegeditRowValueName(row, &nameLength);
      if (s == 0)
        s = RegeditReadHolders(node.ownerView->registryHandle, ValueKeyOf(node, key), TextPiece{name, nameLength},
                               &holders);
      if (!UsersCopyRenamable(window, s, holders, msg::RegistryValueOnlySystem, msg::RegistryRenameUsersValue, 5))
        return;
    }
  }
  ControlAttribute labels = AttrInt(0, 0);
  if (ControlMethods(scene.tree(), TreeMayEditLabels, &labels, 1) <= 0) return;
  BusyWhile busy(BusyRegistryEditor);
  char name[RegeditTextBuffer];
  int32_t length = 0;
  if (!NewName(window, kValueTextCapacity, TextPiece{row.label, row.labelLength}, name, &length)) return;
  // The row the user leaves selected once the prompt is gone; with none left there is
  // nothing to rename, and the list stays as it stands.
  if (const RegeditRow now = RegeditSelectedRow(scene.list()); now.value()) {
    RenameValueOfRow(window, node, now, TextPiece{name, length});
    RegeditRefillValueList(control, &node);
  }
  RegeditRowMenuState(window, scene.list());
}

void RenameKeyCommand(const RegeditScene& scene, RegeditKeyNode& node, NodeRecord* item, bool fromTreeMenu) {
  HostFrame* window = scene.window();
  const RegeditRow row = RegeditSelectedRow(scene.list());
  const bool subkey = !fromTreeMenu && row.subkey() && row.labelLength > 0;
  // The key's own name, whole: the tree shows its label without trailing blanks.
  const TextPiece old = subkey                                   ? TextPiece{row.label, row.labelLength}
                        : RegeditRoleOf(node) == RegeditRole::Key ? RegeditKeyName(node)
                                                                  : RegeditItemLabel(item);
  const RegeditRole role = RegeditRoleOf(node);
  char oldPath[RegeditTextBuffer];
  int32_t oldLength = 0;
  if (subkey) {
    if (Status s = RegeditSubkeyPath(node, old, oldPath, &oldLength); s != 0) {
      MessageBoxStatus(window, s);
      return;
    }
  } else {
    oldLength = static_cast<int32_t>(node.keyPathLength);
    std::memcpy(oldPath, node.keyPath, node.keyPathLength);
  }
  // Roots, the merged registry and the top node (whose rows are the roots) keep their
  // names.
  if ((subkey && role == RegeditRole::Top) || (!subkey && role != RegeditRole::Key)) {
    RegeditTell(window, msg::RegistryNotRenamable, 1);
    return;
  }
  if (node.ownerView->viewType == RegeditTwoRoots) {
    if (RegeditReadOnly(node)) {
      RegeditTell(window, msg::RegistryRenameReadOnly, 2);
      return;
    }
  } else {
    SessionHandle caller = node.ownerView->registryHandle;
    OpenKey probe(caller);
    RegeditHolders holders;
    Status s = HostRegistryOpenKey(caller, RegistryRootMerged, oldPath, oldLength, probe.out());
    if (s == 0) s = RegeditReadHolders(caller, probe.get(), TextPiece{nullptr, 0}, &holders);
    probe.Close();
    if (!UsersCopyRenamable(window, s, holders, msg::RegistryRenameReadOnly, msg::RegistryRenameUsersKey, 4)) return;
  }
  ControlAttribute editable = ItemArg(item);
  if (ControlMethods(scene.tree(), TreeMayEditItem, &editable, 1) <= 0) return;
  BusyWhile busy(BusyRegistryEditor);
  char name[RegeditTextBuffer];
  int32_t length = 0;
  if (!NewName(window, kKeyTextCapacity, old, name, &length)) return;
  if (!FixedSizeDisplay()) {
    const auto trimmed = static_cast<int32_t>(TrimmedLength(name, length));
    if (trimmed < length && RegeditAnsweredYes(window, msg::RegistryNameTrailingBlanks)) {
      length = trimmed;
      if (length == 0 || EqualIgnoreCase(name, length, old.text, old.length)) return;
    }
  }
  char newPath[RegeditTextBuffer];
  int32_t newLength = 0;
  const Status joined =
      subkey ? RegeditSubkeyPath(node, TextPiece{name, length}, newPath, &newLength)
             : RegeditJoinKeyPath(TextPiece{node.keyPath, RegeditKeyPathTail(node.keyPath,
                                                                             static_cast<int32_t>(node.keyPathLength))},
                                  TextPiece{name, length}, newPath, &newLength);
  if (joined != 0) {
    MessageBoxStatus(window, joined);
    return;
  }
  RenameKeyPath(scene, node, item, TextPiece{oldPath, oldLength}, TextPiece{newPath, newLength}, subkey);
}

}  // namespace

void RegeditRenameItem(ControlHandle* control, int32_t kind, int32_t fromTreeMenu) {
  const RegeditScene scene(control);
  NodeRecord* item = scene.current();
  RegeditKeyNode* node = RegeditNodeOfItem(item);
  if (!node || !node->ownerView || !scene.tree()) return;
  if (kind != 0) RenameValueCommand(control, scene, *node);
  else RenameKeyCommand(scene, *node, item, fromTreeMenu != 0);
}

void RegeditRenameKeyInPlace(ControlHandle* control, NodeRecord* item, const char* oldPath, int32_t oldLength,
                             const char* newPath, int32_t newLength) {
  // The edited item's key, whichever item is current.
  const RegeditScene scene(control);
  RegeditKeyNode* node = RegeditNodeOfItem(item);
  if (!node || !node->ownerView || !scene.tree() || !oldPath || !newPath) return;
  // Roots, the merged registry and the top node keep their names, as the command keeps
  // them: a label edit of the top node would rename a key of the user's named after it.
  if (RegeditRoleOf(*node) != RegeditRole::Key) {
    RegeditTell(scene.window(), msg::RegistryNotRenamable, 1);
    return;
  }
  if (oldLength <= 0 || newLength <= 0 || oldLength > RegistryPathMax || newLength > RegistryPathMax) {
    MessageBoxStatus(scene.window(), StatusPathTooLong);
    return;
  }
  RenameKeyPath(scene, *node, item, TextPiece{oldPath, oldLength}, TextPiece{newPath, newLength}, false);
}

void RegeditRenameValueInPlace(ControlHandle* control, int32_t rowNumber, const char* name, int32_t length) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView || !scene.list() || length <= 0 || !name) return;
  // The edited row, whichever is selected; a subkey's row names no value.
  const RegeditRow row = RegeditRowAt(scene.list(), rowNumber);
  if (row.number == 0) return;
  if (!row.value()) {
    RegeditTell(scene.window(), msg::RegistryNotRenamable, 1);
    return;
  }
  // An edit that leaves the row's text, or its value's name, as it was (in any case, as the
  // rename prompt takes it) renames nothing: the "(Default)" row's text names no value.
  int32_t valueLength = 0;
  const char* value = RegeditRowValueName(row, &valueLength);
  if (EqualIgnoreCase(name, length, row.label, row.labelLength) || EqualIgnoreCase(name, length, value, valueLength))
    return;
  // Refused as the rename prompt refuses it, so both ways of renaming take the same names.
  if (FindByte(name, length, '\\') >= 0) {
    RegeditTell(scene.window(), msg::RegistryNameHasSeparator, 2);
    return;
  }
  RenameValueOfRow(scene.window(), *node, row, TextPiece{name, length});
  RegeditRefillValueList(control, node);
}

}  // namespace zolzu2
