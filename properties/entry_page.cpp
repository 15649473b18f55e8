// The catalog-entry page (class 8202): one node whose rows give the entry's names, size,
// dates and description.  The entry stays open for reading while the page lives; the
// description is the one thing the user may change, kept in the page until its dialog
// ends with OK and then written through a second, update open.  The profile catalog is
// the host's own open handle: the page borrows it and never closes it.
#include "properties/entry_page.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "host/library.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"
#include "properties/property_tree.h"

namespace zolzu2 {

Status EntryPageCallback(ControlHandle* control, PageEvent* event, PageEventData* data);
Status EntryDescriptionCallback(ControlHandle* control, PageEvent* event, PageEventData* data);

namespace {

constexpr int32_t kLabelCapacity = 200;
constexpr int32_t kMessageCapacity = 500;
constexpr uint32_t kEntryIcon = 328, kEntryIcon2 = 327, kEntryNodeId = 2;
constexpr int32_t kBusyKind = 4;
constexpr int32_t kDetailsView = 3;
constexpr msg::MessageId kSizeLabel = msg::ColumnSize, kTypeLabel = msg::ColumnType,
    kDescriptionLabel = msg::DescriptionLabel, kCatalogNotOpened = msg::CatalogNotOpened,
    kEntryNotOpened = msg::EntryNotOpened, kGeneral = msg::GeneralTab, kNumberLabel = msg::EntryNumberLabel,
    kCreatedLabel = msg::CreatedLabel, kModifiedLabel = msg::ModifiedLabel,
    kNotWritten = msg::DescriptionNotSaved, kLibrefLabel = msg::LibrefLabel, kCatalogLabel = msg::CatalogLabel,
    kEntryLabel = msg::EntryLabel, kEditDescription = msg::EditDescriptionLabel,
    kEntryChanged = msg::EntryChangedSinceShown;

struct EntryPage {
  PageHead head;  // names: libref, catalog (name), entry, type as given
  uint32_t accessMode;  // the entry open mode the catalog allows
  CatalogHandle catalog;  // open, or the host's profile catalog
  EntryHandle entry;  // open from creation until Destroy
  DescriptionRecord* edited;  // the user's description, from the pool; null while unchanged
};

std::string_view View(const char* text, int64_t length) { return {text, static_cast<size_t>(length)}; }

// Shows the page's message with the entry's names and ends the busy state.
void ShowFailure(HostFrame* window, const PageNames& n, msg::MessageId id) {
  char text[kMessageCapacity];
  const Insert inserts[] = {ins::Field(n.libref, LibrefLength), ins::Text(n.name, n.nameLength),
                            ins::Text(n.entry, n.entryLength), ins::Field(n.type, TypeLength)};
  const int32_t count = id.number == kCatalogNotOpened.number ? 2 : 4;
  const int32_t length = HostFormatMessage(Session(), text, kMessageCapacity - 1, id.set, id.number, inserts, count);
  text[std::clamp(length, 0, kMessageCapacity - 1)] = '\0';
  MessageBoxText(window, text, BoxIconStop, window && window->title ? window->title : "");
  HostSetBusy(kBusyKind, 0);
}

CatalogOpenRequest CatalogRequest(const PageNames& n, uint32_t mode) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, n.libref, LibrefLength);
  request.name.length = n.nameLength;
  std::memcpy(request.name.text, n.name, NameLength);
  request.mode = mode;
  return request;
}

EntryRequest EntryRequestFor(CatalogHandle catalog, const PageNames& n, uint32_t mode) {
  EntryRequest request{};
  request.catalog = catalog;
  request.name.length = n.entryLength;
  std::memcpy(request.name.text, n.entry, NameLength);
  std::memcpy(request.type, n.type, TypeLength);
  UpcaseInPlace(request.type, TypeLength);
  request.mode = mode;
  return request;
}

