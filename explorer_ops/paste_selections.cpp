// PASTESELS and DUPSELS: what COPYSELS kept (members, catalog entries, host files and
// folders) copied into a library, a catalog or a folder, and the rows selected in the
// Explorer's list copied within their own library or catalog under names the user types.
//
// The selections are read, never changed: a paste that was skipped or cancelled leaves
// the buffer as COPYSELS made it, so the same paste can be made again.  A name that does
// not fit its field, an empty name, or a target that does not fit its buffer is refused,
// never cut: cut, it would name another item.  Once the user cancels inside a copy, the
// run stops before the next item.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "explorer_nodes/host_folders.h"
#include "explorer_ops/host_file_paths.h"
#include "explorer_ops/object_ops.h"
#include "explorer_ops/selection_walk.h"
#include "module/explorer_record.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/routine_vector.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLine = 300, kTitle = 200;
constexpr int32_t kShortName = 8;  // GRSEG and DEV entries
constexpr char kBlank8[] = "        ";

// ---- what both workers share -----------------------------------------------------------

bool Fits(int32_t length) { return length >= 1 && length <= NameLength; }

CountedName Counted(const char* text, int64_t length) {
  CountedName n{};
  n.length = static_cast<int16_t>(std::clamp<int64_t>(length, 0, NameLength));
  std::memcpy(n.text, text, static_cast<size_t>(n.length));
  return n;
}

void Field8(char* field, const char* text, int64_t length) {
  CopyBlankPadded(text, static_cast<int32_t>(std::clamp<int64_t>(length, 0, LibrefLength)), field, LibrefLength);
}

Insert Txt(const CountedName& n) { return ins::Text(n.text, n.length); }

bool ShortNamed(const char* type8) {
  return EqualIgnoreCase(type8, LibrefLength, "GRSEG   ", LibrefLength) ||
         EqualIgnoreCase(type8, LibrefLength, "DEV     ", LibrefLength);
}

// The window's status text, or a blank one.
class StatusText {
 public:
  StatusText(ControlHandle* control, HostFrame* window) : control_(control), window_(window) {}
  template <class... I>
  void Show(msg::MessageId id, I... inserts) {
    char text[kLine];
    Set(text, MessageText(text, kLine, id, inserts...));
  }
  void Set(const char* text, int32_t length) {
    if (control_ != nullptr && window_ != nullptr) ShowStatusLine(control_, window_, text, length);
  }

 private:
  ControlHandle* control_;
  HostFrame* window_;
};

// The name of a copy in its own library or catalog, asked until it is not empty: false
// when the user cancelled.  The proposal is the message with the name, within `maximum`.
bool AskCopyName(HostFrame* window, const CountedName& shown, msg::MessageId proposal, const CountedName& proposed,
                 int32_t maximum, CountedName* answer) {
  char title[kTitle], prompt[kTitle];
  const int32_t titleLength = MessageText(title, kTitle - 1, msg::CopyNameTitle);
  title[titleLength] = '\0';
  const int32_t promptLength = MessageText(prompt, kTitle - 1, msg::CopyNamePrompt, Txt(shown));
  prompt[promptLength] = '\0';
  for (;;) {
    char value[kLine] = {};
    int32_t length = std::min(MessageText(value, kLine - 1, proposal, Txt(proposed)), maximum);
    value[length] = '\0';
    if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, value, &length, maximum) != 0) return false;
    length = JustifiedLength(value, std::clamp(length, 0, maximum), 'l');
    length = static_cast<int32_t>(TrimmedLength(value, length));
    if (length > 0) {
      *answer = Counted(value, length);
      return true;
    }
    MessageBoxCatalog(window, msg::CopyNameEmpty.set, msg::CopyNameEmpty.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
  }
}

// Which copy a member goes through: PASTESELS sends DATA and TABLE members to the data
// copy, DUPSELS TABLE members alone.
enum class DataCopy { DataAndTable, TableOnly };

