// The member entries: routine 16 (the name inline) and 120 (the name by reference) check
// the type and ask the host about the member, then queue a DMPROPSHEET command (style
// V9) or run the classic member dialog; routine 30 runs the data-member dialog, whose
// tree also gets the root node of the columns.  The dialog holds the member page with OK
// and Cancel for the kinds whose label can change, else Close.
#include <algorithm>
#include <cstring>
#include <algorithm>
#include <string_view>

#include "host/sheet_messages.h"
#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/member_requests.h"
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/classic_dialog.h"
#include "properties/prop_sheet_commands.h"
#include "properties/tabbed_sheet.h"

namespace zolzu2 {

namespace {

constexpr int32_t kMessageCapacity = 256;
constexpr int32_t kShownCapacity = 100;
constexpr msg::MessageId kNoProperties = msg::NoMemberProperties, kNameTooLong = msg::MemberNameTooLong;
constexpr char kWork[] = "WORK    ";
constexpr const char* kSheetTypes[] = {"CATALOG ", "DATA    ", "TABLE   ", "VIEW    ", "AUDIT   ", "MDDB    "};

constexpr ClassicButton kOkCancel[] = {{msg::SheetOkLabel, &EndButtonCallback},
                                       {msg::SheetCancelLabel, &CancelButtonCallback}};
constexpr ClassicButton kClose[] = {{msg::CloseLabel, &EndButtonCallback}};

// Members whose label the page may change get OK and Cancel.
std::span<const ClassicButton> ButtonsOf(const char* type8) {
  for (auto [literal, length] : {std::pair{"DATA", 4}, std::pair{"TABLE", 5}, std::pair{"VIEW", 4}})
    if (HostCompareText(type8, literal, length) == 0) return kOkCancel;
  return kClose;
}

ControlAttribute Name(int16_t code, const char* text, int64_t length) {
  ControlAttribute a = AttrStr(code, text, length);
  a.valueType = AttrTextAlt;
  return a;
}

// The page's names: libref, member, type, and the mode text when there is one.
struct PageNamesList {
  ControlAttribute list[4];
  int32_t count;
};
PageNamesList NamesOf(const char* libref8, const char* name, int32_t length, const char* type8, const char* mode) {
  PageNamesList names{{Name(prop::Libref, libref8, TrimmedLength(libref8, LibrefLength)),
                       Name(prop::MemberName, name, length),
                       Name(prop::Type, type8, TrimmedLength(type8, TypeLength)), ControlAttribute{}},
                      3};
  if (mode) {
    names.list[3] = ControlAttribute{prop::BrowseOnly, 0, AttrTerminated, 0, 0, 0, const_cast<char*>(mode)};
    names.count = 4;
  }
  return names;
}

// "libref.name" for a title, each name lower-cased by `lower` (whole, or but its first
// character); the name is at most a name field's.
int32_t ShownNames(char* shown, const char* libref8, const char* name, int32_t length,
                   Status (*lower)(char*, int32_t)) {
  char shownLibref[LibrefLength], shownName[NameLength];
  std::memcpy(shownLibref, libref8, LibrefLength);
  lower(shownLibref, LibrefLength);
  std::memcpy(shownName, name, static_cast<size_t>(length));
  // A name whose library keeps case is shown as it is: re-cased, it could read as its twin.
  if (length > 0 && !KeepsNameCase(libref8)) lower(shownName, length);
  const Insert both[] = {ins::Field(shownLibref, LibrefLength), ins::Text(shownName, length)};
  return std::max(0, HostSessionFormatText(Session(), shown, kShownCapacity, "%8b.%*s", both, 2));
}

Status MemberSheet(HostFrame* parent, char* libref, const char* name, int32_t length, const char* type8,
                   const char* mode) {
  if (!libref || !type8 || length < 0 || (length > 0 && !name)) return StatusFailed;
  if (std::memcmp(libref, "        ", LibrefLength) == 0) std::memcpy(libref, kWork, LibrefLength);
  char upper[LibrefLength];
  std::memcpy(upper, libref, LibrefLength);
  UpcaseInPlace(upper, LibrefLength);
  bool known = false;
  for (const char* literal : kSheetTypes) known = known || HostCompareText(type8, literal, TypeLength) == 0;
  if (!known) {
    char text[kMessageCapacity];
    const int32_t n = MessageText(text, kMessageCapacity - 1, kNoProperties);
    text[n] = '\0';
    MessageBoxText(parent, text, BoxIconStop, nullptr);
    return StatusFailed;
  }
  MemberRequest request = MakeMemberRequest(upper, name, length, type8);
  if (const Status s = HostMemberCheck(Session(), &request); s != 0 && s != StatusMemberShowOnly) {
    MessageBoxStatus(parent, s);
    return s;
  }
  char style[StyleLength];
  GetPropSheetStyle(style);
  if (QueuedSheetStyle(style, true)) {
    char command[PropSheetCommandMax + 1];
    return QueueSheetCommand(parent, command, MemberSheetCommand(libref, name, length, type8, command, sizeof command));
  }
  // The page keeps a name field's worth: a longer name would be cut to another member's.
  if (length > NameLength) {
    char text[kMessageCapacity];
    const int32_t n = MessageText(text, kMessageCapacity - 1, kNameTooLong);
    text[n] = '\0';
    MessageBoxText(parent, text, BoxIconStop, nullptr);
    return StatusFailed;
  }
  // The title shows the names as names: a capital, then lower case.
  char shown[kShownCapacity];
  const int32_t shownLength = ShownNames(shown, upper, name, length, HostLowerCaseTail);
  const PageNamesList names = NamesOf(upper, name, length, type8, mode);
  return ClassicPropertyDialog({.kind = &kMemberDialog,
                                .parent = parent,
                                .titleInsert = ins::Text(shown, shownLength),
                                .icon = static_cast<uint32_t>(HostLookupMemberTypeIcon(type8, 0)),
                                .pageNames = {names.list, static_cast<size_t>(names.count)},
                                .buttons = ButtonsOf(type8)});
}

}  // namespace

Status PropSheetMember(HostFrame* window, char* libref, const CountedName* member, const char* type,
                       const char* mode) {
  if (!member || member->length < 0 || member->length > NameLength) return StatusFailed;
  return MemberSheet(window, libref, member->text, member->length, type, mode);
}

Status PropSheetMemberRef(HostFrame* window, char* libref, const MemberNameRef* member, const char* type,
                          const char* mode) {
  if (!member) return StatusFailed;
  return MemberSheet(window, libref, member->text, member->length, type, mode);
}

Status PropSheetDataMember(HostFrame* window, char* libref, CountedName* member, char* type, const char* mode) {
  if (!libref || !member || !type || member->length < 0 || member->length > NameLength) return StatusFailed;
  char style[StyleLength];
  GetPropSheetStyle(style);
  // Style V9 shows the member on tabs; no command is queued and the parent is not used.
  if (QueuedSheetStyle(style, true)) {
    UpcaseInPlace(type, TypeLength);
    bool dataSet = false;
    for (const char* literal : {"DATA    ", "TABLE   ", "VIEW    "})
      dataSet = dataSet || std::memcmp(type, literal, TypeLength) == 0;
    return MemberPropertySheet(libref, member, type, dataSet ? 1 : 0);
  }
  char upper[LibrefLength];
  std::memcpy(upper, libref, LibrefLength);
  UpcaseInPlace(upper, LibrefLength);
  char shown[kShownCapacity];
  const int32_t shownLength = ShownNames(shown, upper, member->text, member->length, HostLowerCase);
  const PageNamesList names = NamesOf(upper, member->text, member->length, type, mode);
  return ClassicPropertyDialog({.kind = &kDataMemberDialog,
                                .parent = window,
                                .titleInsert = ins::Text(shown, shownLength),
                                .icon = static_cast<uint32_t>(HostLookupMemberTypeIcon(type, 0)),
                                .pageNames = {names.list, static_cast<size_t>(names.count)},
                                .buttons = ButtonsOf(type),
                                .executiveSuffix = true});
}

}  // namespace zolzu2