// Opens what the page shows: the catalog (or the host's profile catalog) and the entry.
// It runs once the tree is made, so that a tree that cannot be made leaves nothing open.
Status BuildEntryPage(PageHead& head, HostWindow* parent, const ControlAttribute*, int32_t) {
  EntryPage& p = reinterpret_cast<EntryPage&>(head);
  const PageNames& n = head.names;
  HostFrame* frame = parent ? parent->frame : nullptr;
  // The page keeps the catalog it opened once the entry is open too; the profile catalog
  // stays the host's.
  OpenCatalog opened;
  if (IsProfileCatalog(n)) {
    p.catalog = HostProfileCatalog(Session());
  } else {
    CatalogOpenRequest request = CatalogRequest(n, CatalogRead);
    if (opened.Open(&request) == 0) p.catalog = opened.get();
  }
  if (!p.catalog) {
    ShowFailure(frame, n, kCatalogNotOpened);
    return StatusFailed;
  }
  if (HostCatalogQuery(p.catalog, CatalogQueryAccess, &p.accessMode) != 0) p.accessMode = EntryRead;
  EntryRequest request = EntryRequestFor(p.catalog, n, p.accessMode);
  if (HostCatalogEntryOpen(&request, &p.entry) != 0 || !p.entry) {
    p.entry = nullptr;
    p.catalog = nullptr;
    opened.Close();
    ShowFailure(frame, n, kEntryNotOpened);
    return StatusFailed;
  }
  opened.Release();

  ControlAttribute ask[] = {AttrQuery(prop::Tree, AttrPointer), AttrQuery(prop::Window, AttrPointer)};
  ControlGetAttributes(head.inner, ask, 2);
  if (ask[0].status != 0 || !AttrValuePointer(ask[0]) || ask[1].status != 0 || !AttrValuePointer(ask[1])) return 0;
  // A node that cannot be added leaves the page without one; the page still stands.  The
  // tree of nodes, not the control, makes it the current one.
  const PropertyNodeSpec node{kEntryNodeId, kGeneral, kEntryIcon, kEntryIcon2, 0, &p};
  AddPropertyNodes(head.inner, nullptr, &node, 1, &EntryPageCallback, &EntryDescriptionCallback, Session(), true,
                   false, static_cast<ControlHandle*>(AttrValuePointer(ask[0])));
  return 0;
}

// Bytes in the entry's blocks: all but the last full, the last as used.  Unsigned 64 bits
// hold every such size of 32-bit fields: (2^32-1)^2 is the largest.
constexpr uint64_t kFieldMax = UINT32_MAX;
static_assert((kFieldMax - 1) * kFieldMax <= UINT64_MAX - kFieldMax);
uint64_t EntryBytes(const EntrySizeRecord& size) {
  if (size.blockCount == 0) return 0;
  return (uint64_t{size.blockCount} - 1) * uint64_t{size.blockSize} + uint64_t{size.lastBlockUsed};
}

// The host's "%d" takes a signed 64-bit value; a size past it is written here, digit for
// digit the same.
std::string_view SizeText(char (&buffer)[kLabelCapacity], uint64_t bytes) {
  if (bytes <= static_cast<uint64_t>(INT64_MAX)) {
    const Insert insert = ins::Int(static_cast<int64_t>(bytes));
    const int32_t n = HostSessionFormatSized(Session(), buffer, kLabelCapacity, "%d", 2, &insert, 1);
    return View(buffer, std::max(n, 0));
  }
  const auto end = std::to_chars(buffer, buffer + kLabelCapacity, bytes).ptr;
  return View(buffer, end - buffer);
}