void CopyMember(DataCopy rule, HostFrame* window, const char* libref, CountedName name, const char* type8,
                const char* targetLibref, CountedName newName, int32_t* answer) {
  char type[LibrefLength];
  std::memcpy(type, type8, LibrefLength);
  UpcaseName8(type);
  const bool data = std::memcmp(type, "TABLE   ", LibrefLength) == 0 ||
                    (rule == DataCopy::DataAndTable && std::memcmp(type, "DATA    ", LibrefLength) == 0);
  if (data)
    ThroughVector<routine::CopyDataMembers>::Call(window, libref, &name, targetLibref, &newName, answer);
  else if (std::memcmp(type, "CATALOG ", LibrefLength) == 0)
    ThroughVector<routine::CopyCatalogMembers>::Call(window, libref, &name, targetLibref, &newName, answer);
  else
    ThroughVector<routine::CopyMembersOfType>::Call(window, libref, &name, type, targetLibref, &newName, answer);
}

void CopyEntry(HostFrame* window, const char* libref, const CountedName& catalog, const CountedName& entry,
               const char* type8, const char* targetLibref, const CountedName& targetCatalog,
               const CountedName& newEntry, int32_t* answer) {
  char type[LibrefLength];
  std::memcpy(type, type8, LibrefLength);
  UpcaseName8(type);
  ThroughVector<routine::CopyCatalogEntries>::Call(window, libref, &catalog, &entry, type, targetLibref,
                                                   &targetCatalog, &newEntry, type, answer);
}

// A library node's libref, or a catalog node's libref and catalog name.
void NodeLibref(const NodeData& node, char* libref8) {
  const NodeEntry* e = node.entry;
  if (node.kind == NodeKindCatalog) {
    if (e != nullptr && e->libref != nullptr) std::memcpy(libref8, e->libref, LibrefLength);
    else if (node.object != nullptr) std::memcpy(libref8, node.object->libref, LibrefLength);
    else std::memcpy(libref8, kBlank8, LibrefLength);
    return;
  }
  Field8(libref8, e != nullptr ? e->name : "", e != nullptr ? static_cast<int64_t>(strnlen(e->name, sizeof e->name)) : 0);
}
CountedName NodeCatalog(const NodeData& node) {
  if (node.object != nullptr && Fits(node.object->catalogLength))
    return Counted(node.object->catalog, node.object->catalogLength);
  const NodeEntry* e = node.entry;
  return e != nullptr ? Counted(e->name, static_cast<int64_t>(strnlen(e->name, sizeof e->name))) : CountedName{};
}

// A row or item refused because a name does not fit: shown, the run goes on.
void RefuseName(HostFrame* window) { MessageBoxStatus(window, StatusPathInvalid); }

// ---- PASTESELS -------------------------------------------------------------------------

struct PasteOption {
  enum Kind { None, Dest, DirDest } kind = None;
  int32_t parts = 0;
  char libref[LibrefLength];
  CountedName catalog{};
  std::string folder;
};

bool Ended(const CommandRecord* t) {
  return t == nullptr || t->kind == CommandTokenEnd || t->kind == CommandTokenEndOfInput;
}

// The option's value: one token, with the periods the command's tokens split a dotted
// name at put back.
std::string ValueOf(const CommandRecord* t) {
  std::string value;
  if (Ended(t)) return value;
  value.assign(t->text, static_cast<size_t>(std::max(t->length, 0)));
  for (t = HostNextCommandToken(); !Ended(t) && t->kind == CommandTokenPeriod;) {
    value += '.';
    t = HostNextCommandToken();
    if (Ended(t)) break;
    value.append(t->text, static_cast<size_t>(std::max(t->length, 0)));
    t = HostNextCommandToken();
  }
  return value;
}

