// Path texts: resolving what a caller names, splitting and joining, and the host's
// statuses for what the file system answers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "simhost/files/files.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

std::string CurrentFolder() {
  // An explicitly set folder wins over the process's own working folder, which is asked only while
  // the setting is empty.
  if (const std::string& set = S().area<Files>().CurrentFolder(); !set.empty()) return set;
  std::string buf(HostPathMax + 1, '\0');
  // getcwd fails, for instance, when the working folder has been deleted; the root stands in, so
  // callers get an absolute path either way.
  if (!getcwd(buf.data(), buf.size())) return "/";
  // The buffer was made at full size; cutting it at the terminator keeps the padding zeros out of
  // the path.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The host's home is a setting of its own, so that no session reaches into the user's.
std::string HomeFolder() {
  if (const std::string& set = S().area<Files>().HomeFolder(); !set.empty()) return set;
  return CurrentFolder();
}

bool Separator(char c) { return c == '/'; }

// Copies a result into the caller's buffer whose length word holds its capacity.
Status PutText(std::string_view text, char* buffer, int32_t* length) {
  if (!buffer || !length) return StatusFailed;
  // Nothing is written on this path, so the caller's length word still holds the capacity it
  // passed in.
  if (*length < 0 || text.size() > static_cast<size_t>(*length)) return StatusPathTooLong;
  // No terminator is added: the length set below is the only mark of where the text ends.
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
  *length = static_cast<int32_t>(text.size());
  return 0;
}

// A field counts as empty when it is null or holds only blanks and zero bytes. It needs no
// terminator, but it must be FilerefNameLength characters long.
bool EmptyField(const char* name8) {
  if (!name8) return true;
  for (int i = 0; i < FilerefNameLength; ++i)
    if (name8[i] != ' ' && name8[i] != '\0') return false;
  return true;
}

// Works on the text alone, without resolving it or asking the disk. "/a/b/" gives "b" and "/a",
// "/b" gives "b" and "/", and a bare "b" gives "b" and an empty folder. The folder is optional;
// the name is not.
Status SplitPath(char* name, int32_t* nameLength, const char* path, int32_t pathLength, char* folder,
                 int32_t* folderLength) {
  if (!name || !nameLength) return StatusFailed;
  if (!path || pathLength <= 0 || pathLength > HostPathMax) return pathLength > HostPathMax ? StatusPathTooLong
                                                                                          : StatusPathInvalid;
  std::string_view p(path, static_cast<size_t>(pathLength));
  if (p.find('\0') != std::string_view::npos) return StatusPathInvalid;
  while (p.size() > 1 && Separator(p.back())) p.remove_suffix(1);
  // Trailing separators are gone by now, so an empty last component can only come from a path that
  // was nothing but separators.
  const size_t cut = p.find_last_of('/');
  const std::string_view last = cut == std::string_view::npos ? p : p.substr(cut + 1);
  std::string_view rest;
  if (cut != std::string_view::npos) {
    rest = p.substr(0, cut);
    while (rest.size() > 1 && Separator(rest.back())) rest.remove_suffix(1);
    // Only a cut at the very front leaves this empty, as in "/b"; the folder is then the root, not
    // absent.
    if (rest.empty()) rest = "/";
  }
  if (last.empty()) return StatusPathInvalid;  // the root has no last component
  if (folder && !folderLength) return StatusFailed;
  // Both lengths are checked before either copy, so a folder too long for its buffer is refused
  // before the name is written. A negative capacity counts as zero, since the cast would otherwise
  // make it huge.
  if (last.size() > static_cast<size_t>(std::max(*nameLength, 0)) ||
      (folder && rest.size() > static_cast<size_t>(std::max(*folderLength, 0))))
    return StatusPathTooLong;
  Status s = PutText(last, name, nameLength);
  if (s == 0 && folder) s = PutText(rest, folder, folderLength);
  return s;
}

// The base is the fileref's path when one is named, and the folder text is then ignored. "/a" and
// "b" give "/a/b", "/" and "b" give "/b"; with either side empty the other is returned alone. The
// base is not resolved here, so dots in it stay.
Status JoinPath(char* result, int32_t* resultLength, const char* name, int32_t nameLength, const char* fileref8,
                const char* folder, int32_t folderLength) {
  if (nameLength < 0 || folderLength < 0 || (nameLength > 0 && !name) || (folderLength > 0 && !folder))
    return StatusPathInvalid;
  std::string_view n(name ? name : "", static_cast<size_t>(nameLength));
  std::string base;
  if (!EmptyField(fileref8)) {
    const Files::Fileref* f = S().area<Files>().Find(fileref8);
    // A named but unassigned fileref is an error; it does not fall back to the folder argument.
    if (!f) return StatusFilerefUnassigned;
    base = f->path;
  } else {
    base.assign(folder ? folder : "", static_cast<size_t>(folderLength));
  }
  if (n.find('\0') != std::string_view::npos || base.find('\0') != std::string::npos) return StatusPathInvalid;
  // The name is one component of the folder: it reaches no other folder.
  if (n.find('/') != std::string_view::npos || n == "." || n == "..") return StatusPathInvalid;
  std::string joined = base;
  if (!joined.empty() && !n.empty() && !Separator(joined.back())) joined += '/';
  joined += n;
  if (joined.size() > static_cast<size_t>(HostPathMax)) return StatusPathTooLong;
  return PutText(joined, result, resultLength);
}

Status TestPathType(const char* path, int32_t length, int32_t type) {
  std::string resolved;
  Status s = 0;
  // The status is still zero when the arguments themselves were refused, because ResolvePath never
  // ran; the return below then supplies one.
  if (!path || length < 0 || !ResolvePath(std::string_view(path, static_cast<size_t>(length)), &resolved, &s))
    return s ? s : StatusPathInvalid;
  // Tested after the path, so a malformed path is reported as such whatever type was asked for.
  if (type != PathTypeFolder) return StatusNotSupported;
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link to a folder answers StatusNotAFolder.
  if (lstat(resolved.c_str(), &st) != 0) return FileStatus(errno);
  return S_ISDIR(st.st_mode) ? 0 : StatusNotAFolder;
}

}  // namespace

