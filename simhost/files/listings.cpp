// Folder listings: the entries of a fileref's folder as a chain, each typed by lstat so
// that a link is never a folder, with its size and modification time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "simhost/core/name_sort.h"
#include "simhost/files/files.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// One directory entry as read: its name in the listing's name buffer, and what the listing
// row needs of its lstat.
struct Found {
  uint32_t nameAt;
  uint32_t nameLength;
  mode_t mode;
  off_t size;
  time_t modified;
};

bool FoldersOnly(const char* filter8, int32_t flag) {
  return filter8 && flag == FolderReadFilterOn &&
         SameIgnoringCase(Trimmed(filter8, FilerefNameLength),
                          Trimmed(FolderReadFilterFolders, FilerefNameLength));
}

// The entries in the byte order of their names (no two alike in one folder).
void SortByName(std::string_view names, std::vector<Found>* found) {
  std::vector<uint32_t> order(found->size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  SortByNameWords(
      order, [&](uint32_t i) { return names.substr((*found)[i].nameAt, (*found)[i].nameLength); },
      [](unsigned char c) { return c; }, [](uint32_t a, uint32_t b) { return a < b; });
  std::vector<Found> sorted;
  sorted.reserve(found->size());
  for (uint32_t i : order) sorted.push_back((*found)[i]);
  found->swap(sorted);
}

// What a read wants of each entry: everything a listing row shows, or only whether it is a
// folder (no stat where the file system says what an entry is, and no order).
enum class Want { Rows, FolderRows, Kinds };

Status ReadFolder(const std::string& folder, Want want, std::string* names, std::vector<Found>* out) {
  const bool foldersOnly = want == Want::FolderRows;
  // What the user is shown is what a change in it may act on (Files::FolderForChange); a
  // walk that changes as it goes reads each folder within the one above it.
  const bool shown = want != Want::Kinds;
  Status opened = 0;
  // Kinds only are read for a browsing list, which shows what the path holds now and
  // acts on none of it: by its path.
  const int fd = shown ? F().FolderForListing(folder, &opened)
                       : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return shown ? opened : errno == ELOOP ? StatusNotAFolder : FileStatus(errno);
  if (struct stat st {}; shown && fstat(fd, &st) == 0) F().NoteListed(folder, FolderIdentity::Of(st));
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int e = errno;
    close(fd);
    return FileStatus(e);
  }
  while (const dirent* d = readdir(dir)) {
    // A folder's sub-folders need no stat of its files when the file system says what they are.
    if (foldersOnly && d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (want == Want::Kinds && d->d_type != DT_UNKNOWN) {
      st.st_mode = d->d_type == DT_DIR ? S_IFDIR : S_IFREG;  // a link is listed as a file
    } else if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone meanwhile
    }
    if (foldersOnly && !S_ISDIR(st.st_mode)) continue;
    const size_t length = std::strlen(d->d_name);
    if (shown && S_ISDIR(st.st_mode) && !IsDotName(d->d_name))
      F().NoteListedSubfolder(folder, std::string_view(d->d_name, length), FolderIdentity::Of(st));
    out->push_back(Found{static_cast<uint32_t>(names->size()), static_cast<uint32_t>(length), st.st_mode,
                         st.st_size, st.st_mtim.tv_sec});
    names->append(d->d_name, length);
  }
  closedir(dir);
  if (want == Want::Kinds) return 0;
  // Readdir's order is the file system's; a listing is the same on every run.
  SortByName(*names, out);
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
  std::string names;
  std::vector<Found> found;
  if (Status s = ReadFolder(folder, FoldersOnly(filter8, filterFlag) ? Want::FolderRows : Want::Rows, &names, &found)) return s;
  if (found.empty()) return 0;

  const std::string_view prefix = folder == "/" ? std::string_view() : std::string_view(folder);
  std::vector<HostFolderEntry> entries(found.size());
  std::string paths;
  paths.reserve(found.size() * (prefix.size() + 2) + names.size());
  // Files of one folder are mostly written within the same second.
  bool haveDate = false;
  time_t dated = 0;
  std::string date;
  for (size_t i = 0; i < found.size(); ++i) {
    const Found& x = found[i];
    const std::string_view name(names.data() + x.nameAt, x.nameLength);
    HostFolderEntry& e = entries[i];
    std::memcpy(e.name, name.data(), std::min(name.size(), static_cast<size_t>(FolderEntryNameLength)));
    const bool isFolder = S_ISDIR(x.mode);
    std::memcpy(e.type, isFolder ? FolderEntryTypeFolder : FileTypeBlank, sizeof e.type);
    e.isFolder = isFolder ? 1 : 0;
    e.kindKnown = 1;
    e.size = isFolder ? 0.0 : static_cast<double>(x.size);
    if (!haveDate || x.modified != dated) {
      haveDate = true;
      dated = x.modified;
      date = DateText(x.modified);
    }
    std::memcpy(e.date, date.c_str(), std::min(date.size() + 1, sizeof e.date));
    paths.append(prefix).append(1, '/').append(name).append(1, '\0');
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

}  // namespace

Status Files::ListFolder(const std::string& folder, std::vector<std::pair<std::string, bool>>* entries) {
  int error = 0;
  if (PathFails(folder, FileOp::List, &error)) return FileStatus(error);
  std::string names;
  std::vector<Found> found;
  if (Status s = ReadFolder(folder, Want::Kinds, &names, &found)) return s;
  entries->reserve(found.size());
  for (const Found& x : found) {
    std::string name = names.substr(x.nameAt, x.nameLength);
    if (name == "." || name == "..") continue;
    entries->emplace_back(std::move(name), S_ISDIR(x.mode));
  }
  return 0;
}

HostFolderEntry* Files::MakeListing(std::vector<HostFolderEntry> entries, std::string paths) {
  HostFolderEntry* head = entries.data();
  Listing& l = listings_[head];
  l.entries = std::move(entries);
  l.paths = std::move(paths);
  // Paths are pointed at only now: the buffers do not move again.
  const char* path = l.paths.c_str();
  const size_t n = l.entries.size();
  for (size_t i = 0; i < n; ++i) {
    HostFolderEntry& e = l.entries[i];
    const size_t length = std::strlen(path);
    e.path = path;
    e.pathLength = static_cast<int32_t>(length);
    path += length + 1;
    e.previous = i ? &l.entries[i - 1] : nullptr;
    e.next = i + 1 < n ? &l.entries[i + 1] : nullptr;
  }
  return head;
}

MemberMatchItem* Files::MakeMatchList(std::vector<MemberMatchItem> items, std::vector<std::string> details) {
  if (items.empty()) return nullptr;
  MemberMatchItem* head = items.data();
  Listing& l = listings_[head];
  l.matches = std::move(items);
  l.details = std::move(details);
  const size_t n = l.matches.size();
  for (size_t i = 0; i < n; ++i) {
    MemberMatchItem& m = l.matches[i];
    m.next = i + 1 < n ? &l.matches[i + 1] : nullptr;
    m.detail = i < l.details.size() ? l.details[i].c_str() : "";
    m.detailLength = i < l.details.size() ? static_cast<int32_t>(l.details[i].size()) : 0;
  }
  return head;
}

LookupName* Files::MakeLookupList(std::vector<LookupName> names) {
  if (names.empty()) return nullptr;
  LookupName* head = names.data();
  Listing& l = listings_[head];
  l.names = std::move(names);
  for (size_t i = 0; i + 1 < l.names.size(); ++i) l.names[i].next = &l.names[i + 1];
  l.names.back().next = nullptr;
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
  return static_cast<int32_t>(it->second.entries.size() + it->second.matches.size() + it->second.names.size());
}

void BindListingServices(Sim& sim) {
  sim.Bind<host::svc::HostFolderRead>(&FolderRead);
  sim.Bind<host::svc::HostListFree>(&ListFree);
  sim.Bind<host::svc::HostListCount>(&ListCount);
}

}  // namespace sim
