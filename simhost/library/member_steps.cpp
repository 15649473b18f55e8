#include "simhost/library/member_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

constexpr std::string_view kNoteSuffix = ".zolstep";
constexpr std::string_view kNoteHead = "zolstep 1\n";

// A table's data file in the folder: a member's name and a table type's extension.
bool TableFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.find('/') != std::string_view::npos) return false;
  const std::string_view stem = name.substr(0, dot);
  return IsValidMemberName(stem.data(), static_cast<int32_t>(stem.size())) &&
         IsTableType(MemberTypeOfExtension(name.substr(dot + 1)));
}

std::string Described(const std::string& file) { return file + kDescriptionSuffix; }

std::string NoteText(const MemberStepPlan& plan) {
  static const char* const kinds[] = {"rename", "copy", "delete"};
  std::string text(kNoteHead);
  text += kinds[plan.kind];
  text += ' ' + plan.file;
  if (plan.kind == MemberStepPlan::Rename) text += ' ' + plan.to;
  char identity[64];
  std::snprintf(identity, sizeof identity, " %" PRIu64 " %" PRIu64, plan.data.device, plan.data.inode);
  text += identity;
  if (plan.kind == MemberStepPlan::Copy) {
    text += plan.description ? " described\n" : " undescribed\n";
    if (plan.description) text += *plan.description;
  } else {
    text += '\n';
  }
  return text;
}

// The plan a note holds; false for a note that is not whole (a kill while it was written:
// then no step was made).
bool ReadNote(const std::string& text, MemberStepPlan* plan) {
  if (!std::string_view(text).starts_with(kNoteHead)) return false;
  const size_t end = text.find('\n', kNoteHead.size());
  if (end == std::string::npos) return false;
  const std::string line = text.substr(kNoteHead.size(), end - kNoteHead.size());
  char file[256] = {}, to[256] = {}, described[16] = {};
  unsigned long long device = 0, inode = 0;
  int read = 0;
  if (std::sscanf(line.c_str(), "rename %255s %255s %llu %llu%n", file, to, &device, &inode, &read) == 4 &&
      read == static_cast<int>(line.size())) {
    plan->kind = MemberStepPlan::Rename;
  } else if (std::sscanf(line.c_str(), "copy %255s %llu %llu %15s%n", file, &device, &inode, described, &read) == 4 &&
             read == static_cast<int>(line.size()) &&
             (std::strcmp(described, "described") == 0 || std::strcmp(described, "undescribed") == 0)) {
    plan->kind = MemberStepPlan::Copy;
    if (described[0] == 'd') plan->description = text.substr(end + 1);
  } else if (std::sscanf(line.c_str(), "delete %255s %llu %llu%n", file, &device, &inode, &read) == 3 &&
             read == static_cast<int>(line.size())) {
    plan->kind = MemberStepPlan::Delete;
  } else {
    return false;
  }
  plan->file = file;
  plan->to = to;
  plan->data = FolderIdentity{device, inode, false};
  return TableFileName(plan->file) && (plan->kind != MemberStepPlan::Rename || TableFileName(plan->to));
}

// 1: `name` in the folder is the file of that identity; 0: nothing is there; -1: another.
int Holds(int folder, const std::string& name, const FolderIdentity& data) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
  return data.Same(st) ? 1 : -1;
}

bool Exists(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void MoveIfFree(int folder, const std::string& from, const std::string& to) {
  if (Exists(folder, from)) ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
}

// The member as the note's change left it made whole: done when its first step was made,
// else as it was.  What another session put at a name meanwhile is left alone.
void Repair(int folder, const MemberStepPlan& plan) {
  switch (plan.kind) {
    case MemberStepPlan::Rename:
      // The description moves first, the data after it.
      if (Holds(folder, plan.to, plan.data) == 1) MoveIfFree(folder, Described(plan.file), Described(plan.to));
      else MoveIfFree(folder, Described(plan.to), Described(plan.file));
      return;
    case MemberStepPlan::Copy:
      if (Holds(folder, plan.file, plan.data) != 1) return;
      if (plan.description) {
        const std::string target = Described(plan.file);
        WriteFileSafely(FileInFolder{folder, target, target},
                        [&plan](int fd) { return WriteAll(fd, *plan.description); });
      } else {
        ::unlinkat(folder, Described(plan.file).c_str(), 0);
      }
      return;
    case MemberStepPlan::Delete:
      if (Holds(folder, plan.file, plan.data) == 0) ::unlinkat(folder, Described(plan.file).c_str(), 0);
      return;
  }
}

// The note at `name`, opened and locked: -1 when a live session holds it or it is gone.
int TakeOrphan(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string MemberStepNoteName(std::string_view dataFile) {
  return "." + std::string(dataFile) + std::string(kNoteSuffix);
}

bool IsMemberStepNote(std::string_view fileName) {
  return fileName.size() > kNoteSuffix.size() + 1 && fileName[0] == '.' && fileName.ends_with(kNoteSuffix);
}

bool RepairMemberStep(int folder, const std::string& name) {
  const int fd = TakeOrphan(folder, name);
  if (fd < 0) return false;
  std::string text, problem;
  MemberStepPlan plan;
  if (ReadWholeFileIn(folder, name, &text, &problem) == ReadOutcome::Read && ReadNote(text, &plan))
    Repair(folder, plan);
  const bool removed = ::unlinkat(folder, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}

int MemberStepNote::Begin(int folder, const MemberStepPlan& plan) {
  Done();
  const std::string name = MemberStepNoteName(plan.file);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno != EEXIST) return errno;
      // A kill's note is acted on now; a live session's keeps the member for it.
      if (!RepairMemberStep(folder, name)) return EBUSY;
      continue;
    }
    folder_ = folder;
    fd_ = fd;
    name_ = name;
    struct stat mine {}, named {};
    // Locked before a word is in it: until then a repair takes it for a kill's, as empty.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &mine) != 0 ||
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || mine.st_dev != named.st_dev ||
        mine.st_ino != named.st_ino) {
      ::close(fd);
      fd_ = -1;
      continue;
    }
    if (const int error = WriteAll(fd, NoteText(plan))) {
      Done();
      return error;
    }
    return 0;
  }
  return EBUSY;
}

void MemberStepNote::Done() {
  if (fd_ < 0) return;
  ::unlinkat(folder_, name_.c_str(), 0);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace sim
