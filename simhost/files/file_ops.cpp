// Creating, renaming, removing and copying host paths.  None of them follows a link;
// a rename never replaces; a copy never lands on its own source and replaces a target
// only by renaming a complete temporary copy over it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "simhost/files/files.h"
#include "simhost/io/file_version.h"
#include "simhost/io/safe_writer.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

bool Resolve(const char* text, int32_t length, std::string* out, Status* s) {
  if (!text || length <= 0) {
    *s = StatusPathInvalid;
    return false;
  }
  return ResolvePath(std::string_view(text, static_cast<size_t>(length)), out, s);
}

bool EmptyField(const char* name8) {
  if (!name8) return true;
  for (int i = 0; i < FilerefNameLength; ++i)
    if (name8[i] != ' ' && name8[i] != '\0') return false;
  return true;
}

// A name that becomes one component of a path.
bool PlainName(std::string_view n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string_view::npos &&
         n.find('\0') == std::string_view::npos;
}

// Where a change to a path is made: the name within its folder, held as a change holds
// it (Files::FolderForChange), or the whole path where its folder was never listed and
// cannot be opened.  False with the status when its folder is not what was listed, or a
// folder below the one listed is missing.
struct Place {
  int at = AT_FDCWD;
  const char* name = nullptr;
};

bool PlaceOf(const std::string& path, Place* out, Status* why) {
  *why = 0;
  const size_t cut = path.find_last_of('/');
  out->at = AT_FDCWD;
  out->name = path.c_str();
  if (cut == std::string::npos || cut + 1 == path.size()) return true;
  const int fd = F().FolderForChange(cut == 0 ? std::string_view("/") : std::string_view(path).substr(0, cut), why);
  if (fd >= 0) {
    out->at = fd;
    out->name = path.c_str() + cut + 1;
  }
  return *why == 0;
}

Status CreateFolder(char* result, int32_t* resultLength, const char* parent, int32_t parentLength, const char* name,
                    int32_t nameLength, const char* fileref8, SessionHandle) {
  if (!result || !resultLength || !name || nameLength <= 0) return StatusPathInvalid;
  std::string folder, path;
  Status s = 0;
  const std::string_view n(name, static_cast<size_t>(nameLength));
  if (!EmptyField(fileref8)) {
    const Files::Fileref* f = F().Find(fileref8);
    if (!f) return StatusFilerefUnassigned;
    folder = f->path;
  } else if (parent == nullptr && parentLength == 0) {
    // With no parent the name is a whole path, and the result spells it in full.
    if (!Resolve(name, nameLength, &path, &s)) return s;
  } else if (!Resolve(parent, parentLength, &folder, &s)) {
    return s;
  }
  if (path.empty()) {
    if (!PlainName(n)) return StatusPathInvalid;
    path = (folder == "/" ? folder : folder + "/") + std::string(n);
  }
  if (path.size() > static_cast<size_t>(HostPathMax) || path.size() > static_cast<size_t>(std::max(*resultLength, 0)))
    return StatusPathTooLong;
  int error = 0;
  if (F().PathFails(path, FileOp::Create, &error)) return FileStatus(error);
  auto spell = [&] {
    std::memcpy(result, path.data(), path.size());
    *resultLength = static_cast<int32_t>(path.size());
  };
  Place place;
  if (!PlaceOf(path, &place, &s)) return s;
  // The folder is made, or found, and then held: what its maker copies into it next goes
  // into this folder, never through a link put at its name meanwhile.
  const bool made = mkdirat(place.at, place.name, 0777) == 0;
  if (!made && errno != EEXIST) return FileStatus(errno);
  if (Status held = F().HoldNewFolder(place.at, place.name, path, made)) return held;
  spell();
  if (!made) return StatusFolderExists;
  F().PostPathNotice(PathAdded, {}, path);
  return 0;
}

bool CaseChangeOnly(const std::string& from, const std::string& to) {
  const size_t a = from.find_last_of('/'), b = to.find_last_of('/');
  return from != to && from.compare(0, a, to, 0, b) == 0 && SameIgnoringCase(from.substr(a), to.substr(b));
}

