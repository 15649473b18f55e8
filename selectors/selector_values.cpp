// What the selector dialog shows of the attributes its owner changed, the list attributes
// the selector keeps as value lists, and the split of a qualified name.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "host/messages.h"
#include "host/nodes.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "selectors/selector_record.h"

namespace zolzu2 {

// Entry types and names share one store, so giving either replaces the other. Catalog items are
// kept in another form and get null here, as do codes that are not lists.
SelectorValueList* SelectorStoreOf(SelectorControlRecord& r, int16_t code) {
  switch (code) {
    case attr::SelectorEngines: return &r.engines;
    case attr::SelectorEntryTypes:
    case attr::SelectorNames: return &r.names;
    case attr::SelectorMemberTypes: return &r.memberTypes;
    case attr::SelectorLibraries: return &r.libraries;
    case attr::SelectorFileValues: return &r.fileValues;
    default: return nullptr;
  }
}

namespace {

constexpr int32_t kListsTaken = 25;
// One byte less than the field; StorePart cuts longer text to this length.
constexpr int32_t kSplitTextMax = static_cast<int32_t>(sizeof(SplitPart::text)) - 1;

// These are the codes of SelectorStoreOf plus the catalog items. SelectorApplyListAttributes
// relies on that when it dereferences the store unchecked, so a code added here needs a store
// there or a branch of its own.
bool IsListCode(int16_t code) {
  switch (code) {
    case attr::SelectorEngines:
    case attr::SelectorEntryTypes:
    case attr::SelectorNames:
    case attr::SelectorMemberTypes:
    case attr::SelectorLibraries:
    case attr::SelectorCatalogItems:
    case attr::SelectorFileValues: return true;
    default: return false;
  }
}

void FreeCatalogList(MemoryPool* pool, SelectorCatalogList& list) {
  // The pointer is tested, not the count: CopyCatalogItems can leave an array whose count is 0
  // because each entry was skipped.
  if (list.items != nullptr) PoolFree(pool, list.items);
  list = SelectorCatalogList{};
}

// A code that is not a list matches neither line, so callers may pass any attribute code.
void FreeStore(SelectorControlRecord& r, int16_t code) {
  if (SelectorValueList* store = SelectorStoreOf(r, code)) FreeValueList(SelectorPool(&r), *store);
  if (code == attr::SelectorCatalogItems) FreeCatalogList(SelectorPool(&r), r.catalogItems);
}

// The owner's entries of a list attribute; none when the array is missing.
std::span<const TextItem> Entries(const ControlAttribute& a, int64_t* magnitude) {
  *magnitude = a.pointer != nullptr ? std::abs(static_cast<int64_t>(static_cast<int32_t>(a.value))) : 0;
  // The sign of the value means leave out and is not part of the size: a value of -3 gives three
  // entries. Callers that need the sign read it from the attribute again.
  return {static_cast<const TextItem*>(a.pointer), static_cast<size_t>(*magnitude)};
}

// Cuts text beyond the field and turns a negative length into 0. No terminator is written, so the
// part is to be read by its length.
void StorePart(SplitPart* part, const char* text, int32_t length) {
  part->length = std::clamp(length, 0, kSplitTextMax);
  if (part->length > 0) std::memcpy(part->text, text, static_cast<size_t>(part->length));
}

Status CopyCatalogItems(MemoryPool* pool, const ControlAttribute& a, SelectorCatalogList& into) {
  // Overwrites the list without freeing it, so the caller must have freed the old one. It also
  // means that a failed allocation leaves an empty list.
  into = SelectorCatalogList{};
  int64_t n = 0;
  std::span<const TextItem> given = Entries(a, &n);
  if (n == 0) return 0;
  // Sized for all entries given, though some may be skipped; made counts the slots really filled.
  auto* items = static_cast<SelectorCatalogItem*>(AllocatorAlloc(pool, n * int64_t{sizeof(SelectorCatalogItem)},
                                                                  PoolFlagsRecord));
  if (items == nullptr) return StatusFailed;
  int32_t made = 0;
  for (const TextItem& entry : given) {
    // Fresh parts for each entry, because SplitQualifiedName leaves the second one untouched when
    // there is nothing to split.
    SplitPart first{}, second{};
    const auto length = entry.text != nullptr ? static_cast<int32_t>(std::min<uint32_t>(entry.length, INT32_MAX)) : 0;
    const bool qualified = SplitQualifiedName(entry.text, length, &first, &second) == 2;
    const SplitPart& name = qualified ? second : first;
    // An unqualified name gets an empty libref, which is stored as all blanks below.
    const std::string_view libref(first.text, qualified ? TrimmedLength(first.text, first.length) : 0);
    // A part that does not fit its field would name another library or catalog.
    if (libref.size() > static_cast<size_t>(LibrefLength) || name.length > NameLength) continue;
    SelectorCatalogItem& item = items[made++];
    SetBlankPadded(item.libref, libref);
    item.nameLength = static_cast<uint16_t>(name.length);
    std::memcpy(item.name, name.text, static_cast<size_t>(name.length));
  }
  into.items = items;
  // The owner's sign is carried over to the number kept: a value of -3 with one entry skipped is
  // stored as -2.
  into.count = static_cast<int32_t>(a.value) < 0 ? -made : made;
  return 0;
}

}  // namespace

MemoryPool* SelectorPool(const SelectorControlRecord* record) { return WindowPool(record->parent); }

// Frees by the magnitude of the count, since a leave-out list has a negative one. The reset to an
// empty list makes a repeated call harmless, and makes a filter on this list keep everything.
void FreeValueList(MemoryPool* pool, SelectorValueList& list) {
  if (list.items != nullptr) {
    const int64_t n = std::abs(static_cast<int64_t>(list.count));
    for (int64_t i = 0; i < n; ++i)
      if (list.items[i].text != nullptr) PoolFree(pool, const_cast<char*>(list.items[i].text));
    PoolFree(pool, list.items);
  }
  list = SelectorValueList{};
}

// Copies the owner's entries, each cut to longest bytes, so the store does not depend on the
// owner's memory. The old content of into must be freed beforehand, as it is overwritten here.
Status CopyValueList(MemoryPool* pool, const ControlAttribute& a, SelectorValueList& into, uint32_t longest) {
  int64_t n = 0;
  std::span<const TextItem> given = Entries(a, &n);
  // The signed value is kept as the count, so the keep or leave-out meaning survives. A missing
  // array counts as 0 whatever the value says.
  into = SelectorValueList{n == 0 ? 0 : static_cast<int32_t>(a.value), nullptr};
  if (n == 0) return 0;
  into.items = static_cast<TextItem*>(AllocatorAlloc(pool, n * int64_t{sizeof(TextItem)}, PoolFlagsRecord));
  if (into.items == nullptr) {
    into.count = 0;
    return StatusFailed;
  }
  for (size_t i = 0; i < given.size(); ++i) {
    const uint32_t length = given[i].text != nullptr ? std::min(given[i].length, longest) : 0;
    // An entry without text still occupies its slot, so the count and the positions match the
    // owner's array.
    if (length == 0) continue;
    auto* text = static_cast<char*>(AllocatorAlloc(pool, length, PoolFlagsText));
    // The list is left partly filled with its full count. The caller has to pass it to
    // FreeValueList, as SelectorApplyListAttributes does.
    if (text == nullptr) return StatusFailed;
    std::memcpy(text, given[i].text, length);
    into.items[i] = TextItem{length, 0, text};
  }
  return 0;
}

Status SelectorFreeAttributeValues(SelectorControlRecord* record, const ControlAttribute* list, int32_t count) {
  for (int32_t i = 0; list != nullptr && i < count; ++i) FreeStore(*record, list[i].code);
  return 0;
}

Status SelectorApplyListAttributes(SelectorControlRecord* record, ControlAttribute* list, int32_t count) {
  SelectorControlRecord& r = *record;
  MemoryPool* pool = SelectorPool(record);
  int32_t taken = 0;
  // The old stores of the first 25 lists go before anything is copied. After a failure further
  // down, the lists not yet reached are therefore empty and no longer hold their former values.
  for (int32_t i = 0; i < count && taken < kListsTaken; ++i)
    if (IsListCode(list[i].code)) {
      FreeStore(r, list[i].code);
      ++taken;
    }
  Status ignored = 0;
  taken = 0;
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    if (!IsListCode(a.code)) continue;
    // A list past those taken is not dropped in silence: it is marked, and the answer
    // says that something was ignored.
    if (++taken > kListsTaken) {
      a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
      ignored = StatusAttributesIgnored;
      continue;
    }
    // A code given twice: the first copy goes before the second is made.
    FreeStore(r, a.code);
    if (a.code == attr::SelectorCatalogItems) {
      if (CopyCatalogItems(pool, a, r.catalogItems) != 0) return StatusFailed;
      continue;
    }
    SelectorValueList& store = *SelectorStoreOf(r, a.code);
    // Entry types are 8-byte names.
    const uint32_t longest = a.code == attr::SelectorEntryTypes ? 8 : UINT32_MAX;
    if (CopyValueList(pool, a, store, longest) != 0) {
      FreeValueList(pool, store);
      return StatusFailed;
    }
  }
  // One refresh after all lists are in place, and only if a list was given and the dialog has a
  // main list. A failed copy returns before this.
  if (taken > 0 && r.dialog != nullptr && r.dialog->mainList != nullptr)
    ControlMethods(r.dialog->mainList, BrowseRefresh, nullptr, 0);
  return ignored;
}

