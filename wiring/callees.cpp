// The callee tables of the floors below, filled here, above every subsystem: the one
// place that knows who does each piece of work.  A slot whose callee is a routine calls
// the routine vector's entry, so that the routine built later, or a stand-in a test puts
// in the vector, is reached with no change here; a slot whose callee is no routine names
// the function, or kNotBuilt until it is built.
#include "explorer/explorer_workers.h"
#include "explorer/key_events.h"
#include "explorer/selection_workers.h"
#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folder_menus.h"
#include "explorer_nodes/host_folders.h"
#include "explorer_ops/object_ops.h"
#include "explorer_options/explorer_options.h"
#include "module/not_built.h"
#include "module/routine_vector.h"
#include "properties/member_page.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

template <class R>
constexpr auto Routine = &ThroughVector<R>::Call;

}  // namespace

ExplorerWorkers& Workers() {
  static ExplorerWorkers table{
      .deleteSelections = Routine<routine::ExplorerDeleteSelections>,
      .renameSelection = Routine<routine::ExplorerRenameSelection>,
      .newChooser = Routine<routine::ExplorerNewChooser>,
      .promptName = Routine<routine::PromptNameDialog>,
      .submitLibAssign = Routine<routine::SubmitLibAssign>,
      .newFavoriteFolder = &ExplorerNewFavoriteFolder,
      .newFileref = &ExplorerNewFileref,
      .newFolderItem = Routine<routine::ExplorerNewFolderItem>,
      .newCommandItem = Routine<routine::ExplorerNewCommandItem>,
      .newPointerItem = &ExplorerNewPointerItem,
      .optionsWindow = &ExplorerOptionsWindow,
      .copySelections = &ExplorerCopySelections,
      .pasteSelections = &ExplorerPasteSelections,
      .duplicateSelections = &ExplorerDuplicateSelections,
      .openMatchingItems = &OpenMatchingItems,
      .selectMatchingRows = &SelectMatchingRows,
      .copySelectionTable = Routine<routine::CopySelectionTable>,
      .iconSelector = Routine<routine::IconSelector>,
      .childNamed = &FolderChildNamed,
  };
  return table;
}

KeyEventCallees& KeyEventCalleeTable() {
  static KeyEventCallees table{
      .propSheetLibrary = Routine<routine::PropSheetLibrary>,
      .propSheetFileref = Routine<routine::PropSheetFileref>,
      .propSheetMember = Routine<routine::PropSheetMember>,
      .propSheetCatalogEntry = Routine<routine::PropSheetCatalogEntry>,
      .hostFileRename = Routine<routine::HostFileRename>,
      .hostFileDelete = Routine<routine::HostFileDelete>,
      .deleteMember = Routine<routine::DeleteMember>,
      .renameMember = Routine<routine::RenameMember>,
      .folderRegistryMarkDeleted = &FolderRegistryMarkDeleted,
      .favoriteFolderRename = &FavoriteFolderRename,
  };
  return table;
}

HostFolderCallees& HostFolderCalleeTable() {
  static HostFolderCallees table{
      .viewHandler = &HostFolderViewHandler,
      .itemCallback = &HostFolderDndCallback,
      .dndCallback = Routine<routine::HostFileDndCallback>,
      .nodeCommand = &HostFolderNodeCommand,
      .keyEvent = &FolderKeyEvent,
      .copyMove = &HostFileCopyMove,
      .folderCommand = &HostFolderCommand,
      .listKeys = &MemberListKeys,
      .copyMoveFromMenu = Routine<routine::HostFileCopyMoveFromMenu>,
      .favoriteCopyMove = &FavoriteFileCopyMove,
      .registryRenamePath = &FolderRegistryRenamePath,
  };
  return table;
}

RegeditCallees& RegeditCalleeTable() {
  static RegeditCallees table{
      .popupMenu = &RegeditPopupMenu,
      .treeMenuAction = &RegeditTreeMenuAction,
      .dispatchCommand = &RegeditDispatchCommand,
      .listEvent = &RegeditListEvent,
      // Value dialogs and typed editing.
      .editValue = &RegeditEditValue,
      .modifyValue = &RegeditModifyValue,
      // New keys, deletion, copy and paste, renaming.
      .newKey = &RegeditNewKey,
      .deleteKey = &RegeditDeleteKey,
      .deleteValue = &RegeditDeleteValue,
      .copyItem = &RegeditCopyItem,
      .pasteItem = &RegeditPasteItem,
      .renameItem = &RegeditRenameItem,
      .renameKeyInPlace = &RegeditRenameKeyInPlace,
      .renameValueInPlace = &RegeditRenameValueInPlace,
      // Registry files, the Options dialog and Find.
      .registryFile = &RegeditRegistryFile,
      .optionsDialog = &RegeditOptionsDialog,
      .findFirst = &RegeditFindFirst,
      .findNext = &RegeditFindNext,
  };
  return table;
}

MemberPageCallees& MemberPageCalleeTable() {
  static MemberPageCallees table{
      .resolveMemberName = Routine<routine::ResolveMemberName>,
  };
  return table;
}

ExplorerOptionsCallees& ExplorerOptionsCalleeTable() {
  static ExplorerOptionsCallees table{
      .typeEditor = &ExplorerTypeEditor,
  };
  return table;
}

}  // namespace zolzu2
