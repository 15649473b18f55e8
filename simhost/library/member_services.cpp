// Copying, deleting and renaming members, and the services that ask for it: the case
// rule of a library, the members that match a name, the member operations and the copy
// of a catalog.  Every member written goes through WriteFileSafely, so a copy that fails
// leaves the old member; a name that could be no file name is refused before any file
// is touched.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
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

// The file system's marks (immutable, append-only) of what `name` in `folder` opens.
int MarksOf(int folder, const char* name, int flags) {
  int marks = 0;
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags);
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &marks) != 0) marks = 0;
  if (fd >= 0) ::close(fd);
  return marks;
}

// Why the system would not remove the plain file `name` (EPERM): its folder's sticky bit
// with another user's file, or the marks of the file or of its folder.
std::string WhyNotRemovable(int folder, const std::string& name, const struct stat& file) {
  struct stat at{};
  const uid_t me = ::geteuid();
  if (::fstat(folder, &at) == 0 && (at.st_mode & S_ISVTX) != 0 && file.st_uid != me && at.st_uid != me)
    return "its folder is shared (sticky), where only a file's owner may remove it, and it belongs to another user";
  const int own = MarksOf(folder, name.c_str(), 0), above = MarksOf(folder, ".", O_DIRECTORY);
  if ((own & FS_IMMUTABLE_FL) != 0) return "it is marked immutable";
  if ((own & FS_APPEND_FL) != 0) return "it is marked append-only";
  if ((above & FS_IMMUTABLE_FL) != 0) return "its folder is marked immutable";
  if ((above & FS_APPEND_FL) != 0) return "its folder is marked append-only";
  return "the system does not permit it";
}

}  // namespace

