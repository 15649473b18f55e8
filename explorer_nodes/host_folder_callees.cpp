#include "explorer_nodes/host_folders.h"
#include "explorer_nodes/host_folder_menus.h"

#include "module/not_built.h"

namespace zolzu2 {

HostFolderCallees DefaultHostFolderCallees() {
  HostFolderCallees c{};
  c.viewHandler = &HostFolderViewHandler;
  c.itemCallback = Placeholder(c.itemCallback);
  c.dndCallback = Placeholder(c.dndCallback);
  c.nodeCommand = &HostFolderNodeCommand;
  c.keyEvent = &FolderKeyEvent;
  c.copyMove = Placeholder(c.copyMove);
  c.folderCommand = &HostFolderCommand;
  c.listKeys = &MemberListKeys;
  c.copyMoveFromMenu = Placeholder(c.copyMoveFromMenu);
  c.registryRenamePath = Placeholder(c.registryRenamePath);
  return c;
}

HostFolderCallees& HostFolderCalleeTable() {
  static HostFolderCallees table = DefaultHostFolderCallees();
  return table;
}

}  // namespace zolzu2