// Answers the number of parts. "WORK.DATA" gives WORK and DATA and answers 2; without a split the
// whole text goes to first, the answer is 1 and second is not written. Null text or a negative
// length counts as empty.
int32_t SplitQualifiedName(const char* text, int32_t length, SplitPart* first, SplitPart* second) {
  if (text == nullptr || length < 0) length = 0;
  auto find = [text, length](char c, int32_t from) -> int32_t {
    for (int32_t i = from; i < length; ++i)
      if (text[i] == c) return i;
    return -1;
  };
  const int32_t single = find('\'', 0), twin = find('"', 0);
  const int32_t opener = single < 0 ? twin : twin < 0 ? single : std::min(single, twin);
  const int32_t dot = find('.', 0);
  int32_t split = dot;
  // Quotes matter only when one comes before the first dot. In "lib.'a.b'n" the dot at 3 precedes
  // the quote at 4, so the plain split at 3 is already right.
  if (opener >= 0 && dot >= 0 && opener < dot && opener < length - 2) {
    // A leading name literal: the split is the first '.' after its closing quote and N.
    const char quote = text[opener];
    const uint8_t* up = Context()->upcaseTable;
    // From here on no split is assumed, so a literal that is never closed, or has no dot after it,
    // stays in one piece.
    split = -1;
    for (int32_t from = opener + 1;;) {
      const int32_t q = find(quote, from);
      // The closing quote needs a character after it for the tests below; a quote in last place
      // ends the search before text[q + 1] would be read past the end.
      if (q < 0 || q == length - 1) break;
      // A doubled single quote stands for one quote inside the literal, so both are skipped and
      // the search goes on.
      if (quote == '\'' && text[q + 1] == '\'') {
        from = q + 2;
      } else if (up[static_cast<uint8_t>(text[q + 1])] == 'N') {
        // For "'a.b'n.c" the quote at 4 is followed by n, so the split is the dot at 6, not the
        // one at 2: the parts are "'a.b'n" and "c".
        split = find('.', q + 1);
        break;
      } else {
        from = q + 1;
      }
    }
  }
  if (split < 0) {
    StorePart(first, text, length);
    return 1;
  }
  StorePart(first, text, split);
  StorePart(second, text + split + 1, length - split - 1);
  return 2;
}

