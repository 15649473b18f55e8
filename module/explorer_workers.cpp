/*
 * Fills the table of functions through which Explorer commands reach their workers, and keeps the
 * one shared copy of it. Most entries point straight at the routine that does the work. The three
 * that receive an open registry key go through small wrappers here, which run the item routine and
 * then close the key. Entries without a routine get a placeholder of the same signature.
 */
#include "module/explorer_workers.h"

#include "explorer/selection_workers.h"
#include "explorer_nodes/favorites.h"
#include "module/host_calls.h"
#include "module/not_built.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

// The command processor hands over the key it opened; the items close it when done.
Status NewFolderWorker(HostFrame* window, const char* leaf, int32_t length, uint32_t key, const char* oldName,
                       int32_t oldLength) {
  // The status is kept across the close, so the caller gets the item's result; the key is closed
  // on failure too, and the close's own result is dropped.
  const Status s = ExplorerNewFolderItem(window, leaf, length, key, oldName, oldLength);
  HostRegistryCloseKey(Session(), key);
  return s;
}
Status NewCommandWorker(HostFrame* window, const char* leaf, int32_t length, uint32_t key, const char* oldName,
                        int32_t oldLength, const char* oldCommand, int32_t oldCommandLength) {
  const Status s = ExplorerNewCommandItem(window, leaf, length, key, oldName, oldLength, oldCommand, oldCommandLength);
  HostRegistryCloseKey(Session(), key);
  return s;
}
Status NewPointerWorker(HostFrame* window, const char* leaf, int32_t length, uint32_t key, int32_t type,
                        const char* oldName, int32_t oldLength, const char* oldTarget, int32_t oldTargetLength) {
  const Status s =
      ExplorerNewPointerItem(window, leaf, length, key, type, oldName, oldLength, oldTarget, oldTargetLength);
  HostRegistryCloseKey(Session(), key);
  return s;
}

}  // namespace

ExplorerWorkers DefaultWorkers() {
  ExplorerWorkers w{};
  // The member is still null from the braces above; passing it gives Placeholder the signature to
  // match.
  w.deleteSelections = Placeholder(w.deleteSelections);
  w.renameSelection = Placeholder(w.renameSelection);
  w.newChooser = &ExplorerNewChooser;
  w.promptName = &PromptNameDialog;
  w.submitLibAssign = &SubmitLibAssign;
  w.newFavoriteFolder = &ExplorerNewFavoriteFolder;
  w.newFileref = &ExplorerNewFileref;
  w.newFolderItem = &NewFolderWorker;
  w.newCommandItem = &NewCommandWorker;
  w.newPointerItem = &NewPointerWorker;
  w.optionsWindow = Placeholder(w.optionsWindow);
  w.copySelections = &ExplorerCopySelections;
  w.pasteSelections = Placeholder(w.pasteSelections);
  w.duplicateSelections = Placeholder(w.duplicateSelections);
  w.openMatchingItems = &OpenMatchingItems;
  w.selectMatchingRows = &SelectMatchingRows;
  w.copySelectionTable = &CopySelectionTable;
  w.iconSelector = &IconSelector;
  return w;
}

ExplorerWorkers& Workers() {
  // Built on the first call and returned by reference, so a changed entry stays in force for later
  // callers until it is put back. DefaultWorkers gives a fresh table to restore from.
  static ExplorerWorkers workers = DefaultWorkers();
  return workers;
}

}  // namespace zolzu2
