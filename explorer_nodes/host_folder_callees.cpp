#include "explorer_nodes/host_folders.h"

namespace zolzu2 {

namespace {

template <class R, class... A>
R NotBuilt(A...) {
  return static_cast<R>(StatusNotSupported);
}

template <class R, class... A>
auto Placeholder(R (*)(A...)) -> R (*)(A...) {
  return &NotBuilt<R, A...>;
}

}  // namespace

HostFolderCallees DefaultHostFolderCallees() {
  HostFolderCallees c{};
  c.viewHandler = Placeholder(c.viewHandler);
  c.itemCallback = Placeholder(c.itemCallback);
  c.dndCallback = Placeholder(c.dndCallback);
  c.nodeCommand = Placeholder(c.nodeCommand);
  c.keyEvent = Placeholder(c.keyEvent);
  c.copyMove = Placeholder(c.copyMove);
  c.registryRenamePath = Placeholder(c.registryRenamePath);
  return c;
}

HostFolderCallees& HostFolderCalleeTable() {
  static HostFolderCallees table = DefaultHostFolderCallees();
  return table;
}

}  // namespace zolzu2
