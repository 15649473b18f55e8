// Renaming host files and folders for the Explorer (routine 38): one path the caller
// names, or each row selected in a host folder's list.  The new name is typed by the
// user: it renames the item where it is, never moves it elsewhere and never replaces
// what exists.  The favourites of a renamed path follow it.
#include <cstring>
#include <optional>
#include <string>

#include "explorer_nodes/host_folders.h"
#include "host/favorites.h"
#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/selection_walk.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kPromptTextCapacity = 260;
constexpr int32_t kSplitCapacity = 512;
constexpr int32_t kNameMax = 255;  // what the prompt's field takes
constexpr char kNoFileref[FilerefNameLength + 1] = "        ";

// A path split into its folder and last component.
struct SplitPath {
  std::string folder, name;
};
std::optional<SplitPath> Split(PathText path) {
  char name[kSplitCapacity], folder[kSplitCapacity];
  int32_t nameLength = kSplitCapacity, folderLength = kSplitCapacity;
  if (HostSplitPath(name, &nameLength, path.text, path.length, folder, &folderLength) != 0) return std::nullopt;
  return SplitPath{std::string(folder, static_cast<size_t>(folderLength)),
                   std::string(name, static_cast<size_t>(nameLength))};
}

PathText TextOf(const std::string& s) { return PathText{s.data(), static_cast<int32_t>(s.size())}; }

// One rename of one path, asked for until it is done, declined or cannot be done.
class Renaming {
 public:
  Renaming(HostFrame* window, std::string oldPath, SplitPath parts, const std::string& shown)
      : window_(window), oldPath_(std::move(oldPath)), parts_(std::move(parts)) {
    titleLength_ = MessageText(title_, kPromptTextCapacity - 1, msg::RenameTitle);
    title_[titleLength_] = '\0';
    labelLength_ = MessageText(label_, kPromptTextCapacity - 1, msg::RenameFavoritePrompt,
                               ins::Text(shown.data(), static_cast<int64_t>(shown.size())));
    label_[labelLength_] = '\0';
    valueLength_ = static_cast<int32_t>(std::min<size_t>(shown.size(), kNameMax));
    std::memcpy(value_, shown.data(), static_cast<size_t>(valueLength_));
  }

  // The name typed: false when the prompt was declined or the name is the old one.
  bool Prompt() {
    value_[valueLength_] = '\0';
    if (PromptBoxDialog(window_, title_, titleLength_, label_, labelLength_, value_, &valueLength_, kNameMax) != 0)
      return false;
    valueLength_ = std::clamp(valueLength_, 0, kNameMax);
    return !SameHostPath(value_, valueLength_, parts_.name.data(), static_cast<int64_t>(parts_.name.size()));
  }

  // The new path in the old one's folder; the status of what went wrong, shown.  A name
  // that would reach another folder is refused before the host sees it.
  Status Build(const char* fileref8, const CellText* listed) {
    if (!FileNameComponentAllowed(value_, valueLength_)) {
      MessageBoxStatus(window_, StatusPathInvalid);
      return StatusPathInvalid;
    }
    newLength_ = kHostPathMax;
    Status s = 0;
    if (listed) {
      // The listed path less the old name, then the new name.
      const int64_t stem = listed->length - static_cast<int64_t>(parts_.name.size());
      if (stem < 0) s = StatusPathInvalid;
      else if (stem + valueLength_ > kHostPathMax) s = StatusPathTooLong;
      else newLength_ = JoinPieces(newPath_, -(kHostPathMax + 1), -1,
                                   {{listed->text, static_cast<int32_t>(stem)}, {value_, valueLength_}});
    } else {
      s = HostJoinPath(newPath_, &newLength_, value_, valueLength_, fileref8, parts_.folder.data(),
                       static_cast<int32_t>(parts_.folder.size()));
    }
    if (s == 0) {
      const std::optional<SplitPath> made = Split(PathText{newPath_, newLength_});
      if (!made || made->folder != parts_.folder) s = StatusPathInvalid;
    }
    if (s == 0) return 0;
    if (StatusIs(s, StatusPathTooLong)) {
      MessageBoxCatalog(window_, msg::PathAndNameTooLong.set, msg::PathAndNameTooLong.number, 1,
                        msg::ExplorerBoxTitle.number, BoxIconStop);
    } else {
      MessageBoxStatus(window_, s);
    }
    return s;
  }

  // The exists question, then the rename; the favourites follow a done one.
  Status Rename() {
    if (Status s = ConfirmExistingHostFolder(window_, newPath_, newLength_)) return s;
    const Status s = HostRenamePath(oldPath_.data(), static_cast<int32_t>(oldPath_.size()), newPath_, newLength_,
                                    Session());
    if (s == 0)
      FolderRegistryRenamePath(oldPath_.data(), static_cast<int32_t>(oldPath_.size()), newPath_, newLength_);
    return s;
  }