Status FillEntryNode(ControlHandle* control, EntryPage& p) {
  const PaneOfEvent at = PaneOf(control);
  // Cleared first: a fill that fails leaves no rows of an earlier one beside its message.
  if (at.pane) ControlMethods(at.pane, ListClearRows, nullptr, 0);
  const PageNames& n = p.head.names;
  EntryFactsRecord facts{};
  double created = 0, modified = 0;
  EntrySizeRecord size{};
  EntryItemText description{};
  bool read = p.entry && HostCatalogEntryAttr(p.entry, EntryItemFacts, &facts) == 0 &&
              HostCatalogEntryAttr(p.entry, EntryItemCreated, &created) == 0 &&
              HostCatalogEntryAttr(p.entry, EntryItemModified, &modified) == 0 &&
              HostCatalogEntryAttr(p.entry, EntryItemSize, &size) == 0;
  if (read && p.edited) {
    description.length = static_cast<uint16_t>(std::clamp<int16_t>(p.edited->length, 0, DescriptionLength));
    std::memcpy(description.text, p.edited->text, description.length);
  } else if (read) {
    read = HostCatalogEntryAttr(p.entry, EntryItemDescription, &description) == 0;
  }
  if (!read) {
    ShowFailure(at.window, n, kEntryNotOpened);
    return StatusFailed;
  }
  if (!at.pane) return StatusFailed;

  const DateTexts dates(at.window);
  const std::string first = dates.Of(created), second = dates.Of(modified);

  char labels[9][kLabelCapacity];
  char number[kLabelCapacity], bytes[kLabelCapacity];
  auto label = [&](int i, msg::MessageId id) { return View(labels[i], MessageText(labels[i], kLabelCapacity, id)); };
  auto formatted = [&](char* buffer, int64_t value) {
    const Insert insert = ins::Int(value);
    return View(buffer, std::max(HostSessionFormatSized(Session(), buffer, kLabelCapacity, "%d", 2, &insert, 1), 0));
  };
  std::vector<PaneRow> rows = {{label(0, kLibrefLabel), View(n.libref, LibrefLength)},
                               {label(1, kCatalogLabel), View(n.name, n.nameLength)},
                               {label(2, kEntryLabel), View(n.entry, n.entryLength)},
                               {label(3, kTypeLabel), View(n.type, TypeLength)}};
  if (facts.number != 0) rows.push_back({label(4, kNumberLabel), formatted(number, facts.number)});
  rows.push_back({label(5, kSizeLabel), SizeText(bytes, EntryBytes(size))});
  rows.push_back({label(6, kCreatedLabel), first});
  rows.push_back({label(7, kModifiedLabel), second});
  rows.push_back({label(8, kDescriptionLabel), View(description.text, description.length)});
  return ShowRows(at.pane, rows, false) == 0 ? 0 : StatusFailed;
}

// The one-item pop-up of the description row: whether the user chose the item.
bool ChoseEdit(ControlHandle* pane, bool writable) {
  char text[kLabelCapacity];
  int16_t mnemonic = 0;
  const int32_t n = LoadMessageText(text, kLabelCapacity, kEditDescription.set, kEditDescription.number, &mnemonic);
  TextItem item{static_cast<uint32_t>(std::max(n, 0)), 0, text};
  uint32_t state = writable ? MenuItemDefault : MenuItemGreyed;
  constexpr int16_t at = attr::ByPosition;
  ControlAttribute menu[] = {AttrArray(at, AttrTextList, 1, &item), AttrArray(at, AttrIntArray, 1, &state),
                             AttrArray(at, AttrIntArray, 0, nullptr), AttrArray(at, AttrTextList, 0, nullptr),
                             AttrArray(at, AttrFlags16, 1, &mnemonic), AttrInt(at, 0)};
  return ControlMethods(pane, ListPopupMenu, menu, 6) == 0 && menu[5].value == 1;
}

