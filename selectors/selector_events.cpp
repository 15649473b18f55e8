// The selector dialog's name and description fields and its main list: they keep OK in
// step with what is typed and selected, make Enter and a double-click act, and put the
// selected name (and an entry's description) into the fields.
#include <algorithm>
#include <cstring>

#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "selectors/selector_record.h"
#include "host/selector_numbers.h"

namespace zolzu2 {

namespace {

// The list handler lets only kSelected and kOpened through to ListEvent. kAccept is both the kind
// handed to the OK button's action and the kind on which the description field's text is stored.
constexpr uint32_t kTextChanged = 2, kEnter = 3, kSelected = 1, kPopup = 5, kOpened = 9, kAccept = SelectorAcceptEvent;
constexpr int16_t kFoundByList = 1000;
constexpr int32_t kModeLimit = 3, kSplitParts = 4;

// Null when the event, its data or the dialog's control record is missing, so a handler that gets
// a dialog back may use d->control unchecked.
SelectorDialogRecord* DialogOf(const ControlEvent* event) {
  auto* d = event != nullptr ? static_cast<SelectorDialogRecord*>(event->data) : nullptr;
  return d != nullptr && d->control != nullptr ? d : nullptr;
}

// Enter in the name or description field: OK for a choice of one, else the typed name
// opens its place or selects its row.
void EnterName(SelectorDialogRecord& d) {
  ChildText name(d.nameField);
  if (name.Blank()) return;
  if (d.control->count == 1) {
    // The event is built here because the action expects one, with the dialog as its data, just as
    // DialogOf reads it.
    ControlEvent ok{kAccept, 0, &d, 0};
    SelectorButtonAction(d.ok, &ok, nullptr, 0);
  } else {
    SelectorResolveName(&d, name.data(), name.size(), 1, nullptr, nullptr, nullptr);
  }
}

// Whether the place shown suits the dialog: its items are what the dialog chooses.
bool Suits(const SelectorDialogRecord& d, const BrowsePlaceInfo& place) {
  return (d.kind == DialogMember && place.kind == BrowsePlaceLibrary) ||
         (d.kind == DialogEntry && place.kind == BrowsePlaceCatalog);
}

// The selected entry's description into the description field.  The catalog that will
// not open answers its status; an entry that will not open is reported and the field
// stays as it was.
Status ReadDescription(SelectorDialogRecord& d, const BrowsePlaceInfo& place, const TextItem& name,
                       const TextItem& type) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, place.libref, LibrefLength);
  request.name.length = static_cast<int16_t>(std::min<int32_t>(place.catalogLength, NameLength));
  std::memcpy(request.name.text, place.catalog, sizeof request.name.text);
  request.mode = CatalogRead;
  OpenCatalog catalog;
  // A negative status goes back as it is; any other status without an open catalog becomes
  // StatusFailed, so 0 from this function never means that the catalog stayed shut.
  if (const int32_t s = catalog.Open(&request); s < 0 || !catalog) return s < 0 ? s : StatusFailed;
  EntryRequest entry{};
  entry.catalog = catalog.get();
  entry.name.length = static_cast<int16_t>(std::min<uint32_t>(name.length, NameLength));
  if (name.text != nullptr) std::memcpy(entry.name.text, name.text, static_cast<size_t>(entry.name.length));
  // The type is blank-padded: a type shorter than the field keeps blanks after its text, and a
  // missing one stays all blank.
  std::memset(entry.type, ' ', sizeof entry.type);
  if (type.text != nullptr) std::memcpy(entry.type, type.text, std::min<size_t>(type.length, sizeof entry.type));
  entry.mode = EntryRead;
  OpenEntry opened;
  if (const Status s = opened.Open(&entry); s != 0) {
    // Reported here and answered with 0, so the caller carries on to its own Report instead of
    // stopping.
    HostReportReturnCode(0, s);
    return 0;
  }
  EntryItemText description{};
  if (HostCatalogEntryAttr(opened.get(), EntryItemDescription, &description) == 0)
    SelectorSetText(d.descriptionField, description.text, description.length);
  return 0;
}