// DEST=lib, DEST=lib.catalog or DIRDEST=folder; nothing when the paste must stop, the
// user told why.
std::optional<PasteOption> ReadOption(HostFrame* window) {
  PasteOption option;
  const CommandRecord* t = HostCurrentCommandToken();
  if (!Ended(t)) t = HostNextCommandToken();
  if (Ended(t)) return option;
  const bool dest = t->length >= 4 && HostCompareText(t->text, "DEST", 4) == 0;
  const bool folder = !dest && t->length >= 7 && HostCompareText(t->text, "DIRDEST", 7) == 0;
  if (!dest && !folder) return option;
  t = HostNextCommandToken();
  if (Ended(t) || t->kind != TokenKindEquals) return option;
  const std::string value = ValueOf(HostNextCommandToken());
  HostEndCommand();
  if (folder) {
    if (value.size() > static_cast<size_t>(kHostPathMax)) {
      WindowMessage(window, msg::NothingPastesHere);
      return std::nullopt;
    }
    option.kind = PasteOption::DirDest;
    option.folder = value;
    return option;
  }
  CountedName parts[2] = {};
  int32_t count = 0;
  if (HostSplitName(4, value.data(), static_cast<int32_t>(value.size()), &count, 2, parts) != 0 || count < 1 ||
      count > 2) {
    WindowMessage(window, msg::PointerTargetParts);
    return std::nullopt;
  }
  // The host fills the slots from the right: one part of two is in the second.
  const CountedName& library = count == 1 ? parts[1] : parts[0];
  if (library.length < 1 || library.length > LibrefLength) {
    WindowMessage(window, msg::NothingPastesHere);
    return std::nullopt;
  }
  option.kind = PasteOption::Dest;
  option.parts = count;
  Field8(option.libref, library.text, library.length);
  if (count == 2) option.catalog = parts[1];
  return option;
}

enum class Paste { Refused, Items, HostFiles, Nothing };

struct Decision {
  Paste what;
  msg::MessageId message{};
};

Decision Refuse(msg::MessageId id) { return {Paste::Refused, id}; }
Decision Mismatch(uint32_t nodeKind) {
  return Refuse(nodeKind == NodeKindLibrary ? msg::PasteEntriesIntoLibrary : msg::PasteIntoCatalog);
}

// What is pasted where, by the option, the node and what the two selections hold.
Decision Decide(const PasteOption& o, const NodeData* node, const PasteBuffer& buffer, int32_t files) {
  if (node == nullptr) return Refuse(msg::NothingPastesHere);
  const uint32_t kind = node->kind, bufferKind = buffer.kind;
  const bool items = buffer.count > 0;
  if (o.kind == PasteOption::None) {
    if (kind == NodeKindLibrary || kind == NodeKindCatalog) {
      if (items) return kind != bufferKind ? Mismatch(kind) : Decision{Paste::Items};
      if (files == 0) return Refuse(msg::NothingToPaste);
      return kind != bufferKind ? Mismatch(kind) : Decision{Paste::Nothing};
    }
    if (kind == NodeKindHostFolder) {
      if (files > 0) return {Paste::HostFiles};
      return Refuse(items ? msg::PasteItemsIntoFolder : msg::NothingToPaste);
    }
    return Refuse(msg::NothingPastesHere);
  }
  if (kind == NodeKindHostFolder) {
    if (files > 0)
      return o.kind == PasteOption::DirDest && !o.folder.empty() ? Decision{Paste::HostFiles}
                                                                 : Refuse(msg::NothingPastesHere);
    if (items) return Refuse(msg::PasteItemsIntoFolder);
  } else if (kind != bufferKind) {
    return Mismatch(kind);
  }
  if (o.kind == PasteOption::DirDest) {
    if (o.folder.empty()) return Refuse(msg::NothingPastesHere);
    // Only host files go into a folder: with none selected nothing would be pasted.
    if (files == 0) return Refuse(items ? msg::PasteItemsIntoFolder : msg::NothingToPaste);
    return {Paste::HostFiles};
  }
  if (bufferKind == NodeKindLibrary)
    return o.parts == 1 ? Decision{Paste::Items} : Refuse(msg::PasteIntoCatalog);
  if (bufferKind == NodeKindCatalog)
    return o.parts == 2 ? Decision{Paste::Items} : Refuse(msg::PasteEntriesIntoLibrary);
  // Libraries and file references are kept without names: nothing names what to copy.
  return items ? Refuse(msg::NothingPastesHere) : Decision{Paste::Nothing};
}

struct PasteRun {
  HostFrame* window;
  StatusText* status;
  int32_t* answer;  // null for a single item
};

