// Deleting a host folder with everything in it (routine 42), depth first: the files of a
// folder as they are listed, each sub-folder through a deletion of its own, the folder
// last; each removed path is announced as it goes.  A move's removal of a folder it copied
// walks the same way, removing each file only while it is the one the copy read.
//
// Only real folders are entered.  A path that is no folder (a file, or a link to a
// folder) is removed as the path it is, and the listings type a link as a file, which
// the host's remove unlinks: a delete never reaches outside its tree.  The depth is
// bounded by the entry buffer: each level adds at least two bytes to a path of at most
// kHostPathMax, and holds one listing.
#include <cstring>

#include "explorer_ops/host_file_paths.h"
#include "host/host_folders.h"
#include "module/host_resources.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

constexpr char kAnyNodeType[] = "        ";

// The host's busy state while a window is given: on for the life of this, off after.
class BusyWhile {
 public:
  explicit BusyWhile(HostFrame* window) : on_(window != nullptr) {
    if (on_) HostSetBusy(BusyFolders, 1);
  }
  ~BusyWhile() {
    if (on_) HostSetBusy(BusyFolders, 0);
  }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  bool on_;
};

// How the walk removes a path: HostRemovePath, or HostRemoveCopiedPath for a move's source.
using RemoveService = Status (*)(const char* path, int32_t length, SessionHandle session);

Status RemoveAndAnnounce(PathText path, RemoveService remove) {
  const Status s = remove(path.text, path.length, Session());
  if (s == 0) PostPathNotice(PathRemoved, path.text, path.length);
  return s;
}

Status DeleteTree(PathText folder, HostFrame* window, RemoveService remove) {
  HostFolderEntry* head = nullptr;
  if (const Status listed = ReadFolder(folder, &head); listed != 0) {
    const Status s = RemoveAndAnnounce(folder, remove);
    // A folder that could not be listed is not empty because it could not be listed: the
    // user is told why it was not read (access denied), not that it holds something.
    return StatusIs(s, StatusFolderNotEmpty) ? listed : s;
  }
  FolderListing listing(head);
  BusyWhile busy(window);
  for (const HostFolderEntry* e = listing.get(); e; e = e->next) {
    if (IsDotEntry(*e)) continue;
    if (!e->path || e->pathLength <= 0) return StatusPathInvalid;
    if (e->pathLength > kHostPathMax) return StatusPathTooLong;
    char path[PathTextSize];
    std::memcpy(path, e->path, static_cast<size_t>(e->pathLength));
    path[e->pathLength] = '\0';
    const PathText entry{path, e->pathLength};
    if (!IsFolderEntry(*e)) {
      if (Status s = RemoveAndAnnounce(entry, remove)) return s;
      continue;
    }
    const Status s = DeleteTree(entry, window, remove);
    if (s == 0) continue;
    if (!StatusIs(s, StatusHostFileError) || !window) return s;
    // Skipped: the folder's own removal then finds it not empty and says so.
    MessageBoxStatus(window, s);
  }
  return RemoveAndAnnounce(folder, remove);
}

Status DeleteWith(PathRecord path, HostFrame* window, RemoveService remove) {
  PathText folder;
  if (Status s = PathOf(path, &folder)) return s;
  if (HostPathIsFolder(path, kAnyNodeType) != 0) return RemoveAndAnnounce(folder, remove);
  return DeleteTree(folder, window, remove);
}

}  // namespace

Status HostFolderDeleteTree(PathRecord path, HostFrame* window) { return DeleteWith(path, window, HostRemovePath); }

Status DeleteCopiedTree(PathText folder, HostFrame* window) {
  return DeleteWith(RecordOf(folder), window, HostRemoveCopiedPath);
}

}  // namespace zolzu2