// Handles one list event and is then discarded. Run picks the path; the steps gather code_,
// enabled_ and status_, and Report spends them on the buttons, the owner and the return value.
class ListEvent {
 public:
  ListEvent(SelectorDialogRecord& d, ControlEvent& event) : d_(d), r_(*d.control), kind_(event.kind) {}

  Status Run(bool programmatic) {
    // With the display flag off, a programmatic selection skips the field clearing and the place
    // lookup, so a name already in the field survives; only the buttons and the owner hear of it.
    if (programmatic && (Display().flags & DisplayListsOpenPlaces) == 0) {
      code_ = SelectorKindCode(d_.kind);
      return Report();
    }
    // Both fields are emptied before the rows are looked at, so a path that finds nothing to show
    // leaves them blank and not with the previous row's text.
    SelectorSetText(d_.nameField, "", 0);
    SelectorSetText(d_.descriptionField, "", 0);
    hasPlace_ = SelectorCurrentPlace(d_, &place_);
    if (d_.kind == DialogLibrary || d_.kind == DialogFile || (hasPlace_ && Suits(d_, place_))) {
      code_ = SelectorKindCode(d_.kind);
    } else {
      if (!hasPlace_ || (place_.kind != BrowsePlaceLibrary && place_.kind != BrowsePlaceCatalog)) enabled_ = 0;
      // code_ is still 0 here, so Update ends without Report, and neither the buttons nor the
      // owner are touched.
      if (kind_ == kSelected) return r_.count > 0 ? Update() : 0;
      return OpenPlace();
    }
    // With a count of 1, selecting a row is already the choice; with a count of 5, selecting goes
    // to Update and only opening a row comes here. With a count of 0 both fall through to Report.
    if ((kind_ == kOpened && r_.count > 0) || (kind_ == kSelected && r_.count == 1)) return Chosen();
    if (kind_ == kSelected && r_.count > 1) return Update();
    return Report();
  }

 private:
  // code_ is set only when the place suits the dialog's kind, or when the kind needs no place.
  bool Known() const { return code_ != 0; }

  // A selection among several allowed: the name field shows one selected name.
  Status Update() {
    ControlHandle* inner = SelectorChildOf(d_.mainList, attr::BrowseInnerList);
    if (inner == nullptr) return Known() ? Report() : 0;
    SelectedRowCells rows(inner);
    const bool shown = d_.kind == DialogLibrary || (hasPlace_ && Suits(d_, place_));
    // With two or more rows selected no single name stands for them, so the name field stays as
    // Run cleared it.
    if (rows.count() == 1 && shown) {
      const TextItem name = rows.cell(0, 0);
      SelectorSetText(d_.nameField, name.text, static_cast<int32_t>(name.length));
    }
    if (rows.count() == 0) enabled_ = 0;
    if (rows.count() > 0 && Describes()) {
      // A failure is kept in status_ and returned by Report after the buttons are set, whereas
      // Chosen returns it at once.
      if (const Status s = ReadDescription(d_, place_, rows.cell(0, 0), rows.cell(0, 2))) status_ = s;
    }
    return Known() ? Report() : 0;
  }

