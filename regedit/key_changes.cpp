// New keys and the deletion of keys and values.  Each asks first (a prompt or a
// confirmation), keeps to what the registry that holds the item allows, calls the host
// once and brings the tree and the value list up to date.  In the merged view only what
// the user's registry holds can be deleted; deleting it uncovers the system's copy.
#include <algorithm>
#include <cstring>
#include <optional>

#include "host/messages.h"
#include "module/item_state.h"
#include "module/message_boxes.h"
#include "module/modal_frame.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 49;
constexpr int32_t kPromptCapacity = 30;

// A question of the delete commands (OK/Cancel); true when the user went on.
bool Confirmed(HostFrame* window, msg::MessageId question, int32_t lines) {
  return MessageBoxCatalog(window, question.set, question.number, lines, msg::RegistryRemoveTitle.number,
                           BoxIconQuestion | BoxOkCancel) != AnswerCancel;
}

// Whether the registry of the root word may be written now.
bool Writable(SessionHandle caller, uint32_t root) {
  uint32_t flags = 0;
  return HostRegistryKeyFlags(caller, root, &flags) == 0 && !(flags & RegistryReadOnly);
}

// The item's subkeys are read again at its next expansion, and it shows as one that
// may have some.  Its children go first, so that none shows twice.
void Unload(ControlHandle* tree, NodeRecord* item, RegeditKeyNode& node, bool hasSubkeys) {
  node.nodeFlags &= ~RegeditNodeLoaded;
  ControlAttribute children = ItemArg(item);
  ControlMethods(tree, TreeRemoveChildren, &children, 1);
  NodeRecord changed = *item;
  changed.name = nullptr;  // the label stays
  changed.length = 0;
  if (hasSubkeys) changed.flagA = 1;
  ControlAttribute change = ItemArg(&changed);
  ControlMethods(tree, TreeChange, &change, 1);
}

}  // namespace

