// The folders the session listed, and the folders changes are made in.  A folder the user
// saw listed is acted in only while its path still leads to it: between two of the user's
// turns another process may move it away and put another folder, or a link to one, at its
// path, and a change made by the path would land there.  A change opens the folder by
// identity, relative to the nearest folder above it that was listed, and holds it open
// for the rest of the turn.
//
// A walk below a listed folder (a tree's delete, a move's removal, a copy) lists each
// folder as it goes and changes in it at once.  Its listings are not what the user saw:
// they count only from the user's next turn, and until then a folder is held to what the
// user saw of it, else to the first listing of the turn.  A walk descends by descriptor
// from the folders it holds, each one opened within the one above it with no link
// followed, so that a folder above it swapped for a link meanwhile leads it nowhere.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "simhost/files/files.h"

namespace sim {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Folders held at once within a turn: a copy holds its source's and its target's, and a
// walk one per level it is in; the least recently used goes first.
constexpr size_t kHeldFolders = 16;

std::string_view ParentOf(std::string_view path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos || path == "/") return {};
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// Whether `path` is `folder` or below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

// The path of an entry of a map of records, or of a set of folders.
template <class T>
std::string_view KeyOf(const T& entry) {
  if constexpr (requires { entry.first; }) return entry.first;
  else return entry;
}

template <class Container>
void ForgetAtOrBelow(Container& records, std::string_view folder) {
  for (auto it = records.lower_bound(folder); it != records.end() && KeyOf(*it).starts_with(folder);) {
    if (AtOrBelow(KeyOf(*it), folder)) it = records.erase(it);
    else ++it;
  }
}

// The nearest folder at or above `folder` that `records` holds.
template <class Map>
typename Map::const_iterator Nearest(const Map& records, std::string_view folder) {
  for (std::string_view at = folder; !at.empty(); at = ParentOf(at))
    if (auto it = records.find(at); it != records.end()) return it;
  return records.end();
}

}  // namespace

void Files::NoteListed(const std::string& folder, const FolderIdentity& found) {
  seenFolders_.insert(folder);
  seen_.try_emplace(folder, found);
}

void Files::NoteListedSubfolder(const std::string& folder, std::string_view name, const FolderIdentity& found) {
  std::string path = folder == "/" ? folder : folder + "/";
  path.append(name);
  seen_.try_emplace(std::move(path), found);
}

void Files::TurnEnds() {
  ForgetHeldFolders();
  // A folder listed anew is what its path holds now, and so are the folders in it: those
  // an earlier listing found there and this one does not are no longer known.
  for (const std::string& folder : seenFolders_) {
    const std::string below = folder == "/" ? folder : folder + "/";
    for (auto it = listed_.lower_bound(below); it != listed_.end() && it->first.starts_with(below);) {
      if (it->first.find('/', below.size()) == std::string::npos) it = listed_.erase(it);
      else ++it;
    }
  }
  for (auto& [path, identity] : seen_) listed_[path] = identity;
  seen_.clear();
  seenFolders_.clear();
}

const FolderIdentity* Files::Known(std::string_view path) const {
  if (auto it = listed_.find(path); it != listed_.end()) return &it->second;
  if (auto it = seen_.find(path); it != seen_.end()) return &it->second;
  return nullptr;
}

Status Files::Refuse(std::string_view folder) {
  const std::string named(folder);
  ForgetAtOrBelow(seen_, named);
  ForgetAtOrBelow(seenFolders_, named);
  Sim::Current().NameInStatus(StatusFolderChanged, {named});
  return StatusFolderChanged;
}

int Files::Held(std::string_view folder) {
  for (size_t i = held_.size(); i-- > 0;) {
    if (held_[i].path != folder) continue;
    // The last used stays longest.
    std::rotate(held_.begin() + static_cast<long>(i), held_.begin() + static_cast<long>(i) + 1, held_.end());
    return held_.back().fd;
  }
  return -1;
}

int Files::Hold(std::string_view folder, int fd) {
  if (held_.size() == kHeldFolders) {
    if (held_.front().fd >= 0) close(held_.front().fd);
    held_.erase(held_.begin());
  }
  held_.push_back(HeldFolder{std::string(folder), fd});
  return fd;
}

int Files::OpenListedFolder(std::string_view folder, const FolderIdentity& listed, bool* changed, int* error) {
  *changed = false;
  *error = 0;
  const std::string path(folder);
  const int fd = open(path.c_str(), kFolderFlags | (listed.throughLink ? 0 : O_NOFOLLOW));
  struct stat st {};
  if (fd < 0) {
    *changed = errno == ELOOP || errno == ENOTDIR || errno == ENOENT;
    *error = errno;
    return -1;
  }
  if (fstat(fd, &st) != 0 || !listed.Same(st)) {
    close(fd);
    *changed = true;
    return -1;
  }
  return fd;
}

