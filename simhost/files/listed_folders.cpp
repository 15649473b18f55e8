// The folders the session listed, and the folders changes are made in.  A folder the user
// saw listed is acted in only while its path still leads to it: between two of the user's
// turns another process may move it away and put another folder, or a link to one, at its
// path, and a change made by the path would land there.  A change opens the folder by
// identity, relative to the nearest folder above it that was listed, and holds it open
// for the rest of the turn.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "simhost/files/files.h"

namespace sim {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Folders held at once within a turn: a copy holds its source's and its target's.
constexpr size_t kHeldFolders = 8;

std::string_view ParentOf(std::string_view path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos) return {};
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// Whether `path` is `folder` or below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

Status Changed(std::string_view folder) {
  Sim::Current().NameInStatus(StatusFolderChanged, {std::string(folder)});
  return StatusFolderChanged;
}

}  // namespace

void Files::NoteListed(const std::string& folder, const FolderIdentity& found) {
  // A folder listed anew is what its path holds now, and so are the folders in it: those
  // an earlier listing found there and this one does not are no longer known.
  for (auto& h : held_)
    if (h.path == folder) h.path.clear();
  const std::string below = folder == "/" ? folder : folder + "/";
  for (auto it = listed_.lower_bound(below); it != listed_.end() && it->first.starts_with(below);) {
    if (it->first.find('/', below.size()) == std::string::npos) it = listed_.erase(it);
    else ++it;
  }
  listed_[folder] = found;
}

void Files::NoteListedSubfolder(const std::string& folder, std::string_view name, const FolderIdentity& found) {
  std::string path = folder == "/" ? folder : folder + "/";
  path.append(name);
  listed_[std::move(path)] = found;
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
  for (std::string_view above = ParentOf(folder); !above.empty() && above != folder; above = ParentOf(above)) {
    const auto seen = listed_.find(above);
    if (seen == listed_.end()) break;
    bool changed = false;
    int error = 0;
    const int fd = OpenListedFolder(above, seen->second, &changed, &error);
    if (fd >= 0) close(fd);
    if (!changed) break;
    folder = above;
    if (above == "/") break;
  }
  return folder;
}

int Files::FolderForChange(std::string_view folder, Status* why) {
  *why = 0;
  for (const HeldFolder& h : held_)
    if (h.path == folder) return h.fd;
  // The nearest folder at or above it that a listing saw.
  std::string_view from = folder;
  auto known = listed_.find(from);
  while (known == listed_.end() && !from.empty() && from != "/") {
    from = ParentOf(from);
    known = listed_.find(from);
  }
  if (known == listed_.end()) {
    const int fd = open(std::string(folder).c_str(), kFolderFlags);
    return fd < 0 ? -1 : Hold(folder, fd);
  }
  bool changed = false;
  int error = 0;
  const int opened = OpenListedFolder(from, known->second, &changed, &error);
  if (opened < 0) {
    *why = changed ? Changed(OutermostChanged(from)) : FileStatus(error);
    return -1;
  }
  const int base = Hold(from, opened);
  // Down from there one folder at a time: a folder a listing saw only while it is still
  // the one it saw, never through a link; the others as their path leads.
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
    const auto seen = listed_.find(path);
    const bool listed = seen != listed_.end();
    const int next = openat(fd, name.c_str(), kFolderFlags | (listed ? O_NOFOLLOW : 0));
    if (next < 0) {
      const int e = errno;
      return fail(listed && (e == ELOOP || e == ENOTDIR || e == ENOENT) ? Changed(path) : FileStatus(e));
    }
    if (fd != base) close(fd);
    fd = next;
    struct stat st {};
    if (listed && (fstat(fd, &st) != 0 || !seen->second.Same(st))) return fail(Changed(path));
  }
  return fd == base ? fd : Hold(folder, fd);
}

Status Files::StillListed(const std::string& path, const struct stat& found) {
  const auto seen = listed_.find(path);
  return seen == listed_.end() || seen->second.Same(found) ? 0 : Changed(path);
}

void Files::ForgetHeldFolders() {
  for (const HeldFolder& h : held_)
    if (h.fd >= 0) close(h.fd);
  held_.clear();
}

void Files::MoveListed(const std::string& from, const std::string& to) {
  ForgetHeldFolders();
  std::vector<std::pair<std::string, FolderIdentity>> moved;
  for (auto it = listed_.lower_bound(from); it != listed_.end() && it->first.starts_with(from);) {
    if (!AtOrBelow(it->first, from)) {
      ++it;
      continue;
    }
    moved.emplace_back(to + it->first.substr(from.size()), it->second);
    it = listed_.erase(it);
  }
  for (auto& [path, identity] : moved) listed_[std::move(path)] = identity;
}

void Files::ForgetListed(const std::string& folder) {
  for (auto& h : held_)
    if (AtOrBelow(h.path, folder)) h.path.clear();
  for (auto it = listed_.lower_bound(folder); it != listed_.end() && it->first.starts_with(folder);) {
    if (AtOrBelow(it->first, folder)) it = listed_.erase(it);
    else ++it;
  }
}

}  // namespace sim
