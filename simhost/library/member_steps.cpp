#include "simhost/library/member_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

constexpr std::string_view kNoteSuffix = ".zolstep";
constexpr std::string_view kHeadV1 = "zolstep 1\n";
constexpr std::string_view kHead = "zolstep 2\n";
constexpr std::string_view kOthersEnd = ".\n";
constexpr const char* kKinds[] = {"rename", "copy", "delete"};

// A member's data file in the folder: a member's name and a member type's extension.
bool DataFileName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || name.find('/') != std::string_view::npos) return false;
  const std::string_view stem = name.substr(0, dot);
  return IsValidMemberName(stem.data(), static_cast<int32_t>(stem.size())) &&
         !MemberTypeOfExtension(name.substr(dot + 1)).empty();
}

// A file the note may name beside its data file: one of the same member name (its
// description, a database's log, a seed), a plain name of the folder.
bool OfMember(std::string_view name, std::string_view dataFile) {
  if (name.empty() || name.size() > 255 || name[0] == '.' || name.find('/') != std::string_view::npos) return false;
  for (char c : name)
    if (c == ' ' || c == '\n' || c == '\t' || c == '\0') return false;
  const size_t a = name.find('.'), b = dataFile.find('.');
  return a != std::string_view::npos && b != std::string_view::npos &&
         SameIgnoringCase(name.substr(0, a), dataFile.substr(0, b));
}

std::string Described(const std::string& file) { return file + kDescriptionSuffix; }

std::string Identity(const FolderIdentity& id) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64, id.device, id.inode);
  return text;
}

std::string NoteText(const MemberStepPlan& plan) {
  std::string text(kHead);
  text += kKinds[plan.kind];
  text += ' ' + plan.file;
  if (plan.kind == MemberStepPlan::Rename) text += ' ' + plan.to;
  text += ' ' + Identity(plan.data);
  if (plan.kind == MemberStepPlan::Copy) text += plan.description ? " described" : " undescribed";
  text += '\n';
  for (const MemberStepPlan::Other& o : plan.others)
    text += "other " + o.name + ' ' + (o.to.empty() ? "-" : o.to) + ' ' + Identity(o.identity) + '\n';
  text += kOthersEnd;
  if (plan.description) text += *plan.description;
  return text;
}

// The first line of a note, either version: its kind, files and identity.
bool ReadHead(const std::string& line, MemberStepPlan* plan, bool* described) {
  char file[256] = {}, to[256] = {}, mark[16] = {};
  unsigned long long device = 0, inode = 0;
  int read = 0;
  const int length = static_cast<int>(line.size());
  if (std::sscanf(line.c_str(), "rename %255s %255s %llu %llu%n", file, to, &device, &inode, &read) == 4 &&
      read == length) {
    plan->kind = MemberStepPlan::Rename;
  } else if (std::sscanf(line.c_str(), "copy %255s %llu %llu %15s%n", file, &device, &inode, mark, &read) == 4 &&
             read == length && (std::strcmp(mark, "described") == 0 || std::strcmp(mark, "undescribed") == 0)) {
    plan->kind = MemberStepPlan::Copy;
    *described = mark[0] == 'd';
  } else if (std::sscanf(line.c_str(), "delete %255s %llu %llu%n", file, &device, &inode, &read) == 3 &&
             read == length) {
    plan->kind = MemberStepPlan::Delete;
  } else {
    return false;
  }
  plan->file = file;
  plan->to = to;
  plan->data = FolderIdentity{device, inode, false};
  return DataFileName(plan->file) && (plan->kind != MemberStepPlan::Rename || DataFileName(plan->to));
}

