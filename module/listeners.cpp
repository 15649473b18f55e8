// The listener list: controls of other modules that want to be told of events by id.
// Newest registrations come first, so a notification reaches them first.
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

bool Listed(const ExplorerRecord* record, const ListenerNode* node) {
  for (const ListenerNode* n = record->listenerHead; n != nullptr; n = n->next)
    if (n == node) return true;
  return false;
}

void Unlink(ExplorerRecord* record, ListenerNode* node) {
  if (node->next) node->next->prev = node->prev;
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    record->listenerHead = node->next;
  }
  HostFree(node);
}

// While a notification walks the list, a removed node only loses its control; it is
// unlinked when the outermost walk ends, so no walk steps onto freed memory.
void Remove(ExplorerRecord* record, ListenerNode* node) {
  if (record->listenerWalks == 0) {
    Unlink(record, node);
    return;
  }
  node->object = nullptr;
  record->listenerRemovedInWalk = 1;
}

void SweepRemoved(ExplorerRecord* record) {
  record->listenerRemovedInWalk = 0;
  for (ListenerNode* n = record->listenerHead; n != nullptr;) {
    ListenerNode* next = n->next;
    if (n->object == nullptr) Unlink(record, n);
    n = next;
  }
}

}  // namespace

Status ListenerAdd(uint64_t id, ControlHandle* object, ListenerNode** out) {
  ExplorerRecord* record = ReachExplorerRecord();
  // A listener without a control could never be told anything.
  if (record == nullptr || object == nullptr) return StatusFailed;
  auto* node = static_cast<ListenerNode*>(HostAllocate(sizeof(ListenerNode)));
  if (node == nullptr) return StatusFailed;
  *node = ListenerNode{object, id, nullptr, record->listenerHead};
  if (record->listenerHead) record->listenerHead->prev = node;
  record->listenerHead = node;
  if (out) *out = node;
  return 0;
}

Status ListenerRemove(ListenerNode* node) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr || node == nullptr) return StatusFailed;
  // A node removed already is no longer listed (or, during a walk, has no control).
  if (!Listed(record, node) || node->object == nullptr) return StatusFailed;
  Remove(record, node);
  return 0;
}

Status ListenerNotify(uint64_t id, void* unused, void* data, uint32_t length) {
  (void)unused;
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusFailed;
  ++record->listenerWalks;
  for (ListenerNode* n = record->listenerHead; n != nullptr; n = n->next) {
    if (n->id != id || n->object == nullptr) continue;
    // The receiver reads the two entries by position: the data, then its length.
    ControlAttribute list[2] = {};
    list[0].value = reinterpret_cast<intptr_t>(data);
    list[1].value = length;
    ControlMethods(n->object, ListenerNotice, list, 2);
  }
  if (--record->listenerWalks == 0 && record->listenerRemovedInWalk) SweepRemoved(record);
  return 0;
}

Status ListenerRemoveAll(uint64_t id) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusFailed;
  for (ListenerNode* n = record->listenerHead; n != nullptr;) {
    ListenerNode* next = n->next;
    if (n->id == id && n->object != nullptr) Remove(record, n);
    n = next;
  }
  return 0;
}

}  // namespace zolzu2