Status RegeditNewKey(ControlHandle* control, int32_t* accepted) {
  int32_t ignored = 0;
  if (!accepted) accepted = &ignored;
  *accepted = 0;
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  NodeRecord* item = scene.current();
  RegeditKeyNode* node = RegeditNodeOfItem(item);
  if (!node || !node->ownerView || !scene.tree()) return StatusFailed;
  const RegeditRole role = RegeditRoleOf(*node);
  // The top node stands for no key: a key made below it would be named after it.
  if (role == RegeditRole::Top) {
    RegeditTell(window, msg::RegistryRootUnchangeable, 1);
    return StatusFailed;
  }
  char title[kTitleCapacity + 1] = {};
  const int32_t titleLength = MessageText(title, kTitleCapacity, msg::RegistryNewKeyTitle);
  char prompt[kPromptCapacity + 1] = {};
  const int32_t promptLength = MessageText(prompt, kPromptCapacity, msg::RegistryNewKeyPrompt);
  HostBlock<char> answer(RegeditTextBuffer);
  if (!answer) {
    MessageBoxStatus(window, StatusOutOfMemory);
    return StatusOutOfMemory;
  }
  char* name = answer.get();
  std::memset(name, 0, RegeditTextBuffer);
  char path[RegeditTextBuffer];
  int32_t length = 0, pathLength = 0;
  for (;;) {
    if (Status s = PromptBoxDialog(window, title, titleLength, prompt, promptLength, name, &length, RegistryNameMax);
        s != 0)
      return s;
    length = std::clamp(length, 0, RegistryNameMax);
    name[length] = '\0';
    if (FixedSizeDisplay()) length = static_cast<int32_t>(std::strlen(name));
    if (length == 0) {
      MessageBoxCatalog(window, msg::RegistryKeyNameMissing.set, msg::RegistryKeyNameMissing.number, 1,
                        msg::RegistryTitle.number, BoxIconStop);
      continue;
    }
    if (!RegeditNameAllowed(window, TextPiece{name, length})) continue;
    if (!FixedSizeDisplay()) {
      const auto trimmed = static_cast<int32_t>(TrimmedLength(name, length));
      if (trimmed == 0) {
        if (!RegeditAnsweredYes(window, msg::RegistryNameAllBlanks)) return 1;
      } else if (trimmed < length && RegeditAnsweredYes(window, msg::RegistryNameTrailingBlanks)) {
        length = trimmed;
      }
    }
    const TextPiece below{node->keyPath, role == RegeditRole::Key ? static_cast<int32_t>(node->keyPathLength) : 0};
    if (RegeditJoinKeyPath(below, TextPiece{name, length}, path, &pathLength) == 0) break;
    MessageBoxStatus(window, StatusPathTooLong);
  }

  SessionHandle caller = node->ownerView->registryHandle;
  RegeditNodeKey key(*node);
  if (key.status() != 0) MessageBoxStatus(window, key.status());
  OpenKey made(caller);
  double disposition = 0;
  if (Status s = HostRegistryCreateKey(caller, node->rootKey, path, pathLength, made.out(), &disposition, 0); s != 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  if (disposition == RegistryKeyExisted) RegeditTell(window, msg::RegistryKeyExists, 1);
  made.Close();
  key.Close();
  Unload(scene.tree(), item, *node, true);
  *accepted = 1;
  return 0;
}

Status RegeditDeleteValue(ControlHandle* control, RegeditKeyNode* node, int32_t* accepted) {
  int32_t ignored = 0;
  if (!accepted) accepted = &ignored;
  *accepted = 0;
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  // A subkey's row names no value, whatever value shares its name.
  const RegeditRow row = scene.list() && scene.tree() ? RegeditSelectedRow(scene.list()) : RegeditRow{};
  if (!node || !node->ownerView || !row.value()) {
    RegeditTell(window, msg::RegistryValueNotChanged, 1);
    return StatusFailed;
  }
  int32_t nameLength = 0;
  const char* name = RegeditRowValueName(row, &nameLength);
  SessionHandle caller = node->ownerView->registryHandle;
  msg::MessageId question = msg::RegistryRemoveQuestion;
  int32_t lines = 1;
  std::optional<RegeditNodeKey> key;
  if (node->ownerView->viewType == RegeditTwoRoots) {
    if (!Writable(caller, node->rootKey)) {
      RegeditTell(window, msg::RegistryValuesReadOnly, 2);
      return 0;
    }
  } else {
    // Only the user's value can be deleted; the system's then shows in its place.
    RegeditHolders holders;
    Status s = 0;
    if (RegeditRoleOf(*node) == RegeditRole::MergedRoot) {
      s = RegeditReadHolders(caller, RegistryRootUser, TextPiece{name, nameLength}, &holders);
      if (s != 0) s = RegeditReadHolders(caller, RegistryRootSystem, TextPiece{name, nameLength}, &holders);
    } else {
      key.emplace(*node);
      if (key->status() != 0) {
        MessageBoxStatus(window, key->status());
        return key->status();
      }
      s = RegeditReadHolders(caller, key->key(), TextPiece{name, nameLength}, &holders);
    }
    if (s != 0 || !holders.Has(RegistryRootUser)) {
      RegeditTell(window, msg::RegistryValueNotUsers, 2);
      return 0;
    }
    if (holders.Has(RegistryRootSystem)) {
      question = msg::RegistryDeleteUsersValue;
      lines = 3;
    }
  }
  if (!Confirmed(window, question, lines)) return 0;
  if (!key) {
    key.emplace(*node);
    if (key->status() != 0) {
      MessageBoxStatus(window, key->status());
      return key->status();
    }
  }
  if (Status s = HostRegistryDeleteValue(caller, key->key(), name, nameLength, 0); s < 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  *accepted = 1;
  int32_t values = 0;
  if (HostRegistryQueryKeyInfo(caller, key->key(), nullptr, nullptr, &values, nullptr, nullptr, RegistryReadFlags) ==
          0 &&
      values == 0)
    YUGRITM(window, RegeditItem2709, 1);
  return 0;
}

Status RegeditDeleteKey(ControlHandle* control, const char* subkey, int32_t subkeyLength, int32_t* accepted) {
  int32_t ignored = 0;
  if (!accepted) accepted = &ignored;
  *accepted = 0;
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  ControlHandle* tree = scene.tree();
  if (!tree) {
    RegeditTell(window, msg::RegistryKeyNotDeletable, 1);
    return StatusFailed;
  }
  NodeRecord* item = scene.current();
  RegeditKeyNode* node = RegeditNodeOfItem(item);
  if (!node || !node->ownerView) {
    RegeditTell(window, msg::RegistryNoKeySelected, 1);
    return StatusFailed;
  }
  const bool named = subkey && subkeyLength > 0;
  const RegeditRole role = RegeditRoleOf(*node);
  // A root, the merged registry and the top node are no keys of anyone's to delete.
  if (role == RegeditRole::Top || (!named && role != RegeditRole::Key)) {
    RegeditTell(window, msg::RegistryRootUnchangeable, 1);
    return 0;
  }
  char path[RegeditTextBuffer];
  int32_t pathLength = 0;
  if (named) {
    if (!RegeditNameAllowed(window, TextPiece{subkey, subkeyLength})) return 0;
    if (Status s = RegeditSubkeyPath(*node, TextPiece{subkey, subkeyLength}, path, &pathLength); s != 0) {
      MessageBoxStatus(window, s);
      return s;
    }
  } else {
    pathLength = static_cast<int32_t>(node->keyPathLength);
    std::memcpy(path, node->keyPath, static_cast<size_t>(pathLength));
  }

  SessionHandle caller = node->ownerView->registryHandle;
  uint32_t parent = node->rootKey;
  msg::MessageId question = msg::RegistryDeleteKeyQuestion;
  int32_t lines = 1;
  bool both = false;
  if (node->ownerView->viewType == RegeditTwoRoots) {
    if (!Writable(caller, node->rootKey)) {
      RegeditTell(window, msg::RegistryKeyNotDeletable, 1);
      return 0;
    }
  } else {
    // Only the user's copy can be deleted; the system's then shows in its place.
    OpenKey probe(caller);
    if (HostRegistryOpenKey(caller, RegistryRootUser, path, pathLength, probe.out()) != 0) {
      RegeditTell(window, msg::RegistryKeyNotUsers, 2);
      return 0;
    }
    both = HostRegistryOpenKey(caller, RegistryRootSystem, path, pathLength, probe.out()) == 0;
    probe.Close();
    if (both) {
      question = msg::RegistryDeleteUsersKey;
      lines = 3;
    }
    parent = RegistryRootUser;
  }
  if (!Confirmed(window, question, lines)) return 0;

  BusyWhile busy(BusyRegistryEditor);
  if (Status s = HostRegistryRemoveKey(caller, parent, path, pathLength, 0); s < 0) {
    MessageBoxStatus(window, s);
    return s;
  }
  if (named || both) {
    Unload(tree, item, *node, false);
    return RegeditFillValueList(control, node);
  }
  // The item goes; its parent becomes the current one, so that the list shows no key
  // that is gone.
  NodeRecord* above = RegeditParentItem(tree, item);
  ControlAttribute remove = ItemArg(item);
  ControlMethods(tree, TreeDelete, &remove, 1);
  if (above) {
    ControlAttribute select = ItemArg(above, attr::CurrentNode);
    ControlMethods(tree, TreeSelect, &select, 1);
  }
  return 0;
}

}  // namespace zolzu2