// The plan a note holds; false for a note that is not whole (a kill while it was written:
// then no step was made) or names what is no file of the member.
bool ReadNote(const std::string& text, MemberStepPlan* plan) {
  const bool v1 = std::string_view(text).starts_with(kHeadV1);
  if (!v1 && !std::string_view(text).starts_with(kHead)) return false;
  size_t at = kHead.size();
  size_t end = text.find('\n', at);
  if (end == std::string::npos) return false;
  bool described = false;
  if (!ReadHead(text.substr(at, end - at), plan, &described)) return false;
  at = end + 1;
  if (v1) {
    // The first notes were of a table's two files: its description the one other.
    if (plan->kind == MemberStepPlan::Copy) {
      if (described) plan->description = text.substr(at);
    } else {
      plan->others.push_back(
          {Described(plan->file), plan->kind == MemberStepPlan::Rename ? Described(plan->to) : std::string(), {}});
    }
    return true;
  }
  for (;;) {
    end = text.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at + 1);
    at = end + 1;
    if (line == kOthersEnd) break;
    char name[256] = {}, to[256] = {};
    unsigned long long device = 0, inode = 0;
    int read = 0;
    if (std::sscanf(line.c_str(), "other %255s %255s %llu %llu\n%n", name, to, &device, &inode, &read) != 4 ||
        read != static_cast<int>(line.size()))
      return false;
    MemberStepPlan::Other o{name, std::strcmp(to, "-") == 0 ? std::string() : std::string(to), {device, inode, false}};
    if (!OfMember(o.name, plan->file) || (!o.to.empty() && !OfMember(o.to, plan->to))) return false;
    if ((plan->kind == MemberStepPlan::Rename) != !o.to.empty()) return false;
    plan->others.push_back(std::move(o));
  }
  if (described) plan->description = text.substr(at);
  return true;
}

// 1: `name` in the folder is the file of that identity (any file, for a zero identity);
// 0: nothing is there; -1: another.
int Holds(int folder, const std::string& name, const FolderIdentity& id) {
  struct stat st{};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
  return (id.device == 0 && id.inode == 0) || id.Same(st) ? 1 : -1;
}

// Moves the file of that identity, where it still is, to a free name: false when it is
// there and could not go.
bool MoveIfHeld(int folder, const std::string& from, const std::string& to, const FolderIdentity& id) {
  if (Holds(folder, from, id) != 1) return true;
  return ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool RemoveIfHeld(int folder, const std::string& name, const FolderIdentity& id) {
  if (Holds(folder, name, id) != 1) return true;
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}

// The member as the note's change left it, made whole: done when its commit was made,
// else as it was.  What another session put at a name meanwhile is left alone.  False
// when a step of it could not be made.
bool Repair(int folder, const MemberStepPlan& plan) {
  bool whole = true;
  switch (plan.kind) {
    case MemberStepPlan::Rename: {
      // The other files move first, the data after them.
      const bool done = Holds(folder, plan.to, plan.data) == 1;
      for (const MemberStepPlan::Other& o : plan.others)
        whole = (done ? MoveIfHeld(folder, o.name, o.to, o.identity) : MoveIfHeld(folder, o.to, o.name, o.identity)) &&
                whole;
      return whole;
    }
    case MemberStepPlan::Copy: {
      if (Holds(folder, plan.file, plan.data) != 1) return true;
      for (const MemberStepPlan::Other& o : plan.others) whole = RemoveIfHeld(folder, o.name, o.identity) && whole;
      const std::string target = Described(plan.file);
      if (plan.description) {
        whole = WriteFileSafely(FileInFolder{folder, target, target},
                                [&plan](int fd) { return WriteAll(fd, *plan.description); })
                    .ok &&
                whole;
      } else if (::unlinkat(folder, target.c_str(), 0) != 0 && errno != ENOENT) {
        whole = false;
      }
      return whole;
    }
    case MemberStepPlan::Delete:
      if (Holds(folder, plan.file, plan.data) == 1) return true;
      for (const MemberStepPlan::Other& o : plan.others) whole = RemoveIfHeld(folder, o.name, o.identity) && whole;
      return whole;
  }
  return whole;
}

// The note at `name`, opened and locked: -1 when a live session holds it or it is gone.
int TakeOrphan(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held{}, named{};
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Makes and locks the note `name`: its descriptor, or -1 with the errno (EBUSY while a
// live session holds one there).
int TakeNote(int folder, const std::string& name, int* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno != EEXIST) {
        *error = errno;
        return -1;
      }
      // A kill's note is acted on now; a live session's keeps the member for it.
      if (!RepairMemberStep(folder, name)) break;
      continue;
    }
    struct stat mine{}, named{};
    // Locked before a word is in it: until then a repair takes it for a kill's, as empty.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &mine) != 0 ||
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || mine.st_dev != named.st_dev ||
        mine.st_ino != named.st_ino) {
      ::close(fd);
      continue;
    }
    return fd;
  }
  *error = EBUSY;
  return -1;
}

}  // namespace