Status RenamePath(const char* oldPath, int32_t oldLength, const char* newPath, int32_t newLength, SessionHandle) {
  std::string from, to;
  Status s = 0;
  if (!Resolve(oldPath, oldLength, &from, &s) || !Resolve(newPath, newLength, &to, &s)) return s;
  int error = 0;
  if (F().PathFails(from, FileOp::Rename, &error)) return FileStatus(error);
  Place a, b;
  if (!PlaceOf(from, &a, &s) || !PlaceOf(to, &b, &s)) return s;
  struct stat was {}, there {};
  if (fstatat(a.at, a.name, &was, AT_SYMLINK_NOFOLLOW) != 0) return FileStatus(errno);
  // A folder a listing saw at the old path is renamed only while it is that folder: a
  // link put at its name while the user typed the new one is not what the user chose.
  if (Status changed = F().StillListed(from, was)) return changed;
  if (fstatat(b.at, b.name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    // Only a change of case of the same name in the same folder, on a file system that
    // ignores case, finds the file itself; any other existing name is another entry.
    if (was.st_dev != there.st_dev || was.st_ino != there.st_ino || !CaseChangeOnly(from, to))
      return StatusRenameTargetExists;
    if (renameat(a.at, a.name, b.at, b.name) != 0) return FileStatus(errno);
  } else if (renameat2(a.at, a.name, b.at, b.name, RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return StatusRenameTargetExists;
    if (errno != EINVAL && errno != ENOSYS) return FileStatus(errno);
    // A file system without the no-replace form: checked just above, so rename.
    if (renameat(a.at, a.name, b.at, b.name) != 0) return FileStatus(errno);
  }
  // What was listed there, and the folders held for the turn, are at the new path now.
  F().MoveListed(from, to);
  F().PostPathNotice(PathRenamed, from, to);
  return 0;
}

// A path to remove, as found: where it is (within its folder as held open, or the whole
// path when that was never listed and cannot be), and what is there when looked at.
struct Removal {
  std::string path;
  Place place;
  struct stat found {};
  bool Look() { return fstatat(place.at, place.name, &found, AT_SYMLINK_NOFOLLOW) == 0; }
};

// The path resolved and placed, after its faults; false with the status to answer.
bool FindRemoval(const char* path, int32_t length, Removal* r, Status* s) {
  if (!Resolve(path, length, &r->path, s)) return false;
  int error = 0;
  if (F().PathFails(r->path, FileOp::Remove, &error)) {
    *s = error == ENOTEMPTY ? StatusFolderNotEmpty : StatusRemoveFailed;
    return false;
  }
  if (PlaceOf(r->path, &r->place, s)) return true;
  if (!StatusIs(*s, StatusFolderChanged)) *s = StatusRemoveFailed;
  return false;
}

// A folder, looked at, which goes, or is asked about, only while it is the one a listing
// saw at its path; an unlisted one as it is.  Only an empty folder is removed.
Status RemoveFolder(const Removal& r) {
  if (!S_ISDIR(r.found.st_mode) && !F().ListedAsFolder(r.path)) return StatusRemoveFailed;
  if (Status changed = F().StillListed(r.path, r.found)) return changed;
  if (unlinkat(r.place.at, r.place.name, AT_REMOVEDIR) == 0) {
    F().ForgetListed(r.path);
    return 0;
  }
  return errno == ENOTEMPTY || errno == EEXIST ? StatusFolderNotEmpty : StatusRemoveFailed;
}

Status RemovePath(const char* path, int32_t length, SessionHandle) {
  Removal r;
  if (Status s = 0; !FindRemoval(path, length, &r, &s)) return s;
  // Where a listing saw a folder, what is there now is looked at first: a file put at its
  // name is not the folder the user chose.  Elsewhere a file or link goes in one call,
  // without a look, and only a refusal that a folder gets is looked at again.
  if (F().ListedAsFolder(r.path)) return r.Look() ? RemoveFolder(r) : StatusRemoveFailed;
  if (unlinkat(r.place.at, r.place.name, 0) == 0) return 0;
  if (errno != EISDIR && errno != EPERM) return StatusRemoveFailed;
  return r.Look() ? RemoveFolder(r) : StatusRemoveFailed;
}

// A move's removal of its source: a file or link only while it is the one its copy read,
// unchanged since.  Anything else at its name (a version saved meanwhile, a file made
// after the copy read its folder) was never copied, and stays.
Status RemoveCopiedPath(const char* path, int32_t length, SessionHandle) {
  Removal r;
  if (Status s = 0; !FindRemoval(path, length, &r, &s)) return s;
  FileVersion read;
  if (!F().TakeCopied(r.path, &read)) {
    if (!r.Look()) return StatusRemoveFailed;
    if (S_ISDIR(r.found.st_mode) || F().ListedAsFolder(r.path)) return RemoveFolder(r);
  } else {
    int error = 0;
    FileVersion left;
    switch (RemoveIfUnchanged(r.place.at, r.place.name, read, &error, &left)) {
      case RemoveOutcome::Removed:
        // Another name of the file that the copy read too is no less what it read.
        if (!left.empty()) F().OtherNamesLeft(read, left);
        return 0;
      case RemoveOutcome::Gone:
      case RemoveOutcome::Failed:
        return StatusRemoveFailed;
      case RemoveOutcome::Changed:
        break;
    }
  }
  S().NameInStatus(StatusNotWhatWasCopied, {r.path});
  return StatusNotWhatWasCopied;
}

// The permission bits a copy gets of its source: its own, but for the set-user-ID and
// set-group-ID bits, which would let whoever runs the copy act as its new owner.
mode_t CopiedMode(mode_t source) { return source & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID); }

Status WriteStatus(int error) {
  // A target under a file is no failed write: a host says the folder is none.
  if (error == ENOTDIR) return StatusNotAFolder;
  if (error == ENOSPC || error == EDQUOT) return StatusDiskFull;
  return error == EACCES || error == EPERM ? StatusAccessDenied : StatusHostFileError;
}

// A file that is there is replaced through the host's one writer, so that a failed copy
// leaves it as it was; where nothing is, the copy appears under its name whole or not at
// all.
Status WriteCopy(const Place& place, const std::string& target, bool replace, mode_t mode, const WriteFill& fill) {
  const int permissions = static_cast<int>(mode);
  WriteOutcome written;
  if (place.at == AT_FDCWD) {
    written = replace ? WriteFileSafely(target, fill, WriteMode::Replace, permissions)
                      : CreateFileWhole(target, fill, permissions);
  } else {
    const FileInFolder file{place.at, place.name, target};
    written = replace ? WriteFileSafely(file, fill, WriteMode::Replace, permissions)
                      : CreateFileWhole(file, fill, permissions);
  }
  return written.ok ? 0 : WriteStatus(written.error);
}

// The kernel copies within itself where it can; 0, or an errno.
int CopyInKernel(int from, int to, bool* unsupported) {
  *unsupported = false;
  for (bool first = true;; first = false) {
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    // Not between these two files: nothing is written yet, the bytes are copied by hand.
    if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      *unsupported = true;
      return 0;
    }
    return errno;
  }
}

