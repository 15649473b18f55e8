// Operations on one library member, run on the name as the library stores it (routines
// 32 to 35), and the delete and rename of a member (routines 63 and 67).
//
// A library that keeps the case of member names may hold Sales and SALES side by side,
// while callers pass one spelling.  Before such a member is touched its name is looked
// up: a name that is one member's exactly names that member (a row names its member);
// else several matches are offered to the user, and only a line the user saw can be
// chosen, so an operation never lands on a member nobody picked.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "explorer_ops/member_ops.h"
#include "explorer_ops/object_ops.h"
#include "host/messages.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kMaxChoices = 50;
constexpr int32_t kChoiceTextSize = 4096;  // the block holds a terminator after it
constexpr int32_t kHeaderMax = 256, kFooterMax = 100, kTitleMax = 255;
constexpr char kShownType[TypeLength + 1] = "TABLE   ";

// Appends to a text that must stay below its capacity; false, with nothing appended,
// when the piece does not fit.
struct ChoiceText {
  char* text;
  int32_t length;
  int32_t capacity;
  bool Fits(int32_t n) const { return length + n <= capacity; }
  void Put(const char* piece, int32_t n) {
    std::memcpy(text + length, piece, static_cast<size_t>(n));
    length += n;
  }
};

// "\n<n>. <libref>." of the n-th line.
int32_t LineHead(char* out, int32_t n, const char* libref8) {
  char* p = out;
  *p++ = '\n';
  p = std::to_chars(p, p + 11, n).ptr;
  *p++ = '.';
  *p++ = ' ';
  std::memcpy(p, libref8, LibrefLength);
  p += LibrefLength;
  *p++ = '.';
  return static_cast<int32_t>(p - out);
}

// The choice among the matches, as the user made it: the index of a line shown, or -1.
int32_t AskChoice(const char* libref8, const MemberMatchItem* first, int32_t* shownOut, bool* noMemory) {
  *shownOut = 0;
  HostBlock<char> block(kChoiceTextSize + 1);
  if (!block) {
    *noMemory = true;
    return -1;
  }
  ChoiceText t{block.get(), 0, kChoiceTextSize};
  char piece[kHeaderMax + 1];
  piece[0] = '\n';
  t.Put(piece, 1 + MessageText(piece + 1, kHeaderMax, msg::CaseVariantsTitle));
  char footer[kFooterMax + 1];
  footer[0] = '\n';
  const int32_t footerLength = 1 + MessageText(footer + 1, kFooterMax, msg::CaseVariantsNote);
  t.capacity -= footerLength;

  int32_t shown = 0;
  for (const MemberMatchItem* m = first; m != nullptr && shown < kMaxChoices; m = m->next) {
    char head[32], tail[32];
    const int32_t headLength = LineHead(head, shown + 1, libref8);
    tail[0] = '.';
    std::memcpy(tail + 1, kShownType, TypeLength);
    std::memset(tail + 1 + TypeLength, ' ', 6);
    const int32_t tailLength = 1 + TypeLength + 6;
    const int32_t nameLength = std::clamp(m->nameLength, 0, NameLength);
    const int32_t detailLength = m->detail ? std::max(m->detailLength, 0) : 0;
    if (!t.Fits(headLength + nameLength + tailLength + detailLength)) break;
    t.Put(head, headLength);
    t.Put(m->name, nameLength);
    t.Put(tail, tailLength);
    t.Put(m->detail, detailLength);
    ++shown;
  }
  t.capacity += footerLength;
  t.Put(footer, footerLength);
  t.text[t.length] = '\0';

  char title[kTitleMax + 1];
  title[MessageText(title, kTitleMax, msg::CaseVariantsTitle)] = '\0';
  int32_t ignored = 0, chosen = shown;
  if (HostChooseFromList(nullptr, t.text, title, &ignored, &chosen, 1) != 0) chosen = shown;
  *shownOut = shown;
  // Only a line the user saw names a member.
  return chosen >= 0 && chosen < shown ? chosen : -1;
}

}  // namespace

Status ResolveName(const char* libref8, char* name, int32_t length, const char* type8, const char* logType8) {
  if (!libref8 || !name || !type8 || length < 1 || length > NameLength) return kNoMemberMatched;
  char shown[NameLength + 1] = {};
  std::memcpy(shown, name, static_cast<size_t>(length));
  char type[TypeLength];
  MemberTypeOf(type8, type);
  if (HostLibraryKeepsNameCase(libref8) == 0) return 0;

  MemberPattern pattern{};
  std::memcpy(pattern.libref, libref8, LibrefLength);
  pattern.length = length;
  pattern.name = name;
  MemberMatchItem* found = nullptr;
  const Status asked = HostMemberMatches(Session()->directory, libref8, type, 1, &pattern, 1, &found, 1);
  HostList<MemberMatchItem> list(found);
  if (asked != 0 || !found) return kNoMemberMatched;

  const int32_t count = HostListCount(found);
  const MemberMatchItem* match = found;
  const MemberMatchItem* exact = nullptr;
  for (const MemberMatchItem* m = found; m != nullptr && !exact; m = m->next)
    if (m->nameLength == length && std::memcmp(m->name, name, static_cast<size_t>(length)) == 0) exact = m;
  if (exact) {
    match = exact;
  } else if (count > 1) {
    int32_t lines = 0;
    bool noMemory = false;
    const int32_t chosen = AskChoice(libref8, found, &lines, &noMemory);
    if (chosen < 0) {
      IssueMessage(msg::NoCaseVariantChosen, ins::Int(count), ins::CStr(shown), ins::Field(logType8, TypeLength),
                   ins::Field(libref8, LibrefLength));
      return noMemory ? StatusNoChoiceMemory : StatusCancelled;
    }
    for (int32_t i = 0; i < chosen && match; ++i) match = match->next;
  }
  // What matches is the host's call; a name of another length is not this name.
  if (count < 1 || !match || match->nameLength != length) return kNoMemberMatched;
  std::memcpy(name, match->name, static_cast<size_t>(length));
  return 0;
}