std::string_view Files::OutermostChanged(std::string_view folder) const {
  // The user knows the folder that was listed, more than the folders of it that changed
  // with it.
  for (std::string_view above = ParentOf(folder); !above.empty(); above = ParentOf(above)) {
    const FolderIdentity* seen = Known(above);
    if (seen == nullptr) break;
    bool changed = false;
    int error = 0;
    const int fd = OpenListedFolder(above, *seen, &changed, &error);
    if (fd >= 0) close(fd);
    if (!changed) break;
    folder = above;
  }
  return folder;
}

int Files::Descend(int base, std::string_view from, std::string_view folder, bool listing, Status* why) {
  int fd = base;
  auto fail = [&](Status s) {
    if (fd != base) close(fd);
    *why = s;
    return -1;
  };
  std::string path(from);
  for (size_t at = from.size(); at < folder.size();) {
    const size_t start = folder[at] == '/' ? at + 1 : at;
    size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    const std::string name(folder.substr(start, end - start));
    at = end;
    if (name.empty()) continue;
    if (path != "/") path += '/';
    path += name;
    const FolderIdentity* seen = Known(path);
    const bool last = at == folder.size();
    const int next = openat(fd, name.c_str(), kFolderFlags | (seen || (listing && last) ? O_NOFOLLOW : 0));
    if (next < 0) {
      const int e = errno;
      if (seen && (e == ELOOP || e == ENOTDIR || e == ENOENT)) return fail(Refuse(path));
      return fail(listing && last && e == ELOOP ? StatusNotAFolder : FileStatus(e));
    }
    if (fd != base) close(fd);
    fd = next;
    struct stat st {};
    if (seen && (fstat(fd, &st) != 0 || !seen->Same(st))) return fail(Refuse(path));
  }
  return fd == base ? fd : Hold(folder, fd);
}

int Files::FolderForChange(std::string_view folder, Status* why) {
  *why = 0;
  if (const int fd = Held(folder); fd >= 0) return fd;
  // Down from the nearest folder above that is held for the turn: a walk goes on in the
  // folders it holds, wherever their paths lead meanwhile.
  for (std::string_view above = ParentOf(folder); !above.empty(); above = ParentOf(above))
    if (const int fd = Held(above); fd >= 0) return Descend(fd, above, folder, false, why);
  // Else from the nearest folder the user saw listed, or else one this turn's listings
  // saw: it must still be the folder that was.
  auto known = Nearest(listed_, folder);
  const bool seenOnly = known == listed_.end();
  if (seenOnly) known = Nearest(seen_, folder);
  if (seenOnly && known == seen_.end()) {
    const int fd = open(std::string(folder).c_str(), kFolderFlags);
    return fd < 0 ? -1 : Hold(folder, fd);
  }
  return DescendFromListed(known->first, known->second, folder, false, why);
}

int Files::DescendFromListed(std::string from, FolderIdentity listed, std::string_view folder, bool listing,
                             Status* why) {
  bool changed = false;
  int error = 0;
  const int opened = OpenListedFolder(from, listed, &changed, &error);
  if (opened < 0) {
    *why = changed ? Refuse(OutermostChanged(from)) : FileStatus(error);
    return -1;
  }
  return Descend(Hold(from, opened), from, folder, listing, why);
}

int Files::FolderForListing(const std::string& folder, Status* why) {
  *why = 0;
  int fd = Held(folder);
  for (std::string_view above = ParentOf(folder); fd < 0 && !above.empty(); above = ParentOf(above))
    if (const int base = Held(above); base >= 0 && (fd = Descend(base, above, folder, true, why)) < 0) return -1;
  // A folder this change has listed already, or one in a folder it listed (a walk that
  // goes on after a question): read again only through what it listed, never by its path.
  if (auto known = fd < 0 ? Nearest(seen_, folder) : seen_.end(); known != seen_.end())
    if ((fd = DescendFromListed(known->first, known->second, folder, true, why)) < 0) return -1;
  if (fd >= 0) {
    // The same folder, read from its start whatever a reading before this one left.
    const int own = openat(fd, ".", kFolderFlags);
    if (own < 0) *why = FileStatus(errno);
    return own;
  }
  const int opened = open(folder.c_str(), kFolderFlags | O_NOFOLLOW);
  if (opened < 0) *why = errno == ELOOP ? StatusNotAFolder : FileStatus(errno);
  return opened;
}

