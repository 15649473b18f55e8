/*
 * Fills a table of functions on first use and hands every caller the same instance by reference,
 * so the node handler calls through its entries; keyEvent gets FolderKeyEvent, the others get
 * Placeholder results.
 */
#include "explorer_nodes/host_folders.h"

#include "module/not_built.h"

namespace zolzu2 {

HostFolderCallees DefaultHostFolderCallees() {
  HostFolderCallees c{};
  c.viewHandler = Placeholder(c.viewHandler);
  c.itemCallback = Placeholder(c.itemCallback);
  c.dndCallback = Placeholder(c.dndCallback);
  c.nodeCommand = Placeholder(c.nodeCommand);
  c.keyEvent = &FolderKeyEvent;
  c.copyMove = Placeholder(c.copyMove);
  c.registryRenamePath = Placeholder(c.registryRenamePath);
  return c;
}

HostFolderCallees& HostFolderCalleeTable() {
  static HostFolderCallees table = DefaultHostFolderCallees();
  return table;
}

}  // namespace zolzu2