void PasteMember(const PasteRun& run, const LibraryItemRef& item, const char* targetLibref) {
  if (!Fits(item.nameLength)) return RefuseName(run.window);
  char libref[LibrefLength], type[LibrefLength];
  std::memcpy(libref, item.libref, LibrefLength);
  std::memcpy(type, item.type, LibrefLength);
  CountedName name = Counted(item.name, item.nameLength);
  // Display case: the libraries take their names in any case.
  HostLowerCaseTail(libref, LibrefLength);
  HostLowerCaseTail(type, LibrefLength);
  // The target as the copy names it there, shown likewise: never as another member.
  CountedName target = name;
  if (!KeepsNameCase(item.libref)) UpcaseInPlace(target.text, target.length);
  if (!KeepsNameCase(targetLibref)) HostLowerCase(target.text, target.length);
  if (!KeepsNameCase(item.libref)) HostLowerCase(name.text, name.length);
  run.status->Show(msg::DropCopyMember, ins::Field(libref, LibrefLength), Txt(name),
                   ins::Field(targetLibref, LibrefLength), Txt(target));
  CountedName newName = name;
  if (EqualIgnoreCase(libref, LibrefLength, targetLibref, LibrefLength) &&
      !AskCopyName(run.window, name, msg::CopyNameProposal, name, NameLength, &newName))
    return;
  CopyMember(DataCopy::DataAndTable, run.window, libref, name, type, targetLibref, newName, run.answer);
}

void PasteEntry(const PasteRun& run, const LibraryItemRef& item, const char* targetLibref,
                const CountedName& targetCatalog) {
  if (!Fits(item.nameLength) || !Fits(item.entryLength)) return RefuseName(run.window);
  char libref[LibrefLength], type[LibrefLength];
  std::memcpy(libref, item.libref, LibrefLength);
  std::memcpy(type, item.type, LibrefLength);
  CountedName catalog = Counted(item.name, item.nameLength), entry = Counted(item.entryName, item.entryLength);
  // Display case, but for a catalog whose library keeps case: its name is what names it.
  HostLowerCaseTail(libref, LibrefLength);
  HostLowerCaseTail(type, LibrefLength);
  if (!KeepsNameCase(item.libref)) HostLowerCase(catalog.text, catalog.length);
  HostLowerCase(entry.text, entry.length);
  run.status->Show(msg::DropCopyEntry, ins::Field(libref, LibrefLength), Txt(catalog),
                   Txt(entry), ins::Field(type, LibrefLength), ins::Field(targetLibref, LibrefLength),
                   Txt(targetCatalog), Txt(entry), ins::Field(type, LibrefLength));
  CountedName newEntry = entry;
  if (EqualIgnoreCase(libref, LibrefLength, targetLibref, LibrefLength) &&
      SameMemberName(targetLibref, catalog.text, catalog.length, targetCatalog.text, targetCatalog.length)) {
    const bool shortNamed = ShortNamed(type);
    if (!AskCopyName(run.window, entry, shortNamed ? msg::ShortNameProposal : msg::CopyNameProposal, entry,
                     shortNamed ? kShortName : NameLength, &newEntry))
      return;
  }
  CopyEntry(run.window, libref, catalog, entry, type, targetLibref, targetCatalog, newEntry, run.answer);
}

void PasteItems(HostFrame* window, StatusText& status, const PasteBuffer& buffer, const PasteOption& o,
                const NodeData& node) {
  char targetLibref[LibrefLength];
  CountedName targetCatalog{};
  if (o.kind == PasteOption::Dest) {
    std::memcpy(targetLibref, o.libref, LibrefLength);
    targetCatalog = o.catalog;
  } else {
    NodeLibref(node, targetLibref);
    targetCatalog = NodeCatalog(node);
  }
  int32_t answer = TransferAsk;
  const PasteRun run{window, &status, buffer.count > 1 ? &answer : nullptr};
  for (int32_t i = 0; i < buffer.count && answer != TransferCancelled; ++i) {
    if (buffer.kind == NodeKindLibrary) PasteMember(run, buffer.items[i], targetLibref);
    else PasteEntry(run, buffer.items[i], targetLibref, targetCatalog);
  }
}

