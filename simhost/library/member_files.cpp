// One member, one name, all its files.  A library is one namespace of member names as
// the host compares them: case-blind where the library does not keep case, and DATA and
// TABLE one kind, as the member services are handed a TABLE member as DATA.  A member's
// files are its data file and what lies beside it under the data file's name (its
// description NAME.EXT.json, a catalog database's log, index and journal) and a
// catalog's seed.  Copy, rename, delete and a host file dropped on a member move that
// whole set here, whole or absent under a kill or a full disk: every new file is written
// whole under a temporary name before the first takes its name, and a step note
// (simhost/library/member_steps.h) names the change and each file it touches by its
// identity, so that a session that meets it after a kill finishes or undoes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "simhost/files/files.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/store/sqlite.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

constexpr const char* kDatabaseCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

uint32_t MemberFileIdentity(const struct stat& st, std::string_view type) {
  // FNV-1a over the facts' bytes, folded: the same file gives the same number in every
  // session.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xff)) * 1099511628211ull;
  };
  mix(static_cast<uint64_t>(st.st_dev));
  mix(static_cast<uint64_t>(st.st_ino));
  if (type != "CATALOG") {
    mix(static_cast<uint64_t>(st.st_size));
    mix(static_cast<uint64_t>(st.st_mtim.tv_sec));
    mix(static_cast<uint64_t>(st.st_mtim.tv_nsec));
  }
  const uint32_t folded = static_cast<uint32_t>((h ^ (h >> kMemberIdentityBits) ^ (h >> 2 * kMemberIdentityBits)) &
                                                ((uint64_t{1} << kMemberIdentityBits) - 1));
  return folded ? folded : 1;
}

uint32_t Libraries::IdentityIn(int folder, const Member& member) {
  struct stat st{};
  if (folder < 0 || ::fstatat(folder, member.FileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode))
    return 0;
  return MemberFileIdentity(st, member.type);
}