int CopyBytes(int from, int to, bool failMidway, int failError) {
  if (!failMidway) {
    bool unsupported = false;
    const int error = CopyInKernel(from, to, &unsupported);
    if (!unsupported) return error;
  }
  char buf[1 << 16];
  bool wrote = false;
  for (;;) {
    const ssize_t n = read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return failMidway ? failError : 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
    if (failMidway && !wrote) return failError;  // after a first part is written
    wrote = true;
  }
}

Status CopyPath(const char* source, int32_t sourceLength, const char* target, int32_t targetLength, SessionHandle) {
  std::string from, to;
  Status s = 0;
  if (!Resolve(source, sourceLength, &from, &s) || !Resolve(target, targetLength, &to, &s)) return s;
  Place in, out;
  if (!PlaceOf(from, &in, &s) || !PlaceOf(to, &out, &s)) return s;
  struct stat a {}, b {};
  if (fstatat(in.at, in.name, &a, AT_SYMLINK_NOFOLLOW) != 0) return FileStatus(errno);
  const bool targetThere = fstatat(out.at, out.name, &b, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetThere) {
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return StatusSameFile;
    if (S_ISDIR(b.st_mode)) return StatusHostFileError;
  }
  int failError = 0;
  const bool fail = F().PathFails(from, FileOp::Copy, &failError) || F().PathFails(to, FileOp::Copy, &failError);
  if (S_ISLNK(a.st_mode)) {
    // A link is copied as a link to the same text.
    std::string text(static_cast<size_t>(a.st_size) + 1, '\0');
    const ssize_t n = readlinkat(in.at, in.name, text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) >= text.size()) return StatusHostFileError;
    text.resize(static_cast<size_t>(n));
    if (fail) return FileStatus(failError);
    static unsigned made = 0;
    const std::string temp =
        std::string(out.name) + ".zoltmp-link-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    if (symlinkat(text.c_str(), out.at, temp.c_str()) != 0) return FileStatus(errno);
    if (renameat(out.at, temp.c_str(), out.at, out.name) != 0) {
      const int e = errno;
      unlinkat(out.at, temp.c_str(), 0);
      return FileStatus(e);
    }
    F().NoteCopied(from, FileVersion::Of(a));
    return 0;
  }
  if (!S_ISREG(a.st_mode)) return StatusHostFileError;
  // Opened without waiting and only as the file just looked at: a fifo or a device put at
  // its name meanwhile would hold the copy for ever, another file be copied unchosen.
  const int fd = openat(in.at, in.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? StatusHostFileError : FileStatus(errno);
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != a.st_dev || opened.st_ino != a.st_ino) {
    close(fd);
    return StatusHostFileError;
  }
  // What a file holds that is not all in its bytes (a database's log beside it) is
  // copied as its keeper reads it, from a file in memory.
  int readFrom = fd;
  if (const auto& keeper = F().Keeper(); keeper.whole) {
    std::string bytes;
    if (const std::optional<Status> whole = keeper.whole(in.at, in.name, from, opened, &bytes)) {
      if (*whole == 0) readFrom = memfd_create("zolcopy", MFD_CLOEXEC);
      if (*whole != 0 || readFrom < 0 || WriteAll(readFrom, bytes) != 0 || lseek(readFrom, 0, SEEK_SET) != 0) {
        if (readFrom != fd && readFrom >= 0) close(readFrom);
        close(fd);
        return *whole != 0 ? *whole : StatusHostFileError;
      }
    }
  }
  auto closeSource = [&] {
    if (readFrom != fd) close(readFrom);
    close(fd);
  };
  const std::function<int(int)> fill = [&](int into) { return CopyBytes(readFrom, into, fail, failError); };
  // Onto a member of a library, the library replaces the member whole.
  if (const auto& keeper = F().Keeper(); keeper.copy)
    if (const std::optional<Status> kept = keeper.copy(to, readFrom, fill)) {
      closeSource();
      return *kept;
    }
  s = WriteCopy(out, to, targetThere, CopiedMode(a.st_mode), fill);
  closeSource();
  if (s != 0) return s;
  // What was read, as it was when opened: a move removes the source only while it is so.
  F().NoteCopied(from, FileVersion::Of(opened));
  F().FileCopied(to);
  return 0;
}