  // One row chosen, or a row opened: its name (as a name literal where needed) goes into
  // the name field.
  Status Chosen() {
    ControlHandle* inner = SelectorChildOf(d_.mainList, attr::BrowseInnerList);
    SelectedRowCells rows(inner);
    if (rows.count() == 0) {
      enabled_ = 0;
      return Report();
    }
    const TextItem name = rows.cell(0, 0);
    const int32_t length = static_cast<int32_t>(name.length);
    MemoryPool* pool = WindowPool(r_.parent);
    // The 31 bytes beyond the name leave room for what quoting adds: a name of 8 gets 39 bytes,
    // and the same bound is passed to QuoteNameLiteral.
    auto* quoted = pool != nullptr ? static_cast<char*>(AllocatorAlloc(pool, length + 31, PoolFlagsText)) : nullptr;
    if (quoted == nullptr) return StatusFailed;
    uint32_t quotedLength = 0;
    QuoteNameLiteral(name.text, length, quoted, length + 31, &quotedLength, 1);
    // When quoting yields nothing for a name that has text, the plain name is used; it fits
    // because the buffer is longer than the name.
    if (quotedLength == 0 && length > 0) {
      std::memcpy(quoted, name.text, static_cast<size_t>(length));
      quotedLength = static_cast<uint32_t>(length);
    }
    SelectorSetText(d_.nameField, quoted, static_cast<int32_t>(quotedLength));
    PoolFree(pool, quoted);
    if (rows.count() == 1 && Describes()) {
      // The place is stored in the record before the description is read, so it stays there even
      // if that read fails.
      std::memcpy(r_.currentLibrary.text, place_.libref, LibrefLength);
      r_.currentCatalog.length = static_cast<int16_t>(std::min<int32_t>(place_.catalogLength, NameLength));
      std::memcpy(r_.currentCatalog.text, place_.catalog, sizeof r_.currentCatalog.text);
      // Returning here skips Report: OK keeps its state and the owner is not told of the choice.
      if (const Status s = ReadDescription(d_, place_, name, rows.cell(0, 2)); s != 0) return s;
    }
    return Report();
  }

  // True only with a catalog shown, so callers may use place_ without testing hasPlace_
  // themselves.
  bool Describes() const {
    return d_.kind == DialogEntry && r_.descriptionOption != 0 && SaveMode(r_) && hasPlace_ &&
           place_.kind == BrowsePlaceCatalog;
  }

  Status Report() {
    if (r_.ownButtons != 0) {
      SelectorSetOne(d_.ok, AttrI16(attr::Enabled, static_cast<int16_t>(enabled_)));
      SelectorSetOne(d_.advanced, AttrI16(attr::Enabled, static_cast<int16_t>(enabled_)));
    }
    // Opening a row acts as OK when the dialog has its own buttons and a row is selected. Without
    // them, the same event kind goes to the control itself. A plain selection gets this far only
    // when noOwnButtons is set.
    if (r_.count > 0 && (r_.noOwnButtons != 0 || kind_ == kOpened)) {
      ControlAttribute told = AttrInt(attr::ByPosition, code_);
      if (r_.ownButtons != 0) {
        if (SelectorIntOf(SelectorChildOf(d_.mainList, attr::BrowseInnerList), attr::SelectionCount) > 0) {
          ControlEvent ok{kAccept, 0, &d_, 0};
          SelectorButtonAction(d_.ok, &ok, &told, 1);
        }
      } else {
        ControlEvent same{kind_, 0, &d_, 0};
        SelectorButtonAction(r_.handle, &same, &told, 1);
      }
    }
    return status_;
  }

  // A library or catalog opened on the fixed-size display, where the list leaves it to
  // the dialog.
  Status OpenPlace() {
    if (!FixedSizeDisplay()) return StatusNotSupported;
    ControlHandle* inner = SelectorChildOf(d_.mainList, attr::BrowseInnerList);
    ControlHandle* tree = SelectorChildOf(d_.mainList, attr::BrowsePlaces);
    void* current = SelectorChildOf(tree, attr::BrowsePlace);
    SelectedRowCells rows(inner);
    if (tree == nullptr || current == nullptr || rows.count() == 0) return StatusNotSupported;
    const TextItem type = rows.cell(0, 2), name = rows.cell(0, 0);
    // For a row of catalog type the current place is opened first, so that the find below runs on
    // the opened place.
    if (SelectorIsCatalogType(type)) {
      ControlAttribute open = AttrPtr(attr::ByPosition, current);
      ControlMethods(tree, BrowseOpenPlace, &open, 1);
    }
    void* found = SelectorFindPlace(tree, BrowseFindPlace, current, name.text, static_cast<int32_t>(name.length),
                                    d_.filterCallback);
    if (found == nullptr) return StatusNotSupported;
    ControlAttribute made = AttrPtr(attr::BrowsePlace, found);
    ControlMethods(tree, BrowseMakeCurrent, &made, 1);
    return 0;
  }

  SelectorDialogRecord& d_;
  SelectorControlRecord& r_;
  uint32_t kind_;
  BrowsePlaceInfo place_{};
  bool hasPlace_ = false;
  int32_t code_ = 0;
  int32_t enabled_ = 1;
  Status status_ = 0;
};

}  // namespace