namespace {

// An absolute path without empty, "." or ".." components is its own resolution; most
// paths the host is handed are, and listing a large folder resolves each entry's.
bool AlreadyResolved(std::string_view text) {
  if (text.empty() || text[0] != '/') return false;
  // The root has to be let through here: the loop would see an empty component after its slash and
  // refuse it.
  if (text.size() == 1) return true;
  size_t start = 1;
  while (true) {
    const size_t cut = text.find('/', start);
    const std::string_view part = text.substr(start, cut == std::string_view::npos ? cut : cut - start);
    // A trailing slash ends up here as well: "/a/" leaves an empty part after "a", so it takes the
    // slow path, which drops the slash.
    if (part.empty() || part == "." || part == "..") return false;
    if (cut == std::string_view::npos) return true;
    start = cut + 1;
  }
}

}  // namespace

// Makes an absolute path by text alone, without touching links: "/a/../b" becomes "/b" even where
// "a" is a link to elsewhere. The result has no trailing slash unless it is the root. `out` is
// written only on success, and `status` is reset first either way.
bool ResolvePath(std::string_view text, std::string* out, Status* status) {
  *status = 0;
  if (text.empty() || text.find('\0') != std::string_view::npos) {
    *status = StatusPathInvalid;
    return false;
  }
  if (text.size() > static_cast<size_t>(HostPathMax)) {
    *status = StatusPathTooLong;
    return false;
  }
  if (AlreadyResolved(text)) {
    out->assign(text);
    return true;
  }
  std::string whole;
  // Only "~" alone or "~/" means the home folder; "~x" is an ordinary name in the current folder.
  if (text[0] == '~' && (text.size() == 1 || Separator(text[1]))) {
    whole = HomeFolder() + "/" + std::string(text.substr(1));
  } else if (Separator(text[0])) {
    whole = std::string(text);
  } else {
    whole = CurrentFolder() + "/" + std::string(text);
  }
  // The parts are views into `whole`, which must stay unchanged until the result is built.
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove stays at the root, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (auto p : parts) {
    result += '/';
    result += p;
  }
  if (result.empty()) result = "/";
  // Checked again because the home or current folder put in front may have made a short text too
  // long.
  if (result.size() > static_cast<size_t>(HostPathMax)) {
    *status = StatusPathTooLong;
    return false;
  }
  *out = std::move(result);
  return true;
}

