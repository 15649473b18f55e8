/*
 * Records which file a stat result describes, with its size and times, and removes a name only
 * while a fresh look still matches such a record. The record is taken when the file is read and
 * passed back at removal, where any difference leaves the name alone.
 */
#include "simhost/io/file_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileVersion FileVersion::Of(const struct stat& st) {
  FileVersion v;
  v.device = static_cast<uint64_t>(st.st_dev);
  v.inode = static_cast<uint64_t>(st.st_ino);
  // Only the type bits are kept; a change of permissions shows through the time of change instead.
  v.type = static_cast<uint32_t>(st.st_mode & S_IFMT);
  v.links = static_cast<uint32_t>(st.st_nlink);
  v.size = static_cast<int64_t>(st.st_size);
  v.modified = st.st_mtim;
  v.changed = st.st_ctim;
  return v;
}

bool FileVersion::SameAs(const FileVersion& other) const {
  return device == other.device && inode == other.inode && type == other.type && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

// Compares like SameAs but straight from a stat result; a field added to one belongs in the other.
bool FileVersion::Same(const struct stat& st) const {
  return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode &&
         static_cast<uint32_t>(st.st_mode & S_IFMT) == type && static_cast<int64_t>(st.st_size) == size &&
         SameTime(st.st_mtim, modified) && SameTime(st.st_ctim, changed);
}

RemoveOutcome RemoveIfUnchanged(int folder, const char* name, const FileVersion& read, int* error,
                                FileVersion* left) {
  *error = 0;
  // Cleared first, so every early return leaves it empty.
  if (left) *left = {};
  struct stat now {};
  if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = errno;
    return errno == ENOENT ? RemoveOutcome::Gone : RemoveOutcome::Failed;
  }
  // A folder is refused before the comparison, as unlinkat without flags does not remove one.
  if (S_ISDIR(now.st_mode) || !read.Same(now)) return RemoveOutcome::Changed;
  // The file itself, held past its name's unlink, to see what its other names hold then.
  const int held = left && S_ISREG(now.st_mode) && now.st_nlink > 1
                       ? openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
  const bool removed = unlinkat(folder, name, 0) == 0;
  if (!removed) *error = errno;
  if (held >= 0) {
    struct stat after {};
    // The descriptor was opened after the look, so it may hold another file; only the one that was
    // compared is reported.
    if (removed && fstat(held, &after) == 0 && after.st_ino == now.st_ino && after.st_dev == now.st_dev)
      *left = FileVersion::Of(after);
    close(held);
  }
  if (removed) return RemoveOutcome::Removed;
  return *error == ENOENT ? RemoveOutcome::Gone : RemoveOutcome::Failed;
}

}  // namespace sim