// Asks for a new description starting from the row's; keeps and shows it when it differs.
Status EditDescription(EntryPage& p, ControlHandle* pane, HostFrame* window, int32_t row, std::string_view label,
                       std::string_view current) {
  char prompt[kLabelCapacity + 1];
  const int32_t promptLength = MessageText(prompt, kLabelCapacity, kEditDescription);
  prompt[std::clamp(promptLength, 0, kLabelCapacity)] = '\0';
  char value[DescriptionLength + 1];
  int32_t length = static_cast<int32_t>(std::min<size_t>(current.size(), DescriptionLength));
  std::memcpy(value, current.data(), static_cast<size_t>(length));
  value[length] = '\0';
  if (PromptBoxDialog(window, prompt, 0, label.data(), static_cast<int32_t>(label.size()), value, &length,
                      DescriptionLength) != 0)
    return 0;
  length = std::clamp<int32_t>(length, 0, DescriptionLength);
  if (CompareBlankPadded(value, length, current.data(), static_cast<int64_t>(current.size())) == 0) return 0;
  if (!p.edited) {
    p.edited = static_cast<DescriptionRecord*>(AllocatorAlloc(p.head.core.pool, sizeof(DescriptionRecord), PoolFlagsRecord));
    if (!p.edited) return StatusFailed;
  }
  p.edited->length = static_cast<int16_t>(length);
  std::memcpy(p.edited->text, value, static_cast<size_t>(length));
  TextItem cells[2] = {{static_cast<uint32_t>(label.size()), 0, label.data()},
                       {static_cast<uint32_t>(length), 0, p.edited->text}};
  TextItem* rows[1] = {cells};
  // The rows of a property pane carry no image and no datum.
  int32_t image = 0;
  void* datum = nullptr;
  constexpr int16_t at = attr::ByPosition;
  ControlAttribute replace[] = {AttrArray(at, AttrIntArray, 1, &row), AttrArray(at, AttrIntArray, 1, &image),
                                AttrRowList(at, 1, 2, rows), AttrArray(at, AttrNodeData, 1, &datum),
                                AttrArray(at, AttrFlags16, 0, nullptr)};
  ControlMethods(pane, ListReplaceSelectedRow, replace, 5);
  return 0;
}

// Closes what the page holds open; the profile catalog stays the host's.
void CloseHeld(EntryPage& p) {
  if (p.entry) HostCatalogEntryClose(std::exchange(p.entry, nullptr), 0);
  if (p.catalog && !IsProfileCatalog(p.head.names)) HostCatalogClose(p.catalog, 0);
  p.catalog = nullptr;
}

Status EntryPropertiesDestroy(ControlHandle* control) {
  EntryPage& p = *InstanceOf<EntryPage>(control);
  ControlAttribute ask = AttrQuery(prop::Window, AttrPointer);
  if (p.head.inner) ControlGetAttributes(p.head.inner, &ask, 1);
  auto* window = ask.status == 0 ? static_cast<HostFrame*>(AttrValuePointer(ask)) : nullptr;
  const CommandRecord* command = HostCurrentCommandToken();
  Status result = 0;
  if (command && command->number == CommandEnd && p.edited) {
    // What the page showed, the entry as it was opened; the reading handle then goes
    // first: the update open must not meet it.
    EntryShown shown;
    const bool known = ReadEntryShown(p.entry, &shown);
    if (HostCatalogEntryClose(std::exchange(p.entry, nullptr), 0) != 0 || !known) {
      ShowFailure(window, p.head.names, kCatalogNotOpened);
      result = StatusFailed;
    } else {
      result = WriteEntryDescription(window, p.head.names, *p.edited, &shown);
    }
  } else if (!command && p.edited) {
    // How the dialog ended is not known: the description is not written, and that is told.
    ShowFailure(window, p.head.names, kNotWritten);
    result = StatusFailed;
  }
  // Every way out closes, frees and takes the page down before it answers.
  CloseHeld(p);
  if (p.edited) PoolFree(p.head.core.pool, std::exchange(p.edited, nullptr));
  PageDestroyCommon(p.head);
  return result;
}

constexpr CompositeMethodSet kEntryMethods = PageMethodSet(&EntryPropertiesDestroy);

