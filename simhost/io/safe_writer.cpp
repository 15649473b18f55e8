#include "simhost/io/safe_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".zoltmp";
constexpr size_t kRandomDigits = 16;
// Names are random, so a clash means someone planted files; give up after a few.
constexpr int kNameAttempts = 16;

std::function<std::string()> g_testNames;

std::string RandomHex() {
  if (g_testNames) return g_testNames();
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static uint64_t counter = 0;
    bits = static_cast<uint64_t>(::getpid()) << 40 ^ ++counter << 20 ^
           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

std::string Problem(const fs::path& file, const char* what, int error) {
  return file.string() + ": " + what + ": " + std::strerror(error);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a file is written: `name` relative to `at` (an open folder, or the current folder
// for a path), its temporaries beside it, and its path as problems name it.
struct Place {
  int at = AT_FDCWD;
  std::string name;       // the target, relative to `at`
  std::string beside;     // what a temporary's name follows ("" within an open folder)
  std::string leaf;       // the file's own name
  std::string folder;     // the folder, relative to `at`
  std::string shown;
  std::string Temporary(const std::string& random) const {
    return beside + "." + leaf + "." + random + std::string(kTemporarySuffix);
  }
};

Place PathPlace(const fs::path& target) {
  Place p;
  p.name = target.string();
  p.leaf = target.filename().string();
  p.folder = target.has_parent_path() ? target.parent_path().string() : ".";
  p.beside = target.has_parent_path() ? p.folder + "/" : "";
  p.shown = p.name;
  return p;
}

Place FolderPlace(const FileInFolder& target) {
  Place p;
  p.at = target.folder;
  p.name = p.leaf = std::string(target.name);
  p.folder = ".";
  p.shown = std::string(target.path);
  return p;
}

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Takes the temporary just made at `path` for this writer: its lock, held until the file
// is in place or gone, and still its name.  False when a cleaner took it first (it then
// removes it); the writer makes another.
bool Claim(int fd, int at, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat mine{}, named{};
  return ::fstat(fd, &mine) == 0 && ::fstatat(at, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(mine, named);
}

// ".NAME.<16 hex digits>.zoltmp", as the writer names its temporaries.
bool WriterNamed(std::string_view name) {
  if (!IsWriterTemporary(name)) return false;
  name.remove_suffix(kTemporarySuffix.size());
  if (name.size() < kRandomDigits + 3 || name[name.size() - kRandomDigits - 1] != '.') return false;
  for (char c : name.substr(name.size() - kRandomDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Moves the temporary to the target; in Create mode only where nothing is.
bool Swap(const Place& place, const std::string& temporary, WriteMode mode) {
  const int at = place.at;
  if (mode == WriteMode::Replace) return ::renameat(at, temporary.c_str(), at, place.name.c_str()) == 0;
  if (::renameat2(at, temporary.c_str(), at, place.name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses an existing name too.
  if (::linkat(at, temporary.c_str(), at, place.name.c_str(), 0) != 0) return false;
  ::unlinkat(at, temporary.c_str(), 0);
  return true;
}

// A new temporary beside the target, created exclusively and claimed: its descriptor, or
// -1 with `out` saying why.
int MakeTemporary(const Place& place, std::string* temporary, std::string* shownTemporary, WriteOutcome* out) {
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    *temporary = place.Temporary(RandomHex());
    fd = ::openat(place.at, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
    if (fd >= 0 && !Claim(fd, place.at, *temporary)) {
      ::close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  *shownTemporary =
      place.at == AT_FDCWD ? *temporary : (fs::path(place.shown).parent_path() / *temporary).string();
  if (fd < 0) {
    out->error = errno;
    out->problem = Problem(*shownTemporary, "cannot create a temporary file", errno);
  }
  return fd;
}

// The rename lives in the folder: flush it too.  Some file systems cannot flush a folder;
// the file itself is in place by now either way.
void FlushFolder(const Place& place) {
  const int dir = ::openat(place.at, place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

WriteOutcome Write(const Place& place, const WriteFill& fill, WriteMode mode, int permissions) {
  WriteOutcome out;
  if (!PlainName(place.leaf)) {
    out.problem = place.shown + ": not a file name";
    return out;
  }

  struct stat old{};
  bool hadTarget = ::fstatat(place.at, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (hadTarget && mode == WriteMode::Create) {
    out.existed = true;
    out.error = EEXIST;
    out.problem = place.shown + ": exists already";
    return out;
  }

  std::string temporary, shownTemporary;
  int fd = MakeTemporary(place, &temporary, &shownTemporary, &out);
  if (fd < 0) return out;
  auto fail = [&](const std::string& file, const char* what, int error) {
    ::unlinkat(place.at, temporary.c_str(), 0);  // before the lock goes, so that no cleaner meets it
    if (fd >= 0) ::close(fd);
    out.error = error;
    out.problem = Problem(file, what, error);
    return out;
  };
  // A replaced file keeps who may read it, unless the caller says otherwise.
  if (permissions < 0 && hadTarget && S_ISREG(old.st_mode)) permissions = static_cast<int>(old.st_mode & 07777);
  if (permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0)
    return fail(shownTemporary, "cannot set its mode", errno);
  if (int error = fill(fd)) return fail(shownTemporary, "cannot write", error);
  // What replaces a file reaches the disk before it takes the old one's place, so that a
  // crash cannot leave an empty file where the old one was; a new file has nothing to
  // lose and is flushed as the system sees fit, as a plain copy is.
  if (hadTarget && ::fsync(fd) != 0) return fail(shownTemporary, "cannot flush", errno);
  // The lock lives as long as any descriptor of the file: kept through the swap.
  const int lock = ::dup(fd);
  int closed = ::close(fd);
  fd = lock;
  if (closed != 0 || lock < 0) return fail(shownTemporary, "cannot write", closed != 0 ? errno : EMFILE);
  if (!Swap(place, temporary, mode)) {
    const int error = errno;
    out.existed = error == EEXIST;
    return fail(place.shown, mode == WriteMode::Create ? "cannot create" : "cannot replace", error);
  }
  ::close(lock);
  fd = -1;
  if (hadTarget) FlushFolder(place);
  out.ok = true;
  return out;
}

// How an unnamed file is given its name: by its descriptor, which needs a privilege, or
// through the process's own view of it.
std::atomic<bool> g_emptyPathRefused{false};

int LinkUnnamed(int fd, int at, const char* name) {
  if (!g_emptyPathRefused.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", at, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    // Without the privilege the kernel answers as if there were no file.
    if (errno == EPERM || ::faccessat(fd, "", F_OK, AT_EMPTY_PATH) == 0) g_emptyPathRefused = true;
  }
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, at, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Whether unnamed files cannot be named here at all (no privilege and no /proc).
std::atomic<bool> g_unnamedUnlinkable{false};

// A new file written unnamed in its folder and given its name only when whole, so that
// nothing half written ever has the name, not even after a crash or a kill; where the file
// system cannot make an unnamed file, under a temporary name renamed into place.
WriteOutcome CreateWhole(const Place& place, const WriteFill& fill, int permissions) {
  WriteOutcome out;
  if (!PlainName(place.leaf)) {
    out.problem = place.shown + ": not a file name";
    return out;
  }
  if (g_unnamedUnlinkable.load(std::memory_order_relaxed)) return Write(place, fill, WriteMode::Create, permissions);
  const int fd = ::openat(place.at, place.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
      return Write(place, fill, WriteMode::Create, permissions);
    out.error = errno;
    out.problem = Problem(place.shown, "cannot create", errno);
    return out;
  }
  int error = permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0 ? errno : 0;
  if (!error) error = fill(fd);
  const char* what = "cannot write";
  if (!error) {
    what = "cannot create";
    error = LinkUnnamed(fd, place.at, place.name.c_str());
    if (error == ENOENT && ::faccessat(AT_FDCWD, "/proc/self/fd", F_OK, 0) != 0) {
      // No way to name it: what was written goes under a temporary name instead.
      g_unnamedUnlinkable = true;
      out = Write(
          place, [fd](int to) { return ::lseek(fd, 0, SEEK_SET) == 0 ? CopyFileBytes(fd, to) : errno; },
          WriteMode::Create, permissions);
      ::close(fd);
      return out;
    }
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    out.error = error;
    out.existed = error == EEXIST;
    out.problem = Problem(place.shown, what, error);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace

void SetWriterNamesForTest(std::function<std::string()> next) { g_testNames = std::move(next); }

bool IsWriterTemporary(std::string_view name) {
  return name.size() > kTemporarySuffix.size() && name[0] == '.' &&
         name.substr(name.size() - kTemporarySuffix.size()) == kTemporarySuffix;
}

bool RemoveOrphanTemporary(const fs::path& file) {
  if (!WriterNamed(file.filename().string())) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held{}, named{};
  // Taking the lock is what keeps a writer from going on with it: after that, and only
  // while the name is still this file's, it may go.  By its path: a name of the writer's
  // own form in a folder its caller names, opened without following a link.
  const bool orphan = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      ::lstat(file.c_str(), &named) == 0 && SameFile(held, named) && ::unlink(file.c_str()) == 0;
  ::close(fd);
  return orphan;
}

void RemoveOrphanTemporaries(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* d = ::readdir(dir))
    if (WriterNamed(d->d_name)) found.emplace_back(d->d_name);
  ::closedir(dir);
  for (const std::string& name : found) RemoveOrphanTemporary(folder / name);
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return EIO;
    if (n < 0) return errno;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

WriteOutcome WriteFileSafely(const fs::path& target, std::string_view content, WriteMode mode) {
  return WriteFileSafely(target, [content](int fd) { return WriteAll(fd, content); }, mode);
}

WriteOutcome WriteFileSafely(const fs::path& target, const WriteFill& fill, WriteMode mode, int permissions) {
  return Write(PathPlace(target), fill, mode, permissions);
}

WriteOutcome WriteFileSafely(const FileInFolder& target, const WriteFill& fill, WriteMode mode, int permissions) {
  return Write(FolderPlace(target), fill, mode, permissions);
}

WriteOutcome CreateFileWhole(const fs::path& target, const WriteFill& fill, int permissions) {
  return CreateWhole(PathPlace(target), fill, permissions);
}

WriteOutcome CreateFileWhole(const FileInFolder& target, const WriteFill& fill, int permissions) {
  return CreateWhole(FolderPlace(target), fill, permissions);
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : at_(other.at_),
      lock_(std::exchange(other.lock_, -1)),
      temporary_(std::move(other.temporary_)),
      name_(std::move(other.name_)),
      shown_(std::move(other.shown_)),
      made_(other.made_) {}

WriteOutcome PreparedFile::Prepare(const FileInFolder& target, const WriteFill& fill, int permissions) {
  Drop();
  const sim::Place place = FolderPlace(target);
  WriteOutcome out;
  if (!PlainName(place.leaf)) {
    out.problem = place.shown + ": not a file name";
    return out;
  }
  std::string shownTemporary;
  int fd = MakeTemporary(place, &temporary_, &shownTemporary, &out);
  if (fd < 0) return out;
  auto fail = [&](const char* what, int error) {
    ::unlinkat(place.at, temporary_.c_str(), 0);
    ::close(fd);
    temporary_.clear();
    out.error = error;
    out.problem = Problem(shownTemporary, what, error);
    return out;
  };
  struct stat old{};
  if (permissions < 0 && ::fstatat(place.at, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode))
    permissions = static_cast<int>(old.st_mode & 07777);
  if (permissions >= 0 && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0)
    return fail("cannot set its mode", errno);
  if (int error = fill(fd)) return fail("cannot write", error);
  // On the disk before any file of the change takes its name.
  if (::fsync(fd) != 0) return fail("cannot flush", errno);
  if (::fstat(fd, &made_) != 0) return fail("cannot write", errno);
  at_ = place.at;
  lock_ = fd;  // the lock keeps cleaners away until it is placed or dropped
  name_ = place.name;
  shown_ = place.shown;
  out.ok = true;
  return out;
}

WriteOutcome PreparedFile::Place(WriteMode mode) {
  WriteOutcome out;
  if (lock_ < 0) {
    out.error = EINVAL;
    out.problem = shown_ + ": nothing prepared";
    return out;
  }
  sim::Place place;
  place.at = at_;
  place.name = name_;
  place.folder = ".";
  if (!Swap(place, temporary_, mode)) {
    out.error = errno;
    out.existed = out.error == EEXIST;
    out.problem = Problem(shown_, mode == WriteMode::Create ? "cannot create" : "cannot replace", out.error);
    return out;
  }
  ::close(std::exchange(lock_, -1));
  temporary_.clear();
  FlushFolder(place);
  out.ok = true;
  return out;
}

void PreparedFile::Drop() {
  if (lock_ < 0) return;
  ::unlinkat(at_, temporary_.c_str(), 0);
  ::close(std::exchange(lock_, -1));
  temporary_.clear();
}

int CopyFileBytes(int from, int to, uint64_t* copied) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (int error = WriteAll(to, std::string_view(buffer, static_cast<size_t>(n)))) return error;
    if (copied) *copied += static_cast<uint64_t>(n);
  }
}

}  // namespace sim
