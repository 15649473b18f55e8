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

// One file under two names (a link, another spelling of its folder) is one member.
bool SameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool Libraries::CopyDescription(const Member& source, Member& made, const Member* old, bool fresh) {
  if (!source.Description() && fresh) return true;
  const fs::path target = DescriptionFile(made);
  std::error_code ec;
  if (!source.Description()) {
    // The copy replaces the member whole: no description left from the old one.
    if (!fs::remove(target, ec) && ec) return false;
    return true;
  }
  // The source's own file, byte for byte, when it has one.
  std::string content, problem;
  const fs::path from = DescriptionFile(source);
  if (from.empty() || fs::is_symlink(fs::symlink_status(from, ec)) ||
      ReadWholeFile(from, &content, &problem) != ReadOutcome::Read) {
    std::optional<std::string> written = WriteTableDescription(*source.Description());
    if (!written) return Undescribed(made, old, "a text of it is not UTF-8");
    content = std::move(*written);
  }
  const WriteOutcome w = WriteFileSafely(target, content);
  if (w.ok) return true;
  return Undescribed(made, old, w.problem);
}

bool Libraries::Undescribed(Member& made, const Member* old, const std::string& why) {
  sim_.Record("library", "member " + made.name + " written without its description: " + why);
  made.SetDescription(old ? old->Description() : nullptr);
  return false;
}

Status Libraries::CopyMember(Member& source, Library& to, const std::string& name) {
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
    made.SetFolder(to.MembersFolder());
    Files& files = sim_.area<Files>();
    const std::string target = MemberFile(made), sourceFile = MemberFile(source);
    int fd = -1;
    if (!catalog && !sourceFile.empty()) {
      fd = ::open(sourceFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return StatusMemberUnreadable;
    }
    uint64_t copied = 0;
    auto fill = [&](int out) -> int {
      int error = 0;
      if (files.PathFails(target, FileOp::Copy, &error)) return error ? error : EIO;
      copied = 0;
      if (catalog) {
        copied = image.size();
        return ::write(out, image.data(), image.size()) == static_cast<ssize_t>(image.size()) ? 0 : EIO;
      }
      return fd >= 0 ? CopyFileBytes(fd, out, &copied) : 0;
    };
    // A new member is made directly under its name, as a plain copy is; only what is at
    // the name already (a member, or a file of the user's) goes through the safe writer.
    WriteOutcome w;
    if (!old) w = CreateFileWhole(target, fill);
    const bool created = !old && !w.existed;
    if (!created) {
      if (SameFile(sourceFile, target)) {
        if (fd >= 0) ::close(fd);
        return StatusSameFile;
      }
      // The old catalog's connection is closed first, so that nothing of it is written
      // after the new file is in place; it is opened again when the copy fails.
      if (old && catalog) old->SetStore(nullptr);
      w = WriteFileSafely(target, fill);
    }
    if (fd >= 0) ::close(fd);
    if (!w.ok) {
      if (old && catalog) OpenStore(to, *old);
      sim_.Record("library", "member " + to.libref + "." + made.name + " not written: " + w.problem);
      return StatusMemberWriteFailed;
    }
    made.size = copied;
    if (catalog && !OpenStore(to, made)) return StatusMemberWriteFailed;
    if (IsTableType(made.type)) {
      const bool loose = to.looseDescriptions.count(made.FileName()) > 0;
      described = CopyDescription(source, made, old, created && !loose);
      if (loose && described) to.looseDescriptions.erase(made.FileName());
    }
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
  if (const std::string file = MemberFile(member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Remove, &error)) return StatusMemberWriteFailed;
    member.SetStore(nullptr);
    std::error_code ec;
    if (!fs::remove(file, ec) && ec) return StatusMemberWriteFailed;
    // Only what the member has: a database's companions, a seed, a table's description.
    if (member.type == "CATALOG")
      for (const char* companion : {"-wal", "-shm"}) fs::remove(fs::path(file + companion), ec);
    if (const std::string seed = SeedFile(member); !seed.empty()) fs::remove(seed, ec);
    if (member.Description() && !fs::remove(DescriptionFile(member), ec) && ec)
      library.looseDescriptions.insert(member.FileName());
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
  if (const std::string file = MemberFile(member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Rename, &error)) return StatusMemberWriteFailed;
    moved.SetFileName(FileNameFor(library, member.type, newName));
    const bool catalog = member.type == "CATALOG";
    // The description goes first, so that a member is never left without its own.
    const fs::path description = DescriptionFile(member), movedDescription = DescriptionFile(moved);
    std::error_code ec;
    const bool described = IsTableType(member.type) && fs::exists(fs::symlink_status(description, ec));
    if (described && ::renameat2(AT_FDCWD, description.c_str(), AT_FDCWD, movedDescription.c_str(),
                                 RENAME_NOREPLACE) != 0)
      return errno == EEXIST ? StatusMemberExists : StatusMemberWriteFailed;
    if (catalog) member.SetStore(nullptr);
    // Never over a file of the user's that is no member.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, MemberFile(moved).c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      if (catalog) OpenStore(library, member);
      if (described) ::renameat2(AT_FDCWD, movedDescription.c_str(), AT_FDCWD, description.c_str(), RENAME_NOREPLACE);
      return error == EEXIST ? StatusMemberExists : StatusMemberWriteFailed;
    }
    if (!member.SeedName().empty()) {
      moved.SetSeedName(MemberFileName(newName, "CATALOG", library.traits.keepsCase));
      if (::renameat2(AT_FDCWD, SeedFile(member).c_str(), AT_FDCWD, SeedFile(moved).c_str(), RENAME_NOREPLACE) != 0)
        moved.SetSeedName({});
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
  return L().CopyMember(*member, *to, std::string(target->text, static_cast<size_t>(target->length)));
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
  return L().CopyMember(*member, *to, NameOf(*target));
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
