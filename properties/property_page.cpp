/*
 * Holds what property pages share: creation, teardown, the attribute handlers and a few helpers
 * for names, messages and dates. CreatePage makes a record that begins with a PageHead, runs the
 * creation attributes over it, creates a property tree as its child and lets the class's build
 * finish the page; a failure on the way undoes what was made. Afterwards the handlers reach the
 * PageHead through the instance pointer, keep names and geometry in it, and pass geometry, state
 * and greying on to the child.
 */
#include "properties/property_page.h"

#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "host/library.h"
#include "host/sheet_messages.h"
#include "module/host_calls.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Valid only while a page's record starts with its PageHead, which CreatePage relies on as well.
PageHead& Page(void* instance) { return *static_cast<PageHead*>(instance); }

bool IsTextType(uint32_t type) { return type == AttrText || type == AttrTextAlt; }

// A name attribute's text, refused when it would not fit its field: a page must never
// show or act on a name other than the one it was given.
bool TakeText(const ControlAttribute& a, std::string_view* text) {
  // A null pointer with length 0 passes as an empty text; with a positive length it is refused, as
  // is a negative length.
  if (!IsTextType(a.valueType) || a.value < 0 || (a.value > 0 && !a.pointer)) return false;
  *text = std::string_view(static_cast<const char*>(a.pointer), static_cast<size_t>(a.value));
  return true;
}

// Stores into the blank-padded field; answers the entry's status.
uint32_t StoreName(const ControlAttribute& a, std::span<char> field, int16_t* length) {
  std::string_view text;
  if (!TakeText(a, &text)) return static_cast<uint32_t>(StatusAttributeUnsupported);
  // Only trailing blanks may be cut: 12 characters with 4 used fit an 8-byte field, while 9 used
  // are refused and the field keeps its old text.
  const int64_t used = TrimmedLength(text.data(), static_cast<int64_t>(text.size()));
  if (used > static_cast<int64_t>(field.size())) return static_cast<uint32_t>(StatusFieldOverflow);
  const std::string_view kept = text.substr(0, std::min(text.size(), field.size()));
  SetBlankPadded(field, kept);
  if (length) *length = static_cast<int16_t>(kept.size());
  return 0;
}

// A name code of the class: its entry's status, or StatusAttributeUnsupported.
uint32_t SetName(PageHead& p, const ControlAttribute& a) {
  PageNames& n = p.names;
  // The codes come from the page's class, so a name that one class stores is answered as
  // unsupported by another.
  switch (a.code) {
    case prop::Libref:
      if (p.codes & PageTakesLibref) return StoreName(a, n.libref, nullptr);
      break;
    case prop::MemberName:
      if (p.codes & PageTakesName) return StoreName(a, n.name, &n.nameLength);
      break;
    case prop::EntryName:
      if (p.codes & PageTakesEntry) return StoreName(a, n.entry, &n.entryLength);
      break;
    case prop::Type:
      if (p.codes & PageTakesType) return StoreName(a, n.type, nullptr);
      break;
    case prop::InnerControl:
      // Accepted but not stored: the page keeps the child it made itself.
      if (p.codes & PageAcceptsInner) return 0;
      break;
    case prop::BrowseOnly: {
      // The mode text comes as a terminated text; a counted one is taken too.
      std::string_view text;
      if (a.valueType == AttrTerminated && a.pointer) text = static_cast<const char*>(a.pointer);
      else if (!TakeText(a, &text)) break;
      if (!(p.codes & PageTakesBrowseOnly)) break;
      // Only a capital B at the start sets the mode; an empty text or a small b clears it.
      n.browseOnly = !text.empty() && text[0] == 'B' ? 1 : 0;
      return 0;
    }
    default:
      break;
  }
  return static_cast<uint32_t>(StatusAttributeUnsupported);
}

