// Copy and paste of keys and values.  A copy only remembers where the item is, in the
// view's copy buffer; the paste asks the host to copy it into the current key (or the
// subkey row selected in the value list), asking before it replaces anything.  The host
// copies a key's subtree as it was when the paste began and refuses a copy into itself,
// so every paste ends.
#include <algorithm>
#include <cstring>

#include "host/messages.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kKeyLines = 4;

// The merged registry's own key, as the copy of its root records it: the source of a
// paste is then key 0, which no path opens.  Any other path names a key to open.
bool MergedRootSource(const RegeditCopyBuffer& buffer) {
  return buffer.parentKey == RegistryRootMerged &&
         EqualIgnoreCase(buffer.path, static_cast<int32_t>(buffer.pathLength), RegistrySystemLabel,
                         static_cast<int32_t>(sizeof RegistrySystemLabel - 1));
}

RegeditCopyBuffer* CopyBufferOf(RegeditView& view, HostFrame* window) {
  if (!view.copyBuffer) {
    view.copyBuffer = static_cast<RegeditCopyBuffer*>(
        AllocatorAlloc(RegeditPoolOf(view), sizeof(RegeditCopyBuffer), PoolFlagsRecord));
    if (!view.copyBuffer) MessageBoxStatus(window, StatusOutOfMemory);
  }
  return view.copyBuffer;
}

}  // namespace

RegeditReplace RegeditReplaceConfirmed(HostFrame* window, msg::MessageId question, int32_t lines,
                                       Status (*attempt)(const void* context, int32_t keep), const void* context) {
  Status s = attempt(context, 1);
  if (s == 0) return RegeditReplace::Done;
  if (StatusCode(s) != StatusCode(StatusTargetExists)) {
    MessageBoxStatus(window, s);
    return RegeditReplace::Failed;
  }
  if (MessageBoxCatalog(window, question.set, question.number, lines, msg::ExplorerTitle.number,
                        BoxIconExclamation | BoxOkCancel) != AnswerOk)
    return RegeditReplace::Kept;
  if ((s = attempt(context, 0)) == 0) return RegeditReplace::Done;
  MessageBoxStatus(window, s);
  return RegeditReplace::RepeatFailed;
}

void RegeditCopyItem(ControlHandle* control, int32_t kind, int32_t fromTreeMenu) {
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView) return;
  RegeditCopyBuffer* buffer = CopyBufferOf(*node->ownerView, window);
  if (!buffer) return;
  std::memset(buffer, 0, sizeof *buffer);
  const RegeditRow row = RegeditSelectedRow(scene.list());
  auto keyPath = [&] {
    std::memcpy(buffer->path, node->keyPath, node->keyPathLength);
    buffer->pathLength = node->keyPathLength;
  };

  if (kind != 0) {
    // The value the row stands for, by its name; a subkey's row names none.
    if (!row.value()) return;
    int32_t nameLength = 0;
    const char* name = RegeditRowValueName(row, &nameLength);
    if (nameLength <= 0) return;
    buffer->parentKey = node->rootKey;
    keyPath();
    std::memcpy(buffer->valueName, name, static_cast<size_t>(nameLength));
    buffer->valueNameLength = static_cast<uint32_t>(nameLength);
    return;
  }
  const bool subkey = !fromTreeMenu && row.subkey() && row.labelLength > 0;
  // The top node stands for no key, and the merged registry is no key to copy whole.
  const RegeditRole role = RegeditRoleOf(*node);
  if (!subkey && (role == RegeditRole::Top || role == RegeditRole::MergedRoot)) {
    RegeditTell(window, msg::RegistryNotCopyable, 1);
    return;
  }
  if (subkey) {
    char path[RegeditTextBuffer];
    int32_t length = 0;
    if (Status s = RegeditSubkeyPath(*node, TextPiece{row.label, row.labelLength}, path, &length); s != 0) {
      MessageBoxStatus(window, s);
      return;
    }
    std::memcpy(buffer->path, path, static_cast<size_t>(length));
    buffer->pathLength = static_cast<uint32_t>(length);
  } else {
    keyPath();
  }
  buffer->parentKey = node->rootKey;
}

void RegeditPasteItem(ControlHandle* control, int32_t fromTreeMenu) {
  BusyWhile busy(BusyRegistryPaste);
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  RegeditKeyNode* node = RegeditNodeOfItem(scene.current());
  if (!node || !node->ownerView) return;
  RegeditView& view = *node->ownerView;
  const RegeditCopyBuffer* buffer = view.copyBuffer;
  if (!buffer || buffer->pathLength == 0 || buffer->pathLength > RegistryPathMax) return;
  SessionHandle caller = view.registryHandle;

  OpenKey source(caller);
  if (!MergedRootSource(*buffer)) {
    if (Status s = HostRegistryOpenKey(caller, buffer->parentKey, buffer->path, static_cast<int32_t>(buffer->pathLength),
                                       source.out());
        s != 0) {
      MessageBoxStatus(window, s);
      return;
    }
  }
  const RegeditRow row = RegeditSelectedRow(scene.list());
  const bool intoSubkey = !fromTreeMenu && row.subkey() && row.labelLength > 0;
  RegeditNodeKey nodeKey(*node);
  if (nodeKey.status() != 0) {
    MessageBoxStatus(window, nodeKey.status());
    return;
  }
  OpenKey subkey(caller);
  if (intoSubkey) {
    if (Status s = HostRegistryOpenKey(caller, nodeKey.key(), row.label, row.labelLength, subkey.out()); s != 0) {
      MessageBoxStatus(window, s);
      return;
    }
  }
  const uint32_t from = source.get(), into = intoSubkey ? subkey.get() : nodeKey.key();

  if (buffer->valueNameLength > 0) {
    // Onto the value of the selected value row, by its name; otherwise under the copy's own.
    int32_t rowNameLength = 0;
    const char* rowName = row.value() ? RegeditRowValueName(row, &rowNameLength) : nullptr;
    const bool ontoRow = !intoSubkey && rowNameLength > 0;
    const char* target = ontoRow ? rowName : buffer->valueName;
    const auto targetLength = static_cast<int32_t>(ontoRow ? rowNameLength : buffer->valueNameLength);
    const auto copy = [&](int32_t keep) {
      return HostRegistryCopyEntry(caller, from, buffer->valueName, static_cast<int32_t>(buffer->valueNameLength),
                                   into, target, targetLength, keep, 0);
    };
    const bool done = RegeditReplaceConfirmed(window, msg::RegistryReplaceQuestion, 1, copy) == RegeditReplace::Done;
    source.Close();
    subkey.Close();
    nodeKey.Close();
    if (done) RegeditRefillValueList(control, node);
    return;
  }
  const auto copy = [&](int32_t keep) { return HostRegistryCopyKeyContents(caller, from, into, keep, 0); };
  const bool done = RegeditReplaceConfirmed(window, msg::RegistryMergeKeyQuestion, kKeyLines, copy) ==
                    RegeditReplace::Done;
  source.Close();
  subkey.Close();
  nodeKey.Close();
  if (done) RegeditAddRootNodes(window, scene.tree(), view.viewType);
}

}  // namespace zolzu2
