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

#include "simhost/core/sim.h"
#include "simhost/io/read_file.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

constexpr std::string_view kNoteSuffix = ".zolstep";
constexpr std::string_view kHeadV1 = "zolstep 1\n";
constexpr std::string_view kHeadV2 = "zolstep 2\n";
// The third version's head gives the note's length: a note shorter was cut while it was
// written, before any step.
constexpr std::string_view kHead = "zolstep 3 ";
constexpr std::string_view kOthersEnd = ".\n";
constexpr const char* kKinds[] = {"rename", "copy", "delete"};
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
// More files than a member has (a description, a database's three, a seed, and those of
// a member a copy replaces under another name).
constexpr size_t kMostOthers = 16;

// The part a file plays in a member: its own data file (or another of the member's, a
// catalog's seed), with what follows that name (its description, a database's log).
struct Part {
  std::string extension;  // the member file's, lower case
  std::string_view suffix;
  std::string stem;
  bool operator==(const Part& o) const { return extension == o.extension && suffix == o.suffix; }
};

// What `name` is of a member: false when it is no file of one (a plain name of the
// folder: no path, no blanks, not hidden).
bool PartOf(std::string_view name, Part* part) {
  if (name.empty() || name.size() > 255 || name[0] == '.' || name.find('/') != std::string_view::npos) return false;
  std::string_view file = name;
  part->suffix = {};
  if (name.ends_with(kDescriptionSuffix)) {
    part->suffix = kDescriptionSuffix;
  } else {
    for (std::string_view c : kCompanions)
      if (name.ends_with(c)) part->suffix = c;
  }
  file.remove_suffix(part->suffix.size());
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  part->stem = std::string(file.substr(0, dot));
  part->extension = Lower(file.substr(dot + 1));
  const std::string type = MemberTypeOfExtension(part->extension);
  if (type.empty() || !IsValidMemberName(part->stem.data(), static_cast<int32_t>(part->stem.size()))) return false;
  if (part->suffix == kDescriptionSuffix) return IsDescribedType(type);
  return part->suffix.empty() || part->extension == kCatalogStoreExtension;
}

// Whether two member names are one member's in a library that keeps case or not.
bool SameName(std::string_view a, std::string_view b, bool keepsCase) {
  return keepsCase ? a == b : SameIgnoringCase(a, b);
}

// Whether `name` is a file of the member whose data file is `dataFile` (its kind and
// name), other than the data file itself.
bool OfMember(std::string_view name, std::string_view dataFile, bool keepsCase, Part* part) {
  Part data;
  if (name == dataFile || !PartOf(name, part) || !PartOf(dataFile, &data) || !data.suffix.empty()) return false;
  return MemberKind(MemberTypeOfExtension(part->extension)) == MemberKind(MemberTypeOfExtension(data.extension)) &&
         SameName(part->stem, data.stem, keepsCase);
}

std::string Described(const std::string& file) { return file + kDescriptionSuffix; }

std::string Identity(const FileVersion& id) {
  char text[128];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRId64 " %lld %ld", id.device, id.inode, id.size,
                static_cast<long long>(id.modified.tv_sec), static_cast<long>(id.modified.tv_nsec));
  return text;
}

std::string NoteBody(const MemberStepPlan& plan) {
  std::string text = kKinds[plan.kind];
  text += ' ' + plan.file;
  if (plan.kind == MemberStepPlan::Rename) text += ' ' + plan.to;
  text += ' ' + Identity(plan.data);
  if (plan.kind == MemberStepPlan::Copy) text += plan.description ? " described" : " undescribed";
  text += '\n';
  if (plan.replaced) text += "replaces " + Identity(*plan.replaced) + '\n';
  for (const MemberStepPlan::Other& o : plan.others)
    text += "other " + o.name + ' ' + (o.to.empty() ? "-" : o.to) + ' ' + Identity(o.identity) + '\n';
  text += kOthersEnd;
  if (plan.description) text += *plan.description;
  return text;
}

std::string NoteText(const MemberStepPlan& plan) {
  const std::string body = NoteBody(plan);
  // The length counts its own digits.
  std::string head;
  for (size_t length = kHead.size() + 1 + body.size();;) {
    head = std::string(kHead) + std::to_string(length) + '\n';
    if (head.size() + body.size() == length) break;
    length = head.size() + body.size();
  }
  return head + body;
}