// The folder host files are pasted into: DIRDEST's, the one folder row selected in the
// list, or the node's own.  False when the user was told why there is none.
bool TargetFolder(HostFrame* window, ControlHandle* list, const NodeData& node, const PasteOption& o,
                  std::string* target) {
  if (o.kind == PasteOption::DirDest) {
    *target = o.folder;
    return true;
  }
  SelectedRows rows(list);
  if (rows.count() > 1) {
    rows.GiveBack();
    MessageBoxCatalog(window, msg::PasteOneFolder.set, msg::PasteOneFolder.number, 1, msg::ExplorerBoxTitle.number,
                      BoxIconStop);
    return false;
  }
  if (rows.count() == 1) {
    *target = rows.Text(0, 3);
  } else {
    const auto* folder = reinterpret_cast<const HostFolderEntry*>(node.entry);
    if (folder != nullptr && folder->path != nullptr && folder->pathLength > 0)
      target->assign(folder->path, static_cast<size_t>(folder->pathLength));
  }
  if (target->empty() || target->size() > static_cast<size_t>(kHostPathMax)) {
    rows.GiveBack();
    MessageBoxStatus(window, target->empty() ? StatusPathNotFound : StatusPathTooLong);
    return false;
  }
  return true;
}

// One entry of the host-file selection pasted into the folder: 0, StatusCancelled when
// refused (the user was told), or what the copy answered.
Status PasteHostPath(HostFrame* window, PathText source, std::string target, int32_t* answer) {
  const PathText to{target.data(), static_cast<int32_t>(target.size())};
  const bool same = SamePath(source, to);
  if (!IsHostFolder(to)) {
    PathBox(window, same ? msg::CopyOntoItself : msg::PasteTargetNotFolder, same ? source : to,
            msg::ExplorerBoxTitle, BoxIconStop);
    return StatusCancelled;
  }
  std::string full;
  if (target.find('~') != std::string::npos && FullPathOf(to, &full) && full.size() <= size_t{kHostPathMax})
    target = full;
  const PathText folder{target.data(), static_cast<int32_t>(target.size())};
  if (!IsHostFolder(source))
    return HostFileCopyToFolder(RecordOf(source), RecordOf(folder), 1, window, ReplaceAsk);
  if (same) {
    PathBox(window, msg::CopyOntoItself, source, msg::ExplorerBoxTitle, BoxIconStop);
    return StatusCancelled;
  }
  if (TargetInsideSourceCheck(RecordOf(source), RecordOf(folder)) != 0) {
    PathBox(window, msg::TargetInsideSource, source, msg::ExplorerBoxTitle, BoxIconStop);
    return StatusCancelled;
  }
  return HostFolderTransfer(RecordOf(source), RecordOf(folder), window, answer);
}

void PasteHostFiles(HostFrame* window, ControlHandle* list, const ExplorerRecord& record, const NodeData& node,
                    const PasteOption& o) {
  std::string target;
  if (!TargetFolder(window, list, node, o, &target)) return;
  int32_t answer = TransferAsk;
  for (int32_t i = 0; i < record.hostFileSelectionCount && answer != TransferCancelled; ++i) {
    PathText source;
    Status s = PathOf(record.hostFileSelection[i], &source);
    if (s == 0) s = PasteHostPath(window, source, target, &answer);
    if (StatusIs(s, StatusPathNotFound) && PathExists(source) != 0)
      PathBox(window, msg::PathGone, source, msg::ExplorerBoxTitle, BoxIconStop);
    else if (s != 0 && s != StatusCancelled)
      MessageBoxStatus(window, s);
    if (StopsTheRun(s)) break;
  }
}

// ---- DUPSELS ---------------------------------------------------------------------------

struct DuplicateRun {
  HostFrame* window;
  StatusText* status;
  BusyWalk* busy;
  int32_t* answer;
};

// The name a row's copy is proposed under: the name made valid for a member.
CountedName ProposalOf(const CountedName& name) {
  char work[256] = {};
  std::memcpy(work, name.text, static_cast<size_t>(name.length));
  HostMakeValidName(3, work, name.length, work, NameLength);
  return Counted(work, TrimmedLength(work, NameLength));
}

void UnchangedName(HostFrame* window, const CountedName& name) {
  char text[kLine], title[kLine];
  text[MessageText(text, kLine - 1, msg::CopyNameUnchanged, Txt(name))] = '\0';
  title[MessageText(title, kLine - 1, msg::ExplorerTitle)] = '\0';
  MessageBoxText(window, text, BoxIconExclamation, title);
}

