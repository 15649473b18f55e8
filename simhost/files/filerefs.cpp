// Filerefs: names for host paths, held in one table whose leftovers teardown reports;
// the information, existence and folder tests asked through them; file objects.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "simhost/bus/bus.h"
#include "simhost/files/files.h"
#include "simhost/io/read_file.h"

namespace sim {

namespace {

// The handlers below leave their SessionHandle argument unnamed and work on the current session,
// so the right one must be current whenever a service is called.
Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

// A null or blank engine counts as the default; otherwise only DISK is accepted, in any case, so
// "disk" padded with blanks passes.
bool EngineTaken(const char* engine8) {
  if (!engine8) return true;
  const std::string e = Upper(Trimmed(engine8, FilerefNameLength));
  return e.empty() || e == "DISK";
}

// A blank name8 is filled in with a generated name by Files::Assign, so the caller's buffer must
// be writable and FilerefNameLength bytes long.
Status AssignFileref(char* name8, SessionHandle, const char* engine8, const char* path, int32_t pathLength,
                     int32_t) {
  if (!name8 || !path || pathLength <= 0) return StatusPathInvalid;
  if (!EngineTaken(engine8)) return StatusNotSupported;
  std::string_view text(path, static_cast<size_t>(pathLength));
  int error = 0;
  // An injected fault answers before the table is touched, so an earlier assignment of the same
  // name survives it.
  if (F().PathFails(std::string(text), FileOp::Assign, &error)) return FileStatus(error);
  // A name that is assigned already takes the new path, and the caller is warned.
  const bool replaced = F().Find(name8) != nullptr;
  if (Status s = F().Assign(name8, text); s != 0) return s;
  return replaced ? StatusFilerefReplaced : 0;
}

Status DeassignFileref(const char* name8, SessionHandle) { return F().Deassign(name8); }

// Nothing to ready here; the call is recorded so that its order shows.
Status PrepareDeassign(const char* name, int32_t length) {
  // Only the shape of the name is checked, not whether it is assigned; a length of 0 passes and is
  // recorded as an empty name.
  if (!name || length < 0 || length > FilerefNameLength) return StatusFilerefUnassigned;
  S().Record("files", "prepare deassign " + std::string(name, static_cast<size_t>(length)));
  return 0;
}

// Uses lstat, so a link is described as itself and not as its target. The fileref is handed back
// through f even when the path cannot be examined: a null f means the name is unassigned, a set
// one that lstat failed and errno says why.
Status LstatFileref(const char* name8, struct stat* st, const Files::Fileref** f) {
  *f = name8 ? F().Find(name8) : nullptr;
  if (!*f) return StatusFilerefUnassigned;
  return lstat((*f)->path.c_str(), st) == 0 ? 0 : FileStatus(errno);
}

// The file a path stands for: itself, or where nothing is at it and it names a library's
// member in another spelling (case, or the other extension of its kind), the member's own
// file, as the library takes the path.
std::string AsKept(const std::string& path) {
  struct stat st {};
  // Only ENOENT sends the question to the library; a path that exists, or fails for another reason
  // such as EACCES, stands as it is.
  if (lstat(path.c_str(), &st) == 0 || errno != ENOENT || !F().Keeper().fileOf) return path;
  std::string file = F().Keeper().fileOf(path);
  return file.empty() ? path : file;
}

Status FilerefExists(const char* name8, SessionHandle) {
  struct stat st {};
  const Files::Fileref* f;
  // With f set, a failed status came from lstat, which is what lets the next test read errno.
  const Status s = LstatFileref(name8, &st, &f);
  // A library's member is there under any case of its name.
  if (s != 0 && f && errno == ENOENT && AsKept(f->path) != f->path) return 0;
  return s;
}

// A link that leads to a folder is answered as not a folder, since the link itself is examined.
Status FilerefIsFolder(const char* name8, SessionHandle) {
  struct stat st {};
  const Files::Fileref* f;
  if (Status s = LstatFileref(name8, &st, &f)) return s;
  return S_ISDIR(st.st_mode) ? 0 : StatusNotAFolder;
}

Status FindFileref(const char* name8, SessionHandle) {
  return name8 && F().Find(name8) ? 0 : StatusFilerefUnassigned;
}

// Answers from the path, the file on disk, or both, depending on item. The path handed out points
// into a string held by the Fileref, so it holds only until that fileref is reassigned or removed,
// or until another query rewrites the string.
Status FileInfo(int32_t, const char* name8, SessionHandle, int32_t item, int32_t, FileInfoRecord* info) {
  if (!info) return StatusFailed;
  if (item != FileInfoPath && item != FileInfoAttributes && item != FileInfoAttributesAndPath && item != FileInfoAll)
    return StatusNotSupported;
  const Files::Fileref* f = name8 ? F().Find(name8) : nullptr;
  if (!f) return StatusFilerefUnassigned;
  int error = 0;
  if (F().PathFails(f->path, FileOp::Info, &error)) return FileStatus(error);
  // What is asked of a member's other spelling is answered of the member's file: a
  // question about replacing it names the file that is there.
  const std::string kept = AsKept(f->path);
  // A question for the path alone skips lstat, so it does not fail here merely because the file is
  // missing.
  if (item != FileInfoPath) {
    struct stat st {};
    if (lstat(kept.c_str(), &st) != 0) return FileStatus(errno);
    info->attributes = S_ISDIR(st.st_mode) ? FileAttributeFolder : FileAttributeFile;
    if (item == FileInfoAll) {
      if (f->ownName) info->attributes |= FileAttributeOwnName;
      // The field is blank-padded and has no terminator: an engine of DISK is the four letters
      // followed by blanks.
      std::memset(info->engine, ' ', sizeof info->engine);
      std::memcpy(info->engine, f->engine.data(), std::min(f->engine.size(), sizeof info->engine));
      info->kind = f->kind;
      info->number = f->number;
      // A type set through SetFilerefFacts wins; without one it is derived from the file actually
      // found, which may be the library member's.
      const std::string type = f->type.empty() ? FileType8(kept, S_ISDIR(st.st_mode)) : f->type;
      std::memcpy(info->type, type.data(), std::min(type.size(), sizeof info->type));
      info->size = S_ISDIR(st.st_mode) ? 0.0 : static_cast<double>(st.st_size);
      info->modified = static_cast<double>(st.st_mtime);
    }
  }
  if (item != FileInfoAttributes) {
    // The full path names the file itself: two texts of one file answer one path.  The
    // member's file is not kept as the fileref's own: a file may come at the path later.
    std::string* full = &f->fullPath;
    // fullPath is worked out once and then reused, while keptPath is cleared each time so that the
    // test below computes it afresh.
    if (kept != f->path) full = &f->keptPath, full->clear();
    if (full->empty()) {
      Status s = 0;
      if (!PhysicalPath(kept, full, &s)) return s;
    }
    info->path = full->c_str();
    info->pathLength = static_cast<int32_t>(full->size());
  }
  return 0;
}

// Once lstat succeeds an object is made even for a path that is no folder, so the caller owns one
// to release despite StatusNotAFolder. If lstat fails, the object pointer is left unwritten.
Status QueryFileObject(const char* name8, SessionHandle, void** object) {
  if (!object) return StatusFailed;
  struct stat st {};
  const Files::Fileref* f;
  if (Status s = LstatFileref(name8, &st, &f)) return s;
  *object = F().NewObject(f->path);
  // The object of a folder is its directory; any other path is answered as not one.
  return S_ISDIR(st.st_mode) ? 0 : StatusNotAFolder;
}

Status ReleaseFileObject(void* object) { return F().ReleaseObject(object); }

Status ReleaseFolderRoot(void* root) {
  F().NoteRootRelease(root);
  S().Record("files", "folder root released");
  return 0;
}

}  // namespace

// The session's directory pointer is borrowed for the lifetime of this object; the destructor puts
// the saved one back, so the session must outlive it.
Files::Files(Sim& sim) : sim_(sim), savedDirectory_(sim.Session()->directory) {
  sim.Session()->directory = &directory_;
}

// Copies the widths out of the root at a fixed offset, so the memory must still be readable at
// this point. A null root is noted too, with its widths all zero.
void Files::NoteRootRelease(const void* root) {
  ReleasedRoot r{root, {}};
  if (root) std::memcpy(r.widths.data(), static_cast<const char*>(root) + HostFolderRootWidthsAt, sizeof r.widths);
  releasedRoots_.push_back(r);
}

// Reads filerefs.json, where a value is either a path string or an object with "path" and optional
// "engine" and "ownName". No file means no filerefs and no problem; an unreadable or malformed
// file is reported and ends the work, whereas one bad entry is reported and the rest go on.
void Files::AssignDataFilerefs(const std::string& dataDir) {
  const std::filesystem::path file = std::filesystem::path(dataDir) / "filerefs.json";
  auto problem = [&](const std::string& why) { sim_.ReportDataProblem({file.string(), 0, why, false}); };
  std::string text, unread;
  switch (ReadOwnFile(file, &text, &unread, kDataTextLimit)) {
    case ReadOutcome::Missing:
      return;
    case ReadOutcome::Failed:
      return problem("cannot be read: " + unread);
    case ReadOutcome::Read:
      break;
  }
  // Exceptions are turned off for the parse, so broken JSON comes back as a discarded value.
  const nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
  if (all.is_discarded() || !all.is_object()) return problem("is no JSON object of filerefs");
  for (const auto& [name, value] : all.items()) {
    const nlohmann::json* path = value.is_string() ? &value : value.is_object() && value.contains("path") ? &value["path"] : nullptr;
    const std::string engine = value.is_object() ? value.value("engine", std::string("DISK")) : "DISK";
    if (name.empty() || name.size() > FilerefNameLength || !path || !path->is_string() || engine.empty() ||
        engine.size() > 8) {
      problem("fileref \"" + name + "\" is not a name of at most 8 characters with a path and an engine");
      continue;
    }
    std::filesystem::path target = path->get<std::string>();
    // A relative path is taken from the data directory, not the working directory: "logs" under
    // /srv/data becomes /srv/data/logs.
    if (target.is_relative()) target = std::filesystem::path(dataDir) / target;
    char name8[FilerefNameLength];
    std::memset(name8, ' ', sizeof name8);
    std::memcpy(name8, name.data(), name.size());
    // The order matters: Assign would invent a name for an empty key and overwrite an existing
    // one, so both are refused first. Of two names that reduce to the same key, the first to be
    // read stays.
    if (FilerefKey(name8).empty() || filerefs_.count(FilerefKey(name8)) || Assign(name8, target.string()) != 0) {
      problem("fileref \"" + name + "\" cannot be assigned");
      continue;
    }
    // Assign stores a fresh Fileref, so the engine and flags can be set only after it.
    Fileref& f = filerefs_[FilerefKey(name8)];
    f.engine = Upper(engine);
    f.ownName = value.is_object() && value.value("ownName", false);
    f.session = true;
  }
}

// Changes an existing fileref only. A later Assign of the same name drops these settings, since it
// replaces the whole record.
bool Files::SetFilerefEngine(const std::string& name, const std::string& engine, bool ownName) {
  auto it = filerefs_.find(Upper(name));
  if (it == filerefs_.end()) return false;
  it->second.engine = Upper(engine);
  it->second.ownName = ownName;
  return true;
}

// The held folders are let go while the tables are still alive, before the members are destroyed.
Files::~Files() {
  ForgetHeldFolders();
  sim_.Session()->directory = savedDirectory_;
}

// Lists what the session left behind. Of the filerefs, only those with generated names count as
// leftovers; ones the caller or the data directory named may stay assigned.
void Files::Account(std::vector<std::string>& problems) const {
  for (const auto& [name, f] : filerefs_)
    if (f.made) problems.push_back("fileref " + name + " (" + f.path + ") still assigned");
  for (const auto& [head, l] : listings_)
    problems.push_back("folder listing of " + std::to_string(l.entries.size()) + " entries never freed");
  for (const auto& [object, path] : objects_) problems.push_back("file object of " + *path + " never released");
  for (const auto& [handle, folder] : folders_) {
    problems.push_back("folder of facts of " + folder->path + " never closed");
    if (!folder->entries.empty())
      problems.push_back(std::to_string(folder->entries.size()) + " entries of " + folder->path + " never freed");
  }
}

// Resolves the path first, so a bad one changes neither the table nor name8. An empty key asks for
// a generated name, which is written back blank-padded and unterminated.
Status Files::Assign(char* name8, std::string_view path) {
  std::string resolved;
  Status s = 0;
  if (!ResolvePath(path, &resolved, &s)) return s;
  std::string key = FilerefKey(name8);
  const bool named = key.empty();
  if (named) {
    char made[FilerefNameLength + 1];
    do {
      // The remainder keeps the number to six digits, so a name fits in eight characters: a
      // counter of 42 gives #T000042, and 1000001 gives #T000001. Names already in use are passed
      // over.
      std::snprintf(made, sizeof made, "#T%06u", nextName_++ % 1000000u);
    } while (filerefs_.count(made));
    key = made;
    std::memset(name8, ' ', FilerefNameLength);
    std::memcpy(name8, key.data(), key.size());
  }
  Fileref assigned;
  assigned.path = std::move(resolved);
  assigned.made = named;
  filerefs_[key] = std::move(assigned);
  return 0;
}

// Erasing the entry also ends the path strings that FileInfo handed out from it.
Status Files::Deassign(const char* name8) {
  if (!name8) return StatusFilerefUnassigned;
  return filerefs_.erase(FilerefKey(name8)) ? 0 : StatusFilerefUnassigned;
}

bool Files::SetFilerefFacts(const std::string& name, uint32_t kind, int32_t number, const std::string& type8) {
  auto it = filerefs_.find(Upper(name));
  if (it == filerefs_.end()) return false;
  it->second.kind = kind;
  it->second.number = number;
  // Held at exactly eight characters, blank-padded or cut, because FileInfo copies it without
  // padding; an empty type goes back to deriving it from the file.
  it->second.type = type8.empty() ? std::string() : (type8 + std::string(8, ' ')).substr(0, 8);
  return true;
}

// The result points into the table and must not be kept past a Deassign of the name. Handlers test
// name8 for null before they call.
const Files::Fileref* Files::Find(const char* name8) const {
  auto it = filerefs_.find(FilerefKey(name8));
  return it == filerefs_.end() ? nullptr : &it->second;
}

// The address of the heap string serves as the handle and as its own key in objects_, which owns
// it. Two objects for one path are therefore distinct, and each needs its own release.
void* Files::NewObject(const std::string& path) {
  auto text = std::make_unique<std::string>(path);
  void* object = text.get();
  objects_[object] = std::move(text);
  return object;
}

// The pointer is only looked up, never followed, so a second release or a foreign pointer ends in
// a recorded fault.
Status Files::ReleaseObject(void* object) {
  if (objects_.erase(object)) return 0;
  sim_.Fault("release of something that is not a file object");
  return StatusFailed;
}

// The fault is keyed by the resolved path, or by the raw text if it does not resolve; PathFails
// builds its key the same way, so different spellings of one path meet.
void Files::FailPath(const std::string& path, FileOp op, int error) {
  std::string resolved;
  Status s = 0;
  pathFaults_.emplace(std::make_pair(ResolvePath(path, &resolved, &s) ? resolved : path, op), error);
}

bool Files::PathFails(const std::string& path, FileOp op, int* error) {
  if (pathFaults_.empty()) return false;
  std::string resolved;
  Status s = 0;
  auto it = pathFaults_.find(std::make_pair(ResolvePath(path, &resolved, &s) ? resolved : path, op));
  if (it == pathFaults_.end()) return false;
  *error = it->second;
  // A fault is used up by its first match: one set for a rename makes the next RenamePath from
  // that path fail, and a retry goes through unless another was set.
  pathFaults_.erase(it);
  sim_.Record("fault-injected", "path " + resolved);
  return true;
}

// The two paths follow the head without a separator, so only the lengths in it tell them apart.
// Renaming /a/x to /a/yy stores 4 and 5, then nine bytes of text and the zeroed tail; an added
// path has an old length of 0.
void Files::PostPathNotice(uint32_t action, const std::string& oldPath, const std::string& path) {
  // The record as the bus would carry it; read back so that what is kept is what was built.
  std::vector<char> record(sizeof(PathNoticeHead) + oldPath.size() + path.size() + PathNoticeTail, '\0');
  PathNoticeHead head{};
  // The fileref field is left blank, as these notices identify their subject by path.
  std::memset(head.fileref, ' ', sizeof head.fileref);
  head.oldLength = static_cast<uint32_t>(oldPath.size());
  head.length = static_cast<uint32_t>(path.size());
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(record.data() + sizeof head, oldPath.data(), oldPath.size());
  std::memcpy(record.data() + sizeof head + oldPath.size(), path.data(), path.size());
  PathNoticeHead read{};
  std::memcpy(&read, record.data(), sizeof read);
  const char* text = record.data() + sizeof read;
  notices_.push_back(PostedPathNotice{action, std::string(read.fileref, sizeof read.fileref),
                                      std::string(text, read.oldLength),
                                      std::string(text + read.oldLength, read.length),
                                      static_cast<int32_t>(record.size())});
  sim_.area<Bus>().Post(InterestRecord{{PathNoticeKind, PathNoticeSubkind, action}}, record.data(),
                        static_cast<int64_t>(record.size()));
}

void BindFilerefServices(Sim& sim) {
  sim.Bind<host::svc::HostAssignFileref>(&AssignFileref);
  sim.Bind<host::svc::HostDeassignFileref>(&DeassignFileref);
  sim.Bind<host::svc::HostFilerefPrepareDeassign>(&PrepareDeassign);
  sim.Bind<host::svc::HostFilerefExists>(&FilerefExists);
  sim.Bind<host::svc::HostFilerefIsFolder>(&FilerefIsFolder);
  sim.Bind<host::svc::HostFindFileref>(&FindFileref);
  sim.Bind<host::svc::HostFileInfo>(&FileInfo);
  sim.Bind<host::svc::HostQueryFileObject>(&QueryFileObject);
  sim.Bind<host::svc::HostReleaseFileObject>(&ReleaseFileObject);
  sim.Bind<host::svc::HostReleaseFolderRoot>(&ReleaseFolderRoot);
}

}  // namespace sim