  // The new path exists: a file and a folder would change places, or the status.
  void Exists() {
    const bool oldFolder = IsHostFolder(TextOf(oldPath_)), newFolder = IsHostFolder(PathText{newPath_, newLength_});
    if (oldFolder != newFolder) {
      const msg::MessageId text = oldFolder ? msg::FolderOntoFile : msg::FileOntoFolder;
      MessageBoxCatalog(window_, text.set, text.number, 1, msg::ExplorerBoxTitle.number, BoxIconStop);
    } else {
      MessageBoxStatus(window_, StatusRenameTargetExists);
    }
  }

  HostFrame* window() const { return window_; }

 private:
  HostFrame* window_;
  std::string oldPath_;
  SplitPath parts_;
  char title_[kPromptTextCapacity], label_[kPromptTextCapacity];
  int32_t titleLength_ = 0, labelLength_ = 0;
  char value_[kNameMax + 1];
  int32_t valueLength_ = 0;
  char newPath_[kHostPathMax + 1];
  int32_t newLength_ = 0;
};

bool Retried(Status s) { return StatusIs(s, StatusPathInvalid) || StatusIs(s, StatusPathTooLong); }

void RenameOnePath(HostFrame* window, PathText path) {
  const std::optional<SplitPath> parts = Split(path);
  if (!parts) {
    MessageBoxStatus(window, StatusPathInvalid);
    return;
  }
  Renaming r(window, std::string(path.text, static_cast<size_t>(path.length)), *parts, parts->name);
  while (r.Prompt()) {
    if (Status s = r.Build(nullptr, nullptr)) {
      if (Retried(s)) continue;
      return;
    }
    const Status s = r.Rename();
    if (s == 0 || StatusIs(s, StatusCancelled)) return;
    if (!StatusIs(s, StatusRenameTargetExists)) {
      MessageBoxStatus(window, s);
      return;
    }
    r.Exists();
  }
}

// One row of the selection: false when the walk ends.
bool RenameRow(HostFrame* window, const WalkRows& rows, int64_t row, const char* fileref8) {
  const bool several = rows.count() > 1;
  const std::optional<std::string> path = FittingCell(rows.Cell(row, 3), kHostPathMax + 1);
  const std::optional<SplitPath> parts = path ? Split(TextOf(*path)) : std::nullopt;
  if (!parts) {
    MessageBoxStatus(window, path ? StatusPathInvalid : StatusPathTooLong);
    return true;
  }
  const CellText listed = rows.Cell(row, 1);
  Renaming r(window, *path, *parts, rows.Cell(row, 0).str());
  while (r.Prompt()) {
    if (Status s = r.Build(fileref8, fileref8 ? nullptr : &listed)) {
      if (Retried(s)) continue;
      return false;
    }
    const Status s = r.Rename();
    if (s == 0 || StatusIs(s, StatusCancelled)) return true;
    if (ListedFolderChanged(s)) {
      MessageBoxStatus(window, s);
      return false;
    }
    if (several)
      return MessageBoxStatusText(window, s, msg::GoOnAfterRename.set, msg::GoOnAfterRename.number, 0) != AnswerNo;
    if (StatusIs(s, StatusRenameTargetExists)) {
      r.Exists();
      continue;
    }
    MessageBoxStatus(window, s);
    if (!StatusIs(s, StatusPathTooLong) && !StatusIs(s, StatusPathExists)) return true;
  }
  return true;
}

}  // namespace

Status HostFileRename(ControlHandle* control, void* nodeData, const FileInfoRecord* path) {
  const ExplorerParts parts = ReadExplorerParts(control);
  if (!parts.list || !parts.window || !parts.tree) return StatusFailed;
  if (path) {
    PathText given;
    if (Status s = PathOf(RecordOf(PathText{path->path, path->pathLength}), &given)) MessageBoxStatus(parts.window, s);
    else RenameOnePath(parts.window, given);
    return 0;
  }
  WalkRows rows(parts.list, nullptr);
  // A node without a fileref lists each row's full path in its second cell.
  const auto* node = static_cast<const HostFolderNodeData*>(nodeData);
  const char* fileref8 = node && node->fileref[0] == '\0' ? nullptr : kNoFileref;
  for (int64_t r = 0; r < rows.count(); ++r)
    if (!RenameRow(parts.window, rows, r, fileref8)) break;
  return 0;
}

}  // namespace zolzu2
