// Copying a host folder tree into a folder (routine 41), one level at a time (routine 51).
//
// A level makes the new folder in the target folder and copies the source folder's
// entries into it, in the order the host lists them: files through routine 52's copy,
// sub-folders through a level of their own.  The source is listed before anything is made,
// and a target that is the source or lies inside it is refused, so a copy never meets
// what it made.  Links are listed as files and copied as links: a copy never follows one
// out of its tree.  The depth is bounded by the path buffers: each level adds at least
// two bytes to a path of at most kHostPathMax, and holds one listing.
//
// A folder the copy makes takes its source's permission bits, never its set-user-ID or
// set-group-ID bits; a folder merged into keeps its own.
//
// An entry that failed and that the user let go (or, with no window, any such entry) is
// skipped; the copy then answers StatusPartialCopy, never 0, so that no caller deletes a
// source it did not copy whole.
#include <cstring>
#include <string>

#include "explorer_ops/host_file_paths.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kBlankField[] = "        ";
constexpr char kAnyNodeType[] = "        ";
// The host's other answer for an entry it could not copy, skipped as StatusHostFileError is.
constexpr Status kEntryNotCopied = 0x1006;

Status TransferLevel(PathText source, PathText target, PathText name, HostFrame* window, int32_t* state);
Status CopyEntries(const HostFolderEntry* listing, PathText created, HostFrame* window, int32_t* state,
                   int32_t replaceMode);

Status OntoItself(HostFrame* window, PathText source) {
  if (!window) return StatusFailed;
  PathBox(window, msg::CopyOntoItself, source, msg::CopyMessageTitle, kStopStyle);
  return StatusCancelled;
}

// The target folder is the source, by its text or by the path the host resolves it to,
// or lies inside it.  The source's full path is kept for the later test of the new folder.
bool TargetWithinSource(PathText source, PathText target, std::string* sourceFull) {
  if (SameHostPath(source.text, source.length, target.text, target.length)) return true;
  std::string targetFull;
  return FullPathOf(source, sourceFull) && FullPathOf(target, &targetFull) &&
         FullPathWithin(targetFull, *sourceFull);
}

Status RequireTargetFolder(PathText target, HostFrame* window) {
  const Status notFolder = HostPathIsFolder(RecordOf(target), kAnyNodeType);
  if (notFolder == 0) return 0;
  if (Status missing = PathExists(target)) {
    MessageBoxStatus(window, missing);
    return StatusCancelled;
  }
  if (!window) return notFolder;
  PathBox(window, msg::TargetNotAFolder, target, msg::CopyMessageTitle, kStopStyle);
  return StatusCancelled;
}

// What to do about a folder of the new folder's name that exists already: a file there
// (or what is both) is refused; a folder is merged into after the user's answer, which
// sets the replace mode of the level's files.
Status ConfirmMerge(PathText made, HostFrame* window, int32_t* state, int32_t* replaceMode, bool* existed) {
  AssignedFileref fileref(kZeroFileref);
  fileref.Assign(FilerefEngineDisk, made.text, made.length);
  if (HostFilerefExists(fileref.name(), Session()) != 0) return 0;
  *existed = true;
  FileInfoRecord info{};
  if (HostFileInfo(0, fileref.name(), Session(), FileInfoAttributes, 0, &info) == 0 &&
      (info.attributes & FileAttributeFile) != 0) {
    const bool both = (info.attributes & FileAttributeFolder) != 0;
    if (window)
      TwoLinePathBox(window, msg::CopyRefusedTitle, both ? msg::TargetBothKinds : msg::TargetIsFile, made,
                     both ? msg::TargetBothKindsNote : msg::TargetIsFileNote, kStopStyle);
    return StatusCancelled;
  }
  if (!window) {
    const Insert inserts[] = {ins::Text(made.text, made.length)};
    HostSetStatusInserts(inserts, 1);
    return StatusPathExists;
  }
  if (!state) return 0;
  if (*state == TransferYesToAll) {
    *replaceMode = ReplaceAll;
    return 0;
  }
  if (*state != TransferAsk) return 0;
  switch (PathBox(window, msg::FolderExists, made, msg::ExistsQuestionTitle, kMergeStyle)) {
    case AnswerYes:
      *replaceMode = ReplaceAfterYes;
      return 0;
    case AnswerYesToAll:
      *state = TransferYesToAll;
      *replaceMode = ReplaceAll;
      return 0;
    case AnswerCancel:
      *state = TransferCancelled;
      return StatusCancelled;
    default:
      return StatusCancelled;
  }
}

