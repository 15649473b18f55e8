// Copying one library member to a target library and name (routines 59 to 61): CATALOG
// members through the host's catalog copy, all others through the member copy module.
//
// A member is never copied onto itself: two librefs may name one folder, so the test is
// the library (as the host identifies it) and the name by the library's case rule, made
// once the source name is resolved.  An existing target is replaced only after the
// user's answer, and by the host in one step, so a copy that fails keeps the old target.
// Nothing here removes the source: a move is the caller's copy and then its delete.
#include <cstring>
#include <utility>

#include "explorer_ops/member_ops.h"
#include "explorer_ops/host_file_paths.h"
#include "host/siblings.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kQuestionSize = 256, kTitleSize = 128;
constexpr char kGeneric[] = "GENERIC";
constexpr int32_t kCopyWhat = 19, kCopyHow = 2;

enum class CopyKind { Catalog, Data, OfType };

// The two libraries as the host sees them, GENERIC off while it is asked and set back
// to what it was before anything else is done.
void CheckLibraries(LibrarySide& source, LibrarySide& target) {
  double kept = 0;
  const bool read = HostGetOptionValue(kGeneric, 7, 0, 0, OptionValueNumber, &kept, 0, Session()) == 0;
  const double off = 0;
  if (read) HostSetOptionValue(kGeneric, 7, OptionValueNumber, &off, Session());
  source.Check();
  target.Check();
  if (read) HostSetOptionValue(kGeneric, 7, OptionValueNumber, &kept, Session());
}

Status RefuseOntoItself(HostFrame* window, const char* libref, const CountedName& name) {
  char text[kQuestionSize], title[kTitleSize];
  MessageLine line{static_cast<uint32_t>(MessageText(text, kQuestionSize - 1, msg::MemberOntoItself,
                                                     ins::Field(libref, LibrefLength), ins::Text(name.text, name.length))),
                   0, text};
  const int32_t titleLength = MessageText(title, kTitleSize - 1, msg::CopyMessageTitle);
  MessageLineList list{1, 0, &line};
  HostMessageBox(window, &list, title, titleLength, BoxIconStop);
  return StatusFailed;
}

// The replace question of a member copy: 0 to replace, StatusFailed not to.
Status AskReplaceMember(HostFrame* window, const char* libref, const CountedName& name, bool messageCase,
                        int32_t* state) {
  if (state && *state != TransferAsk) return AskReplace(window, nullptr, state);
  CountedName shown = name;
  if (messageCase) ApplyMessageCase(shown.text, shown.length);
  char text[kQuestionSize];
  text[MessageText(text, kQuestionSize - 1, msg::ReplaceMemberQuestion, ins::Field(libref, LibrefLength),
                   ins::Text(shown.text, shown.length))] = '\0';
  return AskReplace(window, text, state);
}

bool Usable(const char* libref, const CountedName* name) {
  return libref && name && name->length >= 1 && name->length <= NameLength;
}

// Opens a catalog for reading into the guard that closes it.
int32_t OpenForReading(OpenCatalog& catalog, const char* libref, const CountedName& name) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref, LibrefLength);
  UpcaseInPlace(request.libref, LibrefLength);
  request.name = name;
  request.mode = CatalogRead;
  return catalog.Open(&request);
}

bool MemberExists(CopyKind kind, const char* libref, const CountedName& name, const char* type) {
  if (kind == CopyKind::Data) {
    MemberOpenRequest request = MakeMemberOpenRequest(libref, name.text, name.length, kDataType, TableOpenExistsTest);
    OpenTable table;
    HostTableOpen(table.out(), &request);
    return static_cast<bool>(table);
  }
  MemberPattern pattern{};
  std::memcpy(pattern.libref, libref, LibrefLength);
  pattern.length = name.length;
  pattern.name = name.text;
  MemberMatchItem* found = nullptr;
  HostMemberMatches(Session()->directory, libref, type, 1, &pattern, 1, &found, 1);
  HostList<MemberMatchItem> list(found);
  // The matches ignore case; where names keep theirs, only the member of exactly the
  // target's name is there (another case is another member, and the copy makes this one).
  if (!KeepsNameCase(libref)) return found && HostListCount(found) > 0;
  for (const MemberMatchItem* m = found; m != nullptr; m = m->next)
    if (m->nameLength == name.length && std::memcmp(m->name, name.text, static_cast<size_t>(name.length)) == 0)
      return true;
  return false;
}

