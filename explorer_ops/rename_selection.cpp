// RENAME of what the Explorer's list shows selected (routine 90): each member or entry
// after a prompt of its own (an entry's description too), host files through routine 38;
// libraries cannot be renamed.  A row is renamed only when its name or description
// really changed, and a name that does not fit its field is refused, never cut.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "explorer_ops/member_ops.h"
#include "explorer_ops/object_ops.h"
#include "explorer_ops/selection_walk.h"
#include "host/entries.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/routine_vector.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Buffers of this size are filled through MessageText with a limit of kTextCapacity - 1, which
// leaves a byte for the '\0' stored at the length it returns.
constexpr int32_t kTextCapacity = 200;
constexpr int32_t kGraphicsNameMax = 8;

// The message box's status is passed on: ExplorerRenameSelection answers with it, while Row
// ignores it.
int32_t Refuse(HostFrame* window, msg::MessageId text, msg::MessageId title, int32_t style) {
  return MessageBoxCatalog(window, text.set, text.number, 1, title.number, style);
}

// The type must be blank-padded to TypeLength bytes, because the comparison runs over the whole
// field and stops at no terminator.
bool IsGraphicsType(const char* type8) {
  return EqualIgnoreCase(type8, TypeLength, "GRSEG   ", TypeLength) || EqualIgnoreCase(type8, TypeLength, "DEV     ", TypeLength);
}

// The entry's name goes before the object's libref, and a node with neither gives an empty string.
// strnlen keeps the read inside the field when the name has no terminator.
std::string NodeName(const NodeData* node) {
  if (node && node->entry) return std::string(node->entry->name, strnlen(node->entry->name, sizeof node->entry->name));
  if (node && node->object) return std::string(node->object->libref, LibrefLength);
  return {};
}

// A library node's libref: the first 8 bytes of its name, blank padded and upper-cased.
std::string NodeLibref(const NodeData* node) {
  // The blanks are added before the cut, so even a short or empty name gives the full LibrefLength
  // bytes that later calls read: "WORK" becomes "WORK" and four blanks.
  std::string libref = (NodeName(node) + std::string(LibrefLength, ' ')).substr(0, LibrefLength);
  UpcaseInPlace(libref.data(), LibrefLength);
  return libref;
}

// The length is stored unchecked, so callers must keep it from 0 to NameLength; Row refuses longer
// cells and Ask clamps what the prompt returns.
CountedName Counted(const char* text, int32_t length) {
  CountedName n{};
  n.length = static_cast<int16_t>(length);
  CopyBlankPadded(text, length, n.text, NameLength);
  return n;
}

// What one row's prompt gave: the new name and description, and whether it was accepted.
struct Answer {
  bool accepted = false;
  // Read the name by nameLength and not up to a terminator: when Row strips leading blanks, old
  // bytes stay behind the shortened name.
  char name[NameLength + 1] = {};
  int32_t nameLength = 0;
  char description[DescriptionLength + 1] = {};
  int32_t descriptionLength = 0;
};

// Holds what is the same for each row (title, catalog, node kind), while Row does the work through
// Ask and Rename. It keeps a reference to the rows, so they must outlive it.
class RenameWalk {
 public:
  RenameWalk(HostFrame* window, const NodeData* node, const WalkRows& rows)
      : window_(window), node_(node), rows_(rows), kind_(node ? node->kind : 0) {
    titleLength_ = MessageText(title_, kTextCapacity - 1, msg::RenameTitle);
    title_[titleLength_] = '\0';
    if (node && node->object) {
      // The clamp comes before the copy that uses the length: a length of -1 becomes 0, and one
      // beyond NameLength cannot overrun the field.
      catalog_.length = std::clamp<int16_t>(node->object->catalogLength, 0, NameLength);
      CopyBlankPadded(node->object->catalog, catalog_.length, catalog_.text, NameLength);
    }
  }
  // One row; false when the walk ends.
  bool Row(int64_t row);

 private:
  bool Ask(const std::string& name, const CellText& description, bool graphics, Answer* out);
  Status Rename(const CountedName& oldName, const char* type8, Answer& answer);

  HostFrame* window_;
  const NodeData* node_;
  const WalkRows& rows_;
  uint32_t kind_;
  char title_[kTextCapacity];
  int32_t titleLength_ = 0;
  CountedName catalog_{};
};

