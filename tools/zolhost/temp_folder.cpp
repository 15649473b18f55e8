/*
 * Builds a throwaway folder tree on disk, named by relative paths, and hides its changing location
 * from printed text. Both makers follow one order: the name is checked, the root is made if there
 * is none yet, the missing parents are made, then the entry, and last the dates are set. They
 * share the root's path, which is empty while no root exists. Failures come back as text, with an
 * empty string for success.
 */
#include "tools/zolhost/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zolhost {

namespace {

// 2024-01-01 12:00:00 UTC: listings show the same date on every run.
constexpr time_t kFixedDate = 1704110400;

std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t cut; (cut = name.find('/', start)) != std::string::npos; start = cut + 1)
    parts.push_back(name.substr(start, cut - start));
  // The last piece is kept even when empty, so "a/" gives "a" and "", and RefusedName sees the
  // trailing slash.
  parts.push_back(name.substr(start));
  return parts;
}

// Reads errno, so call it before anything else can change that.
std::string Why(const std::string& what, const std::string& name) {
  return "cannot make " + what + " \"" + name + "\" in the temporary folder: " + std::strerror(errno);
}

}  // namespace

std::string RefusedName(const std::string& name) {
  if (name.empty()) return "a name is needed";
  if (name.find('\0') != std::string::npos) return "a name may not hold a NUL";
  if (name[0] == '/') return "a name is relative to the temporary folder, not absolute";
  for (const std::string& part : Parts(name))
    if (part.empty() || part == "." || part == "..")
      return "a name may not have an empty, \".\" or \"..\" part";
  return {};
}

std::string TempFolder::Start() {
  if (!path_.empty()) return {};
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "zolhost-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) return "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
  // Kept as made: the host resolves paths lexically, so this is how they show.
  path_ = pattern;
  return {};
}

// Makes the folders on the way to the name's last part (and that part too when asked);
// each that exists already must be a folder, not a link to one.
std::string TempFolder::Parents(const std::string& name, bool includingLast) {
  const std::vector<std::string> parts = Parts(name);
  std::string at = path_, shown;
  // For "a/b/c" this makes a, a/b and a/b/c when the last part is included, otherwise only a and
  // a/b.
  for (size_t i = 0; i + (includingLast ? 0 : 1) < parts.size(); ++i) {
    at += "/" + parts[i];
    shown += (i ? "/" : "") + parts[i];
    struct stat st{};
    if (lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return "cannot make \"" + name + "\": \"" + shown + "\" is there and is no folder";
    } else if (errno != ENOENT || mkdir(at.c_str(), 0700) != 0) {
      return Why("folder", shown);
    }
  }
  return {};
}

// Runs after the entry is made and written, since both steps update modification times. It covers
// the root and each folder on the way, because a new entry changes its parent's date too.
void TempFolder::FixDates(const std::string& name) const {
  const timespec times[2] = {{kFixedDate, 0}, {kFixedDate, 0}};
  std::string at = path_;
  utimensat(AT_FDCWD, at.c_str(), times, AT_SYMLINK_NOFOLLOW);
  for (const std::string& part : Parts(name)) {
    at += "/" + part;
    utimensat(AT_FDCWD, at.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

std::string TempFolder::MakeFolder(const std::string& name) {
  if (std::string why = RefusedName(name); !why.empty()) return why;
  if (std::string why = Start(); !why.empty()) return why;
  if (std::string why = Parents(name, true); !why.empty()) return why;
  FixDates(name);
  return {};
}

bool TempFolder::HoldsFile(const std::string& name) const {
  struct stat st {};
  return !path_.empty() && RefusedName(name).empty() && lstat((path_ + "/" + name).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::string TempFolder::MakeFile(const std::string& name, const std::string& text) {
  if (std::string why = RefusedName(name); !why.empty()) return why;
  if (std::string why = Start(); !why.empty()) return why;
  if (std::string why = Parents(name, false); !why.empty()) return why;
  const std::string at = path_ + "/" + name;
  // O_EXCL makes an existing name fail, so a file is never overwritten.
  const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Why("file", name);
  bool written = true;
  // A write may take only part: of 10 bytes, if 4 go out, the next call offers 6. Empty text skips
  // the loop and leaves an empty file.
  for (size_t done = 0; done < text.size() && written;) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  // The message is built before close, which could change errno.
  const std::string why = written ? std::string() : Why("file", name);
  close(fd);
  FixDates(name);
  return why;
}

std::string TempFolder::Mask(std::string text) const {
  // An empty path would match at every position.
  if (path_.empty()) return text;
  for (size_t at = 0; (at = text.find(path_, at)) != std::string::npos;) {
    text.replace(at, path_.size(), kTempToken);
    // Steps over the token just written, without its terminating NUL.
    at += sizeof kTempToken - 1;
  }
  return text;
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  // With the path cleared, a second call does nothing, and a later Make call starts a new root.
  path_.clear();
}

}  // namespace zolhost
