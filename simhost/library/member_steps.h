// A member of several files (its data, its description, a catalog's database and seed)
// changes them one after the other: a rename, a copy or a delete.  Before the first step
// a note in the library's folder says which change is under way and which files it
// touches, each by its identity; it is held (locked) by the session that makes it until
// the last step is done, and whoever takes the note of a member must wait for that.  A
// note that no session holds was left by a kill, and whoever meets it next (the library's
// first use, or a change of the same member) finishes the change or undoes it, acting
// only on files that are still the ones the note names: the member is then whole under
// its old name or its new one, or not there at all.  A member's note is named after the
// member, not after one of its files, so that every change of one member, whatever file
// it names, waits for the one under way.
#pragma once
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/io/file_version.h"
#include "simhost/library/table_description.h"

namespace sim {

// No note the host writes is larger: it holds at most a description and a line for each
// file of one member.
inline constexpr size_t kMemberStepNoteLimit = kDescriptionLimit + (size_t{64} << 10);

struct MemberStepPlan {
  enum Kind { Rename, Copy, Delete } kind = Rename;
  std::string file;  // the data file: the one renamed, made by a copy, or deleted
  std::string to;    // a rename's new data file
  // The data file that the change's step in the middle (its commit) leaves at its name: a
  // rename's and a delete's as it is, a copy's new one.  By it the repair tells whether
  // that step was made.  Each file is known by its inode, size and time of change, which a
  // folder mounted again keeps while its device number changes (notes of earlier builds
  // know it by its device and inode).
  FileVersion data;
  // A copy's: the file it replaces at `file`, as it was; none where nothing was there.
  std::optional<FileVersion> replaced;
  // A copy's description, in place beside the data after it; none: the copy has none,
  // and a description left at its name is removed.
  std::optional<std::string> description;
  // The member's other files, each by its identity: a rename moves each from `name` to
  // `to` before the data; a delete removes each after the data, and so does a copy (the
  // files of the member it replaces that no new file takes the place of, and the
  // description it replaces).  A zero identity (a note of the first version) stands for
  // whatever file is at the name.
  struct Other {
    std::string name, to;
    FileVersion identity;
  };
  std::vector<Other> others;
  // Whether the sizes and times were noted (not by earlier builds).
  bool measured = true;
};

// Why a note's text may not be written: no room for it.  The change may go on in an order
// safe without it.
inline bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// The note's name for a member: its kind (TABLE as DATA) and its name as the folder
// compares them.
std::string MemberStepNoteName(std::string_view type, std::string_view name);
bool IsMemberStepNote(std::string_view fileName);
// Whether something lies at the member's note's name in the open `folder`: a change of a
// single file, which needs no note, takes it all the same then, to wait for it or see
// to it.
bool MemberStepNoted(int folder, std::string_view type, std::string_view name);

// The note of one change, held from Begin until Done (or its end): a rename holds the
// note of the new name too.
class MemberStepNote {
 public:
  MemberStepNote() = default;
  ~MemberStepNote() { Done(); }
  MemberStepNote(const MemberStepNote&) = delete;
  MemberStepNote& operator=(const MemberStepNote&) = delete;
  // Writes the note of the member `type` `name` (and of `toName` for a rename) in the
  // open `folder`, whose library keeps case or not: 0; EBUSY when another session's
  // change of the member is under way; ENOTRECOVERABLE when a note a killed session left
  // there cannot be acted on (Left() says which and why); ENOSPC, EDQUOT or EFBIG when
  // there is no room for its text: the note is then held empty (where even an empty file
  // could be made), which serves as the member's lock but names no step, and the change
  // may go on only in an order whose every cut leaves a whole member; or the errno that
  // stopped it.  A note a killed
  // session left is acted on first.
  int Begin(int folder, bool keepsCase, std::string_view type, std::string_view name, const MemberStepPlan& plan,
            std::string_view toName = {});
  // The change is complete: the note goes.
  void Done();
  // The change stopped where it cannot be undone: the note stays, for whoever comes next
  // to finish it, and no longer held.
  void Leave();
  // Finishes the change as the note says (after a step that failed halfway): true when it
  // is whole.
  bool Finish();
  // After ENOTRECOVERABLE: the note's file name, and why it is left.
  const std::string& LeftNote() const { return leftNote_; }
  const std::string& LeftWhy() const { return leftWhy_; }

 private:
  int folder_ = -1;
  bool keepsCase_ = false;
  int fds_[2] = {-1, -1};
  std::string names_[2];
  MemberStepPlan plan_;
  std::string leftNote_, leftWhy_;
};

// What became of a note met in a library's folder.
struct MemberStepRepair {
  enum Outcome {
    Gone,  // finished or undone (or nothing was there): it is removed
    Live,  // a live session holds it: its change is under way
    Left,  // a note no session holds that cannot be acted on: it stays as it is, `why`
  } outcome = Gone;
  std::string why;
};

// Finishes or undoes the change the note `name` in the open `folder` stands for, when no
// session holds it, and removes it.  Only a note of the form the host writes, named after
// the member whose files it names, is acted on, and only while each file it acts on is
// the one it names; anything else is left as it is.
MemberStepRepair RepairMemberStep(int folder, bool keepsCase, const std::string& name);
// The plan the note `name` in the open `folder` holds, whoever holds it: false when it is
// not whole or not of the form the host writes.
bool ReadMemberStepNote(int folder, bool keepsCase, const std::string& name, MemberStepPlan* plan);
// Whether the change's commit (its step in the middle) was made.
bool MemberStepCommitted(int folder, const MemberStepPlan& plan);

}  // namespace sim