// Reads a number at the start of `text`: its digits, no sign, no leading zero.
bool Number(std::string_view* text, uint64_t* out) {
  size_t n = 0;
  uint64_t value = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9') {
    const unsigned digit = static_cast<unsigned>((*text)[n] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
    ++n;
  }
  if (n == 0 || (n > 1 && (*text)[0] == '0')) return false;
  text->remove_prefix(n);
  *out = value;
  return true;
}

// Reads an identity from `line`, each number after one blank: the device and inode,
// then (measured) the size and time of change (its seconds before 1970 negative).
bool ReadIdentity(std::string_view* line, bool measured, FileVersion* id) {
  auto next = [line](uint64_t* out, bool* negative = nullptr) {
    if (line->empty() || (*line)[0] != ' ') return false;
    line->remove_prefix(1);
    if (negative && (*negative = line->starts_with('-'))) line->remove_prefix(1);
    return Number(line, out);
  };
  uint64_t size = 0, seconds = 0, nanoseconds = 0;
  bool before = false;
  if (!next(&id->device) || !next(&id->inode)) return false;
  if (!measured) return true;
  if (!next(&size) || !next(&seconds, &before) || !next(&nanoseconds) || size > INT64_MAX || seconds > INT64_MAX ||
      nanoseconds > 999999999)
    return false;
  id->size = static_cast<int64_t>(size);
  id->modified.tv_sec = static_cast<time_t>(before ? -static_cast<int64_t>(seconds) : static_cast<int64_t>(seconds));
  id->modified.tv_nsec = static_cast<long>(nanoseconds);
  return true;
}

// A word of `line` up to the next blank: a file name.
bool ReadWord(std::string_view* line, std::string* word) {
  if (line->empty() || (*line)[0] != ' ') return false;
  line->remove_prefix(1);
  const size_t end = std::min(line->find(' '), line->size());
  if (end == 0) return false;
  *word = std::string(line->substr(0, end));
  line->remove_prefix(end);
  return true;
}

bool Known(const FileVersion& id) { return id.device != 0 || id.inode != 0; }