namespace {

// What mkdir makes: an empty folder.
bool AsMade(int folder) {
  const int own = openat(folder, ".", kFolderFlags);
  DIR* dir = own < 0 ? nullptr : fdopendir(own);
  if (dir == nullptr) {
    if (own >= 0) close(own);
    return false;
  }
  bool empty = true;
  while (const dirent* d = readdir(dir))
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) empty = false;
  closedir(dir);
  return empty;
}

}  // namespace

Status Files::HoldNewFolder(int at, const char* name, const std::string& path, bool made) {
  // Opened by its name once more, so another process may have put a link or a folder of
  // its own there since: a link is not followed, and a folder must be the one expected.
  const int fd = openat(at, name, kFolderFlags | O_NOFOLLOW);
  struct stat st {};
  const int error = fd < 0 || fstat(fd, &st) != 0 ? errno : 0;
  // Not there as a folder: a link, a file, or nothing.
  const bool gone = error == ELOOP || error == ENOTDIR || error == ENOENT;
  if (made && (gone || (error == 0 && !AsMade(fd)))) {
    if (fd >= 0) close(fd);
    sim_.NameInStatus(StatusMadeFolderReplaced, {path});
    return StatusMadeFolderReplaced;
  }
  if (error != 0) {
    if (fd >= 0) close(fd);
    return gone ? StatusNotAFolder : FileStatus(error);
  }
  if (made) {
    // Nothing was at its path: what a listing saw there before is gone.
    ForgetListed(path);
    seen_[path] = FolderIdentity::Of(st);
  } else if (Status changed = StillListed(path, st)) {
    close(fd);
    return changed;
  } else {
    seen_.try_emplace(path, FolderIdentity::Of(st));
  }
  Hold(path, fd);
  return 0;
}

void Files::NoteCopied(const std::string& path, const FileVersion& read) {
  copied_[path] = read;
  if (read.links > 1) copiedLinks_[{read.device, read.inode}].push_back(path);
}

void Files::OtherNamesLeft(const FileVersion& was, const FileVersion& left) {
  auto names = copiedLinks_.find({was.device, was.inode});
  if (names == copiedLinks_.end()) return;
  std::vector<std::string>& paths = names->second;
  // A path taken since, or read again as another file, has no record of this one.
  std::erase_if(paths, [&](const std::string& path) {
    auto it = copied_.find(path);
    if (it == copied_.end() || it->second.device != was.device || it->second.inode != was.inode) return true;
    if (it->second.SameAs(was)) it->second = left;
    return false;
  });
  if (paths.empty()) copiedLinks_.erase(names);
}

bool Files::TakeCopied(const std::string& path, FileVersion* read) {
  auto it = copied_.find(path);
  if (it == copied_.end()) return false;
  *read = it->second;
  copied_.erase(it);
  return true;
}

Status Files::StillListed(const std::string& path, const struct stat& found) {
  const FolderIdentity* seen = Known(path);
  return seen == nullptr || seen->Same(found) ? 0 : Refuse(path);
}

void Files::ForgetHeldFolders() {
  for (const HeldFolder& h : held_)
    if (h.fd >= 0) close(h.fd);
  held_.clear();
}

void Files::MoveListed(const std::string& from, const std::string& to) {
  ForgetHeldFolders();
  auto moved = [&](std::string_view path) { return to + std::string(path.substr(from.size())); };
  for (Records* records : {&listed_, &seen_}) {
    std::vector<std::pair<std::string, FolderIdentity>> found;
    for (auto it = records->lower_bound(from); it != records->end() && it->first.starts_with(from); ++it)
      if (AtOrBelow(it->first, from)) found.emplace_back(moved(it->first), it->second);
    ForgetAtOrBelow(*records, from);
    for (auto& [path, identity] : found) (*records)[std::move(path)] = identity;
  }
  std::vector<std::string> folders;
  for (auto it = seenFolders_.lower_bound(from); it != seenFolders_.end() && it->starts_with(from); ++it)
    if (AtOrBelow(*it, from)) folders.push_back(moved(*it));
  ForgetAtOrBelow(seenFolders_, from);
  seenFolders_.insert(folders.begin(), folders.end());
}

void Files::ForgetListed(const std::string& folder) {
  for (auto& h : held_)
    if (AtOrBelow(h.path, folder)) h.path.clear();
  ForgetAtOrBelow(listed_, folder);
  ForgetAtOrBelow(seen_, folder);
  ForgetAtOrBelow(seenFolders_, folder);
}

}  // namespace sim