constexpr PageClass kEntryPage{sizeof(EntryPage),
                               PageTakesLibref | PageTakesName | PageTakesEntry | PageTakesType | PageAcceptsInner,
                               kDetailsView,
                               nullptr,
                               &BuildEntryPage,
                               &kEntryMethods,
                               nullptr};

}  // namespace

bool ReadEntryShown(EntryHandle entry, EntryShown* out) {
  return entry && HostCatalogEntryAttr(entry, EntryItemDescription, &out->description) == 0 &&
         HostCatalogEntryAttr(entry, EntryItemCreated, &out->created) == 0 &&
         HostCatalogEntryAttr(entry, EntryItemModified, &out->modified) == 0 &&
         HostCatalogEntryAttr(entry, EntryItemSize, &out->size) == 0;
}

namespace {

bool SameShown(const EntryShown& a, const EntryShown& b) {
  return a.description.length == b.description.length &&
         std::memcmp(a.description.text, b.description.text, a.description.length) == 0 && a.created == b.created &&
         a.modified == b.modified && EntryBytes(a.size) == EntryBytes(b.size);
}

}  // namespace

Status WriteEntryDescription(HostFrame* window, const PageNames& names, const DescriptionRecord& description,
                             const EntryShown* shown) {
  auto refused = [&](Status s) {
    HostReportReturnCode(0, s);
    ShowFailure(window, names, kNotWritten);
    return StatusFailed;
  };
  OpenCatalog catalog;
  CatalogOpenRequest request = CatalogRequest(names, CatalogUpdate);
  if (catalog.Open(&request) < 0 || !catalog) {
    ShowFailure(window, names, kCatalogNotOpened);
    return StatusFailed;
  }
  OpenEntry entry;
  EntryRequest open = EntryRequestFor(catalog.get(), names, EntryUpdate);
  if (entry.Open(&open) != 0) {
    catalog.Close();
    ShowFailure(window, names, kEntryNotOpened);
    return StatusFailed;
  }
  if (EntryShown now; shown && (!ReadEntryShown(entry.get(), &now) || !SameShown(now, *shown))) {
    entry.Discard();
    catalog.Close();
    ShowFailure(window, names, kEntryChanged);
    return StatusFailed;
  }
  Status s = HostCatalogEntrySetAttr(0, entry.get(), EntryItemDescription, &description);
  // The host writes when the handles close: their answers say whether it did.
  const Status closed = entry.Commit();
  const Status released = catalog.Close();
  if (s == 0) s = closed != 0 ? closed : released;
  return s == 0 ? 0 : refused(s);
}

Status EntryPageCallback(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  auto& p = *static_cast<EntryPage*>(event->userData);
  switch (event->code) {
    case prop::NodeSetUp: return SetUpLabelValuePane(control, kLabelCapacity);
    case prop::NodeFill: return FillEntryNode(control, p);
    default: return StatusFailed;
  }
}

Status EntryDescriptionCallback(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData || (event->code != prop::RowPopup && event->code != prop::RowAct)) return 0;
  auto& p = *static_cast<EntryPage*>(event->userData);
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  SelectedRows selected(at.pane, true);
  if (selected.count() < 1) return 0;
  const std::string label = selected.Text(0, 0), value = selected.Text(0, 1);
  char own[kLabelCapacity];
  const int32_t ownLength = MessageText(own, kLabelCapacity, kDescriptionLabel);
  if (CompareBlankPadded(label.data(), static_cast<int64_t>(label.size()), own, ownLength) != 0) return 0;
  const bool writable = HostLibraryIsWritable(p.head.names.libref) != 0;
  if (event->code == prop::RowPopup ? !ChoseEdit(at.pane, writable) : !writable) return 0;
  const int32_t row = selected.numberCount() > 0 ? selected.Numbers()[0] : 0;
  return EditDescription(p, at.pane, at.window, row, View(own, ownLength), value);
}

Status EntryPropertiesCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                             int32_t count, CallbackHandle) {
  return CreatePage(kEntryPage, out, parent, word, list, count);
}

}  // namespace zolzu2