// The plan a note holds, checked to name only files of the member the note is named
// after; false, with why, when it is not of the form the host writes.  `cut`: it is
// shorter than its head says (a kill while it was written: no step was made).
bool ReadNote(std::string_view noteName, std::string_view text, bool keepsCase, MemberStepPlan* plan,
              std::string* why, bool* cut) {
  *cut = false;
  auto refuse = [why](std::string reason) {
    *why = std::move(reason);
    return false;
  };
  int version = 0;
  if (text.starts_with(kHeadV1)) {
    version = 1;
    text.remove_prefix(kHeadV1.size());
  } else if (text.starts_with(kHeadV2)) {
    version = 2;
    text.remove_prefix(kHeadV2.size());
  } else if (text.starts_with(kHead)) {
    version = 3;
    std::string_view head = text.substr(kHead.size());
    uint64_t length = 0;
    if (!Number(&head, &length) || !head.starts_with('\n')) return refuse("its first line is not the head of a note");
    if (text.size() < length) return *cut = true, refuse("it was cut short as it was written");
    if (text.size() > length) return refuse("it is longer than its head says");
    text = head.substr(1);
  } else {
    return refuse("it is not a note of the host's (no head)");
  }
  plan->measured = version >= 3;
  plan->replaced.reset();
  plan->description.reset();
  plan->others.clear();
  size_t end = text.find('\n');
  if (end == std::string_view::npos) return refuse("its change is not whole");
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  const size_t kindEnd = line.find(' ');
  const std::string_view kind = line.substr(0, kindEnd);
  line.remove_prefix(kindEnd == std::string_view::npos ? line.size() : kindEnd);
  if (kind == "rename") plan->kind = MemberStepPlan::Rename;
  else if (kind == "copy") plan->kind = MemberStepPlan::Copy;
  else if (kind == "delete") plan->kind = MemberStepPlan::Delete;
  else return refuse("its change is none the host makes");
  plan->to.clear();
  if (!ReadWord(&line, &plan->file) || (plan->kind == MemberStepPlan::Rename && !ReadWord(&line, &plan->to)) ||
      !ReadIdentity(&line, plan->measured, &plan->data))
    return refuse("its change does not name its files and their identities");
  bool described = false;
  if (plan->kind == MemberStepPlan::Copy) {
    if (line == " described") described = true;
    else if (line != " undescribed") return refuse("its copy does not say whether it has a description");
  } else if (!line.empty()) {
    return refuse("its change says more than the host writes");
  }
  // Named after its member: the data file's, or a rename's new one's.
  Part data, to;
  if (!PartOf(plan->file, &data) || !data.suffix.empty())
    return refuse(plan->file + " is no member's data file");
  const std::string type = MemberTypeOfExtension(data.extension);
  bool named = noteName == MemberStepNoteName(type, data.stem);
  if (plan->kind == MemberStepPlan::Rename) {
    if (!PartOf(plan->to, &to) || !to.suffix.empty() || plan->to == plan->file ||
        MemberKind(MemberTypeOfExtension(to.extension)) != MemberKind(type))
      return refuse(plan->to + " is no new name of the member " + plan->file);
    named = named || noteName == MemberStepNoteName(MemberTypeOfExtension(to.extension), to.stem);
  }
  if (!named) return refuse("it names " + plan->file + ", a file of another member than the one it is named after");
  if (!Known(plan->data)) return refuse("it names " + plan->file + " by no identity");
  if (version == 1) {
    // The first notes were of a table's two files: its description the one other.
    if (!IsDescribedType(type)) return refuse("a note of its version is of a table only");
    if (plan->kind == MemberStepPlan::Copy) {
      if (described) plan->description = std::string(text);
    } else {
      plan->others.push_back({Described(plan->file),
                              plan->kind == MemberStepPlan::Rename ? Described(plan->to) : std::string(),
                              {}});
    }
    return true;
  }
  if (plan->kind == MemberStepPlan::Copy && text.starts_with("replaces ")) {
    end = text.find('\n');
    if (end == std::string_view::npos) return refuse("its change is not whole");
    line = text.substr(std::string_view("replaces").size(), end - std::string_view("replaces").size());
    text.remove_prefix(end + 1);
    FileVersion replaced;
    if (!ReadIdentity(&line, plan->measured, &replaced) || !line.empty() || !Known(replaced))
      return refuse("what its copy replaces has no identity");
    plan->replaced = replaced;
  }
  for (;;) {
    end = text.find('\n');
    if (end == std::string_view::npos) return refuse("its list of files does not end");
    line = text.substr(0, end + 1);
    text.remove_prefix(end + 1);
    if (line == kOthersEnd) break;
    if (!line.starts_with("other")) return refuse("a line of its list of files is no file");
    line = line.substr(std::string_view("other").size(), line.size() - std::string_view("other").size() - 1);
    MemberStepPlan::Other o;
    if (!ReadWord(&line, &o.name) || !ReadWord(&line, &o.to) || !ReadIdentity(&line, plan->measured, &o.identity) ||
        !line.empty())
      return refuse("a line of its list of files does not name a file and its identity");
    if (o.to == "-") o.to.clear();
    if ((plan->kind == MemberStepPlan::Rename) == o.to.empty())
      return refuse(o.name + " is not moved as its change moves files");
    if (!Known(o.identity)) return refuse("it names " + o.name + " by no identity");
    if (plan->others.size() == kMostOthers) return refuse("it names more files than a member has");
    Part from, into;
    if (!OfMember(o.name, plan->file, keepsCase, &from) || o.name == plan->to)
      return refuse("it names " + o.name + ", which is no file of the member " + plan->file);
    // Another data file of the member is only ever one a copy replaces; else a seed.
    const bool seed = data.extension == kCatalogStoreExtension && from.extension != kCatalogStoreExtension;
    if (from.suffix.empty() && !seed && plan->kind != MemberStepPlan::Copy)
      return refuse("it names " + o.name + ", which its change does not touch");
    if (plan->kind == MemberStepPlan::Rename &&
        (!OfMember(o.to, plan->to, keepsCase, &into) || o.to == plan->file || !(from == into) ||
         (from.suffix.empty() ? into.stem != to.stem : o.to != plan->to + std::string(from.suffix))))
      return refuse("it moves " + o.name + " to " + o.to + ", which is no file of the member " + plan->to);
    for (const MemberStepPlan::Other& before : plan->others)
      if (before.name == o.name || (!o.to.empty() && before.to == o.to))
        return refuse("it names " + o.name + " twice");
    plan->others.push_back(std::move(o));
  }
  // What lies beside a data file (a description, a log) is named after that very file:
  // the note's, or one its copy replaces.
  for (const MemberStepPlan::Other& o : plan->others) {
    Part part;
    PartOf(o.name, &part);
    if (part.suffix.empty()) continue;
    const std::string beside = o.name.substr(0, o.name.size() - part.suffix.size());
    bool named = beside == plan->file;
    for (const MemberStepPlan::Other& file : plan->others)
      named = named || (plan->kind == MemberStepPlan::Copy && file.name == beside);
    if (!named) return refuse("it names " + o.name + ", which lies beside no file its change touches");
  }
  if (described) plan->description = std::string(text);
  else if (!text.empty()) return refuse("it holds a description its copy does not have");
  return true;
}

