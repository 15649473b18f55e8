// A fileref opened as a folder of facts: one entry of label and value pairs that tell
// what the system knows of the path (never through a link), and the type names the host
// gives files.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "simhost/files/files.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

// The first letter tells a folder, a link or anything else. The shifts 6, 3 and 0 then bring the
// owner's, the group's and the others' bits down in turn, and 4 >> bit tests r, w and x: a plain
// file of mode 0750 gives "-rwxr-x---".
std::string Permissions(mode_t mode) {
  std::string s = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
  const char letters[] = "rwx";
  for (int shift = 6; shift >= 0; shift -= 3)
    for (int bit = 0; bit < 3; ++bit) s += (mode >> shift) & (4 >> bit) ? letters[bit] : '-';
  return s;
}

std::string OwnerName(uid_t uid) {
  std::vector<char> buffer(16384);
  // The entry's texts lie in the buffer, so the name is copied out as a string before the buffer
  // goes. An id without an entry is told as its decimal number.
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{}, *found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

Status OpenFolder(void** folder, const char* name8, SessionHandle, const FolderOptions* options) {
  if (!folder || !options) return StatusFailed;
  *folder = nullptr;
  // A null name is answered like a name that is not assigned, with the caller's pointer already
  // null.
  const Files::Fileref* f = name8 ? F().Find(name8) : nullptr;
  if (!f) return StatusFilerefUnassigned;
  return F().OpenFolder(f->path, folder);
}

Status ReadFolderEntry(void* folder, FolderFactEntry** entry) { return F().ReadFolderEntry(folder, entry); }
Status FreeFolderEntry(void* folder, FolderFactEntry* entry) { return F().FreeFolderEntry(folder, entry); }
Status CloseFolder(void* folder) { return F().CloseFolder(folder); }

}  // namespace

std::string FileType8(const std::string& path, bool folder) {
  if (folder) return FolderEntryTypeFolder;
  // The folders are cut off first, so that a dot in one of them is not taken for an extension:
  // "/a.b/readme" has none.
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return FileTypeUnknown;
  // Eight blanks are added before the cut, so the result has 8 bytes for short and long extensions
  // alike: "html" gives "HTML" and four blanks, "properties" gives "PROPERTI".
  return (Upper(name.substr(dot + 1, 8)) + std::string(8, ' ')).substr(0, 8);
}

Status Files::OpenFolder(const std::string& path, void** folder) {
  int error = 0;
  if (PathFails(path, FileOp::List, &error)) return FileStatus(error);
  struct stat st {};
  // Existence is all that is asked: a plain file opens too, and so does a link whose target is
  // missing.
  if (lstat(path.c_str(), &st) != 0) return FileStatus(errno);
  auto made = std::make_unique<FactFolder>();
  made->path = path;
  *folder = made.get();
  // std::move alone empties nothing; the pointer passes on in the assignment, after made.get() has
  // given the key.
  folders_[made.get()] = std::move(made);
  return 0;
}

Status Files::ReadFolderEntry(void* folder, FolderFactEntry** entry) {
  auto it = folders_.find(folder);
  if (it == folders_.end() || !entry) {
    sim_.Fault("HostReadFolderEntry of something that is not an open folder");
    return StatusFailed;
  }
  *entry = nullptr;
  const std::string& path = it->second->path;
  struct stat st {};
  // The facts are read anew at each call, so a path removed since the opening fails here with the
  // errno's status.
  if (lstat(path.c_str(), &st) != 0) return FileStatus(errno);
  const std::pair<std::string, std::string> facts[] = {
      {"Filename", path},
      {"Owner Name", OwnerName(st.st_uid)},
      {"Group Name", GroupName(st.st_gid)},
      {"Access Permission", Permissions(st.st_mode)},
      {"File Size (bytes)", std::to_string(static_cast<long long>(st.st_size))},
      {"Last Modified", DateText(st.st_mtime)},
  };
  const size_t n = std::size(facts);
  // One block holds the count, the facts and then all texts end to end without NULs, which is why
  // each has a length. With the path "/a", "Filename" takes text bytes 0 to 7, the path 8 and 9,
  // and "Owner Name" starts at 10.
  size_t bytes = offsetof(FolderFactEntry, facts) + n * sizeof(FolderFact);
  for (const auto& [label, value] : facts) bytes += label.size() + value.size();
  auto block = std::make_unique<char[]>(bytes);
  std::memset(block.get(), 0, bytes);
  auto* made = reinterpret_cast<FolderFactEntry*>(block.get());
  made->count = static_cast<int32_t>(n);
  char* text = block.get() + offsetof(FolderFactEntry, facts) + n * sizeof(FolderFact);
  auto put = [&text](const std::string& s, const char** at, uint32_t* length) {
    std::memcpy(text, s.data(), s.size());
    *at = text;
    *length = static_cast<uint32_t>(s.size());
    text += s.size();
  };
  for (size_t i = 0; i < n; ++i) {
    put(facts[i].first, &made->facts[i].label, &made->facts[i].labelLength);
    put(facts[i].second, &made->facts[i].value, &made->facts[i].valueLength);
  }
  // The folder owns the block until the entry is freed or the folder closed; moving the pointer
  // leaves the block, and so the key, where it is.
  it->second->entries[made] = std::move(block);
  *entry = made;
  return 0;
}

Status Files::FreeFolderEntry(void* folder, FolderFactEntry* entry) {
  auto it = folders_.find(folder);
  // An entry counts only under the folder it was read from, so another folder's entry or a second
  // free is a fault.
  if (it == folders_.end() || !it->second->entries.erase(entry)) {
    sim_.Fault("HostFreeFolderEntry of something that is not an entry of an open folder");
    return StatusFailed;
  }
  return 0;
}

Status Files::CloseFolder(void* folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) {
    sim_.Fault("HostCloseFolder of something that is not an open folder");
    return StatusFailed;
  }
  // Entries left over are reported, yet the close goes on and succeeds; erasing the folder frees
  // them, and pointers to them end there.
  if (!it->second->entries.empty()) sim_.Fault("HostCloseFolder of " + it->second->path + " with entries not freed");
  folders_.erase(it);
  return 0;
}

void BindFolderFactServices(Sim& sim) {
  sim.Bind<host::svc::HostOpenFolder>(&OpenFolder);
  sim.Bind<host::svc::HostReadFolderEntry>(&ReadFolderEntry);
  sim.Bind<host::svc::HostFreeFolderEntry>(&FreeFolderEntry);
  sim.Bind<host::svc::HostCloseFolder>(&CloseFolder);
}

}  // namespace sim
