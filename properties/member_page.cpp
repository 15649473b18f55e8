// The member page (class 8201).  The member is looked up by its exact name, opened by its
// kind for the page's whole life (a table for update when its library allows and nobody
// asked for browsing, else for input), and shown as tabs.  The dialog's closing command,
// still current when the page is destroyed, decides what becomes of the tabs' edits.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/sheet_messages.h"
#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/member_requests.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/classic_dialog.h"
#include "properties/member_page.h"

namespace zolzu2 {

namespace {

constexpr int32_t kBusyKind = 4;
constexpr int32_t kTitleCapacity = 256;
constexpr int32_t kSuffixCapacity = 41;
// The closing command when the host cannot tell it.
constexpr int32_t CommandUnknown = 0;
constexpr msg::MessageId kTitle = msg::PropertiesTitle, kBrowseSuffix = msg::BrowseSuffix;

MemberPage& Of(PageHead& head) { return reinterpret_cast<MemberPage&>(head); }

HostFrame* FrameOf(HostWindow* parent) { return parent ? parent->frame : nullptr; }

MemberKind KindOf(const char* type8, MemberKind unchanged) {
  static constexpr std::pair<const char*, MemberKind> kKinds[] = {
      {"CATALOG ", MemberKind::Catalog}, {"DATA    ", MemberKind::Data}, {"TABLE   ", MemberKind::Table},
      {"VIEW    ", MemberKind::View},    {"MDDB    ", MemberKind::Mddb}, {"ITEMSTOR", MemberKind::Itemstor},
  };
  for (auto [literal, kind] : kKinds)
    if (HostCompareText(type8, literal, TypeLength) == 0) return kind;
  return unchanged;
}

bool IsTable(MemberKind kind) { return kind == MemberKind::Data || kind == MemberKind::Table || kind == MemberKind::View; }

Status Refuse(HostFrame* frame, Status status) {
  MessageBoxStatus(frame, status);
  HostSetBusy(kBusyKind, 0);
  return StatusFailed;
}

// The window's title: "libref.name Properties", then a blank and the session's suffix.
void SetWindowTitle(HostFrame* frame, const PageNames& n) {
  if (!frame) return;
  char both[kSuffixCapacity];
  const Insert names[] = {ins::Field(n.libref, LibrefLength), ins::Text(n.name, n.nameLength)};
  const int32_t bothLength = std::max(0, HostFormatText(both, sizeof both, "%8b.%*s", names, 2));
  char title[kTitleCapacity];
  int32_t length = MessageText(title, kTitleCapacity - 1, kTitle, ins::Text(both, bothLength));
  length = AppendExecutiveSuffix(title, length, kTitleCapacity - 1);
  title[length] = '\0';
  HostFrameSetTitle(frame, title, length);
}

// A window that shows a member for input only says so after its title.
void AppendBrowseSuffix(HostFrame* frame) {
  if (!frame || !frame->title) return;
  char suffix[kSuffixCapacity];
  const int32_t n = MessageText(suffix, kSuffixCapacity - 1, kBrowseSuffix);
  char title[kTitleCapacity];
  const int32_t length = JoinPieces(title, kTitleCapacity - 1, ' ',
                                    {{frame->title, static_cast<int32_t>(std::strlen(frame->title))}, {suffix, n}});
  title[length] = '\0';
  HostFrameSetTitle(frame, title, length);
}

Status OpenTableMember(MemberPage& p, HostFrame* frame) {
  PageNames& n = p.head.names;
  MemberOpenRequest request{};
  OpenTable table;
  Status s = StatusFailed;
  if (!n.browseOnly && HostLibraryIsWritable(n.libref)) {
    request = MakeMemberOpenRequest(n.libref, n.name, n.nameLength, n.type, TableOpenUpdate);
    s = HostTableOpen(table.out(), &request);
  }
  if (s != 0) {
    request = MakeMemberOpenRequest(n.libref, n.name, n.nameLength, n.type, TableOpenRead);
    n.browseOnly = 1;
    s = HostTableOpen(table.out(), &request);
    if (s != 0) return Refuse(frame, s);
  }
  // A page opened without a name or a libref is titled by the member the host opened.
  bool retitle = false;
  if (n.nameLength == 0 && request.member.nameLength > 0 && request.member.nameLength <= NameLength) {
    n.nameLength = request.member.nameLength;
    std::memcpy(n.name, request.member.name, static_cast<size_t>(n.nameLength));
    retitle = true;
  }
  if (n.libref[0] == ' ') {
    std::memcpy(n.libref, request.member.libref, LibrefLength);
    retitle = true;
  }
  if (retitle) SetWindowTitle(frame, n);
  if (request.openFlags == TableOpenRead) AppendBrowseSuffix(frame);
  int32_t columns = 0;
  if (const Status c = HostTableColumnCount(table.get(), &columns); c != 0) {
    MessageBoxStatus(frame, c);
    table.Close();
    HostSetBusy(kBusyKind, 0);
    return StatusFailed;
  }
  p.member = table.Release();
  p.columnCount = static_cast<uint32_t>(columns);
  if (n.libref[0] == ' ') HostTableAttribute(p.member, TableLibref, n.libref);
  if (n.nameLength == 0) {
    CountedName name{};
    if (HostTableAttribute(p.member, TableMemberName, &name) == 0 && name.length > 0 && name.length <= NameLength) {
      n.nameLength = name.length;
      std::memcpy(n.name, name.text, static_cast<size_t>(name.length));
    }
  }
  return 0;
}

Status OpenCatalog(MemberPage& p, HostFrame* frame) {
  const PageNames& n = p.head.names;
  // The host keeps the profile catalog open: its handle is lent, never opened or closed.
  if (IsProfileCatalog(n)) {
    p.member = HostProfileCatalog(Session());
    p.borrowedCatalog = true;
    return p.member ? 0 : Refuse(frame, StatusMemberNotFound);
  }
  CatalogOpenRequest request{};
  std::memcpy(request.libref, n.libref, LibrefLength);
  request.name.length = n.nameLength;
  std::memcpy(request.name.text, n.name, static_cast<size_t>(n.nameLength));
  request.mode = CatalogRead;
  CatalogHandle catalog = nullptr;
  if (const int32_t s = HostCatalogOpen(&request, &catalog); s != 0) return Refuse(frame, s);
  p.member = catalog;
  return 0;
}

// Before the tree is made: the exact name, the kind, and the member opened.
Status OpenMember(PageHead& head, HostWindow* parent) {
  MemberPage& p = Of(head);
  PageNames& n = head.names;
  HostFrame* frame = FrameOf(parent);
  p.window = frame;
  if (MemberPageCalleeTable().resolveMemberName(n.libref, n.name, n.nameLength, n.type) == StatusCancelled) {
    MessageBoxStatus(frame, StatusCancelled);
    return StatusFailed;
  }
  p.kind = KindOf(n.type, p.kind);
  switch (p.kind) {
    case MemberKind::Catalog: return OpenCatalog(p, frame);
    case MemberKind::Data:
    case MemberKind::Table:
    case MemberKind::View: return OpenTableMember(p, frame);
    case MemberKind::Itemstor: return 0;
    case MemberKind::Mddb: return OpenMddbMember(p, frame);
  }
  return Refuse(frame, StatusNotSupported);
}

// Closes what OpenMember opened, when the page is not made after all.
void CloseMember(PageHead& head) {
  MemberPage& p = Of(head);
  if (!p.member) return;
  if (p.kind == MemberKind::Catalog) {
    if (!p.borrowedCatalog) HostCatalogClose(static_cast<CatalogHandle>(p.member), 0);
  } else if (IsTable(p.kind)) {
    HostTableClose(p.member, 0);
  } else if (p.kind == MemberKind::Mddb) {
    CloseMddbMember(p);
  }
  p.member = nullptr;
}

Status BuildMemberPage(PageHead& head, HostWindow*, const ControlAttribute*, int32_t) {
  MemberPage& p = Of(head);
  PageNames& n = head.names;
  if (n.nameLength > 0) HostLowerCase(n.name, n.nameLength);
  HostLowerCase(n.libref, LibrefLength);
  // A tab that cannot be added leaves the page with the tabs added so far.
  MemberPropertiesAddTabs(head.inner, &p, nullptr);
  return 0;
}

Status MemberPropertiesDestroy(ControlHandle* control) {
  MemberPage& p = *InstanceOf<MemberPage>(control);
  const CommandRecord* command = HostCurrentCommandToken();
  MemberWriteBack(p, p.window, command ? command->number : CommandUnknown);
  return PageDestroyCommon(p.head);
}

constexpr CompositeMethodSet kMemberMethods = PageMethodSet(&MemberPropertiesDestroy);
constexpr PageClass kMemberPage{.recordSize = sizeof(MemberPage),
                                .codes = PageTakesLibref | PageTakesName | PageTakesEntry | PageTakesType |
                                         PageTakesBrowseOnly,
                                .treeViewMode = 2,
                                .check = &OpenMember,
                                .build = &BuildMemberPage,
                                .methods = &kMemberMethods,
                                .release = &CloseMember};

void FreeEdits(MemberPage& p) {
  MemoryPool* pool = p.head.core.pool;
  if (p.firstTab && p.firstTab->pendingEdit) {
    PoolFree(pool, p.firstTab->pendingEdit);
    p.firstTab->pendingEdit = nullptr;
  }
  if (p.columnsTab) {
    for (auto* e = static_cast<EditedColumn*>(p.columnsTab->pendingEdit); e;) {
      EditedColumn* next = e->next;
      PoolFree(pool, e);
      e = next;
    }
    p.columnsTab->pendingEdit = nullptr;
    if (p.columnsTab->editedBits) PoolFree(pool, p.columnsTab->editedBits);
    p.columnsTab->editedBits = nullptr;
  }
  for (CreatedIndexNode* c = p.createdIndexes; c;) {
    CreatedIndexNode* next = c->next;
    PoolFree(pool, c);
    c = next;
  }
  p.createdIndexes = nullptr;
}

}  // namespace

Status MemberWriteBack(MemberPage& p, HostFrame* window, int32_t command) {
  Status refused = 0;
  if (IsTable(p.kind) && p.member) {
    const auto* label = p.firstTab ? static_cast<const PendingLabel*>(p.firstTab->pendingEdit) : nullptr;
    const auto* columns = p.columnsTab ? static_cast<const EditedColumn*>(p.columnsTab->pendingEdit) : nullptr;
    // The edits are written whole or not at all: the first refusal drops them all, and
    // the table's update ends without writing.
    if (command == CommandEnd) {
      if (label) refused = HostTableAttribute(p.member, TableSetLabel, const_cast<PendingLabel*>(label));
      for (const EditedColumn* e = columns; e && refused == 0; e = e->next) {
        ColumnDescription* description = nullptr;
        refused = HostColumnDescribe(p.member, e->number, &description);
        if (refused == 0) refused = HostColumnUpdate(p.member, e->number, description);
      }
    } else if (command == CommandHostClose || command == CommandCancel) {
      for (CreatedIndexNode* c = p.createdIndexes; c; c = c->next) HostIndexDelete(p.member, c->index);
    }
    // How the dialog ended is not known: nothing is written, and edits made are told lost.
    const bool edited = label || columns || p.createdIndexes;
    if (command == CommandUnknown && edited) refused = StatusFailed;
    const bool commit = refused == 0 && command != CommandHostClose && command != CommandCancel &&
                        command != CommandUnknown;
    if (const Status s = HostTableEndUpdate(p.member, commit ? TableEndCommit : TableEndDiscard); refused == 0)
      refused = s;
    if (refused != 0 && (command == CommandEnd || command == CommandUnknown))
      ShowMemberChangesNotSaved(window, refused, p.head.names.libref, p.head.names.name, p.head.names.nameLength);
  }
  FreeEdits(p);
  CloseMember(p.head);
  return refused;
}

Status MemberPropertiesCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                              int32_t count, CallbackHandle) {
  return CreatePage(kMemberPage, out, parent, word, list, count);
}

}  // namespace zolzu2
