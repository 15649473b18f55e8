// Registry files: the editor asks for a file with the host's Open or Save dialog and
// hands it, through a fileref, to the registry-file module, which alone knows the format.
// The fileref lives for one call, whatever the module answers.
#include "host/files.h"
#include "host/messages.h"
#include "host/siblings.h"
#include "module/message_boxes.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

constexpr int32_t kDescriptionCapacity = 34;
constexpr char kRegistryPattern[] = "*.zolxreg";
constexpr char kAllPattern[] = "*.*";
constexpr char kNoEngine[] = "        ";

// The fileref of the chosen path, and the module loaded; a failure of either is shown
// and answered, for the module's routine would be called with nothing behind it.
Status Prepare(HostFrame* window, AssignedFileref& fileref, const char* path, int32_t length) {
  Status s = fileref.Assign(kNoEngine, path, length);
  if (s == 0) {
    const Status loaded = host::LoadSibling<host::sib::module::ZOLXAA>();
    s = loaded < 0 ? loaded : 0;
  }
  if (s != 0) MessageBoxStatus(window, s);
  return s;
}

// The key node of the node-list control's current item.
RegeditKeyNode* CurrentNode(const RegeditScene& scene) { return RegeditNodeOfItem(scene.current()); }

// One text of a filter list, from the catalog.
struct Description {
  char text[kDescriptionCapacity] = {};
  MessageLine line{};
  explicit Description(msg::MessageId id) {
    line = {static_cast<uint32_t>(MessageText(text, kDescriptionCapacity, id)), 0, text};
  }
};

// The Open dialog (the registry files and all files) or, to export, the Save dialog.
Status ChooseFile(HostFrame* window, RegeditFileCommand command, OpenFileResult* result) {
  const Description registryFiles(msg::RegistryFilesName), allFiles(msg::AllFilesName);
  const MessageLine patterns[] = {{sizeof kRegistryPattern - 1, 0, kRegistryPattern},
                                  {sizeof kAllPattern - 1, 0, kAllPattern}};
  const MessageLine names[] = {registryFiles.line, allFiles.line};
  if (command == RegeditFileCommand::Export) {
    const FileFilterList patternList{1, 0, patterns}, nameList{1, 0, names};
    return HostSaveFileDialog(window, result, 0, nullptr, &patternList, &nameList, 0);
  }
  const FileFilterList patternList{2, 0, patterns}, nameList{2, 0, names};
  return HostOpenFileDialog(window, result, 0, nullptr, &patternList, &nameList, OpenFileFile);
}

}  // namespace

Status RegeditImportFile(ControlHandle* control, HostFrame* window, RegeditKeyNode* node, const char* path,
                         int32_t length) {
  if (!node || !node->ownerView) return StatusFailed;
  AssignedFileref fileref;
  if (const Status s = Prepare(window, fileref, path, length)) return s;
  const RegeditView& view = *node->ownerView;
  return ZOLXAAImportFile(fileref.name(), view.systemWritable, view.fullStatus, 0, 0, window, control);
}

Status RegeditExportFile(ControlHandle* control, const OpenFileResult* result) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = CurrentNode(scene);
  if (!node || !result) return StatusFailed;
  AssignedFileref fileref;
  if (const Status s = Prepare(scene.window(), fileref, result->path, result->length)) return s;
  const int32_t keyOnly = (result->flags & OpenFileKeyOnly) ? 1 : 0;
  // The merged root stands for key 0 itself, both registries as it shows them; its path
  // below key 0 would name the system registry's root alone.
  const int32_t pathLength =
      RegeditRoleOf(*node) == RegeditRole::MergedRoot ? 0 : static_cast<int32_t>(node->keyPathLength);
  return ZOLXAAExportFile(fileref.name(), keyOnly, node->rootKey, node->keyPath, pathLength, scene.window(), control);
}

Status RegeditUninstallFile(ControlHandle* control, const char* path, int32_t length) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = CurrentNode(scene);
  if (!node || !node->ownerView) return StatusFailed;
  AssignedFileref fileref;
  if (const Status s = Prepare(scene.window(), fileref, path, length)) return s;
  const RegeditView& view = *node->ownerView;
  return ZOLXAAUninstallFile(fileref.name(), view.systemWritable, view.fullStatus, scene.window(), control);
}

Status RegeditCompareFile(ControlHandle* control, const char* path, int32_t length) {
  const RegeditScene scene(control);
  RegeditKeyNode* node = CurrentNode(scene);
  if (!node || !node->ownerView) return StatusFailed;
  AssignedFileref fileref;
  if (const Status s = Prepare(scene.window(), fileref, path, length)) return s;
  return ZOLXAACompareFile(fileref.name(), node->ownerView->systemWritable, scene.window(), control);
}

Status RegeditRegistryFile(ControlHandle* control, RegeditKeyNode* node, RegeditFileCommand command) {
  if (!node || !node->ownerView) return StatusFailed;
  const RegeditScene scene(control);
  HostFrame* window = scene.window();
  OpenFileResult result{};
  if (const Status chosen = ChooseFile(window, command, &result)) return chosen;
  switch (command) {
    case RegeditFileCommand::Import: {
      const Status s = RegeditImportFile(control, window, node, result.path, result.length);
      RegeditAddRootNodes(window, scene.tree(), node->ownerView->viewType);
      return s;
    }
    case RegeditFileCommand::Export: return RegeditExportFile(control, &result);
    case RegeditFileCommand::Uninstall: {
      const Status s = RegeditUninstallFile(control, result.path, result.length);
      RegeditAddRootNodes(window, scene.tree(), node->ownerView->viewType);
      return s;
    }
    case RegeditFileCommand::Compare: return RegeditCompareFile(control, result.path, result.length);
  }
  return StatusFailed;
}

}  // namespace zolzu2