Status ResolveMemberName(const char* libref, char* name, int32_t length, const char* type) {
  return ResolveName(libref, name, length, type, type);
}

namespace {

// Resolves the request's name in place; a name in the long-name fields is longer than
// any stored name and goes to the host as it is.
Status ResolveRequest(MemberRequest& request) {
  MemberTypeOf(request.type, request.type);
  if (request.flags & MemberLongName) return 0;
  return ResolveName(request.libref, request.name, request.nameLength, request.type, request.type);
}

}  // namespace

Status MemberOpExecute(MemberRequest* request, MemberRequest* second, void* third, double real, int32_t integer) {
  if (!request) return StatusFailed;
  if (Status s = ResolveRequest(*request)) return s;
  return HostMemberOperation(Session(), request, second, third, real, integer);
}

Status MemberOpDelete(MemberRequest* request, void* second, double real, int32_t integer) {
  if (!request) return StatusFailed;
  if (Status s = ResolveRequest(*request)) return s;
  return HostTableMemberOperation(Session(), request, second, real, integer);
}

Status MemberOpData(void** table, MemberOpenRequest* request) {
  if (!table || !request) return StatusFailed;
  *table = nullptr;
  MemberRequest& r = request->member;
  if ((request->openFlags & TableOpenExactName) == 0 && (r.flags & MemberLongName) == 0 &&
      ResolveName(r.libref, r.name, r.nameLength, kDataType, kDataType) != 0)
    return StatusNameNotResolved;
  return HostTableOpen(table, request);
}

namespace {

// A TABLE member is worked on as a DATA member.
void TypeRule(const char* type8, char* out) {
  if (HostCompareText(type8, "TABLE", 5) == 0) {
    std::memcpy(out, kDataType, TypeLength);
  } else {
    std::memcpy(out, type8, TypeLength);
  }
}

// The profile catalog is never deleted, replaced or renamed, whatever case it is named in.
bool IsProfileCatalog(const char* libref8, const char* name, int32_t length, const char* type8) {
  if (length != 7) return false;
  char libref[LibrefLength], upper[7], type[TypeLength];
  std::memcpy(libref, libref8, LibrefLength);
  std::memcpy(upper, name, 7);
  std::memcpy(type, type8, TypeLength);
  UpcaseInPlace(libref, LibrefLength);
  UpcaseInPlace(upper, 7);
  UpcaseInPlace(type, TypeLength);
  return HostCompareText(libref, ProfileLibref, LibrefLength) == 0 && HostCompareText(upper, ProfileCatalog, 7) == 0 &&
         HostCompareText(type, kCatalogType, TypeLength) == 0;
}

bool ValidName(const CountedName* name) { return name && name->length >= 1 && name->length <= NameLength; }

}  // namespace

Status RefuseProfileCatalog(HostFrame* window, msg::MessageId text) {
  if (window) MessageBoxCatalog(window, text.set, text.number, 1, msg::QuestionTitle.number, BoxIconStop);
  return StatusFailed;
}

bool NamesProfileCatalog(const char* libref8, const CountedName& name, const char* type8) {
  return IsProfileCatalog(libref8, name.text, name.length, type8);
}

Status DeleteMember(HostFrame* window, const char* libref, const CountedName* member, const char* type, int32_t* state) {
  if (!libref || !ValidName(member) || !type) return StatusFailed;
  char memberType[TypeLength];
  TypeRule(type, memberType);
  MemberRequest request = MakeMemberRequest(libref, member->text, member->length, memberType);
  // Where names keep their case the name is the member's own, as the caller chose it.
  CaseMemberName(request.libref, request.name, request.nameLength);
  if (IsProfileCatalog(request.libref, request.name, request.nameLength, request.type))
    return RefuseProfileCatalog(window, msg::ProfileNotDeleted);

  const Status s = MemberOpDelete(&request, nullptr, 0.0, MemberOperationDefault);
  if (s == 0) return 0;
  if (ListedFolderChanged(s)) {
    if (window) MessageBoxStatus(window, s);
    if (state) *state = TransferCancelled;
  } else if (state && *state == 1 && window) {
    if (MessageBoxStatusText(window, s, msg::GoOnQuestion.set, msg::GoOnQuestion.number, 0) == AnswerNo) *state = -1;
  } else if (window) {
    MessageBoxStatus(window, s);
  }
  return s;
}

Status RenameMember(HostFrame* window, const char* libref, const CountedName* oldName, const char* type,
                    CountedName* newName) {
  if (!libref || !ValidName(oldName) || !type || !newName) return StatusFailed;
  newName->length = static_cast<int16_t>(
      HostCharLength(newName->text, std::clamp<int32_t>(newName->length, 0, NameLength)));
  char memberType[TypeLength];
  TypeRule(type, memberType);
  MemberRequest source = MakeMemberRequest(libref, oldName->text, oldName->length, memberType);
  MemberRequest target = MakeMemberRequest(libref, newName->text, newName->length, memberType);
  if (IsProfileCatalog(libref, oldName->text, oldName->length, memberType))
    return RefuseProfileCatalog(window, msg::ProfileNotRenamed);

  const Status s = MemberOpExecute(&source, &target, nullptr, 0.0, MemberOperationDefault);
  if (s != 0 && window) MessageBoxStatus(window, s);
  return s;
}

}  // namespace zolzu2