// Puts the row's present texts into the answer and lets the prompt edit them in place. The user's
// decision is in out->accepted, not in the returned value.
bool RenameWalk::Ask(const std::string& name, const CellText& description, bool graphics, Answer* out) {
  char label[kTextCapacity];
  const int32_t labelLength = MessageText(label, kTextCapacity - 1, msg::RenameCatalogPrompt, ins::CStr(name.c_str()));
  label[labelLength] = '\0';
  // The shorter limit holds for catalog entries only; a library member keeps the full NameLength
  // whatever its type.
  const int32_t nameMax = kind_ != NodeKindLibrary && graphics ? kGraphicsNameMax : NameLength;
  out->nameLength = std::min<int32_t>(static_cast<int32_t>(name.size()), nameMax);
  std::memcpy(out->name, name.data(), static_cast<size_t>(out->nameLength));
  // The minimum is taken in 64 bits, so that a very long cell cannot wrap when its length is
  // narrowed.
  out->descriptionLength = static_cast<int32_t>(std::min<int64_t>(description.length, DescriptionLength));
  std::memcpy(out->description, description.text, static_cast<size_t>(out->descriptionLength));
  Status s = 0;
  if (kind_ == NodeKindLibrary) {
    s = PromptBoxDialog(window_, title_, titleLength_, label, labelLength, out->name, &out->nameLength, NameLength);
  } else {
    char second[kTextCapacity];
    const int32_t secondLength = MessageText(second, kTextCapacity - 1, msg::DescriptionLabel);
    second[secondLength] = '\0';
    uint32_t changed = 0;
    s = PromptBox(window_, title_, titleLength_, label, labelLength, out->name, &out->nameLength, nameMax, second,
                  secondLength, out->description, &out->descriptionLength, DescriptionLength, 0, &changed, 0);
  }
  out->accepted = s == 0;
  // The prompt wrote these lengths, and Row and Rename use them as copy sizes, so they are brought
  // back into range first.
  out->nameLength = std::clamp(out->nameLength, 0, nameMax);
  out->descriptionLength = std::clamp(out->descriptionLength, 0, DescriptionLength);
  return true;
}

// Members go through RenameMember, entries through the routine vector with their catalog and
// description. For an entry both node_->entry and node_->object must be set, which Row checks
// before it calls.
Status RenameWalk::Rename(const CountedName& oldName, const char* type8, Answer& answer) {
  CountedName newName = Counted(answer.name, answer.nameLength);
  if (kind_ == NodeKindLibrary) return RenameMember(nullptr, NodeLibref(node_).data(), &oldName, type8, &newName);
  char libref[LibrefLength];
  // The entry's own libref wins over the object's. It is copied so that upper-casing leaves the
  // node as it was.
  std::memcpy(libref, node_->entry->libref ? node_->entry->libref : node_->object->libref, LibrefLength);
  UpcaseInPlace(libref, LibrefLength);
  // The description goes along with each entry rename, also when only the name was changed.
  DescriptionRecord description{};
  description.length = static_cast<int16_t>(answer.descriptionLength);
  std::memcpy(description.text, answer.description, static_cast<size_t>(answer.descriptionLength));
  return ThroughVector<routine::RenameCatalogEntry>::Call(nullptr, libref, &catalog_, &oldName, type8, &newName,
                                                           &description);
}

