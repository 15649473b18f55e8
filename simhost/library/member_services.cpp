// Copying, deleting and renaming members, and the services that ask for it: the case
// rule of a library, the members that match a name, the member operations and the copy
// of a catalog.  Every member written goes through WriteFileSafely, so a copy that fails
// leaves the old member; a name that could be no file name is refused before any file
// is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "simhost/files/files.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/library/member_steps.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

bool ValidName(const std::string& name) { return IsValidMemberName(name.data(), static_cast<int32_t>(name.size())); }

// The file name of a member of that name and type in the library's folder.
std::string FileNameFor(const Library& library, const std::string& type, const std::string& name) {
  const bool keeps = library.traits.keepsCase;
  return type == "CATALOG" ? CatalogStoreFileName(name, keeps) : MemberFileName(name, type, keeps);
}

// Why a member's file could not be written, as the user is told: a full disk, and a
// folder that takes no writes, say so (and a run of copies stops at them).
Status MemberWriteStatus(int error, const Library& library) {
  switch (error) {
    case EBUSY: return StatusMemberBusy;  // another session's change of the member is under way
    case ENOSPC:
    case EDQUOT: return StatusDiskFull;
    case EROFS:
    case EACCES:
    case EPERM: {
      const char* why = error == EROFS ? "its folder is on a file system mounted read-only"
                                       : "its folder does not let this session write in it";
      Sim::Current().NameInStatus(StatusLibraryNotWritable, {library.libref, why});
      return StatusLibraryNotWritable;
    }
    default: return StatusMemberWriteFailed;
  }
}

}  // namespace

bool Libraries::CopyDescription(const Library& to, Member& made, const Member* old,
                                const std::optional<std::string>& description, int toFolder) {
  const std::string target = made.FileName() + kDescriptionSuffix;
  if (!description) {
    // The copy replaces the member whole: no description left from the old one.
    return ::unlinkat(toFolder, target.c_str(), 0) == 0 || errno == ENOENT;
  }
  const WriteOutcome w = WriteFileSafely(FileInFolder{toFolder, target, DescriptionFile(to, made).string()},
                                         [&description](int fd) { return WriteAll(fd, *description); });
  if (w.ok) return true;
  return Undescribed(made, old, w.problem);
}

bool Libraries::Undescribed(Member& made, const Member* old, const std::string& why) {
  sim_.Record("library", "member " + made.name + " written without its description: " + why);
  made.SetDescription(old ? old->Description() : nullptr);
  return false;
}