Status CopyMember(CopyKind kind, HostFrame* window, const char* sourceLibref, CountedName* sourceName,
                  const char* type8, const char* targetLibref, CountedName* targetName, int32_t* state) {
  if (kind != CopyKind::Catalog) host::LoadSibling<host::sib::module::ZOLZCPY>();
  LibrarySide source(sourceLibref), target(targetLibref);
  CheckLibraries(source, target);
  // A paste hands over names in display case: where the source's names are upper case,
  // they are again, whatever the type, so that a library that keeps case gets the name.
  if (HostLibraryKeepsNameCase(sourceLibref) == 0) {
    UpcaseInPlace(sourceName->text, sourceName->length);
    UpcaseInPlace(targetName->text, targetName->length);
  }
  char type[TypeLength];
  MemberTypeOf(kind == CopyKind::Data ? kDataType : kind == CopyKind::Catalog ? kCatalogType : type8, type);

  if (kind != CopyKind::Catalog) {
    const Status resolved = ResolveName(source.libref, sourceName->text, sourceName->length, type, type);
    if (resolved == StatusCancelled) {
      if (window) MessageBoxStatus(window, StatusCancelled);
      return StatusCancelled;
    }
  }
  if (SameLibrary(source, target) &&
      SameMemberName(target.libref, sourceName->text, sourceName->length, targetName->text, targetName->length))
    return kind == CopyKind::Data && !window ? StatusFailed : RefuseOntoItself(window, target.libref, *targetName);

  OpenCatalog from;
  bool exists = false;
  if (kind == CopyKind::Catalog) {
    const int32_t opened = OpenForReading(from, source.libref, *sourceName);
    if (!from.get()) {
      const Status s = opened != 0 ? opened : StatusFailed;
      MessageBoxStatus(window, s);
      return s;
    }
    OpenCatalog to;
    OpenForReading(to, target.libref, *targetName);
    exists = to.get() != nullptr;
  } else {
    exists = MemberExists(kind, target.libref, *targetName, type);
  }
  // Where names keep their case a re-cased name would be another member's: shown as it is.
  const bool messageCase = !KeepsNameCase(target.libref);
  if (exists && AskReplaceMember(window, target.libref, *targetName, messageCase, state) != 0) return StatusFailed;
  // The profile catalog is never replaced, whichever routine is asked.
  if (std::memcmp(type, kCatalogType, TypeLength) == 0 && NamesProfileCatalog(target.libref, *targetName, type))
    return RefuseProfileCatalog(window, msg::ProfileNotDeleted);

  const MemberRequest sourceRequest = MakeMemberRequest(source.libref, sourceName->text, sourceName->length, type);
  const MemberRequest targetRequest = MakeMemberRequest(target.libref, targetName->text, targetName->length, type);
  auto copy = [&] {
    return kind == CopyKind::Catalog ? HostCatalogCopyMembers(from.get(), target.libref, targetName)
                                     : ZOLZCPYCopyMember(&sourceRequest, &targetRequest, kCopyWhat, kCopyHow);
  };
  Status s = copy();
  // A file of that name came into the library after it was listed: the host replaced
  // nothing, and the user is asked as for a member that was listed.
  if (StatusIs(s, StatusMemberAppeared) && !exists) {
    if (AskReplaceMember(window, target.libref, *targetName, messageCase, state) != 0) return StatusFailed;
    s = copy();
  }
  from.Close();
  if (s == 0) return 0;
  MessageBoxStatus(window, s);
  if (StopsTheRun(s) && state) *state = TransferCancelled;
  return kind == CopyKind::Catalog ? StatusFailed : s;
}

}  // namespace

LibrarySide::LibrarySide(const char* libref8) {
  std::memcpy(libref, libref8, LibrefLength);
  UpcaseInPlace(libref, LibrefLength);
}

void LibrarySide::Check() { known = CheckLibrary(libref, &info) == 0; }

bool SameLibrary(const LibrarySide& a, const LibrarySide& b) {
  if (std::memcmp(a.libref, b.libref, LibrefLength) == 0) return true;
  return a.known && b.known && std::memcmp(a.info.placeWord, b.info.placeWord, sizeof a.info.placeWord) == 0;
}

Status AskReplace(HostFrame* window, const char* question, int32_t* state) {
  if (state && *state != TransferAsk) {
    *state = TransferYesToAll;
    return 0;
  }
  // Without a window the question goes up without a parent: a copy never replaces unasked.
  char title[kTitleSize];
  title[MessageText(title, kTitleSize - 1, msg::ExplorerTitle)] = '\0';
  if (!state) return MessageBoxText(window, question, kConfirmStyle, title) == AnswerOk ? 0 : StatusFailed;
  switch (MessageBoxText(window, question, kMergeStyle, title)) {
    case AnswerOk:
    case AnswerYes:
      return 0;
    case AnswerYesToAll:
      *state = TransferYesToAll;
      return 0;
    case AnswerCancel:
      *state = TransferCancelled;
      return StatusFailed;
    default:
      return StatusFailed;
  }
}

Status CopyCatalogMembers(HostFrame* window, const char* libref, const CountedName* member, const char* targetLibref,
                          const CountedName* targetMember, int32_t* state) {
  if (!Usable(libref, member) || !Usable(targetLibref, targetMember)) return StatusFailed;
  // The callers' records stay as they are.
  CountedName source = *member, target = *targetMember;
  return CopyMember(CopyKind::Catalog, window, libref, &source, kCatalogType, targetLibref, &target, state);
}

Status CopyDataMembers(HostFrame* window, const char* libref, CountedName* member, const char* targetLibref,
                       CountedName* targetMember, int32_t* state) {
  if (!Usable(libref, member) || !Usable(targetLibref, targetMember)) return StatusFailed;
  // Upper-cased names go back to the caller; a resolved spelling does not.
  CountedName source = *member;
  const Status s = CopyMember(CopyKind::Data, window, libref, &source, kDataType, targetLibref, targetMember, state);
  if (HostLibraryKeepsNameCase(libref) == 0) *member = source;
  return s;
}

Status CopyMembersOfType(HostFrame* window, const char* libref, CountedName* member, const char* type,
                         const char* targetLibref, const CountedName* targetMember, int32_t* state) {
  if (!Usable(libref, member) || !type || !Usable(targetLibref, targetMember)) return StatusFailed;
  CountedName source = *member, target = *targetMember;
  return CopyMember(CopyKind::OfType, window, libref, &source, type, targetLibref, &target, state);
}

}  // namespace zolzu2