// What is at a name, against what a note names there.
enum class At { Held, Absent, Other };

At Look(int folder, const std::string& name, const FileVersion& id, bool measured) {
  struct stat st{};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? At::Absent : At::Other;
  if (!S_ISREG(st.st_mode)) return At::Other;
  // A note of the first version names its description by no identity: whatever is there.
  if (!Known(id)) return At::Held;
  if (static_cast<uint64_t>(st.st_ino) != id.inode) return At::Other;
  // Earlier notes know a file by its device and inode alone.
  if (!measured) return static_cast<uint64_t>(st.st_dev) == id.device ? At::Held : At::Other;
  // By its inode, size and time of change, whatever its device: a folder mounted again
  // keeps them under another device number, while a file made since in the place of one
  // that went (a copy's) may be given its inode number, never its time too.
  return st.st_size == id.size && st.st_mtim.tv_sec == id.modified.tv_sec && st.st_mtim.tv_nsec == id.modified.tv_nsec
             ? At::Held
             : At::Other;
}

// One step of a repair, planned before any is made.
struct Step {
  enum { Move, Remove, WriteDescription } what;
  std::string name, to;
};

// The steps that make the member whole as the note's change leaves it: done when its
// commit was made, else as it was.  False, with why, when a file is not the one the note
// names (another is at its name, or the folder was copied): then nothing is to be done.
bool Plan(int folder, const MemberStepPlan& plan, std::vector<Step>* steps, std::string* why) {
  const bool measured = plan.measured;
  auto look = [&](const std::string& name, const FileVersion& id) { return Look(folder, name, id, measured); };
  auto unmatched = [why](const std::string& name) {
    *why = name + " is not the file it names (another file is there, or the folder was copied)";
    return false;
  };
  switch (plan.kind) {
    case MemberStepPlan::Rename: {
      // The other files move first, the data after them; the data's other name is free
      // on either side of its move, as the rename found it and left it.
      bool done = false;
      if (look(plan.to, plan.data) == At::Held) done = true;
      else if (look(plan.file, plan.data) != At::Held) return unmatched(plan.file);
      if (look(done ? plan.file : plan.to, plan.data) != At::Absent) return unmatched(done ? plan.file : plan.to);
      for (const MemberStepPlan::Other& o : plan.others) {
        const std::string& from = done ? o.name : o.to;
        const std::string& into = done ? o.to : o.name;
        const At there = look(into, o.identity), here = look(from, o.identity);
        if (there == At::Held || (here == At::Absent && there == At::Absent)) continue;
        if (there != At::Absent) return unmatched(into);
        if (here != At::Held) return unmatched(from);
        steps->push_back({Step::Move, from, into});
      }
      return true;
    }
    case MemberStepPlan::Copy: {
      const At data = look(plan.file, plan.data);
      if (data == At::Absent) return true;  // nothing was put in place
      if (data == At::Other) {
        if (plan.replaced && look(plan.file, *plan.replaced) == At::Held) return true;  // not yet
        return unmatched(plan.file);
      }
      const std::string target = Described(plan.file);
      const MemberStepPlan::Other* was = nullptr;  // the description it replaces
      for (const MemberStepPlan::Other& o : plan.others) {
        if (o.name == target) {
          was = &o;
          continue;
        }
        const At at = look(o.name, o.identity);
        if (at == At::Other) return unmatched(o.name);
        if (at == At::Held) steps->push_back({Step::Remove, o.name, {}});
      }
      // The description: the copy's already, the one it replaces, or none.  Earlier notes
      // did not name the one they replace: whatever is there.
      std::string there, problem;
      const ReadOutcome read = ReadWholeFileIn(folder, target, &there, &problem, kDescriptionLimit);
      if (plan.description && read == ReadOutcome::Read && there == *plan.description) return true;
      const At at = read == ReadOutcome::Missing ? At::Absent
                    : was                        ? look(target, was->identity)
                    : plan.measured              ? At::Other
                                                 : At::Held;
      if (at == At::Other) return unmatched(target);
      if (plan.description) steps->push_back({Step::WriteDescription, target, {}});
      else if (at == At::Held) steps->push_back({Step::Remove, target, {}});
      return true;
    }
    case MemberStepPlan::Delete: {
      const At data = look(plan.file, plan.data);
      if (data == At::Held) return true;  // not yet
      if (data == At::Other) return unmatched(plan.file);
      for (const MemberStepPlan::Other& o : plan.others) {
        const At at = look(o.name, o.identity);
        if (at == At::Other) return unmatched(o.name);
        if (at == At::Held) steps->push_back({Step::Remove, o.name, {}});
      }
      return true;
    }
  }
  return true;
}