// Steps before anything is copied: the checks, the question, and the new folder made (or
// found, when the user let the copy merge into it); its path goes into `created`, and
// `*isNew` says whether the copy made it.
Status MakeLevelFolder(PathText source, PathText target, PathText name, HostFrame* window, int32_t* state,
                       const std::string& sourceFull, char* created, int32_t* createdLength, int32_t* replaceMode,
                       bool* isNew) {
  char made[HostCreatedPathSize];
  int32_t madeLength = HostCreatedPathSize - 1;
  if (Status s = HostJoinPath(made, &madeLength, name.text, name.length, kBlankField, target.text, target.length))
    return s;
  if (madeLength <= 0 || madeLength >= HostCreatedPathSize) return StatusPathTooLong;
  made[madeLength] = '\0';
  const PathText to{made, madeLength};
  // The folder that holds the source, as its text or by the path the host resolves it to.
  std::string madeFull;
  if (SameHostPath(made, madeLength, source.text, source.length) ||
      (!sourceFull.empty() && FullPathOf(to, &madeFull) && madeFull == sourceFull))
    return OntoItself(window, source);

  bool existed = false;
  if (Status s = ConfirmMerge(to, window, state, replaceMode, &existed)) return s;

  char result[HostCreatedPathSize] = {};
  int32_t resultLength = HostCreatedPathSize - 1;
  const Status s = HostCreateFolder(result, &resultLength, target.text, target.length, name.text, name.length,
                                    kBlankField, Session());
  if (s != 0 && !(s == StatusFolderExists && existed)) return s;
  *isNew = s == 0;
  // A host that gives no length leaves the path as a text.
  if (resultLength <= 0) resultLength = static_cast<int32_t>(StrLenSafe(result));
  // Entries are copied into it through buffers of kHostPathMax.
  if (resultLength <= 0 || resultLength > kHostPathMax) return StatusPathTooLong;
  std::memcpy(created, result, static_cast<size_t>(resultLength));
  created[resultLength] = '\0';
  *createdLength = resultLength;
  return 0;
}

// One entry of the listing copied into the new folder.
Status CopyEntry(const HostFolderEntry& entry, PathText created, HostFrame* window, int32_t* state,
                 int32_t replaceMode) {
  if (!entry.path || entry.pathLength <= 0) return StatusPathInvalid;
  if (entry.pathLength > kHostPathMax) return StatusPathTooLong;
  char path[PathTextSize];
  std::memcpy(path, entry.path, static_cast<size_t>(entry.pathLength));
  path[entry.pathLength] = '\0';
  const PathText from{path, entry.pathLength};
  char name[PathTextSize];
  int32_t nameLength = PathTextSize;
  if (Status s = HostSplitPath(name, &nameLength, from.text, from.length, nullptr, nullptr)) return s;
  if (IsFolderEntry(entry)) return TransferLevel(from, created, {name, nameLength}, window, state);
  // The level has told its folders apart by their full paths, and a link in the target
  // is replaced, never followed: the entry's own paths need no more than their texts.
  return CopyFileInto(from, created, {name, nameLength}, 0, window, replaceMode, SameFileTest::Texts);
}

Status TransferLevel(PathText source, PathText target, PathText name, HostFrame* window, int32_t* state) {
  std::string sourceFull;
  if (TargetWithinSource(source, target, &sourceFull)) return OntoItself(window, source);
  if (Status s = RequireTargetFolder(target, window)) return s;

  HostFolderEntry* head = nullptr;
  if (Status s = ReadFolder(source, &head)) return s;
  FolderListing listing(head);
  char created[PathTextSize];
  int32_t createdLength = 0;
  int32_t replaceMode = ReplaceAsk;
  bool made = false;
  if (Status s = MakeLevelFolder(source, target, name, window, state, sourceFull, created, &createdLength,
                                 &replaceMode, &made))
    return s;
  const PathText folder{created, createdLength};
  if (!made) return CopyEntries(listing.get(), folder, window, state, replaceMode);
  // A folder the copy makes is no more open than its source, from the start (a private
  // folder's files are never readable by others meanwhile) to the end, when its owner
  // loses what only filling it needed.
  if (Status s = HostCopyFolderMode(source.text, source.length, created, createdLength, FolderModeFilling, Session()))
    return s;
  const Status copied = CopyEntries(listing.get(), folder, window, state, replaceMode);
  const Status moded = HostCopyFolderMode(source.text, source.length, created, createdLength, FolderModeFilled,
                                          Session());
  return copied != 0 ? copied : moded;
}

// The listing's entries copied into the level's folder, in the order the host lists them.
Status CopyEntries(const HostFolderEntry* listing, PathText created, HostFrame* window, int32_t* state,
                   int32_t replaceMode) {
  bool skipped = false;
  for (const HostFolderEntry* e = listing; e; e = e->next) {
    if (IsDotEntry(*e)) continue;
    const Status s = CopyEntry(*e, created, window, state, replaceMode);
    if (s == 0) continue;
    if (s == StatusPartialCopy) {
      skipped = true;
      continue;
    }
    if (!StatusIs(s, StatusHostFileError) && s != kEntryNotCopied) return s;
    if (window) {
      const PathText failed{e->path, e->pathLength};
      if (TwoLinePathBox(window, msg::CopyMessageTitle, msg::EntryNotCopied, failed, msg::EntryNotCopiedNote,
                         kGoOnStyle) == AnswerCancel)
        return StatusCancelled;
    }
    skipped = true;
  }
  return skipped ? StatusPartialCopy : 0;
}

}  // namespace

Status HostFolderTransfer(PathRecord source, PathRecord targetFolder, HostFrame* window, int32_t* state) {
  CopyPaths p;
  if (Status s = ReadCopyPaths(source, targetFolder, nullptr, &p)) return s;
  return TransferLevel(p.source, p.folder, p.name, window, state);
}

Status HostFolderTransferLevel(PathRecord source, PathRecord targetFolder, PathRecord name, HostFrame* window,
                               int32_t* state) {
  CopyPaths p;
  if (Status s = ReadCopyPaths(source, targetFolder, &name, &p)) return s;
  return TransferLevel(p.source, p.folder, p.name, window, state);
}

}  // namespace zolzu2
