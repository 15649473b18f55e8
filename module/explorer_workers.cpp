#include "module/explorer_workers.h"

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
  w.copySelections = Placeholder(w.copySelections);
  w.pasteSelections = Placeholder(w.pasteSelections);
  w.duplicateSelections = Placeholder(w.duplicateSelections);
  w.openMatchingItems = Placeholder(w.openMatchingItems);
  w.selectMatchingRows = Placeholder(w.selectMatchingRows);
  w.copySelectionTable = Placeholder(w.copySelectionTable);
  w.iconSelector = &IconSelector;
  return w;
}

ExplorerWorkers& Workers() {
  static ExplorerWorkers workers = DefaultWorkers();
  return workers;
}

}  // namespace zolzu2
