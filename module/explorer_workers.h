// The workers that the Explorer's command processor hands its commands to.  Each is
// reached through this one table, so that a worker built later takes its place here and
// tests can put recorders in; a worker not built yet answers StatusNotSupported.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/services.h"

namespace zolzu2 {

struct ExplorerWorkers {
  // (main control, node, 0)
  Status (*deleteSelections)(ControlHandle* control, NodeData* node, void* item);
  Status (*renameSelection)(ControlHandle* control, NodeData* node, void* item);
  // (window, kind, libref or null, name or null)
  Status (*newChooser)(HostFrame* window, int32_t kind, const char* libref, CountedName* name);
  Status (*promptName)(HostFrame* window, const char* libref);
  Status (*submitLibAssign)(void* window, void* work);
  // (main control, node, 1 with EXPMSG)
  Status (*newFavoriteFolder)(ControlHandle* control, NodeData* node, int32_t withMessage);
  Status (*newFileref)(ControlHandle* control, NodeData* node);
  // (window, leaf, leaf length, open key, then the old item's texts or null and 0): the
  // worker owns the key
  Status (*newFolderItem)(HostFrame* window, const char* leaf, int32_t length, uint32_t key, const char* oldName,
                          int32_t oldLength);
  Status (*newCommandItem)(HostFrame* window, const char* leaf, int32_t length, uint32_t key, const char* oldName,
                           int32_t oldLength, const char* oldCommand, int32_t oldCommandLength);
  Status (*newPointerItem)(HostFrame* window, const char* leaf, int32_t length, uint32_t key, int32_t type,
                           const char* oldName, int32_t oldLength, const char* oldTarget, int32_t oldTargetLength);
  Status (*optionsWindow)(HostFrame* window, uint32_t* changed);
  // (window, main control, tree, list, node)
  Status (*copySelections)(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                           NodeData* node);
  Status (*pasteSelections)(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                            NodeData* node);
  Status (*duplicateSelections)(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                                NodeData* node);
  Status (*openMatchingItems)(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                              NodeData* node);
  Status (*selectMatchingRows)(HostFrame* window, ControlHandle* list, const char* pattern, int32_t column);
  Status (*copySelectionTable)(ControlHandle* list);
  int32_t (*iconSelector)(HostFrame* window, int32_t icon);
};

// The table in use; the built workers fill it in, tests change it for a while.
ExplorerWorkers& Workers();
// The table as the module makes it.
ExplorerWorkers DefaultWorkers();

}  // namespace zolzu2
