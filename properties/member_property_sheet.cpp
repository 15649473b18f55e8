// The Member Property Sheet: a library member on tabs by member type.  A table or view is
// opened while the tabs are made, so that each page reads its facts, and closed before the
// window shows.  On OK the pages apply their changes, the Columns page first, through one
// handle the window opens again for them, and the window writes the table once every
// page applied: one page's refusal drops every change, and the window says so.
#include <algorithm>
#include <cstring>

#include "host/sheet_messages.h"
#include "host/library.h"
#include "host/mddb.h"
#include "host/properties.h"
#include "host/siblings.h"
#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/property_page.h"
#include "properties/tabbed_sheet.h"

namespace zolzu2 {

namespace {

constexpr int32_t kMessageCapacity = 256;
constexpr int32_t kMemberTextCapacity = 256;
constexpr int32_t kHelpCapacity = 1024;
constexpr int32_t kHelpLowerFrom = 7;  // ";HELP " keeps its capitals
constexpr int32_t kDataSetTabs = 3;
constexpr msg::MessageId kNoProperties = msg::NoMemberProperties, kTitle = msg::MemberSheetTitle;

enum class SheetKind { Catalog, Table, View, Mddb };

using Field = ControlHandle* SheetRecord::*;
constexpr int16_t kGeneral[] = {sheet::TableHandle, sheet::FullHeight, attr::Width, sheet::MemberText,
                                sheet::OkButton};
constexpr int16_t kCatalogGeneral[] = {sheet::MemberText, sheet::OkButton};
constexpr int16_t kTextWidth[] = {sheet::MemberText, attr::Width};
constexpr int16_t kTableOther[] = {sheet::MemberText, sheet::TableHandle, attr::Width, sheet::FullHeight};
constexpr int16_t kTableColumns[] = {sheet::MemberText, sheet::TableHandle, sheet::OkButton, sheet::ModeText,
                                     attr::Width,       sheet::FullHeight};
constexpr int16_t kPass[] = {sheet::MemberText, attr::Width, sheet::FullHeight};
constexpr int16_t kViewOther[] = {sheet::MemberText, sheet::TableHandle, attr::Width};
constexpr int16_t kViewColumns[] = {sheet::MemberText, sheet::OkButton, sheet::TableHandle, sheet::ModeText,
                                    attr::Width,       sheet::FullHeight};

constexpr SheetTab kCatalogTabs[] = {
    {msg::SheetTabGeneral, 1, "ZOLZCGEN", true, kCatalogGeneral, &SheetRecord::generalPage},
    {msg::SheetTabDetails, 2, "ZOLZCEHS", true, kTextWidth, &SheetRecord::secondPage}};
constexpr SheetTab kMddbTabs[] = {{msg::SheetTabGeneral, 1, "ZOLZMGEN", true, kCatalogGeneral, &SheetRecord::generalPage},
                                  {msg::SheetTabDimensions, 2, "ZOLZMCLS", true, kTextWidth},
                                  {msg::SheetTabMeasures, 3, "ZOLZMVST", true, kTextWidth},
                                  {msg::SheetTabAggregations, 4, "ZOLZMCUB", true, kTextWidth}};
constexpr SheetTab kTableTabs[] = {
    {msg::SheetTabGeneral, 1, "ZOLZTGEN", true, kGeneral, &SheetRecord::generalPage},
    {msg::SheetTabOther, 2, "ZOLZTOTH", true, kTableOther},
    {msg::ColumnsTab, 3, "ZOLZTCOL", true, kTableColumns, &SheetRecord::columnsPage},
    {msg::IndexesTab, 4, "ZOLZTIDX", true, kTableOther},
    {msg::ConstraintsTab, 5, "ZOLZTNTG", true, kTableOther},
    {msg::SheetTabPasswords, 6, "ZOLZPASS", true, kPass, &SheetRecord::passPage}};
constexpr size_t kTableTabsWithoutPass = 5;
constexpr SheetTab kViewTabs[] = {
    {msg::SheetTabGeneral, 1, "ZOLZTGEN", true, kGeneral, &SheetRecord::generalPage},
    {msg::SheetTabDetails, 2, "ZOLZTOTH", true, kViewOther, &SheetRecord::secondPage},
    {msg::ColumnsTab, 3, "ZOLZTCOL", true, kViewColumns, &SheetRecord::columnsPage}};

constexpr SheetWindowSpec SpecFor(uint32_t options) {
  return SheetWindowSpec{"Member Property Sheet", 28, 55, 1010, 1 | 4, options, "EXP_PROP", "        ", 9999, true,
                         &MemberPropertySheetLayout};
}
constexpr SheetWindowSpec kDataSheet = SpecFor(SheetPropertyFlag), kOtherSheet = SpecFor(0);

struct TypeRow {
  const char* type8;
  SheetKind kind;
};
constexpr TypeRow kTypes[] = {{"CATALOG ", SheetKind::Catalog},
                              {"DATA    ", SheetKind::Table},
                              {"TABLE   ", SheetKind::Table},
                              {"VIEW    ", SheetKind::View},
                              {"MDDB    ", SheetKind::Mddb}};

ControlAttribute Handle(void* table) { return AttrPtr(sheet::TableHandle, table); }

void SetHandle(ControlHandle* page, void* table) {
  if (!page) return;
  ControlAttribute a = Handle(table);
  ControlSetAttributes(page, &a, 1);
}

// The sheet's table request, opened as `flags` asks.  It names the member's type: a VIEW
// and a DATA member of one name are two members.
MemberOpenRequest SheetTableRequest(const char* libref8, const CountedName& member, SheetKind kind, uint32_t flags) {
  MemberOpenRequest request{};
  request.member =
      MakeMemberRequest(libref8, member.text, member.length, kind == SheetKind::View ? "VIEW    " : kDataType);
  request.position = -1;
  request.one = 1;
  request.openFlags = flags;
  return request;
}

// The table the tabs read while they are made: update first, then input only ('B'); a
// table that opens neither way is told.
Status OpenBuildTable(OpenTable& table, const char* libref8, const CountedName& member, SheetKind kind, char* mode) {
  MemberOpenRequest request = SheetTableRequest(libref8, member, kind, TableOpenUpdateShort);
  if (HostTableOpen(table.out(), &request) == 0 && table) return 0;
  MemberOpenRequest again = SheetTableRequest(libref8, member, kind, TableOpenRead);
  const Status s = HostTableOpen(table.out(), &again);
  if (s == 0 && table) {
    mode[0] = 'B';
    return 0;
  }
  if (HostFrame* active = HostActiveWindow())
    MessageBoxStatus(active, s);
  else
    HostReportReturnCode(0, s);
  return StatusFailed;
}

// An MDDB is opened once to see that it can be: a status is shown, a negative one refuses.
Status ProbeMddb(const char* libref8, const CountedName& member) {
  if (const Status s = host::LoadSibling<host::sib::module::ZOLKRSB>(); s != 0) HostReportReturnCode(0, s);
  MddbOpenRequest request{};
  request.member = MakeMemberRequest(libref8, member.text, member.length, "MDDB    ");
  CopyBlankPadded("MDDB", 4, request.member.type, TypeLength);
  request.openWord = MddbOpenWord;
  request.one = 1;
  request.four = 4;
  OpenMddb mddb;
  const Status s = HostMddbOpen(mddb.out(), &request);
  if (s != 0) MessageBoxStatus(nullptr, s);
  return s < 0 ? StatusFailed : 0;
}

bool HasPasswords(const char* libref8) {
  LibraryInfo info{};
  std::memcpy(info.libref, libref8, LibrefLength);
  HostLibraryCheck(Session(), &info);
  return info.capabilities && (info.capabilities->bits & LibraryPasswordCapabilities) == LibraryPasswordCapabilities;
}

// What OK needs besides the window: the member, and how its table opened ('E' or 'B').
struct AcceptedMember {
  const char* libref8;
  const CountedName* member;
  char mode;
};

// The pages of a table or view apply through one handle, opened for them as the tabs'
// was; the table is written once all of them applied, and not at all when one refused.
// The first refusal is the answer.
Status ApplyTablePages(const SheetRecord& s, SheetKind kind, const AcceptedMember& m) {
  ControlHandle* const tablePages[] = {s.columnsPage, s.passPage, s.generalPage};
  ControlHandle* const viewPages[] = {s.columnsPage, s.generalPage};
  const std::span<ControlHandle* const> pages =
      kind == SheetKind::Table ? std::span<ControlHandle* const>(tablePages) : std::span<ControlHandle* const>(viewPages);
  OpenTable table;
  MemberOpenRequest request =
      SheetTableRequest(m.libref8, *m.member, kind, m.mode == 'B' ? TableOpenRead : TableOpenUpdateShort);
  Status refused = HostTableOpen(table.out(), &request);
  if (refused == 0 && !table) refused = StatusFailed;
  for (ControlHandle* page : pages) {
    if (!page || refused != 0) continue;
    SetHandle(page, table.get());
    refused = ControlMethods(page, sheet::Apply, nullptr, 0);
  }
  if (table) {
    const Status ended = HostTableEndUpdate(table.get(), refused == 0 ? TableEndCommit : TableEndDiscard);
    if (refused == 0) refused = ended;
    table.Close();
  }
  for (ControlHandle* page : pages) SetHandle(page, nullptr);
  return refused;
}

// OK: the button's own check, then the pages; answers whether the window ends, and what
// the pages' apply answered in `applied`.
bool Accept(const SheetRecord& s, SheetKind kind, const AcceptedMember& m, Status* applied) {
  if (ControlGetState(s.okButton) != 0) return false;
  switch (kind) {
    case SheetKind::Catalog:
    case SheetKind::Mddb:
      if (ControlMethods(s.tabControl, sheet::CanApply, nullptr, 0) != 0) return false;
      *applied = ControlMethods(s.tabControl, sheet::Apply, nullptr, 0);
      break;
    case SheetKind::Table:
    case SheetKind::View: *applied = ApplyTablePages(s, kind, m); break;
  }
  if (*applied != 0) ShowMemberChangesNotSaved(s.frame, *applied, m.libref8, m.member->text, m.member->length);
  return true;
}

}  // namespace

Status MemberPropertySheet(char* libref, CountedName* member, char* type, int32_t dataSet) {
  if (!libref || !member || !type || member->length < 0 || member->length > NameLength) return StatusFailed;
  const TypeRow* row = nullptr;
  for (const TypeRow& t : kTypes)
    if (!row && HostCompareText(type, t.type8, TypeLength) == 0) row = &t;
  if (!row) {
    char text[kMessageCapacity];
    const int32_t n = MessageText(text, kMessageCapacity - 1, kNoProperties);
    text[std::clamp(n, 0, kMessageCapacity - 1)] = '\0';
    MessageBoxText(HostActiveWindow(), text, BoxIconStop, nullptr);
    return StatusFailed;
  }
  const SheetKind kind = row->kind;
  UpcaseInPlace(type, TypeLength);
  if (std::memcmp(type, "DATA    ", TypeLength) == 0) std::memcpy(type, "TABLE   ", TypeLength);
  char memberText[kMemberTextCapacity];
  const Insert parts[] = {ins::Field(libref, LibrefLength), ins::Text(member->text, member->length),
                          ins::Field(type, TypeLength)};
  const int32_t memberTextLength = HostFormatText(memberText, kMemberTextCapacity, "%8b.%*s.%8b", parts, 3);
  // Pages given no member could apply nothing: the sheet does not open without it.
  if (memberTextLength <= 0 || memberTextLength > kMemberTextCapacity) {
    MessageBoxStatus(HostActiveWindow(), memberTextLength < 0 ? memberTextLength : StatusFailed);
    return StatusFailed;
  }
  if (kind == SheetKind::Mddb && ProbeMddb(libref, *member) != 0) return StatusFailed;

  TabbedSheet sheet;
  if (sheet.Begin() != 0) return StatusFailed;
  ApplyMessageCase(libref, LibrefLength);
  if (HostLibraryKeepsNameCase(libref) == 0) ApplyMessageCase(member->text, member->length);
  ApplyMessageCase(type, TypeLength);
  const int32_t n = MessageText(sheet.title(), TabbedSheet::TitleCapacity - 1, kTitle, ins::Field(libref, LibrefLength),
                                ins::Text(member->text, member->length));
  sheet.title()[std::clamp(n, 0, TabbedSheet::TitleCapacity - 1)] = '\0';

  char mode[2] = {'E', '\0'};
  const bool passwords = HasPasswords(libref);
  OpenTable table;
  const bool tabular = kind == SheetKind::Table || kind == SheetKind::View;
  if (tabular && OpenBuildTable(table, libref, *member, kind, mode) != 0) return StatusFailed;
  std::span<const SheetTab> tabs;
  switch (kind) {
    case SheetKind::Catalog: tabs = kCatalogTabs; break;
    case SheetKind::Mddb: tabs = kMddbTabs; break;
    case SheetKind::Table:
      tabs = std::span<const SheetTab>(kTableTabs).first(passwords ? std::size(kTableTabs) : kTableTabsWithoutPass);
      break;
    case SheetKind::View: tabs = kViewTabs; break;
  }
  const SheetData data{.memberText = memberText, .memberTextLength = memberTextLength, .table = table.get(),
                       .mode = mode};
  if (sheet.Build(tabular ? kDataSheet : kOtherSheet, tabs, data) != 0) return StatusFailed;
  // The pages keep no handle of the table once the tabs are made.
  static constexpr Field kTablePages[] = {&SheetRecord::columnsPage, &SheetRecord::passPage, &SheetRecord::generalPage};
  static constexpr Field kViewPages[] = {&SheetRecord::columnsPage, &SheetRecord::secondPage,
                                         &SheetRecord::generalPage};
  if (kind == SheetKind::Table) sheet.SetOn(kTablePages, Handle(nullptr));
  if (kind == SheetKind::View) sheet.SetOn(kViewPages, Handle(nullptr));
  table.Close();

  SheetRecord& s = *sheet.record();
  ControlSetFocus(s.okButton);
  if (dataSet) {
    ControlAttribute tabs60 = AttrInt(sheet::DataSetTabs, kDataSetTabs);
    ControlSetAttributes(s.tabControl, &tabs60, 1);
  }
  const AcceptedMember accepted{libref, member, mode[0]};
  Status applied = 0;
  // How the window ended unknown, the pages did not apply: whatever they held is lost.
  const auto unknownEnd = [&] {
    applied = StatusFailed;
    ShowMemberChangesNotSaved(s.frame, applied, libref, member->text, member->length);
  };
  const Status ran = sheet.Run([&] { return Accept(s, kind, accepted, &applied); }, true, unknownEnd);
  return ran != 0 ? ran : applied;
}

Status PropertySheetHelpCallback(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (!event || event->kind != EventPressed || !event->data) return 0;
  const auto* s = static_cast<const SheetRecord*>(event->data);
  const HostFrame* frame = s->frame;
  if (!frame) return 0;
  const CountedName& catalog = frame->helpCatalog;
  const CountedName& entry = frame->helpEntry;
  if (catalog.length < 0 || catalog.length > NameLength || entry.length < 0 || entry.length > NameLength) return 0;
  char text[kHelpCapacity];
  const Insert parts[] = {ins::Text(catalog.text, catalog.length), ins::Text(entry.text, entry.length)};
  const int32_t n = HostSessionFormatText(Session(), text, kHelpCapacity - 1, ";HELP helploc://%*s.hlp/%*s.htm;", parts, 2);
  if (n <= kHelpLowerFrom || n >= kHelpCapacity) return 0;
  char lowered[kHelpCapacity];
  if (HostLowerCaseText(text + kHelpLowerFrom, n - kHelpLowerFrom, lowered, kHelpCapacity) == 0)
    std::memcpy(text + kHelpLowerFrom, lowered, static_cast<size_t>(n - kHelpLowerFrom));
  text[n] = '\0';
  SubmitAndRun(text, n);
  return 0;
}

}  // namespace zolzu2