// Answers true to go on with the next row, also after a refused or unchanged one, and false to end
// the whole walk.
bool RenameWalk::Row(int64_t row) {
  const CellText nameCell = rows_.Cell(row, 0), typeCell = rows_.Cell(row, 2), descCell = rows_.Cell(row, 3);
  // The type is measured without trailing blanks, so a padded "DATA    " counts as 4.
  const auto typeLength = static_cast<int64_t>(TrimmedLength(typeCell.text, typeCell.length));
  // A name or type that does not fit its field would name another item: refused.
  if (nameCell.length < 1 || nameCell.length > NameLength || typeLength > TypeLength) {
    MessageBoxStatus(window_, StatusPathInvalid);
    return true;
  }
  char type[TypeLength];
  CopyBlankPadded(typeCell.text, typeLength, type, TypeLength);
  UpcaseInPlace(type, TypeLength);
  const std::string name = nameCell.str();
  // The list may show the profile catalog in any case.
  if (kind_ == NodeKindLibrary &&
      NamesProfileCatalog(NodeLibref(node_).data(), Counted(name.data(), static_cast<int32_t>(name.size())), type)) {
    Refuse(window_, msg::ProfileNotRenamed, msg::QuestionTitle, BoxIconStop);
    return true;
  }
  Answer answer;
  Ask(name, descCell, IsGraphicsType(type), &answer);
  // Leading blanks are no part of a name.
  int32_t skip = 0;
  while (skip < answer.nameLength && answer.name[skip] == ' ') ++skip;
  // The two ranges may overlap, hence memmove: "  AB" with length 4 and skip 2 moves two bytes and
  // leaves length 2.
  std::memmove(answer.name, answer.name + skip, static_cast<size_t>(answer.nameLength - skip));
  answer.nameLength -= skip;
  // A name of blanks only has length 0 by now, and it ends the walk instead of just this row.
  if (answer.nameLength == 0) {
    Refuse(window_, msg::NameEmpty, msg::ExplorerBoxTitle, BoxIconStop);
    return false;
  }
  // Where member names keep their case, another case is another name: `Class` to `CLASS`
  // is a rename there.
  const bool sameName =
      kind_ == NodeKindLibrary
          ? SameMemberName(NodeLibref(node_).data(), answer.name, answer.nameLength, name.data(),
                           static_cast<int32_t>(name.size()))
          : EqualIgnoreCase(answer.name, answer.nameLength, name.data(), static_cast<int32_t>(name.size()));
  const bool renamed = answer.accepted && !sameName;
  const bool described = answer.accepted && CompareBlankPadded(answer.description, answer.descriptionLength,
                                                               descCell.text, descCell.length) != 0;
  // A new description alone is enough for an entry but not for a member, whose prompt asks for a
  // name only.
  if (!renamed && !(described && kind_ != NodeKindLibrary)) return true;
  // An entry is renamed in the catalog its node names and its view shows; without them the
  // row stays as it is.
  if (kind_ != NodeKindLibrary && (!node_ || !node_->entry || !node_->object)) return true;

  const CountedName oldName = Counted(name.data(), static_cast<int32_t>(name.size()));
  const Status s = Rename(oldName, type, answer);
  if (s == 0) return true;
  if (ListedFolderChanged(s)) {
    MessageBoxStatus(window_, s);
    return false;
  }
  // selected() counts the selection even when a focus row is walked, so focused() is tested too:
  // with three rows selected and a focus row given, there is nothing to go on with and no
  // question.
  if (rows_.selected() > 1 && !rows_.focused())
    return MessageBoxStatusText(window_, s, msg::GoOnAfterRename.set, msg::GoOnAfterRename.number, 0) != AnswerNo;
  MessageBoxStatus(window_, s);
  return true;
}

}  // namespace

// The node's kind decides the way before any row is read. After a walk the answer is 0 even if
// rows failed, since Row has already shown those failures.
Status ExplorerRenameSelection(ControlHandle* control, void* nodeData, ControlAttribute* focus) {
  const ExplorerParts p = ReadExplorerParts(control);
  if (!p.list || !p.window || !p.tree) return StatusFailed;
  const auto* node = static_cast<const NodeData*>(nodeData);
  const uint32_t kind = node ? node->kind : 0;
  if (kind == ContentKindRefused) {
    char text[kTextCapacity], title[kTextCapacity];
    text[MessageText(text, kTextCapacity - 1, msg::RenameRefused)] = '\0';
    title[MessageText(title, kTextCapacity - 1, msg::ExplorerBoxTitle)] = '\0';
    MessageBoxText(p.window, text, BoxIconStop, title);
    return StatusFailed;
  }
  if (kind == NodeKindHostFolder) {
    HostFileRename(control, nodeData, nullptr);
    return 0;
  }
  if (kind == NodeKindLibraries) return Refuse(p.window, msg::LibraryNotRenamed, msg::RenameTitle, BoxIconStop);
  WalkRows rows(p.list, focus);
  if (rows.count() == 0) {
    rows.GiveBack();
    return Refuse(p.window, msg::LibraryNotRenamed, msg::RenameTitle, BoxIconStop);
  }
  // The destructor ends the busy state, so it is also switched off when a row breaks the loop.
  BusyWalk busy;
  RenameWalk walk(p.window, node, rows);
  for (int64_t r = 0; r < rows.count(); ++r) {
    busy.Row();
    if (!walk.Row(r)) break;
  }
  return 0;
}

}  // namespace zolzu2
