#include "module/explorer_workers.h"

#include "explorer/selection_workers.h"
#include "explorer_nodes/favorites.h"
#include "module/not_built.h"
#include "module/routines.h"

namespace zolzu2 {

ExplorerWorkers DefaultWorkers() {
  ExplorerWorkers w{};
  w.deleteSelections = Placeholder(w.deleteSelections);
  w.renameSelection = Placeholder(w.renameSelection);
  w.newChooser = &ExplorerNewChooser;
  w.promptName = &PromptNameDialog;
  w.submitLibAssign = &SubmitLibAssign;
  w.newFavoriteFolder = &ExplorerNewFavoriteFolder;
  w.newFileref = Placeholder(w.newFileref);
  w.newFolderItem = Placeholder(w.newFolderItem);
  w.newCommandItem = Placeholder(w.newCommandItem);
  w.newPointerItem = Placeholder(w.newPointerItem);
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
  static ExplorerWorkers workers = DefaultWorkers();
  return workers;
}

}  // namespace zolzu2