// Makes the planned steps; false, with why, at the first that fails (the note stays for
// the next to try).
bool Make(int folder, const MemberStepPlan& plan, const std::vector<Step>& steps, std::string* why) {
  for (const Step& s : steps) {
    int error = 0;
    switch (s.what) {
      case Step::Move:
        if (::renameat2(folder, s.name.c_str(), folder, s.to.c_str(), RENAME_NOREPLACE) != 0) error = errno;
        break;
      case Step::Remove:
        if (::unlinkat(folder, s.name.c_str(), 0) != 0 && errno != ENOENT) error = errno;
        break;
      case Step::WriteDescription: {
        const WriteOutcome w = WriteFileSafely(FileInFolder{folder, s.name, s.name},
                                               [&plan](int fd) { return WriteAll(fd, *plan.description); });
        if (!w.ok) error = w.error ? w.error : EIO;
        break;
      }
    }
    if (error) {
      *why = s.name + (s.what == Step::Move ? " could not be moved to " + s.to : std::string(" could not be written")) +
             ": " + std::strerror(error);
      if (s.what == Step::Remove) *why = s.name + " could not be removed: " + std::strerror(error);
      return false;
    }
  }
  return true;
}

// What is at a note's name that is no file: why it cannot be a note.
const char* NotAFile(const struct stat& st) {
  return S_ISLNK(st.st_mode)    ? "a symbolic link, which is not followed"
         : S_ISDIR(st.st_mode)  ? "a folder, not a file"
         : S_ISFIFO(st.st_mode) ? "a fifo, not a file"
                                : "not a regular file";
}

// Makes and locks the note `name`: its descriptor, or -1 with the errno (EBUSY while a
// live session holds one there, ENOTRECOVERABLE when one left there cannot be acted on).
int TakeNote(int folder, bool keepsCase, const std::string& name, int* error, std::string* why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno != EEXIST) {
        *error = errno;
        return -1;
      }
      // A kill's note is acted on now; a live session's keeps the member for it.
      const MemberStepRepair repair = RepairMemberStep(folder, keepsCase, name);
      if (repair.outcome == MemberStepRepair::Left) {
        *why = repair.why;
        *error = ENOTRECOVERABLE;
        return -1;
      }
      if (repair.outcome == MemberStepRepair::Live) break;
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

// Reads the note `name` (of `size` bytes, held) and makes the steps it stands for: Gone
// when they are made, or when it was cut as it was written (no step was made then).
MemberStepRepair Act(int folder, bool keepsCase, const std::string& name, off_t size) {
  auto left = [](std::string why) { return MemberStepRepair{MemberStepRepair::Left, std::move(why)}; };
  if (size > static_cast<off_t>(kMemberStepNoteLimit))
    return left("it is " + std::to_string(size) + " bytes, more than any note the host writes (" +
                std::to_string(kMemberStepNoteLimit) + "); it is not read");
  std::string text, problem, why;
  if (ReadWholeFileIn(folder, name, &text, &problem, kMemberStepNoteLimit) != ReadOutcome::Read)
    return left("it cannot be read: " + problem);
  MemberStepPlan plan;
  bool cut = false;
  if (text.empty()) return {};
  if (!ReadNote(name, text, keepsCase, &plan, &why, &cut)) return cut ? MemberStepRepair{} : left(why);
  std::vector<Step> steps;
  if (!Plan(folder, plan, &steps, &why)) return left("its change can be neither finished nor undone: " + why);
  if (!Make(folder, plan, steps, &why)) return left("its change could not be finished or undone: " + why);
  return {};
}

}  // namespace