void DuplicateMember(const DuplicateRun& run, const char* libref, const CellText& nameCell, const char* type) {
  CountedName name = Counted(nameCell.text, nameCell.length);
  const CountedName proposal = ProposalOf(name);
  CountedName newName{};
  if (!AskCopyName(run.window, name, msg::CopyNameProposal, proposal, NameLength, &newName)) return;
  run.busy->Row();
  char shown[NameLength + 1] = {};
  std::memcpy(shown, proposal.text, static_cast<size_t>(proposal.length));
  run.status->Show(msg::DuplicatingItem, ins::CStr(shown), ins::Field(type, LibrefLength));
  if (HostLibraryKeepsNameCase(libref) == 0) {
    UpcaseInPlace(name.text, name.length);
    UpcaseInPlace(newName.text, newName.length);
  }
  if (CompareBlankPadded(name.text, name.length, newName.text, newName.length) == 0)
    return UnchangedName(run.window, name);
  CopyMember(DataCopy::TableOnly, run.window, libref, name, type, libref, newName, run.answer);
}

void DuplicateEntry(const DuplicateRun& run, const char* libref, const CountedName& catalog,
                    const CellText& nameCell, const char* type) {
  const CountedName entry = Counted(nameCell.text, nameCell.length);
  const CountedName proposal = ProposalOf(entry);
  const bool shortNamed = ShortNamed(type);
  CountedName newEntry{};
  if (!AskCopyName(run.window, proposal, shortNamed ? msg::ShortNameProposal : msg::CopyNameProposal, proposal,
                   shortNamed ? kShortName : NameLength, &newEntry))
    return;
  run.busy->Row();
  char shown[NameLength + 1] = {};
  std::memcpy(shown, proposal.text, static_cast<size_t>(proposal.length));
  run.status->Show(msg::DuplicatingItem, ins::CStr(shown), ins::Field(type, LibrefLength));
  if (EqualIgnoreCase(entry.text, entry.length, newEntry.text, newEntry.length)) return UnchangedName(run.window, entry);
  CopyEntry(run.window, libref, catalog, entry, type, libref, catalog, newEntry, run.answer);
}

}  // namespace

Status ExplorerPasteSelections(HostFrame* window, ControlHandle* control, ControlHandle*, ControlHandle* list,
                               NodeData* node) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusOutOfMemory;
  const std::optional<PasteOption> option = ReadOption(window);
  if (!option) return 0;
  const Decision d = Decide(*option, node, record->pasteBuffer, record->hostFileSelectionCount);
  if (d.what == Paste::Refused) {
    WindowMessage(window, d.message);
    return 0;
  }
  StatusText status(control, window);
  if (d.what == Paste::Items) PasteItems(window, status, record->pasteBuffer, *option, *node);
  else if (d.what == Paste::HostFiles) PasteHostFiles(window, list, *record, *node, *option);
  status.Set("", 0);
  return 0;
}

Status ExplorerDuplicateSelections(HostFrame* window, ControlHandle* control, ControlHandle*, ControlHandle* list,
                                   NodeData* node) {
  if (node == nullptr) {
    WindowMessage(window, msg::NothingToDuplicate);
    return 0;
  }
  WalkRows rows(list, nullptr);
  if (rows.count() == 0) {
    rows.GiveBack();
    WindowMessage(window, msg::SelectItemsToDuplicate);
    return 0;
  }
  StatusText status(control, window);
  {
    BusyWalk busy;
    busy.Row();
    int32_t answer = TransferAsk;
    const DuplicateRun run{window, &status, &busy, rows.count() > 1 ? &answer : nullptr};
    char libref[LibrefLength];
    NodeLibref(*node, libref);
    const CountedName catalog = NodeCatalog(*node);
    for (int64_t r = 0; r < rows.count() && answer != TransferCancelled; ++r) {
      if (node->kind != NodeKindLibrary && node->kind != NodeKindCatalog) {
        WindowMessage(window, msg::NothingToDuplicate);
        break;
      }
      const CellText name = rows.Cell(r, 0), typeCell = rows.Cell(r, 2);
      if (!Fits(static_cast<int32_t>(std::min<int64_t>(name.length, NameLength + 1)))) {
        RefuseName(window);
        continue;
      }
      char type[LibrefLength];
      Field8(type, typeCell.text, typeCell.length);
      if (node->kind == NodeKindLibrary) DuplicateMember(run, libref, name, type);
      else DuplicateEntry(run, libref, catalog, name, type);
    }
    rows.GiveBack();
  }
  status.Set(" ", 1);
  return 0;
}

}  // namespace zolzu2