// Expects a path as ResolvePath returns it: absolute, with no trailing slash. Links are resolved
// in the folder part only; a link at the last component is kept as the link it is.
bool PhysicalPath(const std::string& resolved, std::string* out, Status* status) {
  *status = 0;
  if (resolved == "/") {
    *out = resolved;
    return true;
  }
  // The folder part is resolved by the longest part of it that exists; what follows
  // that part does not exist, so it holds no link to resolve.
  const size_t cut = resolved.find_last_of('/');
  std::string folder = cut == 0 ? "/" : resolved.substr(0, cut);
  std::string rest = resolved.substr(cut);
  // Each round moves one component from `folder` to `rest`. For "/a/b/c" with "/a" a link to "/x"
  // and no "b" there, "/a/b" fails, `rest` grows to "/b/c", "/a" resolves to "/x", and the result
  // is "/x/b/c". The root ends the loop at the latest.
  for (;;) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    if (real) {
      std::string full = real.get();
      // `rest` begins with a slash, so a root in front of it would double the slash.
      if (full == "/") full.clear();
      full += rest;
      if (full.size() > static_cast<size_t>(HostPathMax)) {
        *status = StatusPathTooLong;
        return false;
      }
      *out = std::move(full);
      return true;
    }
    // A link loop or a folder that cannot be searched: the path is named as given.
    if ((errno != ENOENT && errno != ENOTDIR) || folder == "/") {
      *out = resolved;
      return true;
    }
    const size_t up = folder.find_last_of('/');
    rest = folder.substr(up) + rest;
    folder = up == 0 ? "/" : folder.substr(0, up);
  }
}

Status FileStatus(int error) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return StatusPathNotFound;
    case ENOTDIR: return StatusNotAFolder;
    case EEXIST: return StatusPathExists;
    case ENOTEMPTY: return StatusFolderNotEmpty;
    case EACCES:
    case EPERM:
    case EROFS: return StatusAccessDenied;
    // A user's exhausted quota is reported like a full disk.
    case ENOSPC:
    case EDQUOT: return StatusDiskFull;
    case ENAMETOOLONG: return StatusPathTooLong;
    case EINVAL: return StatusPathInvalid;
    default: return StatusHostFileError;
  }
}

std::string FilerefKey(const char* name8) { return Upper(Trimmed(name8, FilerefNameLength)); }

// Formats in UTC, as ReadDateText reads, so a time does not shift with the host's zone: 86400
// gives "1970-01-02 00:00:00".
std::string DateText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  char buf[FolderEntryDateSize];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
  return buf;
}

bool ReadDateText(std::string_view text, double* seconds) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // YYYY-MM-DD, then optionally a blank or 'T' and HH:MM:SS
  if (text.size() != 10 && text.size() != 19) return false;
  auto digits = [&](size_t at, size_t n, int* v) {
    *v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      *v = *v * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (!digits(0, 4, &y) || text[4] != '-' || !digits(5, 2, &mo) || text[7] != '-' || !digits(8, 2, &d)) return false;
  if (text.size() == 19 && ((text[10] != ' ' && text[10] != 'T') || !digits(11, 2, &h) || text[13] != ':' ||
                            !digits(14, 2, &mi) || text[16] != ':' || !digits(17, 2, &s)))
    return false;
  // The digits cannot be negative, so only the upper bounds need a test where zero is valid.
  // Second 60 is let in for leap seconds, and timegm carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  tm parts{};
  // tm counts years from 1900 and months from zero: 2024-03-05 is stored as 124, 2 and 5.
  parts.tm_year = y - 1900;
  parts.tm_mon = mo - 1;
  parts.tm_mday = d;
  parts.tm_hour = h;
  parts.tm_min = mi;
  parts.tm_sec = s;
  *seconds = static_cast<double>(timegm(&parts));
  return true;
}

// The three services are local to this file; handing out their addresses here is what makes them
// callable from elsewhere.
void BindPathServices(Sim& sim) {
  sim.Bind<host::svc::HostSplitPath>(&SplitPath);
  sim.Bind<host::svc::HostJoinPath>(&JoinPath);
  sim.Bind<host::svc::HostTestPathType>(&TestPathType);
}

}  // namespace sim