std::string MemberStepNoteName(std::string_view type, std::string_view name) {
  const std::string file = MemberFileName(name, MemberKind(type));
  return file.empty() ? std::string() : "." + file + std::string(kNoteSuffix);
}

bool IsMemberStepNote(std::string_view fileName) {
  return fileName.size() > kNoteSuffix.size() + 1 && fileName[0] == '.' && fileName.ends_with(kNoteSuffix);
}

bool MemberStepNoted(int folder, std::string_view type, std::string_view name) {
  struct stat st{};
  const std::string note = MemberStepNoteName(type, name);
  return !note.empty() && (::fstatat(folder, note.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT);
}

MemberStepRepair RepairMemberStep(int folder, bool keepsCase, const std::string& name) {
  auto left = [](std::string why) { return MemberStepRepair{MemberStepRepair::Left, std::move(why)}; };
  struct stat named{};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? MemberStepRepair{} : left(std::string("it cannot be looked at: ") + std::strerror(errno));
  if (!S_ISREG(named.st_mode)) return left(std::string("it is ") + NotAFile(named));
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? MemberStepRepair{} : left(std::string("it cannot be opened: ") + std::strerror(errno));
  struct stat held{};
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    return left("it changed as it was opened");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return {MemberStepRepair::Live, {}};
  }
  // Held now: it is no live session's.  Never read whole when it is larger than any the
  // host writes (a sparse file may claim terabytes).
  MemberStepRepair outcome = Act(folder, keepsCase, name, held.st_size);
  if (outcome.outcome == MemberStepRepair::Gone) {
    struct stat now{};
    // Only the note that was read goes.
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino && ::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
      outcome = left(std::string("it could not be removed: ") + std::strerror(errno));
  }
  ::close(fd);
  return outcome;
}

bool ReadMemberStepNote(int folder, bool keepsCase, const std::string& name, MemberStepPlan* plan) {
  std::string text, problem, why;
  bool cut = false;
  return ReadWholeFileIn(folder, name, &text, &problem, kMemberStepNoteLimit) == ReadOutcome::Read &&
         ReadNote(name, text, keepsCase, plan, &why, &cut);
}

bool MemberStepCommitted(int folder, const MemberStepPlan& plan) {
  switch (plan.kind) {
    case MemberStepPlan::Rename: return Look(folder, plan.to, plan.data, plan.measured) == At::Held;
    case MemberStepPlan::Copy: return Look(folder, plan.file, plan.data, plan.measured) == At::Held;
    case MemberStepPlan::Delete: return Look(folder, plan.file, plan.data, plan.measured) == At::Absent;
  }
  return false;
}

int MemberStepNote::Begin(int folder, bool keepsCase, std::string_view type, std::string_view name,
                          const MemberStepPlan& plan, std::string_view toName) {
  Done();
  leftNote_.clear();
  leftWhy_.clear();
  names_[0] = MemberStepNoteName(type, name);
  names_[1] = toName.empty() ? std::string() : MemberStepNoteName(type, toName);
  if (names_[1] == names_[0]) names_[1].clear();
  if (names_[0].empty()) return EINVAL;
  folder_ = folder;
  keepsCase_ = keepsCase;
  plan_ = plan;
  plan_.measured = true;
  const std::string text = NoteText(plan_);
  for (int i = 0; i < 2; ++i) {
    if (names_[i].empty()) continue;
    int error = 0;
    fds_[i] = TakeNote(folder, keepsCase, names_[i], &error, &leftWhy_);
    if (fds_[i] < 0) {
      if (error == ENOTRECOVERABLE) leftNote_ = names_[i];
      Done();
      return error;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (fds_[i] < 0) continue;
    if (const int error = WriteAll(fds_[i], text)) {
      // No room for a word: the notes stay, empty, as the member's lock; an empty note
      // names no step, and one a kill leaves is removed as such.
      if (NoRoom(error)) {
        for (int fd : fds_)
          if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
            Done();
            return error;
          }
        return error;
      }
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

bool MemberStepNote::Finish() {
  std::vector<Step> steps;
  std::string why;
  return fds_[0] >= 0 && Plan(folder_, plan_, &steps, &why) && Make(folder_, plan_, steps, &why);
}

}  // namespace sim