// The geometry the child is laid out in: the page's own.
void PassGeometry(PageHead& p) {
  if (!p.inner) return;
  ControlAttribute at[] = {AttrInt(attr::X, p.at.x), AttrInt(attr::Y, p.at.y), AttrInt(attr::Width, p.at.width),
                           AttrInt(attr::Height, p.at.height)};
  ControlSetAttributes(p.inner, at, 4);
}

}  // namespace

Status PageSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  PageHead& p = Page(instance);
  for (int32_t i = 0; list && i < count; ++i) {
    ControlAttribute& a = list[i];
    // Each entry carries its own answer. The function returns 0 even when some were refused, so a
    // caller has to look at the statuses, as CreatePage does.
    a.status = 0;
    if (p.at.Set(a)) continue;
    if (a.code == attr::Enabled) {
      p.value0 = static_cast<int16_t>(a.value);
    } else if (a.code == attr::Shown) {
      p.value61 = static_cast<int16_t>(a.value);
    } else {
      a.status = SetName(p, a);
    }
  }
  // During creation there is no child yet; CreatePage hands it the geometry itself.
  if (!p.core.creating) PassGeometry(p);
  return 0;
}

Status PageGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  PageHead& p = Page(instance);
  WalkAttributes(list, count, [&p](ControlAttribute& a) {
    if (p.at.Get(a)) return true;
    switch (a.code) {
      case attr::Enabled: a.value = static_cast<int16_t>(p.value0); return true;
      case attr::Shown: a.value = static_cast<int16_t>(p.value61); return true;
      case prop::InnerControl: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(p.inner)); return true;
      default: return false;
    }
  });
  return 0;
}

Status PageSetState(void* instance, int32_t flag) {
  // The flag is turned round for the child and PageGetState turns it back: 0 here sets 1 there,
  // which reads back as 0.
  ControlSetState(Page(instance).inner, flag == 0 ? 1 : 0);
  return 0;
}

Status PageSetGreyed(void* instance, int32_t value) {
  ControlSetGreyed(Page(instance).inner, value);
  return 0;
}

Status PageGetState(void* instance) { return ControlGetState(Page(instance).inner) == 0 ? 1 : 0; }

Status PageMethods(ControlHandle*, int32_t, ControlAttribute*, int32_t) { return DefaultMethodFail(); }
Status PageCleanupResources(ControlHandle*, ControlAttribute*, int32_t) { return DefaultMethodFail(); }
Status PageSetFocus(ControlHandle*) { return DefaultMethodFail(); }

bool IsProfileCatalog(const PageNames& n) {
  // The length must match too, so a longer name that merely begins like the profile catalog's is
  // not taken for it.
  return HostCompareText(n.libref, ProfileLibref, LibrefLength) == 0 &&
         n.nameLength == static_cast<int16_t>(sizeof ProfileCatalog - 1) &&
         HostCompareText(n.name, ProfileCatalog, n.nameLength) == 0;
}

void ShowMemberChangesNotSaved(HostFrame* window, Status why, const char* libref8, const char* name,
                               int32_t nameLength) {
  constexpr int32_t kNoteCapacity = 256;
  char note[kNoteCapacity];
  const int32_t length = MessageText(note, kNoteCapacity, msg::MemberChangesNotSaved, ins::Field(libref8, LibrefLength),
                                     ins::Text(name, nameLength));
  MessageBoxStatusNote(window, why, note, length);
}

Status PageDestroyCommon(PageHead& page) {
  // The child goes before the callback it was created with, and the record goes last, since both
  // are reached through it.
  DestroyChildren({&page.inner});
  // The tree's callback goes with the tree, though a page's Destroy is said to free no
  // handle: left to the owner, each page a session opens would keep one until it ends.
  ReleaseCallbacks({&page.events});
  ReleaseComposite(page.core);
  return 0;
}

Status PageDestroy(ControlHandle* control) { return PageDestroyCommon(*InstanceOf<PageHead>(control)); }