Status Libraries::AsListed(const Library& library, int folder, const Member& member, bool described) {
  const std::string file = member.FileName();
  if (library.folder.empty() || file.empty()) return 0;
  struct stat st{};
  if (::fstatat(folder, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return StatusMemberGone;
  if (!S_ISREG(st.st_mode)) return StatusMemberNotAFile;
  // A record put in without a listing (a caller's own) is of the file as it is.
  if (member.identity == 0) return 0;
  std::string changed;
  if (MemberFileIdentity(st, member.type) != member.identity) {
    changed = file;
  } else if (described && member.type == "CATALOG") {
    if (!member.Store() || member.Store()->CommittedVersion() != member.ListedVersion()) changed = file;
  } else if (described && IsDescribedType(member.type) && !library.looseDescriptions.count(file)) {
    // Most members have none, and are told so by one look; what is there that no digest
    // is (no regular file) counts as another description.
    const std::string name = file + kDescriptionSuffix;
    const uint64_t known = member.DescriptionDigest();
    uint64_t there = 0;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      std::string text, problem;
      there = known == 0 ? 1
              : ReadWholeFileIn(folder, name, &text, &problem, kDescriptionLimit) == ReadOutcome::Read
                  ? DescriptionDigest(text)
                  : ~known;
    }
    if (there != known) changed = name;
  }
  if (changed.empty()) return 0;
  const std::string what = library.libref + "." + member.name.str();
  sim_.Record("library", "member " + what + " not changed: " + changed + " is not what was listed");
  sim_.NameInStatus(StatusMemberNotListed, {what, library.folderText + "/" + changed});
  return StatusMemberNotListed;
}

Status Libraries::ClearCatalogName(const Library& library, int folder, const std::string& database) {
  std::string problem;
  if (db::ClearOrphanCompanions(folder, database, &problem)) return 0;
  const std::string path = library.folderText + "/" + database;
  sim_.Record("library", "catalog database " + path + " not made: " + problem);
  sim_.NameInStatus(StatusCatalogNameHeld, {path, problem});
  return StatusCatalogNameHeld;
}

std::string_view MemberKind(std::string_view type) { return type == "TABLE" ? std::string_view("DATA") : type; }

std::string_view KindFellow(std::string_view type) {
  return type == "DATA" ? std::string_view("TABLE") : type == "TABLE" ? std::string_view("DATA") : std::string_view();
}

Member* Libraries::Namesake(Library& library, std::string_view type, std::string_view key) {
  MemberTable& members = library.Members();
  if (Member* m = members.Find(type, key)) return m;
  const std::string_view fellow = KindFellow(type);
  return fellow.empty() ? nullptr : members.Find(fellow, key);
}

Library* Libraries::LibraryOfFolder(const std::string& folder) {
  // A run of copies into one folder (a tree's) looks it up once in the user's turn.
  if (lastFolder_ && lastFolder_->first == folder) return lastFolder_->second;
  struct stat st{};
  Library* found = nullptr;
  // Only a library whose members were read: one not read yet takes the file in when it is.
  if (::stat(folder.c_str(), &st) == 0)
    for (auto& [key, library] : libraries_)
      if (!library.folder.empty() && !library.unread_ && library.listed && library.listed->Same(st)) found = &library;
  lastFolder_.emplace(folder, found);
  return found;
}

std::vector<MemberStepPlan::Other> Libraries::OtherFiles(const Library&, int folder, const Member& member,
                                                        bool unknown) {
  std::vector<MemberStepPlan::Other> out;
  const std::string file = member.FileName();
  auto add = [&](std::string name) {
    struct stat st{};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      out.push_back({std::move(name), {}, FileVersion::Of(st)});
  };
  // A description the listing found, or this session wrote; with `unknown`, one another
  // session wrote since too (a member made here later takes up none: WriteMemberFiles).
  if (IsDescribedType(member.type) &&
      (unknown || member.Description() || member.Mddb() || member.DescriptionDigest() != 0))
    add(file + kDescriptionSuffix);
  if (member.type == "CATALOG") {
    for (const char* companion : kDatabaseCompanions) add(file + companion);
    if (!member.SeedName().empty()) add(member.SeedName());
  }
  return out;
}

std::unique_ptr<CatalogHold> Libraries::HoldCatalog(Library& library, Member& member, Status* why) {
  *why = 0;
  // This session's own connection goes first: it holds a lock like any other.
  member.SetStore(nullptr);
  bool busy = false;
  std::string problem;
  auto hold = CatalogHold::Take(MemberFile(library, member), sim_.Options().busyMillis, &busy, &problem);
  if (hold) return hold;
  sim_.Record("library", "catalog " + library.libref + "." + member.name + " not held alone: " + problem);
  *why = busy ? StatusMemberBusy : StatusMemberWriteFailed;
  OpenStore(library, member);
  return nullptr;
}

Status Libraries::WriteMemberFiles(Library& to, int folder, Member& made, Member* old,
                                   const std::function<int(int fd, uint64_t* written)>& fill,
                                   const std::optional<std::string>& description) {
  Files& files = sim_.area<Files>();
  const std::string fileName = made.FileName(), target = MemberFile(to, made);
  const std::string describedName = fileName + kDescriptionSuffix;
  const bool replaces = old && old->FileName() == fileName;
  // What of the old member no new file takes the place of goes after the data: its data
  // file under another name (a TABLE replaced by DATA, a name of another case), its
  // description beside that, a catalog's seed and leftovers of its database.
  std::vector<MemberStepPlan::Other> others;
  std::unique_ptr<CatalogHold> hold;
  if (old) {
    if (old->type == "CATALOG") {
      Status why = 0;
      if (!(hold = HoldCatalog(to, *old, &why))) return why;
    }
    for (MemberStepPlan::Other& o : OtherFiles(to, folder, *old))
      if (o.name != describedName) others.push_back(std::move(o));
    struct stat st{};
    if (!replaces && ::fstatat(folder, old->FileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      others.push_back({old->FileName(), {}, FileVersion::Of(st)});
  }
  // Where nothing was written, the old catalog is open again as it was.
  auto keepOld = [&] {
    if (!hold) return;
    hold.reset();
    OpenStore(to, *old);
  };
  // A database put at a name where another's log was left would take that log in.
  if (made.type == "CATALOG")
    if (Status held = ClearCatalogName(to, folder, fileName)) return keepOld(), held;
  auto failed = [&](const WriteOutcome& w) {
    keepOld();
    sim_.Record("library", "member " + to.libref + "." + made.name + " not written: " + w.problem);
    return MemberWriteStatusOf(w.error, to);
  };
  uint64_t copied = 0;
  uint32_t identity = 0;
  auto write = [&](int out) {
    int error = 0;
    if (files.PathFails(target, FileOp::Copy, &error)) return error ? error : EIO;
    copied = 0;
    error = fill(out, &copied);
    // What it is once written: its name, taken later, changes neither.
    struct stat st{};
    if (!error) identity = ::fstat(out, &st) == 0 ? MemberFileIdentity(st, made.type) : 0;
    return error;
  };
  const FileInFolder dataFile{folder, fileName, target};
  // A description at the name goes when the new member has none: the old member's, or
  // one the listing found there without its member, which is no part of the new one.
  const bool strayDescription =
      !description && IsDescribedType(made.type) &&
      (to.looseDescriptions.count(fileName) > 0 ||
       (old && (old->Description() || old->Mddb() || old->DescriptionDigest() != 0)));
  if (!description && !strayDescription && others.empty() && !MemberStepNoted(folder, made.type, made.name)) {
    // One file: it appears, or replaces the old one, whole by itself.
    const WriteOutcome w = replaces ? WriteFileSafely(dataFile, write) : CreateFileWhole(dataFile, write);
    if (!w.ok && w.existed && !replaces) return keepOld(), StatusMemberAppeared;
    if (!w.ok) return failed(w);
  } else {
    PreparedFile data, describedFile;
    WriteOutcome w = data.Prepare(dataFile, write);
    if (w.ok && description) {
      const std::string path = target + kDescriptionSuffix;
      int error = 0;
      if (files.PathFails(path, FileOp::Create, &error)) {
        w.ok = false;
        w.error = error ? error : EIO;
        w.problem = path + ": cannot write: " + std::strerror(w.error);
      } else {
        w = describedFile.Prepare(FileInFolder{folder, describedName, path},
                                  [&description](int fd) { return WriteAll(fd, *description); });
      }
    }
    if (!w.ok) return failed(w);
    MemberStepNote note;
    MemberStepPlan plan;
    plan.kind = MemberStepPlan::Copy;
    plan.file = fileName;
    plan.data = FileVersion::Of(data.Made());
    plan.description = description;
    plan.others = others;
    // What the copy replaces at its names, each by its identity: its data file, and the
    // description beside it, whoseever it is.
    struct stat st{};
    if (::fstatat(folder, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) plan.replaced = FileVersion::Of(st);
    if (IsDescribedType(made.type) && ::fstatat(folder, describedName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      plan.others.push_back({describedName, {}, FileVersion::Of(st)});
    if (const int error = note.Begin(folder, to.traits.keepsCase, made.type, made.name, plan)) {
      if (error == ENOTRECOVERABLE) return keepOld(), StepRefused(to, made.name.view(), note, error);
      WriteOutcome busy;
      busy.error = error;
      busy.problem = std::string("its change cannot begin: ") + std::strerror(error);
      return failed(busy);
    }
    // The commit: from here on the member is the new one, and the note finishes it.
    w = data.Place(replaces ? WriteMode::Replace : WriteMode::Create);
    if (!w.ok) {
      note.Done();
      if (w.existed && !replaces) return keepOld(), StatusMemberAppeared;
      return failed(w);
    }
    bool whole = description ? describedFile.Place(WriteMode::Replace).ok
                             : ::unlinkat(folder, describedName.c_str(), 0) == 0 || errno == ENOENT;
    for (const MemberStepPlan::Other& o : others) {
      struct stat st{};
      if (::fstatat(folder, o.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && o.identity.SameFile(st))
        whole = (::unlinkat(folder, o.name.c_str(), 0) == 0 || errno == ENOENT) && whole;
    }
    if (!whole && !note.Finish()) {
      // In place but not yet whole: the note stays for the next session to finish.
      note.Leave();
      sim_.Record("library",
                  "member " + to.libref + "." + made.name + " written; its other files wait for the next use");
    }
  }
  made.size = copied;
  made.identity = identity;
  to.looseDescriptions.erase(fileName);
  hold.reset();
  return 0;
}

FileVersion Libraries::Opened(Library& library, const Member& member) {
  if (MemberFile(library, member).empty()) return {};
  Status why = 0;
  const int at = FolderForChange(library, &why);
  struct stat st{};
  if (at < 0 || ::fstatat(at, member.FileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return FileVersion::Of(st);
}

Status Libraries::WriteDescription(Library& library, Member& member, const FileVersion& opened, uint64_t described,
                                   const std::string& text) {
  const std::string what = library.libref + "." + std::string(member.name.view());
  Status why = 0;
  const int at = FolderForChange(library, &why);
  if (at < 0) return why;
  const std::string fileName = member.FileName(), name = fileName + kDescriptionSuffix;
  if (opened.empty()) return StatusMemberReplaced;
  if (text.size() > kDescriptionLimit) {
    sim_.Record("library", "table " + what + " description not written: it is larger than a description may be");
    return StatusMemberWriteFailed;
  }
  // Under the member's note: a change of it another session has under way is waited for
  // (refused), one a kill left is finished or undone first.
  MemberStepNote note;
  MemberStepPlan plan;
  plan.kind = MemberStepPlan::Copy;
  plan.file = fileName;
  plan.data = opened;
  plan.description = text;
  struct stat st{};
  if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    plan.others.push_back({name, {}, FileVersion::Of(st)});
  if (const int error = note.Begin(at, library.traits.keepsCase, member.type, member.name, plan))
    return StepRefused(library, member.name.view(), note, error);
  std::string now, problem;
  const ReadOutcome read = ReadWholeFileIn(at, name, &now, &problem, kDescriptionLimit);
  // What is there that no digest is (no regular file) counts as another description.
  const uint64_t there = read == ReadOutcome::Read      ? DescriptionDigest(now)
                         : read == ReadOutcome::Missing ? 0
                                                        : ~described;
  if (::fstatat(at, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !opened.Same(st) || there != described) {
    note.Done();
    sim_.Record("library", "table " + what + " description not written: the member changed since it was opened");
    return StatusMemberReplaced;
  }
  const WriteOutcome w = WriteFileSafely(FileInFolder{at, name, library.folderText + "/" + name},
                                         [&text](int fd) { return WriteAll(fd, text); });
  note.Done();
  if (!w.ok) {
    sim_.Record("library", "table " + what + " description not written: " + w.problem);
    return MemberWriteStatusOf(w.error, library);
  }
  member.SetDescriptionDigest(DescriptionDigest(text));
  library.looseDescriptions.erase(fileName);
  return 0;
}

std::optional<Status> Libraries::CatalogWithLog(int at, const std::string& name, const std::string& path,
                                                const struct stat& opened, std::string* bytes) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || Lower(std::string_view(name).substr(dot + 1)) != kCatalogStoreExtension)
    return std::nullopt;
  // A log or journal with something in it (or anything else at its name) holds part of
  // the database: the bytes alone are an older catalog, or none.
  bool logged = false;
  for (const char* companion : {"-wal", "-journal"}) {
    struct stat st{};
    if (::fstatat(at, (name + companion).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISREG(st.st_mode) || st.st_size > 0))
      logged = true;
  }
  if (!logged) return std::nullopt;
  // The store reads it by its path: the path must lead to the file the copy opened, before
  // the read and after it.
  auto same = [&] {
    struct stat now{};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
  };
  const std::string moved = "it was moved or replaced as it was read";
  std::string problem = moved;
  if (same()) *bytes = db::Database::ImageOfFile(path, sim_.Options().busyMillis, &problem);
  if (!bytes->empty() && !same()) {
    bytes->clear();
    problem = moved;
  }
  if (bytes->empty()) {
    sim_.NameInStatus(StatusCatalogLogNotTaken, {path, problem});
    return StatusCatalogLogNotTaken;
  }
  return 0;
}

std::string Libraries::MemberFileNamed(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return {};
  Library* library = LibraryOfFolder(path.substr(0, slash));
  if (!library) return {};
  const std::string fileName = path.substr(slash + 1);
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string type = MemberTypeOfExtension(fileName.substr(dot + 1));
  if (type.empty()) return {};
  const std::string name = fileName.substr(0, dot);
  const Member* member = Namesake(*library, type, NameKey(*library, name));
  // One of another spelling made since the listing is the member there too.
  Status why = 0;
  const int at = member ? -1 : FolderForChange(*library, &why);
  if (at >= 0) member = TakeInOtherSpelling(*library, at, type, name);
  return member ? MemberFile(*library, *member) : std::string();
}

Status Libraries::UnchangedSinceCopied(const Library& library, int folder, const Member& member, const Copied& read) {
  struct stat now{};
  std::string changed;
  if (::fstatat(folder, read.data.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !read.dataRead.Same(now))
    changed = read.data;
  const bool describedNow = IsDescribedType(member.type) &&
                            ::fstatat(folder, read.description.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (changed.empty() && (describedNow != !read.descriptionRead.empty() ||
                          (describedNow && !read.descriptionRead.Same(now))))
    changed = read.description;
  if (changed.empty()) return 0;
  sim_.NameInStatus(StatusMemberChanged, {library.libref + "." + std::string(member.name.view()),
                                          library.folderText + "/" + changed});
  return StatusMemberChanged;
}

}  // namespace sim
