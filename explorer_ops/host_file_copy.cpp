// Copying one host file into a folder, under its own name (routine 40) or a name the
// caller gives (routine 52, one file of a folder copy).
//
// Nothing at the target is removed before the copy: the host replaces a file only by
// renaming a complete copy over it, so a copy that fails leaves the old target whole, and
// it never copies a file onto itself.  The module still tells the user so before it asks
// anything, by the texts and by the paths the host resolves them to.
#include <cstring>

#include "explorer_ops/host_file_paths.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kAnyNodeType[] = "        ";

Status SameFile(HostFrame* window, PathText target) {
  if (!window) return StatusFailed;
  PathBox(window, msg::CopyOntoItself, target, msg::CopyMessageTitle, kStopStyle);
  return StatusCancelled;
}

// 0 to copy; otherwise why not, after telling or asking the user.  A folder (or what is
// both) at the target is refused; a file is replaced only after the user's OK.
Status ConfirmReplace(PathText target, HostFrame* window) {
  AssignedFileref fileref(kZeroFileref);
  fileref.Assign(FilerefEngineDisk, target.text, target.length);
  if (HostFilerefExists(fileref.name(), Session()) != 0) return 0;
  FileInfoRecord info{};
  const bool known = HostFileInfo(0, fileref.name(), Session(), FileInfoAttributesAndPath, 0, &info) == 0;
  const bool folder = known && (info.attributes & FileAttributeFolder) != 0;
  if (folder) {
    const bool both = (info.attributes & FileAttributeFile) != 0;
    if (window) {
      const PathText existing = info.path ? PathText{info.path, info.pathLength} : target;
      TwoLinePathBox(window, msg::CopyRefusedTitle, both ? msg::TargetBothKinds : msg::TargetIsFolder, existing,
                     both ? msg::TargetBothKindsNote : msg::TargetIsFolderNote, kStopStyle);
    }
    return StatusCancelled;
  }
  if (!window) return StatusFailed;
  // The file that is there, as the host names it: in a library, a member's file may be
  // spelled otherwise than the target (another case, the other extension of its kind).
  const PathText existing = known && info.path && info.pathLength > 0 ? PathText{info.path, info.pathLength} : target;
  return PathBox(window, msg::FolderExists, existing, msg::ExistsQuestionTitle, kConfirmStyle) == AnswerOk
             ? 0
             : StatusCancelled;
}

// Which of the paths is at fault when the host's copy failed with `copied`; a folder
// that changed since it was listed, or a full disk, is what the host says it is.
Status Diagnose(PathText source, PathText folder, Status copied) {
  if (StopsTheRun(copied)) return copied;
  if (Status s = PathExists(folder)) return s;
  if (HostPathIsFolder(RecordOf(folder), kAnyNodeType) != 0) return StatusHostFileError;
  if (Status s = PathExists(source)) return s;
  return copied;
}

}  // namespace

Status CopyFileInto(PathText source, PathText folder, PathText name, int32_t notify, HostFrame* window,
                    int32_t replaceMode, SameFileTest test) {
  char target[PathTextSize];
  int32_t targetLength = kHostPathMax;
  if (Status s = HostJoinPath(target, &targetLength, name.text, name.length, nullptr, folder.text, folder.length))
    return s;
  if (targetLength <= 0 || targetLength > kHostPathMax) return StatusPathTooLong;
  target[targetLength] = '\0';
  const PathText to{target, targetLength};

  const bool same = test == SameFileTest::FullPaths
                        ? SamePath(source, to)
                        : SameHostPath(source.text, source.length, target, targetLength);
  if (same) return SameFile(window, to);
  if (replaceMode != ReplaceAll || notify != 0)
    if (Status s = ConfirmReplace(to, window)) return s;

  const Status copied = HostCopyPath(source.text, source.length, target, targetLength, Session());
  if (copied == 0) {
    if (notify != 0) PostPathNotice(PathAdded, target, targetLength);
    return 0;
  }
  // One file under two names (a hard link): the host refuses it, as the user is told.
  if (StatusIs(copied, StatusSameFile)) return SameFile(window, to);
  return Diagnose(source, folder, copied);
}

Status HostFileCopyToFolder(PathRecord source, PathRecord targetFolder, int32_t notify, HostFrame* window,
                            int32_t replaceMode) {
  CopyPaths p;
  if (Status s = ReadCopyPaths(source, targetFolder, nullptr, &p)) return s;
  return CopyFileInto(p.source, p.folder, p.name, notify, window, replaceMode);
}

Status HostFileTransferItem(PathRecord source, PathRecord targetFolder, PathRecord name, int32_t notify,
                            HostFrame* window, int32_t replaceMode) {
  CopyPaths p;
  if (Status s = ReadCopyPaths(source, targetFolder, &name, &p)) return s;
  return CopyFileInto(p.source, p.folder, p.name, notify, window, replaceMode);
}

}  // namespace zolzu2
