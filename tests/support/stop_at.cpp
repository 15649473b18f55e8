// Loaded into a program under test (LD_PRELOAD), this stops it (SIGSTOP) just before one
// file call that the environment names, or just after it, so that a test can change its
// files or kill it at that exact point, then let it go on (SIGCONT) or not: no clock
// decides where.
//
//   ZOLTEST_STOP="[after] call name [nth][; [after] call name [nth]]..."
//
// stops at the nth call (from 1, the first by default) of `call` (openat, mkdirat,
// renameat, renameat2, linkat, unlinkat, read, write or fdatasync) that names `name`: a
// path argument whose last component it is (either of a rename's or a link's), or, for
// read, write and fdatasync, the file the descriptor was opened as, by open or openat
// ("(unnamed)": a file opened with O_TMPFILE).  A store's "after fdatasync NAME-wal n" is
// the moment its nth change since the start was committed.
// With `after`, the stop comes once the call has returned (a folder just made, before
// its maker opens it).  Each stop of the list counts its calls on its own.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kTracked = 1024;   // descriptors whose names read and write match
constexpr size_t kNameSize = 256;

constexpr int kPlans = 4;

enum When { Before, After };

struct Plan {
  When when = Before;
  char call[32] = {};
  char name[kNameSize] = {};
  long nth = 1;
  long seen = 0;
};

struct Plans {
  bool read = false;
  int count = 0;
  Plan plans[kPlans];
};

Plans& ThePlans() {
  static Plans all;
  if (all.read) return all;
  all.read = true;
  const char* text = getenv("ZOLTEST_STOP");
  char format[32];
  snprintf(format, sizeof format, "%%31s %%%zus %%ld", kNameSize - 1);
  while (text && *text && all.count < kPlans) {
    const char* end = strchr(text, ';');
    char stop[kNameSize + 64];
    snprintf(stop, sizeof stop, "%.*s", static_cast<int>(end ? end - text : strlen(text)), text);
    Plan& plan = all.plans[all.count];
    const char* words = stop + strspn(stop, " ");
    if (strncmp(words, "after ", 6) == 0) {
      plan.when = After;
      words += 6;
    }
    if (sscanf(words, format, plan.call, plan.name, &plan.nth) < 2) break;
    ++all.count;
    text = end ? end + 1 : nullptr;
  }
  return all;
}

char g_names[kTracked][kNameSize];

const char* LastComponent(const char* path) {
  if (path == nullptr) return "";
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Stops here when this is a planned call, at this side of it.
void Maybe(When when, const char* call, const char* a, const char* b = nullptr) {
  Plans& all = ThePlans();
  for (int i = 0; i < all.count; ++i) {
    Plan& plan = all.plans[i];
    if (plan.when != when || strcmp(plan.call, call) != 0) continue;
    const bool named = strcmp(LastComponent(a), plan.name) == 0 || (b && strcmp(LastComponent(b), plan.name) == 0);
    if (named && ++plan.seen == plan.nth) raise(SIGSTOP);
  }
}

const char* NameOf(int fd) { return fd >= 0 && fd < kTracked ? g_names[fd] : ""; }

void Track(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kTracked) return;
  const char* name = (flags & O_TMPFILE) == O_TMPFILE ? "(unnamed)" : LastComponent(path);
  snprintf(g_names[fd], kNameSize, "%s", name);
}

template <class F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  Maybe(Before, "openat", path);
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  const int fd = real(dirfd, path, flags, mode);
  const int error = errno;
  Track(fd, path, flags);
  Maybe(After, "openat", path);
  errno = error;
  return fd;
}

// The real call between the stops before and after it; errno as the call left it.
template <class Real, class... Args>
auto Around(const char* call, const char* a, const char* b, Real real, Args... args) {
  Maybe(Before, call, a, b);
  const auto result = real(args...);
  const int error = errno;
  Maybe(After, call, a, b);
  errno = error;
  return result;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

int __openat_2(int dirfd, const char* path, int flags) { return OpenAt(dirfd, path, flags, 0); }
int __openat64_2(int dirfd, const char* path, int flags) { return OpenAt(dirfd, path, flags, 0); }

// The store's library opens its files with open: they are only named, never stopped at.
int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  const int fd = real(path, flags, mode);
  const int error = errno;
  Track(fd, path, flags);
  errno = error;
  return fd;
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  return Around("fdatasync", NameOf(fd), nullptr, real, fd);
}

int close(int fd) {
  if (fd >= 0 && fd < kTracked) g_names[fd][0] = '\0';
  static auto real = Next<int (*)(int)>("close");
  return real(fd);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  static auto real = Next<int (*)(int, const char*, mode_t)>("mkdirat");
  return Around("mkdirat", path, nullptr, real, dirfd, path, mode);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return Around("renameat", oldpath, newpath, real, olddirfd, oldpath, newdirfd, newpath);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return Around("renameat2", oldpath, newpath, real, olddirfd, oldpath, newdirfd, newpath, flags);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  static auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return Around("linkat", oldpath, newpath, real, olddirfd, oldpath, newdirfd, newpath, flags);
}

int unlinkat(int dirfd, const char* path, int flags) {
  static auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  return Around("unlinkat", path, nullptr, real, dirfd, path, flags);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return Around("read", NameOf(fd), nullptr, real, fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return Around("write", NameOf(fd), nullptr, real, fd, buffer, count);
}

}  // extern "C"