Status CopyFolderMode(const char* source, int32_t sourceLength, const char* target, int32_t targetLength,
                      int32_t stage, SessionHandle) {
  std::string from, to;
  Status s = 0;
  if (!Resolve(source, sourceLength, &from, &s) || !Resolve(target, targetLength, &to, &s)) return s;
  if (stage != FolderModeFilling && stage != FolderModeFilled) return StatusFailed;
  // Never a folder by its path alone: one a link leads to is no folder the copy made.
  if (!F().ListedAsFolder(to)) return StatusNotAFolder;
  Place in;
  if (!PlaceOf(from, &in, &s)) return s;
  struct stat a {};
  if (fstatat(in.at, in.name, &a, AT_SYMLINK_NOFOLLOW) != 0) return FileStatus(errno);
  if (!S_ISDIR(a.st_mode)) return StatusNotAFolder;
  if (Status changed = F().StillListed(from, a)) return changed;
  const int made = F().FolderForChange(to, &s);
  if (made < 0) return s != 0 ? s : StatusNotAFolder;
  const mode_t mode = CopiedMode(a.st_mode) | (stage == FolderModeFilling ? S_IRWXU : 0);
  return fchmod(made, mode) == 0 ? 0 : FileStatus(errno);
}

}  // namespace

void BindFileOperationServices(Sim& sim) {
  sim.Bind<host::svc::HostCopyFolderMode>(&CopyFolderMode);
  sim.Bind<host::svc::HostCreateFolder>(&CreateFolder);
  sim.Bind<host::svc::HostRenamePath>(&RenamePath);
  sim.Bind<host::svc::HostRemovePath>(&RemovePath);
  sim.Bind<host::svc::HostRemoveCopiedPath>(&RemoveCopiedPath);
  sim.Bind<host::svc::HostCopyPath>(&CopyPath);
}

}  // namespace sim