// ---- the dialog shows the changes ----

namespace {

bool FixedSizeDisplay() {
  const DisplayRecord* d = HostDisplayContext();
  return d != nullptr && (d->flags & DisplayFixedSize) != 0;
}


// The attribute is taken by value, so what the call writes into it stays in this copy. A child
// that does not exist counts as success.
Status SetOne(ControlHandle* child, ControlAttribute a) {
  return child != nullptr ? ControlSetAttributes(child, &a, 1) : 0;
}

// The icon form of a button, or its text form when the icon form was not made.
ControlHandle* Either(ControlHandle* icon, ControlHandle* text) { return icon != nullptr ? icon : text; }

// Enabled or Shown on the buttons, by their rules; answers the OR of the Shown calls.
Status ApplyToButtons(const SelectorControlRecord& r, const SelectorDialogRecord& d, int16_t code, int16_t value) {
  const bool shown = code == attr::Shown;
  const bool browsing = d.kind == DialogEntry || d.kind == DialogMember;
  const bool open = r.mode == SelectorModeOpen;
  const ControlAttribute a = AttrI16(code, value);
  Status counted = 0;
  auto send = [&](ControlHandle* button) {
    const Status s = SetOne(button, a);
    // Only Shown calls are added to the answer; the status of an Enabled call is dropped here.
    if (shown) counted |= s;
  };
  if (browsing) {
    send(Either(d.goUp, d.goUpText));
    // On the fixed-size display the text form of Toggle Details stays as it is.
    send(d.toggleDetails != nullptr ? d.toggleDetails : FixedSizeDisplay() ? nullptr : d.toggleDetailsText);
  }
  if (r.createLibrary) send(Either(d.createLibrary, d.createLibraryText));
  if (browsing && shown) {
    send(Either(d.createCatalog, d.createCatalogText));
    // Nothing is created in Open mode: the icon form shows greyed.
    if (open && d.createCatalog != nullptr) ControlSetGreyed(d.createCatalog, 1);
  } else if (browsing && !open && r.catalogItems.count == 0) {
    send(Either(d.createCatalog, d.createCatalogText));
  }
  if (r.ownButtons && shown) {
    send(d.ok);
  } else if (r.ownButtons && d.ok != nullptr && value == 0 && ControlGetState(d.ok) == 0) {
    ControlSetGreyed(d.ok, 1);
  }
  return counted;
}

Status ApplyToCommonChildren(const SelectorControlRecord& r, const SelectorDialogRecord& d, ControlAttribute* list,
                             int32_t count) {
  // Cancel and Browse appear only if the selector has its own buttons, Browse in the library
  // dialog alone. Null entries are skipped in the loop.
  ControlHandle* const children[] = {
      d.heading,   d.nameLabel,  d.descriptionLabel, d.typeLabel,
      d.typeList,  d.nameField,  d.descriptionField, d.mainList,
      r.ownButtons ? d.cancel : nullptr,
      r.ownButtons && d.kind == DialogLibrary ? d.browse : nullptr,
  };
  Status s = 0;
  for (ControlHandle* child : children)
    if (child != nullptr) s |= ControlSetAttributes(child, list, count);
  return s;
}

void LabelOk(const SelectorControlRecord& r, const SelectorDialogRecord& d) {
  char label[SelectorLabelMax + 1];
  const int32_t n = r.mode == SelectorModeOpen   ? SelectorLabel(msg::SelectorOpenLabel.number, "Open", label)
                    : r.mode == SelectorModeSave ? SelectorLabel(msg::SelectorSaveLabel.number, "Save", label)
                                                 : SelectorLabel(msg::SelectorOkLabel.number, "Ok", label);
  // The label is not terminated and lives in this function's buffer, so its length n is passed
  // with it.
  SetOne(d.ok, ControlAttribute{attr::Text, 0, AttrTextAlt, 0, 0, n, label});
}

// Codes that change the dialog's geometry or which controls it holds, after which the layout has
// to be worked out again.
bool LaysOut(int16_t code) {
  switch (code) {
    case attr::X:
    case attr::Y:
    case attr::Width:
    case attr::Height:
    case attr::SelectorMode:
    case attr::SelectorOwnerHook:
    case attr::SelectorCreateLibrary:
    case attr::SelectorAcceptNew:
    case attr::SelectorAcceptNewEntry:
    case attr::SelectorOwnButtons:
    case attr::SelectorOption8239:
    case attr::SelectorOption8240: return true;
    default: return false;
  }
}

}  // namespace

