// Deleting host files and folders for the Explorer (routine 39): one path the caller
// names, or the rows selected in a host folder's list.  The user confirms once; a folder
// that still holds entries is asked about again before it goes with everything in it.
// Each removed path is announced once, and the favourites of a removed path go with it.
#include <cstring>
#include <optional>
#include <string>

#include "explorer_ops/favorite_keys.h"
#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/selection_walk.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 1024;
constexpr int32_t kQuestionCapacity = 260;
constexpr int32_t kLineCapacity = 200;
constexpr int32_t kRowPathCapacity = 256;  // a row's path and its NUL
constexpr char kAnyNodeType[] = "        ";

// The state of one call: its title, the favourites' paths, and the last answer given to
// a folder question, which stands for later folders once the caller's state says ask no
// more.
struct DeleteRun {
  HostFrame* window;
  int32_t* state;
  char title[kTitleCapacity];
  int32_t titleLength;
  std::optional<FavoritePaths> favorites;  // read at the first removal
  int32_t lastFolderAnswer = AnswerNo;

  DeleteRun(HostFrame* w, int32_t* s) : window(w), state(s) {
    titleLength = MessageText(title, kTitleCapacity - 1, msg::DeleteCatalogTitle);
    title[titleLength] = '\0';
  }
  void Purge(PathText path) {
    if (!favorites) favorites.emplace();
    if (favorites->Names(path.text, path.length)) FolderRegistryPurge(path.text, path.length);
  }
  int32_t FolderAnswer(const std::string& firstLine);
  // False when the run stops: the folder is not the one that was listed.
  bool Remove(PathText path, const std::string& firstLine);
};

int32_t DeleteRun::FolderAnswer(const std::string& firstLine) {
  if (state && *state != TransferAsk) return lastFolderAnswer;
  char second[kLineCapacity], third[kLineCapacity];
  MessageLine lines[3] = {
      {static_cast<uint32_t>(firstLine.size()), 0, firstLine.data()},
      {static_cast<uint32_t>(MessageText(second, kLineCapacity, msg::FolderNotEmpty)), 0, second},
      {static_cast<uint32_t>(MessageText(third, kLineCapacity, msg::FolderDeleteAll)), 0, third},
  };
  MessageLineList list{3, 0, lines};
  const int32_t style = state ? BoxIconQuestion | BoxYesYesToAllNoCancel : BoxIconQuestion | BoxYesNo;
  const int32_t answer = HostMessageBox(window, &list, title, titleLength, style);
  if (state && answer == AnswerYesToAll) *state = TransferYesToAll;
  if (state && answer == AnswerCancel) *state = TransferCancelled;
  lastFolderAnswer = answer;
  return answer;
}

bool DeleteRun::Remove(PathText path, const std::string& firstLine) {
  const Status s = HostRemovePath(path.text, path.length, Session());
  if (s == 0) {
    Purge(path);
    PostPathNotice(PathRemoved, path.text, path.length);
  } else if (StatusIs(s, StatusRemoveFailed)) {
    if (PathExists(path) != 0) {
      // Gone since it was listed: said so, not that it could not be removed.
      PathBox(window, msg::PathGone, path, msg::DeleteCatalogTitle, BoxIconStop);
    } else if (HostPathIsFolder(RecordOf(path), kAnyNodeType) == 0) {
      MessageBoxStatus(window, StatusRemoveFailed);
    } else {
      const Insert inserts[] = {ins::Int(path.length), ins::Text(path.text, path.length)};
      HostSetStatusInserts(inserts, 2);
      MessageBoxStatus(window, StatusHostFileError);
    }
  } else if (StatusIs(s, StatusFolderNotEmpty)) {
    const int32_t answer = FolderAnswer(firstLine);
    if (answer != AnswerYes && answer != AnswerYesToAll) return true;
    // The tree's delete announces each path it removes, the folder's own too.
    const Status t = HostFolderDeleteTree(RecordOf(path), window);
    if (t == 0) Purge(path);
    else if (StatusIs(t, StatusHostFileError))
      PathBox(window, msg::TreeNotDeleted, path, msg::DeleteCatalogTitle, BoxIconStop);
    else MessageBoxStatus(window, t);
    return !ListedFolderChanged(t);
  } else {
    MessageBoxStatus(window, s);
  }
  return !ListedFolderChanged(s);
}

// A one-line question with a name as its insert; the answer.
int32_t Ask(const DeleteRun& run, msg::MessageId text, const std::string& name) {
  char question[kQuestionCapacity];
  question[MessageText(question, kQuestionCapacity - 1, text,
                       ins::Text(name.data(), static_cast<int64_t>(name.size())))] = '\0';
  return MessageBoxText(run.window, question, BoxIconQuestion | BoxOkCancel, run.title);
}

void DeleteOnePath(DeleteRun& run, const FileInfoRecord& given) {
  PathText path;
  if (Status s = PathOf(RecordOf(PathText{given.path, given.pathLength}), &path)) {
    MessageBoxStatus(run.window, s);
    return;
  }
  char name[PathTextSize];
  int32_t nameLength = PathTextSize;
  if (Status s = HostSplitPath(name, &nameLength, path.text, path.length, nullptr, nullptr)) {
    MessageBoxStatus(run.window, s);
    return;
  }
  if (Ask(run, msg::DeleteItemQuestion, std::string(name, static_cast<size_t>(nameLength))) != AnswerOk) return;
  char first[kLineCapacity];
  const int32_t firstLength = MessageText(first, kLineCapacity, msg::FolderQuestionFirst, ins::Text(path.text, path.length));
  // The path's own copy: what the host hands in may go with the removal.
  const std::string kept(path.text, static_cast<size_t>(path.length));
  run.Remove(PathText{kept.data(), path.length}, std::string(first, static_cast<size_t>(firstLength)));
}

void DeleteSelectedRows(DeleteRun& run, const WalkRows& rows) {
  // A path that does not fit is refused before anything goes: cut, it would name another.
  std::vector<std::string> paths;
  for (int64_t r = 0; r < rows.count(); ++r) {
    std::optional<std::string> path = FittingCell(rows.Cell(r, 3), kRowPathCapacity);
    if (!path) {
      MessageBoxStatus(run.window, StatusPathTooLong);
      return;
    }
    paths.push_back(std::move(*path));
  }
  const msg::MessageId question = rows.count() == 1 ? msg::DeleteItemQuestion : msg::DeleteSeveralQuestion;
  if (Ask(run, question, rows.Cell(0, 0).str()) != AnswerOk) return;
  // A row without a path names nothing to remove: its failure is told in its turn.
  for (const std::string& p : paths) {
    if (p.empty()) MessageBoxStatus(run.window, StatusPathInvalid);
    else if (!run.Remove(PathText{p.data(), static_cast<int32_t>(p.size())}, p)) break;
  }
}

}  // namespace

Status HostFileDelete(ControlHandle* control, void*, const FileInfoRecord* path, int32_t* state) {
  const ExplorerParts parts = ReadExplorerParts(control);
  if (!parts.list || !parts.window) return StatusFailed;
  DeleteRun run(parts.window, state);
  if (path) {
    DeleteOnePath(run, *path);
    return 0;
  }
  WalkRows rows(parts.list, nullptr);
  if (rows.count() > 0) DeleteSelectedRows(run, rows);
  return 0;
}

}  // namespace zolzu2
