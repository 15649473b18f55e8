// A table member is two files, its data and its description beside it, and a rename, a
// copy or a delete changes both, one after the other.  Before the first step a note in
// the library's folder says which change is under way, held (locked) by the session that
// makes it until the last step is done; a note that no session holds was left by a kill,
// and whoever meets it next (the library's first use, or a change of the same member)
// finishes the change or undoes it, so that the member has its description or is not
// there at all.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "simhost/files/folder_identity.h"

namespace sim {

struct MemberStepPlan {
  enum Kind { Rename, Copy, Delete } kind = Rename;
  std::string file;  // the data file: the one renamed, made by a copy, or deleted
  std::string to;    // a rename's new data file
  // The data file that the first step leaves at its name: a rename's and a delete's as
  // it is, a copy's new one.  By it the repair tells whether that step was made.
  FolderIdentity data;
  // A copy's description, written beside the data after it; none: the copy has none, and
  // a description left at its name is removed.
  std::optional<std::string> description;
};

// The note's name for a member's data file.
std::string MemberStepNoteName(std::string_view dataFile);
bool IsMemberStepNote(std::string_view fileName);

// The note of one change, held from Begin until Done (or its end).
class MemberStepNote {
 public:
  MemberStepNote() = default;
  ~MemberStepNote() { Done(); }
  MemberStepNote(const MemberStepNote&) = delete;
  MemberStepNote& operator=(const MemberStepNote&) = delete;
  // Writes the note in the open `folder`: 0, EBUSY when another session's change of the
  // member is under way, or the errno that stopped it.  A note a killed session left there
  // is acted on first.
  int Begin(int folder, const MemberStepPlan& plan);
  // The change is complete: the note goes.
  void Done();

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
};

// Finishes or undoes the change the note `name` in the open `folder` stands for, when no
// session holds it, and removes it: true when it was left by a kill and is gone.
bool RepairMemberStep(int folder, const std::string& name);

}  // namespace sim
