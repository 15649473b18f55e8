// Folder listings: the entries of a fileref's folder as a chain, each typed by lstat so
// that a link is never a folder, with its size and modification time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "simhost/files/files.h"
#include "simhost/library/libraries.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

struct Found {
  std::string name;
  struct stat st;
};

bool FoldersOnly(const char* filter8, int32_t flag) {
  return filter8 && flag == FolderReadFilterOn &&
         SameIgnoringCase(Trimmed(filter8, FilerefNameLength),
                          Trimmed(FolderReadFilterFolders, FilerefNameLength));
}

Status ReadFolder(const std::string& folder, bool foldersOnly, std::vector<Found>* out) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? StatusNotAFolder : FileStatus(errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int e = errno;
    close(fd);
    return FileStatus(e);
  }
  while (const dirent* d = readdir(dir)) {
    Found f{d->d_name, {}};
    if (fstatat(fd, d->d_name, &f.st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (foldersOnly && !S_ISDIR(f.st.st_mode)) continue;
    out->push_back(std::move(f));
  }
  closedir(dir);
  // Readdir's order is the file system's; a listing is the same on every run.
  std::sort(out->begin(), out->end(), [](const Found& a, const Found& b) { return a.name < b.name; });
  return 0;
}

Status FolderRead(void* directory, const char* name8, const char* filter8, int32_t filterFlag,
                  HostFolderEntry** listing) {
  if (!F().IsDirectory(directory)) {
    S().Fault("folder read with something that is not the session's directory object");
    return StatusFailed;
  }
  if (!listing) return StatusFailed;
  *listing = nullptr;
  const Files::Fileref* f = name8 ? F().Find(name8) : nullptr;
  if (!f) return StatusFilerefUnassigned;
  const std::string folder = f->path;
  int error = 0;
  if (F().PathFails(folder, FileOp::List, &error)) return FileStatus(error);
  std::vector<Found> found;
  if (Status s = ReadFolder(folder, FoldersOnly(filter8, filterFlag), &found)) return s;
  if (found.empty()) return 0;

  std::vector<std::unique_ptr<HostFolderEntry>> entries;
  std::vector<std::string> paths;
  for (const Found& x : found) {
    auto e = std::make_unique<HostFolderEntry>();
    const size_t n = std::min(x.name.size(), static_cast<size_t>(FolderEntryNameLength));
    std::memcpy(e->name, x.name.data(), n);
    const bool isFolder = S_ISDIR(x.st.st_mode);
    std::memcpy(e->type, isFolder ? FolderEntryTypeFolder : FileTypeBlank, sizeof e->type);
    e->isFolder = isFolder ? 1 : 0;
    e->kindKnown = 1;
    e->size = isFolder ? 0.0 : static_cast<double>(x.st.st_size);
    const std::string date = DateText(x.st.st_mtim.tv_sec);
    std::memcpy(e->date, date.c_str(), std::min(date.size() + 1, sizeof e->date));
    paths.push_back(folder == "/" ? "/" + x.name : folder + "/" + x.name);
    entries.push_back(std::move(e));
  }
  *listing = F().MakeListing(std::move(entries), std::move(paths));
  return 0;
}

Status ListFree(void* directory, void* list) {
  if (!F().IsDirectory(directory)) {
    S().Fault("list freed with something that is not the session's directory object");
    return StatusFailed;
  }
  return list ? F().FreeListing(list) : 0;
}

int32_t ListCount(const void* list) { return list ? F().CountListing(list) : 0; }

Status LibraryLockHolders(void* directory, int32_t, int32_t, const char* libref8, int32_t, HostFolderEntry** list) {
  if (!F().IsDirectory(directory)) {
    S().Fault("lock holders asked with something that is not the session's directory object");
    return StatusFailed;
  }
  if (!list || !libref8) return StatusFailed;
  *list = nullptr;
  const std::string libref = Trimmed(libref8, FilerefNameLength);
  const std::vector<std::string> holders = S().area<Libraries>().Holders(libref);
  if (holders.empty()) return 0;
  std::vector<std::unique_ptr<HostFolderEntry>> entries;
  for (const std::string& h : holders) {
    auto e = std::make_unique<HostFolderEntry>();
    std::memcpy(e->name, h.data(), std::min(h.size(), static_cast<size_t>(FolderEntryNameLength)));
    std::memcpy(e->type, FileTypeBlank, sizeof e->type);
    e->kindKnown = 1;
    entries.push_back(std::move(e));
  }
  *list = F().MakeListing(std::move(entries), holders);
  S().Record("library", Upper(libref) + " held by " + std::to_string(holders.size()));
  return 0;
}

}  // namespace

HostFolderEntry* Files::MakeListing(std::vector<std::unique_ptr<HostFolderEntry>> entries,
                                    std::vector<std::string> paths) {
  HostFolderEntry* head = entries.front().get();
  Listing& l = listings_[head];
  l.entries = std::move(entries);
  l.paths = std::move(paths);
  // Paths are pointed at only now: the strings do not move again.
  for (size_t i = 0; i < l.entries.size(); ++i) {
    HostFolderEntry* e = l.entries[i].get();
    e->path = l.paths[i].c_str();
    e->pathLength = static_cast<int32_t>(l.paths[i].size());
    e->previous = i ? l.entries[i - 1].get() : nullptr;
    e->next = i + 1 < l.entries.size() ? l.entries[i + 1].get() : nullptr;
  }
  return head;
}

Status Files::FreeListing(const void* head) {
  if (listings_.erase(head)) return 0;
  sim_.Fault("free of something that is not a listing the host made");
  return StatusFailed;
}

int32_t Files::CountListing(const void* head) const {
  auto it = listings_.find(head);
  if (it == listings_.end()) {
    sim_.Fault("count of something that is not a listing the host made");
    return 0;
  }
  return static_cast<int32_t>(it->second.entries.size());
}

void BindListingServices(Sim& sim) {
  sim.Bind<host::svc::HostFolderRead>(&FolderRead);
  sim.Bind<host::svc::HostListFree>(&ListFree);
  sim.Bind<host::svc::HostListCount>(&ListCount);
  sim.Bind<host::svc::HostLibraryLockHolders>(&LibraryLockHolders);
}

}  // namespace sim