Status CreatePage(const PageClass& cls, ControlHandle** out, HostWindow* parent, uint32_t word,
                  ControlAttribute* list, int32_t count) {
  if (!out) return StatusFailed;
  CompositeCore* core = OpenComposite(parent, word, cls.recordSize, *cls.methods, [](void* p) { new (p) PageHead{}; });
  if (!core) return StatusFailed;
  // Every field a page does not set starts as zero.
  std::memset(reinterpret_cast<char*>(core) + sizeof(PageHead), 0, static_cast<size_t>(cls.recordSize) - sizeof(PageHead));
  PageHead& page = *reinterpret_cast<PageHead*>(core);
  page.codes = cls.codes;
  // The blanks go in before the creation attributes, so a name that is not given stays blank and a
  // given one is not wiped.
  std::memset(page.names.libref, ' ', sizeof page.names.libref);
  std::memset(page.names.name, ' ', sizeof page.names.name);
  std::memset(page.names.entry, ' ', sizeof page.names.entry);
  std::memset(page.names.type, ' ', sizeof page.names.type);
  ApplyCreationAttributes(page.core, list, count);
  bool fits = true;
  // Only a name too long for its field stops the page here; an unsupported entry does not.
  for (int32_t i = 0; list && i < count; ++i) fits = fits && list[i].status != static_cast<uint32_t>(StatusFieldOverflow);
  if (fits && cls.check && cls.check(page, parent) != 0) {
    AbandonComposite(page.core);
    return StatusFailed;
  }
  ControlAttribute child[] = {AttrInt(attr::X, page.at.x), AttrInt(attr::Y, page.at.y),
                              AttrInt(attr::Width, page.at.width), AttrInt(attr::Height, page.at.height),
                              AttrInt(attr::ViewMode, cls.treeViewMode)};
  // When a name did not fit, nothing more is created and the failure path runs without cls.check
  // having been called, so cls.release must cope with such a page.
  if (!fits || MakeAnyArgumentsCallback(&DefaultMethodFail, &page.events, HostOwnerOf()) != 0 || !page.events ||
      HostCreateControl(&page.inner, parent, nullptr, ClassPropertyTree, child, 5, page.events) != 0 || !page.inner) {
    ReleaseCallbacks({&page.events});
    page.inner = nullptr;
    if (cls.release) cls.release(page);
    AbandonComposite(page.core);
    return StatusFailed;
  }
  // The tree already exists when build runs; if build fails, the child, its callback, the class's
  // own data and the record are undone in that order.
  if (cls.build(page, parent, list, count) != 0) {
    DestroyChildren({&page.inner});
    ReleaseCallbacks({&page.events});
    if (cls.release) cls.release(page);
    AbandonComposite(page.core);
    return StatusFailed;
  }
  *out = page.core.handle;
  return 0;
}

DateTexts::DateTexts(HostFrame* window) : window_(window) {
  FormatDescriptor format{};
  // DATETIME is tried only when NLDATM cannot be had. The box appears only if both fail, and Of
  // then answers blanks.
  Status s = HostLookupFormat(Session(), "NLDATM", 6, FormatKindFormat, 0, &format);
  if (s != 0) s = HostLookupFormat(Session(), "DATETIME", 8, FormatKindFormat, 0, &format);
  if (s != 0) MessageBoxStatus(window, s);
  known_ = s == 0;
  id_ = format.formatId;
}

std::string DateTexts::Of(double value) const {
  char text[DateTextWidth];
  std::memset(text, ' ', sizeof text);
  // A value of 0 is shown as blanks rather than as a date, at the same DateTextWidth as a
  // formatted one.
  if (!known_ || value == 0) return std::string(text, sizeof text);
  NumericFormatRequest request{};
  request.width = DateTextWidth;
  request.text = text;
  request.textLength = DateTextWidth;
  request.value = &value;
  request.valueSize = sizeof value;
  request.owner = HostOwnerOf();
  if (const Status s = HostApplyNumericFormat(&request, id_); s != 0) MessageBoxStatus(window_, s);
  JustifyField(text, DateTextWidth, 'l');
  return std::string(text, sizeof text);
}

}  // namespace zolzu2