Status Libraries::CopyMember(Library& from, Member& source, Library& to, const std::string& name) {
  if (!source.Unreadable().empty()) return StatusMemberUnreadable;
  if (!ValidName(name)) return StatusMemberNameInvalid;
  if (!to.writable) return StatusLibraryReadOnly;
  Member* old = to.Members().Find(source.type, NameKey(to, name));
  if (old == &source) return StatusSameFile;
  if (old && !old->Unreadable().empty()) return StatusMemberUnreadable;
  if (old && IsOpen(to, *old)) return StatusMemberBusy;
  const bool catalog = source.type == "CATALOG";

  Member made;
  made.name = old ? old->name : MemberName(name);
  made.type = source.type;
  made.size = source.size;
  made.SetDescription(source.Description());
  bool described = true;
  std::string problem;
  std::string image;
  if (catalog) {
    if (!source.Store()) return StatusMemberUnreadable;
    image = source.Store()->Image();
    made.size = image.size();
  }
  if (to.folder.empty()) {
    if (catalog) {
      made.SetStore(CatalogStore::FromImage(image, &problem));
      if (!made.Store()) return StatusMemberWriteFailed;
    }
  } else {
    made.SetFileName(old && !old->FileName().empty() ? old->FileName() : FileNameFor(to, made.type, made.name));
    if (old) made.SetSeedName(old->SeedName());
    Files& files = sim_.area<Files>();
    // Written within the target's folder and read within the source's, each as it was
    // listed: a folder put in the place of either meanwhile is not acted in.
    Status why = 0;
    const int toFolder = FolderForChange(to, &why);
    if (toFolder < 0) return why;
    const std::string fileName = made.FileName(), target = MemberFile(to, made);
    // A catalog is copied from its open store: its folder is read only to compare files.
    int fromFolder = -1;
    if (!MemberFile(from, source).empty() && (!catalog || old) && (fromFolder = FolderForChange(from, &why)) < 0)
      return why;
    int fd = -1;
    if (!catalog && fromFolder >= 0) {
      fd = ::openat(fromFolder, source.FileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat st{};
      if (fd < 0)
        return errno == ENOENT ? StatusMemberGone : errno == ELOOP ? StatusMemberNotAFile : StatusMemberUnreadable;
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return StatusMemberNotAFile;
      }
    }
    // A table's description is written after its data: what it will hold is made first,
    // and a note says so before the data takes its name (simhost/library/member_steps.h).
    const bool loose = IsTableType(made.type) && to.looseDescriptions.count(made.FileName()) > 0;
    MemberStepPlan step{MemberStepPlan::Copy, fileName, {}, {}, {}};
    if (IsTableType(made.type) && source.Description()) {
      std::string content, unread;
      if (fromFolder < 0 || ReadWholeFileIn(fromFolder, source.FileName() + kDescriptionSuffix, &content, &unread) !=
                                ReadOutcome::Read) {
        std::optional<std::string> written = WriteTableDescription(*source.Description());
        if (!written) {
          if (fd >= 0) ::close(fd);
          sim_.Record("library", "member " + to.libref + "." + made.name +
                                     " not written: a text of its description is not UTF-8");
          return StatusMemberWriteFailed;
        }
        content = std::move(*written);
      }
      step.description = std::move(content);
    }
    const bool twoSteps = IsTableType(made.type) && (step.description || old || loose);
    MemberStepNote note;
    uint64_t copied = 0;
    auto fill = [&](int out) -> int {
      int error = 0;
      if (files.PathFails(target, FileOp::Copy, &error)) return error ? error : EIO;
      copied = 0;
      if (catalog) {
        copied = image.size();
        return ::write(out, image.data(), image.size()) == static_cast<ssize_t>(image.size()) ? 0 : EIO;
      }
      if (fd >= 0 && (error = CopyFileBytes(fd, out, &copied)) != 0) return error;
      if (!twoSteps) return 0;
      struct stat whole{};
      if (::fstat(out, &whole) != 0) return errno;
      step.data = FolderIdentity::Of(whole);
      return note.Begin(toFolder, step);
    };
    const FileInFolder written{toFolder, fileName, target};
    WriteOutcome w;
    if (!old) {
      // A new member appears whole or not at all, and only where nothing is: a file that
      // came to its name after the library was listed is never replaced unasked.
      w = CreateFileWhole(written, fill);
      if (w.existed) {
        if (fd >= 0) ::close(fd);
        TakeIn(to, fileName, toFolder, target);
        sim_.Record("library", "member " + to.libref + "." + made.name +
                                   " not written: a file of its name came after the listing");
        return StatusMemberAppeared;
      }
    } else {
      // One file under two names (a second libref on the folder, a hard link) is one member.
      struct stat a{}, b{};
      const std::string sourceName = source.FileName();
      const int sourceStat = fd >= 0           ? ::fstat(fd, &a)
                             : fromFolder >= 0 ? ::fstatat(fromFolder, sourceName.c_str(), &a, AT_SYMLINK_NOFOLLOW)
                                               : -1;
      const bool same = sourceStat == 0 && ::fstatat(toFolder, fileName.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
                        a.st_dev == b.st_dev && a.st_ino == b.st_ino;
      if (same) {
        if (fd >= 0) ::close(fd);
        return StatusSameFile;
      }
      // The old catalog's connection is closed first, so that nothing of it is written
      // after the new file is in place; it is opened again when the copy fails.
      if (catalog) old->SetStore(nullptr);
      w = WriteFileSafely(written, fill);
    }
    if (fd >= 0) ::close(fd);
    if (!w.ok) {
      if (old && catalog) OpenStore(to, *old);
      sim_.Record("library", "member " + to.libref + "." + made.name + " not written: " + w.problem);
      return MemberWriteStatus(w.error, to);
    }
    made.size = copied;
    if (catalog && !OpenStore(to, made)) return StatusMemberWriteFailed;
    if (twoSteps) {
      described = CopyDescription(to, made, old, step.description, toFolder);
      if (loose && described) to.looseDescriptions.erase(made.FileName());
    }
    note.Done();
  }
  sim_.Record("library", source.type + " " + source.name + " copied to " + to.libref + "." + made.name);
  if (old) {
    *old = std::move(made);
  } else {
    PutMember(to, std::move(made));
  }
  return described ? 0 : StatusMemberWriteFailed;
}

Status Libraries::DeleteMember(Library& library, Member& member) {
  if (!library.writable) return StatusLibraryReadOnly;
  if (!member.Unreadable().empty()) return StatusMemberUnreadable;
  if (IsOpen(library, member)) return StatusMemberBusy;
  if (const std::string file = MemberFile(library, member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Remove, &error)) return StatusMemberWriteFailed;
    // Removed within the folder as it was listed, by name, as one file: never what came
    // in its place.
    Status why = 0;
    const int at = FolderForChange(library, &why);
    if (at < 0) return why;
    const std::string fileName = member.FileName();
    const bool catalog = member.type == "CATALOG";
    MemberStepNote note;
    struct stat data{};
    if (member.Description() && ::fstatat(at, fileName.c_str(), &data, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(data.st_mode))
      if (const int error = note.Begin(at, {MemberStepPlan::Delete, fileName, {}, FolderIdentity::Of(data), {}}))
        return MemberWriteStatus(error, library);
    if (catalog) member.SetStore(nullptr);
    // A file already gone is a member deleted.
    if (::unlinkat(at, fileName.c_str(), 0) != 0 && errno != ENOENT) {
      const int e = errno;
      if (catalog) OpenStore(library, member);
      return e == EISDIR || e == EPERM ? StatusMemberNotAFile : MemberWriteStatus(e, library);
    }
    // Only what the member has: a database's companions, a seed, a table's description.
    if (catalog)
      for (const char* companion : {"-wal", "-shm"}) ::unlinkat(at, (fileName + companion).c_str(), 0);
    if (!member.SeedName().empty()) ::unlinkat(at, member.SeedName().c_str(), 0);
    if (member.Description() && ::unlinkat(at, (fileName + kDescriptionSuffix).c_str(), 0) != 0 && errno != ENOENT)
      library.looseDescriptions.insert(fileName);
    note.Done();
  }
  sim_.Record("library", member.type + " " + library.libref + "." + member.name + " deleted");
  DropMember(library, member);
  return 0;
}

Status Libraries::RenameMember(Library& library, Member& member, const std::string& name) {
  if (!ValidName(name)) return StatusMemberNameInvalid;
  if (!library.writable) return StatusLibraryReadOnly;
  if (!member.Unreadable().empty()) return StatusMemberUnreadable;
  if (IsOpen(library, member)) return StatusMemberBusy;
  const std::string newName = library.traits.keepsCase ? name : Upper(name);
  if (newName == member.name) return 0;
  if (library.Members().Find(member.type, NameKey(library, newName))) return StatusMemberExists;
  Member moved = member;
  moved.name = newName;
  if (const std::string file = MemberFile(library, member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Rename, &error)) return StatusMemberWriteFailed;
    Status why = 0;
    const int at = FolderForChange(library, &why);
    if (at < 0) return why;
    moved.SetFileName(FileNameFor(library, member.type, newName));
    const bool catalog = member.type == "CATALOG";
    const std::string oldFile = member.FileName(), newFile = moved.FileName();
    auto rename = [at](const std::string& a, const std::string& b) {
      return ::renameat2(at, a.c_str(), at, b.c_str(), RENAME_NOREPLACE) == 0;
    };
    // The description goes first, so that a member is never left without its own.
    const std::string description = oldFile + kDescriptionSuffix, movedDescription = newFile + kDescriptionSuffix;
    struct stat st{};
    const bool described =
        IsTableType(member.type) && ::fstatat(at, description.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    MemberStepNote note;
    if (described) {
      if (::fstatat(at, oldFile.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? StatusMemberGone : StatusMemberWriteFailed;
      if (const int error = note.Begin(at, {MemberStepPlan::Rename, oldFile, newFile, FolderIdentity::Of(st), {}}))
        return MemberWriteStatus(error, library);
    }
    if (described && !rename(description, movedDescription))
      return errno == EEXIST ? StatusMemberExists : MemberWriteStatus(errno, library);
    if (catalog) member.SetStore(nullptr);
    // Never over a file of the user's that is no member.
    if (!rename(oldFile, newFile)) {
      const int e = errno;
      if (catalog) OpenStore(library, member);
      if (described) rename(movedDescription, description);
      return e == EEXIST ? StatusMemberExists : e == ENOENT ? StatusMemberGone : MemberWriteStatus(e, library);
    }
    note.Done();
    if (!member.SeedName().empty()) {
      moved.SetSeedName(MemberFileName(newName, "CATALOG", library.traits.keepsCase));
      if (!rename(member.SeedName(), moved.SeedName())) moved.SetSeedName({});
    }
    moved.SetStore(nullptr);
    if (catalog && !OpenStore(library, moved)) return StatusMemberWriteFailed;
  }
  sim_.Record("library", member.type + " " + library.libref + "." + member.name + " renamed to " + newName);
  DropMember(library, member);
  PutMember(library, std::move(moved));
  return 0;
}

namespace {

Sim& S() { return Sim::Current(); }
Libraries& L() { return S().area<Libraries>(); }

std::string TypeOf(const char* type8) {
  std::string type = Upper(Trimmed(type8, TypeLength));
  return type == "TABLE" ? "DATA" : type;
}

// The name a request carries; empty when it carries none it could.
std::string NameOf(const MemberRequest& r) {
  if (r.flags & MemberLongName)
    return r.longName && r.longNameLength > 0 ? std::string(r.longName, static_cast<size_t>(r.longNameLength))
                                              : std::string();
  if (r.nameLength < 1 || r.nameLength > NameLength) return {};
  return std::string(r.name, static_cast<size_t>(r.nameLength));
}

int32_t KeepsNameCase(const char* libref8) {
  Library* library = libref8 ? L().Find(Trimmed(libref8, LibrefLength)) : nullptr;
  return library && library->traits.keepsCase ? 1 : 0;
}

Status MemberMatches(void* directory, const char* libref8, const char* type8, int32_t, const MemberPattern* pattern,
                     int32_t, MemberMatchItem** list, int32_t) {
  Files& files = S().area<Files>();
  if (!files.IsDirectory(directory)) {
    S().Fault("member matches asked with something that is not the session's directory object");
    return StatusFailed;
  }
  if (!list || !libref8 || !type8 || !pattern || !pattern->name || pattern->length < 1 ||
      pattern->length > NameLength)
    return StatusFailed;
  *list = nullptr;
  Library* library = L().Find(Trimmed(libref8, LibrefLength));
  if (!library) return StatusLibraryNotAssigned;
  std::vector<MemberMatchItem> items;
  std::vector<std::string> details;
  for (Member* m : L().Matches(*library, TypeOf(type8), std::string(pattern->name, static_cast<size_t>(pattern->length)))) {
    MemberMatchItem item{};
    item.nameLength = static_cast<int32_t>(m->name.size());
    std::memcpy(item.name, m->name.data(), m->name.size());
    items.push_back(item);
    details.push_back(std::to_string(m->size) + " bytes");
  }
  *list = files.MakeMatchList(std::move(items), std::move(details));
  return 0;
}

// The library and the member a request names, or why not.
Status Locate(const MemberRequest* request, Library** library, Member** member) {
  if (!request) return StatusFailed;
  *library = L().Find(Trimmed(request->libref, LibrefLength));
  if (!*library) return StatusLibraryNotAssigned;
  const std::string name = NameOf(*request);
  if (name.empty()) return StatusMemberNameInvalid;
  *member = L().FindMember(**library, TypeOf(request->type), name);
  return *member ? 0 : StatusMemberNotFound;
}

Status MemberOperation(SessionHandle, MemberRequest* request, MemberRequest* target, void*, double, int32_t integer) {
  if (integer != MemberOperationDefault || !target) return StatusNotSupported;
  Library* library = nullptr;
  Member* member = nullptr;
  if (Status s = Locate(request, &library, &member)) return s;
  return L().RenameMember(*library, *member, NameOf(*target));
}

Status TableMemberOperation(SessionHandle, MemberRequest* request, void*, double, int32_t integer) {
  if (integer != MemberOperationDefault) return StatusNotSupported;
  Library* library = nullptr;
  Member* member = nullptr;
  if (Status s = Locate(request, &library, &member)) return s;
  return L().DeleteMember(*library, *member);
}

Status CatalogCopyMembers(CatalogHandle source, const char* targetLibref8, const CountedName* target) {
  if (!source || source->closed || !targetLibref8 || !target || target->length < 1 || target->length > NameLength)
    return StatusFailed;
  Library* from = L().Find(source->libref);
  Member* member = from ? L().FindMember(*from, "CATALOG", source->name) : nullptr;
  Library* to = L().Find(Trimmed(targetLibref8, LibrefLength));
  if (!member) return StatusMemberNotFound;
  if (!to) return StatusLibraryNotAssigned;
  return L().CopyMember(*from, *member, *to, std::string(target->text, static_cast<size_t>(target->length)));
}

Status SetOptionValue(const char* name, int32_t nameLength, int32_t kind, const void* value, SessionHandle) {
  if (!name || nameLength <= 0 || !value || kind != OptionValueNumber) return StatusFailed;
  double number = 0;
  std::memcpy(&number, value, sizeof number);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", number);
  S().area<TextArea>().SetOption(std::string(name, static_cast<size_t>(nameLength)), text);
  return 0;
}

}  // namespace

// The member copy's stand-in, used by the ZOLZCPY sibling.
Status CopyMemberRequest(const MemberRequest* source, const MemberRequest* target) {
  Library* from = nullptr;
  Member* member = nullptr;
  if (Status s = Locate(source, &from, &member)) return s;
  if (!target) return StatusFailed;
  Library* to = L().Find(Trimmed(target->libref, LibrefLength));
  if (!to) return StatusLibraryNotAssigned;
  if (TypeOf(target->type) != member->type) return StatusFailed;
  return L().CopyMember(*from, *member, *to, NameOf(*target));
}

void BindMemberServices(Sim& sim) {
  namespace svc = host::svc;
  sim.Bind<svc::HostLibraryKeepsNameCase>(&KeepsNameCase);
  sim.Bind<svc::HostMemberMatches>(&MemberMatches);
  sim.Bind<svc::HostMemberOperation>(&MemberOperation);
  sim.Bind<svc::HostTableMemberOperation>(&TableMemberOperation);
  sim.Bind<svc::HostCatalogCopyMembers>(&CatalogCopyMembers);
  sim.Bind<svc::HostSetOptionValue>(&SetOptionValue);
}

}  // namespace sim
