// The workers that the Explorer's command processor and its key handlers hand their
// commands to, reached through this one table: wiring/ fills it, a slot whose worker is a
// routine calls the routine vector, and a test puts a recorder in a slot for a while
// (tests/support/override.h).  A worker not built yet answers StatusNotSupported.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/routines.h"
#include "host/services.h"

namespace zolzu2 {

struct ExplorerWorkers {
  // (main control, node, 0 or the key's item)
  routine::ExplorerDeleteSelections::Sig* deleteSelections;
  routine::ExplorerRenameSelection::Sig* renameSelection;
  // (window, kind, libref or null, name or null)
  routine::ExplorerNewChooser::Sig* newChooser;
  routine::PromptNameDialog::Sig* promptName;
  routine::SubmitLibAssign::Sig* submitLibAssign;
  // (main control, node, 1 with EXPMSG)
  Status (*newFavoriteFolder)(ControlHandle* control, NodeData* node, int32_t withMessage);
  Status (*newFileref)(ControlHandle* control, NodeData* node);
  // (window, leaf, leaf length, open key, then the old item's texts or null and 0): the
  // command processor closes the key when the worker is done
  routine::ExplorerNewFolderItem::Sig* newFolderItem;
  routine::ExplorerNewCommandItem::Sig* newCommandItem;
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
  routine::CopySelectionTable::Sig* copySelectionTable;
  routine::IconSelector::Sig* iconSelector;
  // FIND's compare of a child node with the name looked for: a node class's own form of
  // its name where the tree's label does not hold it whole.
  TreeFindCompare* childNamed;
};

// The table in use.
ExplorerWorkers& Workers();

}  // namespace zolzu2