// Fills the buffer from the message catalog, or from the literal when the catalog has no usable
// text. The buffer needs room for SelectorLabelMax bytes; longer text is cut, no terminator is
// added, and the answer is the length.
int32_t SelectorLabel(int32_t id, const char* literal, char* buffer) {
  const char* text = nullptr;
  int32_t length = 0;
  if (HostMessageTextPointer(msg::SelectorSet, id, &text, &length) != 0 || text == nullptr || length <= 0) {
    text = literal;
    length = static_cast<int32_t>(StrLenSafe(literal));
  }
  length = std::min(length, SelectorLabelMax);
  std::memcpy(buffer, text, static_cast<size_t>(length));
  return length;
}

Status SelectorApplyAttributes(SelectorControlRecord* record, ControlAttribute* list, int32_t count) {
  const SelectorControlRecord& r = *record;
  // Stands in while there is no dialog. Its control handles are null, so the helpers that take d
  // skip their work and need no test of their own.
  const SelectorDialogRecord none{};
  const SelectorDialogRecord& d = r.dialog != nullptr ? *r.dialog : none;
  // Counts and the common children's Enabled and Shown wait for the end of the list.
  std::vector<int64_t> counts;
  std::vector<ControlAttribute> flags;
  Status s = 0;
  bool relayout = false;
  for (int32_t i = 0; i < count; ++i) {
    const ControlAttribute& a = list[i];
    switch (a.code) {
      case attr::Enabled:
      case attr::Shown:
        // Buttons are handled at once, in list order, because each has its own rule. The same
        // value is also queued for the other children, which get all flags in one call.
        s |= ApplyToButtons(r, d, a.code, static_cast<int16_t>(a.value));
        flags.push_back(AttrI16(a.code, static_cast<int16_t>(a.value)));
        break;
      case attr::SelectorCount: counts.push_back(a.value); break;
      case attr::SelectorHeading: {
        // Changed in a copy, so the owner's list keeps its own code and value.
        ControlAttribute text = a;
        text.code = attr::Text;
        // The value is the text's length: 300 with a limit of 80 becomes 80, and a negative length
        // or limit becomes 0.
        text.value = std::clamp<int64_t>(a.value, 0, std::max(d.headingLimit, 0));
        SetOne(d.heading, text);
        break;
      }
      case attr::SelectorMode:
        if (r.ownButtons) LabelOk(r, d);
        relayout = true;
        break;
      default: relayout = relayout || LaysOut(a.code); break;
    }
  }
  for (int64_t n : counts) {
    ControlAttribute inner = AttrQuery(attr::BrowseInnerList, AttrPointer);
    if (d.mainList != nullptr) ControlGetAttributes(d.mainList, &inner, 1);
    auto* rows = static_cast<ControlHandle*>(AttrValuePointer(inner));
    // Without the inner list the function ends here, so the queued flags and the layout below are
    // not carried out.
    if (rows == nullptr) return StatusFailed;
    // More than one item may be chosen: the list takes several selected rows.
    ControlAttribute look = AttrInt(attr::ListLook, n > 1 ? BrowseSeveralSelected : 0);
    ControlSetAttributes(rows, &look, 1);
  }
  if (!flags.empty()) s |= ApplyToCommonChildren(r, d, flags.data(), static_cast<int32_t>(flags.size()));
  // Layout runs once however many codes asked for it, and after the flags, so it works with the
  // children's new state.
  if (relayout && r.dialog != nullptr) SelectorDialogLayout(r.dialog);
  return s;
}

}  // namespace zolzu2