Status MemberWriteStatusOf(int error, const Library& library) {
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

namespace {

// The member's description as its copy writes it: the file beside its data as it is
// (`read` then says what was read), or else the one the host holds, written out.  False
// when a text of it cannot be written.
bool DescriptionOf(const Member& source, int fromFolder, std::optional<std::string>* out, FileVersion* read) {
  *out = std::nullopt;
  if (!source.Description() && !source.Mddb()) return true;
  std::string content, problem;
  struct stat st{};
  const std::string name = source.FileName() + kDescriptionSuffix;
  if (fromFolder >= 0 &&
      ReadWholeFileIn(fromFolder, name, &content, &problem, kDescriptionLimit, &st) == ReadOutcome::Read) {
    *read = FileVersion::Of(st);
    *out = std::move(content);
    return true;
  }
  if (source.Description()) *out = WriteTableDescription(*source.Description());
  else if (source.DescriptionText()) *out = *source.DescriptionText();
  return out->has_value();
}

// One file under two names (a second libref on the folder, a hard link) is one member.
bool SameFileAs(const struct stat& source, int toFolder, const std::string& fileName) {
  struct stat st{};
  return ::fstatat(toFolder, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == source.st_dev &&
         st.st_ino == source.st_ino;
}

}  // namespace

Status Libraries::CopyMember(Library& from, Member& source, Library& to, const std::string& name) {
  if (!source.Unreadable().empty()) return StatusMemberUnreadable;
  if (!ValidName(name)) return StatusMemberNameInvalid;
  if (!to.writable) return StatusLibraryReadOnly;
  // DATA and TABLE are one kind, and a name one whatever its case where case is not kept.
  Member* old = Namesake(to, source.type, NameKey(to, name));
  if (old == &source) return StatusSameFile;
  if (old && !old->Unreadable().empty()) return StatusMemberUnreadable;
  if (old && IsOpen(to, *old)) return StatusMemberBusy;
  const bool catalog = source.type == "CATALOG";

  Member made;
  made.name = old ? old->name : MemberName(NameKey(to, name));
  made.type = source.type;
  made.size = source.size;
  made.SetDescription(source.Description());
  made.SetMddb(source.Mddb());
  made.SetDescriptionText(source.DescriptionText());
  std::string problem;
  std::string image;
  int64_t version = -1;
  if (catalog) {
    if (!source.Store()) return StatusMemberUnreadable;
    version = source.Store()->CommittedVersion();
    image = source.Store()->Image();
    made.size = image.size();
  }
  Copied read;
  if (to.folder.empty()) {
    if (catalog) {
      made.SetStore(CatalogStore::FromImage(image, &problem));
      if (!made.Store()) return StatusMemberWriteFailed;
    }
  } else {
    // A new member appears only where nothing is: a file that came to its name after
    // the library was listed is never replaced unasked, and is the member from now on.
    auto appeared = [&](int folder, const Member& at) {
      TakeInAppeared(to, folder, at.FileName());
      sim_.Record("library", "member " + to.libref + "." + made.name +
                                 " not written: a file of its name came after the listing");
      return StatusMemberAppeared;
    };
    // A member replaced by one of its own type keeps its file's name.
    made.SetFileName(old && old->type == made.type && !old->FileName().empty() ? old->FileName()
                                                                               : FileNameFor(to, made.type, made.name));
    // Written within the target's folder and read within the source's, each as it was
    // listed: a folder put in the place of either meanwhile is not acted in.
    Status why = 0;
    const int toFolder = FolderForChange(to, &why);
    if (toFolder < 0) return why;
    // A replace replaces the member the user was asked about: not one made again at its
    // name since, nor one another session changed (a description it wrote would outlive
    // the data it described).
    if (old)
      if (Status changed = AsListed(to, toFolder, *old, true)) {
        if (changed == StatusMemberGone) DropMember(to, *old);
        return changed;
      }
    // A file of the name in another spelling that came after the listing is the member
    // there: asked about as one listed, never written beside.
    if (!old && TakeInOtherSpelling(to, toFolder, made.type, made.name)) {
      sim_.Record("library", "member " + to.libref + "." + made.name +
                                 " not written: a file of its name in another spelling came after the listing");
      return StatusMemberAppeared;
    }
    int fromFolder = -1;
    if (!MemberFile(from, source).empty() && (fromFolder = FolderForChange(from, &why)) < 0) return why;
    int fd = -1;
    struct stat st{};
    if (fromFolder >= 0) {
      if (catalog) {
        // A catalog is copied from its open store: its file is looked at only to compare.
        if (::fstatat(fromFolder, source.FileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) st = {};
      } else {
        fd = ::openat(fromFolder, source.FileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
          return errno == ENOENT ? StatusMemberGone : errno == ELOOP ? StatusMemberNotAFile : StatusMemberUnreadable;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          ::close(fd);
          return StatusMemberNotAFile;
        }
      }
      if (old && st.st_ino != 0 && SameFileAs(st, toFolder, old->FileName())) {
        if (fd >= 0) ::close(fd);
        return StatusSameFile;
      }
    }
    std::optional<std::string> description;
    read = {&source, source.FileName(), source.FileName() + kDescriptionSuffix,
            st.st_ino != 0 ? FileVersion::Of(st) : FileVersion{}, {}, catalog ? CatalogStore::ImageContent(image) : 0,
            version};
    if (!DescriptionOf(source, fromFolder, &description, &read.descriptionRead)) {
      if (fd >= 0) ::close(fd);
      sim_.Record("library", "member " + to.libref + "." + made.name +
                                 " not written: a text of its description is not UTF-8");
      return StatusMemberWriteFailed;
    }
    made.SetDescriptionDigest(description ? DescriptionDigest(*description) : 0);
    const Status written = WriteMemberFiles(
        to, toFolder, made, old,
        [&](int out, uint64_t* copied) -> int {
          if (catalog) {
            *copied = image.size();
            return WriteAll(out, image);
          }
          return fd >= 0 ? CopyFileBytes(fd, out, copied) : 0;
        },
        description);
    if (fd >= 0) ::close(fd);
    if (written == StatusMemberAppeared) return appeared(toFolder, made);
    if (written) return written;
    if (catalog && !OpenStore(to, made)) return StatusMemberWriteFailed;
  }
  sim_.Record("library", source.type + " " + source.name + " copied to " + to.libref + "." + made.name);
  if (read.member) copied_ = std::move(read);
  if (old && old->type == made.type) {
    *old = std::move(made);
  } else {
    if (old) DropMember(to, *old);
    PutMember(to, std::move(made));
  }
  return 0;
}

std::optional<Status> Libraries::CopyOntoMember(const std::string& target, int source,
                                                const std::function<int(int)>& fill) {
  const size_t slash = target.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  Library* library = LibraryOfFolder(target.substr(0, slash));
  if (!library) return std::nullopt;
  const std::string fileName = target.substr(slash + 1);
  const size_t dot = fileName.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : Lower(fileName.substr(dot + 1));
  const std::string type = MemberTypeOfExtension(extension);
  if (type.empty()) return std::nullopt;
  const std::string name = library->traits.keepsCase ? fileName.substr(0, dot) : Upper(fileName.substr(0, dot));
  if (!ValidName(name)) return std::nullopt;
  Member* old = Namesake(*library, type, NameKey(*library, name));
  // A file of the name in another spelling that came after the listing, never asked
  // about, is not replaced unasked, nor written beside.
  if (!old) {
    Status why = 0;
    const int at = FolderForChange(*library, &why);
    if (at >= 0 && TakeInOtherSpelling(*library, at, type, name)) return StatusMemberAppeared;
  }
  // A name no member has is a plain copy, which the library takes in as a new member; but
  // a member with a description is made here, so that one left at its name is not its,
  // and a catalog's database only where no log of another is left at its name.
  Status why = 0;
  if (!old && !IsDescribedType(type)) {
    if (type != "CATALOG" || !library->writable) return std::nullopt;
    const int folder = FolderForChange(*library, &why);
    if (folder < 0) return why;
    if (Status held = ClearCatalogName(*library, folder, CatalogStoreFileName(name, library->traits.keepsCase)))
      return held;
    return std::nullopt;
  }
  if (!library->writable) return StatusLibraryReadOnly;
  if (old && !old->Unreadable().empty()) return StatusMemberUnreadable;
  if (old && IsOpen(*library, *old)) return StatusMemberBusy;
  const int folder = FolderForChange(*library, &why);
  if (folder < 0) return why;
  // The member the user was asked about, as it was listed.
  if (old)
    if (Status changed = AsListed(*library, folder, *old, true)) {
      if (changed == StatusMemberGone) DropMember(*library, *old);
      return changed;
    }
  struct stat from{};
  if (old && ::fstat(source, &from) == 0 && SameFileAs(from, folder, old->FileName())) return StatusSameFile;
  Member made;
  made.name = old ? old->name : MemberName(name);
  made.type = type;
  if (!old) {
    made.SetFileName(fileName);
    // A description at its name since the listing, too, is none of the new member's.
    struct stat st{};
    if (::fstatat(folder, (fileName + kDescriptionSuffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      library->looseDescriptions.insert(fileName);
  }
  std::string image;
  if (type == "CATALOG") {
    // A catalog's file, its seed or its database, becomes the catalog's database whole.
    std::string text;
    int error = 0;
    // Never more than a catalog may be, however large the file claims to be or grows.
    bool over = false;
    const auto take = [&](std::string_view block) {
      over = over || text.size() + block.size() > kCatalogFileLimit;
      if (!over) text.append(block);
    };
    struct stat st{};
    if (::fstat(source, &st) == 0 && static_cast<uint64_t>(st.st_size) > kCatalogFileLimit) over = true;
    else if (::lseek(source, 0, SEEK_SET) != 0 || (error = ReadChunks(source, take)) != 0)
      return MemberWriteStatusOf(error ? error : errno, *library);
    if (over) {
      sim_.NameInStatus(StatusNotACatalog, {target, "it is larger than the " + std::to_string(kCatalogFileLimit) +
                                                        " bytes the host reads of a catalog"});
      return StatusNotACatalog;
    }
    std::string problem;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    image = extension == kCatalogStoreExtension ? CatalogStore::CheckedImage(text, &problem)
                                                : CatalogStore::SeedImage(text, now, &problem);
    if (image.empty()) {
      sim_.NameInStatus(StatusNotACatalog, {target, problem});
      return StatusNotACatalog;
    }
    made.SetFileName(old->type == "CATALOG" ? old->FileName() : FileNameFor(*library, type, made.name));
  } else if (old) {
    made.SetFileName(old->type == type ? old->FileName() : FileNameFor(*library, type, made.name));
  }
  const Status written = WriteMemberFiles(
      *library, folder, made, old,
      [&](int out, uint64_t* copied) -> int {
        if (!image.empty()) {
          *copied = image.size();
          return WriteAll(out, image);
        }
        const int error = fill(out);
        struct stat st{};
        if (!error && ::fstat(out, &st) == 0) *copied = static_cast<uint64_t>(st.st_size);
        return error;
      },
      std::nullopt);
  if (written == StatusMemberAppeared) TakeInAppeared(*library, folder, made.FileName());
  if (written) return written;
  if (type == "CATALOG" && !OpenStore(*library, made)) return StatusMemberWriteFailed;
  sim_.Record("library", "member " + library->libref + "." + made.name + (old ? " replaced by " : " made of ") + target);
  if (old && old->type == made.type) {
    *old = std::move(made);
  } else {
    if (old) DropMember(*library, *old);
    PutMember(*library, std::move(made));
  }
  return 0;
}

Status Libraries::DeleteMember(Library& library, Member& member) {
  if (!library.writable) return StatusLibraryReadOnly;
  if (!member.Unreadable().empty()) return StatusMemberUnreadable;
  if (IsOpen(library, member)) return StatusMemberBusy;
  if (const std::string file = MemberFile(library, member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Remove, &error)) return StatusMemberWriteFailed;
    // Removed within the folder as it was listed, by name, each file only while it is
    // the one the member has: never what came in its place.
    Status why = 0;
    const int at = FolderForChange(library, &why);
    if (at < 0) return why;
    const std::string fileName = member.FileName();
    // A move removes only what its copy read, unchanged since: a catalog's entries as
    // another session left them after the copy read them, the last look at them under
    // the hold that the removal takes.
    const Copied* copied = copied_ && copied_->member == &member ? &*copied_ : nullptr;
    const bool catalog = member.type == "CATALOG";
    auto changedSinceCopied = [&] {
      sim_.Record("library",
                  "catalog " + library.libref + "." + member.name + " not removed: it changed after it was copied");
      sim_.NameInStatus(StatusMemberChanged, {library.libref + "." + member.name.str(), file});
      return StatusMemberChanged;
    };
    if (copied && !catalog)
      if (Status changed = UnchangedSinceCopied(library, at, member, *copied)) return changed;
    if (copied && catalog && (!member.Store() || member.Store()->CommittedVersion() != copied->version))
      return changedSinceCopied();
    // Only the member the user saw listed: not one made again at its name since, nor one
    // another session changed.  One already gone is deleted.
    if (Status changed = AsListed(library, at, member, true); changed && changed != StatusMemberGone) return changed;
    std::unique_ptr<CatalogHold> hold;
    if (catalog && !(hold = HoldCatalog(library, member, &why))) return why;
    if (copied && catalog && hold->Content() != copied->content) {
      hold.reset();
      OpenStore(library, member);
      return changedSinceCopied();
    }
    const std::vector<MemberStepPlan::Other> others = OtherFiles(library, at, member);
    MemberStepNote note;
    struct stat data{};
    if ((!others.empty() || MemberStepNoted(at, member.type, member.name)) &&
        ::fstatat(at, fileName.c_str(), &data, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(data.st_mode)) {
      MemberStepPlan plan;
      plan.kind = MemberStepPlan::Delete;
      plan.file = fileName;
      plan.data = FileVersion::Of(data);
      plan.others = others;
      if (const int e = note.Begin(at, library.traits.keepsCase, member.type, member.name, plan); e && !NoRoom(e)) {
        hold.reset();
        if (catalog) OpenStore(library, member);
        return StepRefused(library, member.name.view(), note, e);
      } else if (e) {
        // A full disk: a delete makes room, without a note.  What would make the member
        // again by itself (a catalog's seed) goes first, the data next; a cut after that
        // leaves only files no member takes up (a description without its data).
        for (const MemberStepPlan::Other& o : others) {
          struct stat st{};
          if (o.name == member.SeedName() && ::fstatat(at, o.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              o.identity.SameFile(st))
            ::unlinkat(at, o.name.c_str(), 0);
        }
      }
    }
    // A file already gone is a member deleted; a move's removal takes only what it copied.
    int removed = 0;
    if (!copied || catalog) {
      removed = ::unlinkat(at, fileName.c_str(), 0) == 0 ? 0 : errno;
    } else if (RemoveIfUnchanged(at, fileName.c_str(), copied->dataRead, &removed) == RemoveOutcome::Changed) {
      removed = ESTALE;
    }
    if (removed == ESTALE) {
      note.Done();
      sim_.NameInStatus(StatusMemberChanged, {library.libref + "." + member.name.str(), file});
      return StatusMemberChanged;
    }
    if (removed != 0 && removed != ENOENT) {
      const int e = removed;
      note.Done();
      hold.reset();
      if (catalog) OpenStore(library, member);
      // EPERM is also the answer for a plain file the system keeps: say why, not "no file".
      if (struct stat st{}; e == EPERM && ::fstatat(at, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISREG(st.st_mode)) {
        sim_.NameInStatus(StatusMemberNotRemovable,
                          {library.folderText + "/" + fileName, WhyNotRemovable(at, fileName, st)});
        return StatusMemberNotRemovable;
      }
      return e == EISDIR || e == EPERM ? StatusMemberNotAFile : MemberWriteStatusOf(e, library);
    }
    for (const MemberStepPlan::Other& o : others) {
      struct stat st{};
      if (::fstatat(at, o.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && o.identity.SameFile(st))
        ::unlinkat(at, o.name.c_str(), 0);
    }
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
  if (Member* there = Namesake(library, member.type, NameKey(library, newName)); there && there != &member)
    return StatusMemberExists;
  Member moved;
  moved.name = newName;
  moved.type = member.type;
  moved.size = member.size;
  moved.writable = member.writable;
  moved.SetDescription(member.Description());
  moved.SetMddb(member.Mddb());
  moved.SetDescriptionText(member.DescriptionText());
  moved.SetDescriptionDigest(member.DescriptionDigest());
  moved.identity = member.identity;  // a rename keeps the file
  // Held in memory, a catalog's entries are its store.
  if (MemberFile(library, member).empty()) moved.SetStore(member.Store());
  if (const std::string file = MemberFile(library, member); !file.empty()) {
    int error = 0;
    if (sim_.area<Files>().PathFails(file, FileOp::Rename, &error)) return StatusMemberWriteFailed;
    Status why = 0;
    const int at = FolderForChange(library, &why);
    if (at < 0) return why;
    moved.SetFileName(FileNameFor(library, member.type, newName));
    const bool catalog = member.type == "CATALOG";
    const std::string oldFile = member.FileName(), newFile = moved.FileName();
    // Only the member the user saw listed: not one made again at its name since.
    if (Status changed = AsListed(library, at, member, false)) return changed;
    struct stat data{};
    if (::fstatat(at, oldFile.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? StatusMemberGone : StatusMemberWriteFailed;
    std::unique_ptr<CatalogHold> hold;
    if (catalog && !(hold = HoldCatalog(library, member, &why))) return why;
    auto refuse = [&](Status s) {
      hold.reset();
      if (catalog) OpenStore(library, member);
      return s;
    };
    // Every other file moves under the new name first, the data last: the data's move is
    // the rename's commit.
    std::vector<MemberStepPlan::Other> others = OtherFiles(library, at, member, true);
    for (MemberStepPlan::Other& o : others)
      o.to = o.name == member.SeedName() ? MemberFileName(newName, "CATALOG", library.traits.keepsCase)
                                         : newFile + o.name.substr(oldFile.size());
    if (!member.SeedName().empty())
      moved.SetSeedName(MemberFileName(newName, "CATALOG", library.traits.keepsCase));
    // The data as the note names it: a catalog's after its log was folded in.
    if (::fstatat(at, oldFile.c_str(), &data, AT_SYMLINK_NOFOLLOW) != 0)
      return refuse(errno == ENOENT ? StatusMemberGone : StatusMemberWriteFailed);
    MemberStepNote note;
    MemberStepPlan plan;
    plan.kind = MemberStepPlan::Rename;
    plan.file = oldFile;
    plan.to = newFile;
    plan.data = FileVersion::Of(data);
    plan.others = others;
    const int begun = note.Begin(at, library.traits.keepsCase, member.type, member.name, plan, newName);
    // A full disk: without a note, each other file is given its new name beside its old
    // one (a link takes no room) before the data moves, and loses the old one after, so
    // that a cut leaves the member whole under one name and only files no member takes
    // up.  A catalog's seed alone would make a catalog: such a rename waits for room.
    const bool linked = begun != 0 && NoRoom(begun);
    const bool seeded = std::any_of(others.begin(), others.end(),
                                    [&](const MemberStepPlan::Other& o) { return o.name == member.SeedName(); });
    if (begun && (!linked || seeded)) return refuse(StepRefused(library, member.name.view(), note, begun));
    // Nothing at the new name is touched before it is known to be free: a member another
    // session or a shell made there since the listing, in any spelling a listing takes
    // for it (its data, a catalog's seed, the other type of its kind, another case of
    // its name where the library does not keep case, or of its extension), stays as it is.
    const std::string there = MemberFileIn(library, at, member.type, newName, oldFile);
    if (!there.empty()) {
      note.Done();
      sim_.Record("library", "member " + library.libref + "." + member.name + " not renamed: " + there + " is there");
      return refuse(StatusMemberExists);
    }
    // What lies at the new name's files without a member there (a description, a
    // database's log) belongs to none and would be taken for this one's.
    if (IsDescribedType(member.type)) ::unlinkat(at, (newFile + kDescriptionSuffix).c_str(), 0);
    if (catalog)
      if (Status held = ClearCatalogName(library, at, newFile)) {
        note.Done();
        return refuse(held);
      }
    auto rename = [at](const std::string& a, const std::string& b) {
      return ::renameat2(at, a.c_str(), at, b.c_str(), RENAME_NOREPLACE) == 0;
    };
    auto link = [at](const std::string& a, const std::string& b) {
      return ::linkat(at, a.c_str(), at, b.c_str(), 0) == 0;
    };
    size_t done = 0;
    int e = 0;
    for (; done < others.size(); ++done)
      if (!(linked ? link(others[done].name, others[done].to) : rename(others[done].name, others[done].to))) break;
    // Never over a file of the user's that is no member.
    if (done < others.size() || !rename(oldFile, newFile)) {
      e = errno;
      // Where no link could be made, the disk's lack of room is what refuses it.
      if (linked && done < others.size()) e = begun;
      while (done > 0) {
        --done;
        if (linked) ::unlinkat(at, others[done].to.c_str(), 0);
        else rename(others[done].to, others[done].name);
      }
      note.Done();
      return refuse(e == EEXIST ? StatusMemberExists : e == ENOENT ? StatusMemberGone : MemberWriteStatusOf(e, library));
    }
    if (linked)
      for (const MemberStepPlan::Other& o : others) ::unlinkat(at, o.name.c_str(), 0);
    note.Done();
    hold.reset();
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
  return std::string(MemberKind(Upper(Trimmed(type8, TypeLength))));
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
  if (MemberKind(TypeOf(target->type)) != MemberKind(member->type)) return StatusFailed;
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