Status SelectorNameFieldEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  SelectorDialogRecord* d = DialogOf(event);
  if (d == nullptr) return 0;
  const SelectorControlRecord& r = *d->control;
  // On the fixed-size display Enter only ungreys OK; elsewhere it acts on the name at once.
  if (event->kind == kEnter) {
    if (FixedSizeDisplay()) {
      SelectorGreyAccept(*d, false);
      return 0;
    }
    EnterName(*d);
    return 0;
  }
  if (event->kind != kTextChanged || r.mode > kModeLimit || r.ownButtons == 0) return 0;
  ChildText text(d->nameField);
  if (text.Blank()) {
    SelectorGreyAccept(*d, true);
    return 0;
  }
  BrowsePlaceInfo place{};
  const bool whole = d->kind == DialogLibrary || d->kind == DialogFile;
  // Without a current place only a library or file name can ungrey OK; for members and entries the
  // button keeps its state.
  if (!SelectorCurrentPlace(*d, &place)) {
    if (whole) SelectorGreyAccept(*d, false);
    return 0;
  }
  int32_t parts = 0;
  CountedName split[kSplitParts];
  // A name that will not split counts as 0 parts, so only the place shown, or a library or file
  // dialog, can then ungrey OK.
  if (HostSplitName(4, text.data(), text.size(), &parts, kSplitParts, split) != 0) parts = 0;
  bool ungrey = whole;
  // A name of 3 or 4 parts says where the entry lives and is enough anywhere; one of 1 or 2 parts
  // needs a catalog on show.
  if (d->kind == DialogEntry) ungrey = place.kind == BrowsePlaceCatalog || parts == 3 || parts == 4;
  // Two parts name the library as well as the member, so they suffice whatever place is shown.
  if (d->kind == DialogMember) ungrey = parts == 2 || place.kind == BrowsePlaceLibrary;
  SelectorGreyAccept(*d, !ungrey);
  return 0;
}

Status SelectorDescriptionEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  SelectorDialogRecord* d = DialogOf(event);
  if (d == nullptr) return 0;
  SelectorControlRecord& r = *d->control;
  if (event->kind == kAccept) {
    ChildText name(d->nameField);
    // With no name nothing is being accepted, and the description already in the record is left
    // alone.
    if (name.size() == 0) return 0;
    ChildText description(d->descriptionField);
    // Longer text is cut at SelectorDescriptionMax. No terminator is written, so readers must go
    // by descriptionLength.
    r.descriptionLength = static_cast<int16_t>(std::min<int32_t>(description.size(), SelectorDescriptionMax));
    std::memcpy(r.description, description.data(), static_cast<size_t>(r.descriptionLength));
  } else if (event->kind == kEnter) {
    if (FixedSizeDisplay()) {
      SelectorGrey(d->ok, false);
      return 0;
    }
    EnterName(*d);
  }
  return 0;
}

Status SelectorListEvent(ControlHandle*, ControlEvent* event, ControlAttribute* list, int32_t count) {
  SelectorDialogRecord* d = DialogOf(event);
  if (d == nullptr) return StatusNotSupported;
  const SelectorControlRecord& r = *d->control;
  if (event->kind == kPopup) return r.catalogItems.count == 0 ? StatusNotSupported : 0;
  if (event->kind != kSelected && event->kind != kOpened) return StatusNotSupported;
  // The owner's callback runs before the dialog reacts and gets a copy, so changing the kind there
  // does not alter which path ListEvent takes.
  if (r.ownerCallback != nullptr && r.ownerHook != nullptr) {
    ControlEvent copy = *event;
    InvokeCallback<ControlEventCallback>(r.ownerCallback, r.handle, &copy, list, count);
  }
  // An event without attributes, or whose first attribute has code 1000, counts as programmatic.
  const bool programmatic = list == nullptr || count <= 0 || list[0].code == kFoundByList;
  ControlEvent own = *event;
  return ListEvent(*d, own).Run(programmatic);
}

}  // namespace zolzu2
