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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/files/folder_identity.h"

namespace sim {

struct MemberStepPlan {
  enum Kind { Rename, Copy, Delete } kind = Rename;
  std::string file;  // the data file: the one renamed, made by a copy, or deleted
  std::string to;    // a rename's new data file
  // The data file that the change's step in the middle (its commit) leaves at its name: a
  // rename's and a delete's as it is, a copy's new one.  By it the repair tells whether
  // that step was made.
  FolderIdentity data;
  // A copy's description, in place beside the data after it; none: the copy has none,
  // and a description left at its name is removed.
  std::optional<std::string> description;
  // The member's other files, each by its identity: a rename moves each from `name` to
  // `to` before the data; a delete removes each after the data, and so does a copy (the
  // files of the member it replaces that no new file takes the place of).  A zero
  // identity (a note of an earlier version) stands for whatever is at the name.
  struct Other {
    std::string name, to;
    FolderIdentity identity;
  };
  std::vector<Other> others;
};

// The note's name for a member: its kind (TABLE as DATA) and its name as the folder
// compares them.
std::string MemberStepNoteName(std::string_view type, std::string_view name);
bool IsMemberStepNote(std::string_view fileName);

// The note of one change, held from Begin until Done (or its end): a rename holds the
// note of the new name too.
class MemberStepNote {
 public:
  MemberStepNote() = default;
  ~MemberStepNote() { Done(); }
  MemberStepNote(const MemberStepNote&) = delete;
  MemberStepNote& operator=(const MemberStepNote&) = delete;
  // Writes the note of the member `type` `name` (and of `toName` for a rename) in the
  // open `folder`: 0, EBUSY when another session's change of the member is under way, or
  // the errno that stopped it.  A note a killed session left there is acted on first.
  int Begin(int folder, std::string_view type, std::string_view name, const MemberStepPlan& plan,
            std::string_view toName = {});
  // The change is complete: the note goes.
  void Done();
  // The change stopped where it cannot be undone: the note stays, for whoever comes next
  // to finish it, and no longer held.
  void Leave();
  // Finishes the change as the note says (after a step that failed halfway): true when it
  // is whole.
  bool Finish();

 private:
  int folder_ = -1;
  int fds_[2] = {-1, -1};
  std::string names_[2];
  MemberStepPlan plan_;
};

// Finishes or undoes the change the note `name` in the open `folder` stands for, when no
// session holds it, and removes it: true when it was left by a kill and is gone.
bool RepairMemberStep(int folder, const std::string& name);
// The plan the note `name` in the open `folder` holds, whoever holds it: false when it is
// not whole.
bool ReadMemberStepNote(int folder, const std::string& name, MemberStepPlan* plan);
// Whether the change's commit (its step in the middle) was made.
bool MemberStepCommitted(int folder, const MemberStepPlan& plan);

}  // namespace sim