std::string MemberStepNoteName(std::string_view type, std::string_view name) {
  const std::string file = MemberFileName(name, MemberKind(type));
  return file.empty() ? std::string() : "." + file + std::string(kNoteSuffix);
}

bool IsMemberStepNote(std::string_view fileName) {
  return fileName.size() > kNoteSuffix.size() + 1 && fileName[0] == '.' && fileName.ends_with(kNoteSuffix);
}

bool RepairMemberStep(int folder, const std::string& name) {
  const int fd = TakeOrphan(folder, name);
  if (fd < 0) return false;
  std::string text, problem;
  MemberStepPlan plan;
  // A change that cannot be finished now keeps its note, for the next one to try.
  const bool read = ReadWholeFileIn(folder, name, &text, &problem) == ReadOutcome::Read;
  if (read && ReadNote(text, &plan) && !Repair(folder, plan)) {
    ::close(fd);
    return false;
  }
  const bool removed = ::unlinkat(folder, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

bool ReadMemberStepNote(int folder, const std::string& name, MemberStepPlan* plan) {
  std::string text, problem;
  return ReadWholeFileIn(folder, name, &text, &problem) == ReadOutcome::Read && ReadNote(text, plan);
}

bool MemberStepCommitted(int folder, const MemberStepPlan& plan) {
  switch (plan.kind) {
    case MemberStepPlan::Rename: return Holds(folder, plan.to, plan.data) == 1;
    case MemberStepPlan::Copy: return Holds(folder, plan.file, plan.data) == 1;
    case MemberStepPlan::Delete: return Holds(folder, plan.file, plan.data) != 1;
  }
  return false;
}

int MemberStepNote::Begin(int folder, std::string_view type, std::string_view name, const MemberStepPlan& plan,
                          std::string_view toName) {
  Done();
  names_[0] = MemberStepNoteName(type, name);
  names_[1] = toName.empty() ? std::string() : MemberStepNoteName(type, toName);
  if (names_[1] == names_[0]) names_[1].clear();
  if (names_[0].empty()) return EINVAL;
  folder_ = folder;
  plan_ = plan;
  const std::string text = NoteText(plan);
  for (int i = 0; i < 2; ++i) {
    if (names_[i].empty()) continue;
    int error = 0;
    fds_[i] = TakeNote(folder, names_[i], &error);
    if (fds_[i] < 0 || (error = WriteAll(fds_[i], text)) != 0) {
      Done();
      return error;
    }
  }
  return 0;
}

void MemberStepNote::Done() {
  for (int i = 0; i < 2; ++i) {
    if (fds_[i] < 0) continue;
    ::unlinkat(folder_, names_[i].c_str(), 0);
    ::close(std::exchange(fds_[i], -1));
  }
}

void MemberStepNote::Leave() {
  for (int& fd : fds_)
    if (fd >= 0) ::close(std::exchange(fd, -1));
}

bool MemberStepNote::Finish() { return fds_[0] >= 0 && Repair(folder_, plan_); }

}  // namespace sim
