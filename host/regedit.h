// The registry editor's records.  The window that embeds the editor's node-list control
// owns the view (zero-filled, the node-list control's attribute 26); every tree item of
// the editor carries a key node as its user datum.  The host reads both: the view's
// options and search text, the key node's root and path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/callbacks.h"
#include "host/context.h"
#include "host/nodes.h"

struct RegeditCopyBuffer;
struct RegeditItemBatch;

inline constexpr int32_t RegeditTextBuffer = 256;  // a key path, a name, the search text

struct RegeditView {
  ControlHandle* ownerControl;
  SessionHandle registryHandle;  // first argument of the registry services; owns the editor's records
  uint32_t systemWritable;       // the option words, handed to the registry-file module
  uint32_t fullStatus;
  uint32_t viewHex;   // unsigned values in hexadecimal
  uint32_t viewType;  // RegeditTwoRoots or RegeditMergedView
  uint32_t findFlags;
  char findText[RegeditTextBuffer];  // zero-filled; empty: no search yet
  uint32_t reserved0;
  RegeditCopyBuffer* copyBuffer;
  // The editor's own: the callback pair every key node's item shares, and how many key
  // nodes the tree holds; the pair goes with the last of them.
  CallbackHandle treeEvents;
  CallbackHandle listEvents;
  int64_t liveNodes;
};
// Where COPYKEY or COPYVAL found its item: nothing is read until the paste.  Made from
// the view's pool on the first copy and kept for the view's life.
struct RegeditCopyBuffer {
  uint32_t parentKey;  // the rootKey of the node the item was copied from
  char path[RegeditTextBuffer];  // below parentKey; not terminated
  uint32_t pathLength;           // 0: nothing to paste
  char valueName[RegeditTextBuffer];
  uint32_t valueNameLength;  // 0: a key was copied
};
static_assert(offsetof(RegeditCopyBuffer, pathLength) == 260 && offsetof(RegeditCopyBuffer, valueName) == 264);
static_assert(offsetof(RegeditCopyBuffer, valueNameLength) == 520 && sizeof(RegeditCopyBuffer) == 524);

static_assert(offsetof(RegeditView, registryHandle) == 8 && offsetof(RegeditView, systemWritable) == 16);
static_assert(offsetof(RegeditView, viewType) == 28 && offsetof(RegeditView, findText) == 36);
static_assert(offsetof(RegeditView, copyBuffer) == 296 && sizeof(RegeditView) == 328);

// What the window that owns a view gives back when the view goes: the copy buffer, a
// block of the registry handle's pool.
inline void RegeditViewRelease(RegeditView& view) {
  if (view.copyBuffer && view.registryHandle) {
    MemoryPool* pool = view.registryHandle->owner.pool;
    pool->free(pool, view.copyBuffer, 0, PoolFlagsFree);
  }
  view.copyBuffer = nullptr;
}

// HostSetBusy's kind while the editor works.
inline constexpr int32_t BusyRegistryEditor = 4;
inline constexpr int32_t BusyRegistryPaste = 8;

inline constexpr uint32_t RegeditTwoRoots = 1;    // ZOL_REGISTRY over HKEY_SYSTEM_ROOT and HKEY_USER_ROOT
inline constexpr uint32_t RegeditMergedView = 2;  // one root for the merged registry

// Bits of RegeditKeyNode::nodeFlags.
inline constexpr uint32_t RegeditNodeLoaded = 1;  // the subkeys are in the tree
inline constexpr uint32_t RegeditNodeTop = 2;     // ZOL_REGISTRY of the two-root view: no key
inline constexpr uint32_t RegeditNodeMerged = 4;  // the one root of the merged view: key 0

struct RegeditKeyNode {
  uint32_t openKey;    // 0 while not open; only a node made from a path keeps one
  uint32_t rootKey;    // RegistryRootMerged, RegistryRootSystem or RegistryRootUser
  uint32_t rootFlags;  // RegistryReadOnly or RegistryWritable, as last read
  char keyPath[RegeditTextBuffer];  // below rootKey, names joined by '\'; not terminated
  uint32_t keyPathLength;
  uint32_t nodeFlags;
  RegeditView* ownerView;
  uint32_t hasSubkeys;
  uint32_t reserved0;
  // The editor's own: the block that holds the node's tree item with those made with it.
  RegeditItemBatch* batch;
};
static_assert(offsetof(RegeditKeyNode, keyPath) == 12 && offsetof(RegeditKeyNode, keyPathLength) == 268);
static_assert(offsetof(RegeditKeyNode, nodeFlags) == 272 && offsetof(RegeditKeyNode, ownerView) == 280);
static_assert(offsetof(RegeditKeyNode, hasSubkeys) == 288 && sizeof(RegeditKeyNode) == 304);
