// The selector controls' record and the record of the Open/Save selector dialog that each
// of them carries, with the routines of the folder that work on them.  The control record
// and the dialog record point at each other; everything either holds comes from the pool
// of the selector's parent window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/attributes.h"
#include "host/records.h"
#include "host/selectors.h"
#include "host/windows.h"

namespace zolzu2 {

// The kind of a selector dialog: the class of the selector control that builds it.
enum DialogKind : uint32_t {
  DialogEntry = ClassEntrySelector,
  DialogLibrary = ClassLibrarySelector,
  DialogMember = ClassMemberSelector,
  DialogFile = ClassFileSelector,
};

// A stored list attribute: the count keeps the sign the owner gave it; the entries and
// their texts (exactly `length` bytes each, not terminated) are the record's own.
struct SelectorValueList {
  int32_t count;
  TextItem* items;  // |count| entries; null when the count is 0
};
struct SelectorCatalogList {
  int32_t count;  // items made, with the sign of the count given
  SelectorCatalogItem* items;
};

inline constexpr int32_t SelectorDescriptionMax = 256;

struct SelectorDialogRecord;

struct SelectorControlRecord {
  // The geometry comes first, where the record's readers expect it.
  uint32_t x;
  uint32_t y;
  int32_t width;   // pixels; the dialog sizes 0 and small values
  int32_t height;
  uint32_t mode;  // SelectorModeValue
  uint32_t enabled;  // attribute Enabled
  uint32_t shown;    // attribute Shown
  uint32_t building;  // the create routine applies its creation attributes
  char* heading;      // the record's copy of the heading text
  uint32_t headingLength;
  int32_t count;  // items the user may choose; 1: one
  uint32_t createLibrary;  // option 8222; the file selector keeps 8225 here
  uint32_t fileOption;     // the file selector's answer to 8225
  uint32_t acceptNew;      // 8223
  uint32_t acceptNewEntry;  // 8224
  uint32_t descriptionOption;  // 8248
  uint32_t ownButtons;  // 8238
  uint32_t option8239;
  uint32_t option8240;
  uint32_t noOwnButtons;  // the inverse of ownButtons
  uint32_t dialogState;
  void* ownerHook;
  void* ownerData;
  CallbackHandle ownerCallback;
  ControlHandle* handle;
  HostWindow* parent;
  uint32_t cellWidth;
  uint32_t cellHeight;
  TextItem* returnedFirstCells;  // lists GetAttributes handed out last, by code ...
  TextItem* returnedThirdCells;
  Name8 currentLibrary;
  CountedName currentCatalog;
  TextItem* returnedMembers;
  int16_t descriptionLength;
  char description[SelectorDescriptionMax];
  TextItem* returnedDescriptions;
  int32_t unreadDescription;  // the chosen row whose description could not be read, or -1
  TextItem* returnedEntries;
  TextItem* returnedTypes;
  SelectorValueList engines;      // 8215
  SelectorValueList memberTypes;  // 8218
  SelectorValueList names;        // 8216 and 8217
  SelectorValueList fileValues;   // 8236
  SelectorValueList libraries;    // 8234
  SelectorCatalogList catalogItems;  // 8235
  SelectorValueList initialLibraries;  // 8228
  Name8 defaultLibrary;                // 8227
  SelectorValueList initialFiles;      // 8232
  CountedName catalogName;             // 8229
  SelectorValueList initialEntries;    // 8231
  SelectorValueList initialMembers;    // 8230
  char* fullName;  // answer of SelectorFullName, kept until it is asked again
  SelectorDialogRecord* dialog;
  uint32_t dialogBuilt;
  ControlMethodTable methods;
};
static_assert(offsetof(SelectorControlRecord, x) == 0 && offsetof(SelectorControlRecord, y) == 4);
static_assert(offsetof(SelectorControlRecord, width) == 8 && offsetof(SelectorControlRecord, height) == 12);

// A cell of the dialog's result table, or an item of one of its lists.
using SelectorCell = TextItem;

struct SelectorDialogRecord {
  DialogKind kind;
  ControlHandle* heading;
  ControlHandle* nameLabel;
  ControlHandle* descriptionLabel;
  ControlHandle* typeLabel;
  ControlHandle* typeList;
  ControlHandle* nameField;
  ControlHandle* mainList;
  ControlHandle* goUp;
  ControlHandle* goUpText;
  ControlHandle* createLibrary;
  ControlHandle* createLibraryText;
  ControlHandle* createCatalog;
  ControlHandle* createCatalogText;
  ControlHandle* toggleDetails;
  ControlHandle* toggleDetailsText;
  ControlHandle* cancel;
  ControlHandle* ok;
  ControlHandle* advanced;
  ControlHandle* browse;
  ControlHandle* descriptionField;
  uint64_t handlerRegistration;
  SelectorControlRecord* control;
  void* notificationData;
  CallbackHandle notificationCallback;
  SelectorCell** resultRows;  // rows of `resultCells` cells each, a row one block with its texts
  int32_t resultRowCount;
  int32_t resultCells;
  HostOwner* poolOwner;
  int32_t headingLimit;  // the heading text is cut to this length
  SelectorCell* typeItems;
  int32_t typeItemCount;
  char enginesAll[256];
  int32_t enginesAllLength;
  char typesAll[256];
  int32_t typesAllLength;
  int32_t accepted;
  uint64_t notificationHandle;
  ControlHandle** focusRing;
  int32_t focusRingCount;
  // The dialog's callbacks, made once and released with it.
  CallbackHandle handlerCallback;
  CallbackHandle buttonCallback;
  CallbackHandle nameFieldCallback;
  CallbackHandle descriptionCallback;
  CallbackHandle listCallback;
  CallbackHandle typeCallback;
  CallbackHandle filterCallback;
  // The frame told to watch notificationHandle; it forgets it when the dialog goes.
  HostFrame* queueFrame;
  int32_t rebuilt;  // the type lists were built again once for want of items
};

// ---- the selector controls (selector_control.cpp, selector_attributes.cpp) ----

// What tells the four selectors apart besides their class: the attributes they take and
// answer, their initial values and the length they keep of an initial name.
struct SelectorVariant {
  uint8_t column;  // SelectorColumn: its column of the attribute table
  uint32_t createLibrary;
  uint32_t fileOption;
  uint32_t acceptNew;
  uint32_t longestInitialName;
};
enum SelectorColumn : uint8_t { ColumnLibrary = 1, ColumnEntry = 2, ColumnFile = 4, ColumnMember = 8 };

// The methods that read and write a selector's attributes, and give back what it holds.
Status SelectorSetAttributes(const SelectorVariant& v, SelectorControlRecord& r, ControlAttribute* list, int32_t count);
Status SelectorGetAttributes(const SelectorVariant& v, SelectorControlRecord& r, ControlAttribute* list, int32_t count);
// With no list: everything the selector holds.
Status SelectorCleanupResources(const SelectorVariant& v, SelectorControlRecord& r, const ControlAttribute* list,
                                int32_t count);

// The dialog tells the selector's owner through this: the event's data becomes the owner
// data, and the owner callback, when there is one, gets the event.
Status SelectorNotifyOwner(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);

// ---- the choice handed to the owner (selector_readback.cpp) ----

// A list of one cell of every result row (its texts copied), kept in `returned` in place
// of the one returned before: StatusListReturned, 0 when nothing was chosen, StatusFailed
// without memory.
Status SelectorReturnCells(SelectorControlRecord& r, TextItem*& returned, int32_t cell, ControlAttribute& a);
// The chosen members' descriptions; a host failure while reading them ends the call.
Status SelectorReturnDescriptions(SelectorControlRecord& r, ControlAttribute& a);
// library.[catalog.]name.type of the first chosen item.
Status SelectorReturnFullName(SelectorControlRecord& r, bool withCatalog, ControlAttribute& a);
// The library (SelectorChosenLibrary) or catalog the choice was made in.
void SelectorReturnPlace(SelectorControlRecord& r, int16_t code, ControlAttribute& a);

// ---- the dialog (selector_dialog.cpp) ----

// Builds the dialog for the control in its parent window and starts it: StatusFailed when
// there is no parent, no record could be had, or a child could not be made.  The dialog
// opens at its initial library or catalog with the initial names selected.
Status SelectorDialogRun(HostWindow* parent, SelectorControlRecord* record, DialogKind kind, void* notificationData,
                         CallbackHandle notificationCallback);
// Opens the initial place and selects the initial names (or, saving one new entry, offers
// its name); the dialog counts as built afterwards, whatever was found.
void SelectorPreselect(SelectorDialogRecord* dialog);
// Makes the children in the selector's parent window, hidden, and the focus ring.
Status SelectorDialogCreate(SelectorDialogRecord* dialog);
// Lays the children out in the selector's area.
Status SelectorDialogLayout(SelectorDialogRecord* dialog);
// The parent window's events: the focus ring, a new layout, or the main list's turn.
Status SelectorDialogHandler(HostWindow* window, void* dialog, int32_t event);
// Answers 1 whatever it is given: a filter that keeps everything.
Status DefaultTrueCallback();
// Fills the type list (types or engines) and filters the main list by its first choice.
Status SelectorTypeLists(SelectorDialogRecord* dialog);
// The type list's callback: the chosen item becomes the main list's filter.
Status SelectorTypeChosen(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
// The callbacks of the buttons, the name and description fields and the main list.
Status SelectorButtonAction(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
Status SelectorNameFieldEvent(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
Status SelectorDescriptionEvent(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
Status SelectorListEvent(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
// A text of the selector set, or the literal when the catalog has none; at most 255 bytes
// into the buffer, whose length is answered.
int32_t SelectorLabel(int32_t id, const char* literal, char* buffer);
inline constexpr int32_t SelectorLabelMax = 255;
// The selector's mode.
inline bool SaveMode(const SelectorControlRecord& r) { return r.mode == SelectorModeSave; }
// Destroys the dialog's children and frees what it made; answers the OR of the children's
// Destroy statuses.  The dialog record itself stays for the control to free.
Status SelectorFreeDialogData(SelectorControlRecord* record);
Status SelectorFreeResultRows(SelectorDialogRecord* dialog);

// ---- what the dialog shows of the attributes, and the stored lists (selector_values.cpp) ----

// The children show the changed attributes (Enabled and Shown, 91, the heading, the mode's
// label); answers the OR of the children's statuses as the rules count them, or
// StatusFailed when 91 was given and the main list has no inner list.
Status SelectorApplyAttributes(SelectorControlRecord* record, ControlAttribute* list, int32_t count);
// Stores the list attributes as value lists.  At most 25 are taken: each one after them is
// marked StatusAttributeUnsupported and the answer holds StatusAttributesIgnored.
// StatusFailed when a copy cannot be had: the list being copied is left empty.
Status SelectorApplyListAttributes(SelectorControlRecord* record, ControlAttribute* list, int32_t count);
// The store of a value-list code; null for a code without one.
SelectorValueList* SelectorStoreOf(SelectorControlRecord& r, int16_t code);
// Frees the stored list of each listed code that has a store.
Status SelectorFreeAttributeValues(SelectorControlRecord* record, const ControlAttribute* list, int32_t count);
// Frees every text of the list, then its array; the list is empty afterwards.
void FreeValueList(MemoryPool* pool, SelectorValueList& list);
// Copies the owner's list (count, TextItem array) with each text cut to `longest` bytes.
// StatusFailed when a block cannot be had: without the array the count is 0, without a
// text the copy keeps those made so far.
Status CopyValueList(MemoryPool* pool, const ControlAttribute& a, SelectorValueList& into, uint32_t longest);
// The pool of the selector's parent window.
MemoryPool* SelectorPool(const SelectorControlRecord* record);

// The split buffer: at most 83 bytes of text.
struct SplitPart {
  char text[84];
  int32_t length;
};
// Splits "part.part" at the first '.' outside a leading name literal ('...'N or "..."N);
// answers the parts found, 1 or 2.  With one part `second` is not touched.  No part is
// longer than 83 bytes: none longer can be a name.
int32_t SplitQualifiedName(const char* text, int32_t length, SplitPart* first, SplitPart* second);

// ---- the children as the dialog's callbacks read and change them (selector_children.cpp) ----

// A child held in a control's attribute (the main list's inner list, its tree of places).
ControlHandle* SelectorChildOf(ControlHandle* control, int16_t code);
// An integer attribute of a control; 0 when the control has none.
int32_t SelectorIntOf(ControlHandle* control, int16_t code);
// Sets one attribute of a control that may be absent.
void SelectorSetOne(ControlHandle* control, ControlAttribute a);
// Greys (or ungreys) a button that may be absent.
void SelectorGrey(ControlHandle* button, bool grey);
// A field's text becomes the given one.
void SelectorSetText(ControlHandle* field, const char* text, int32_t length);
// What the main list tells of its current place, copied; false when it shows none.
bool SelectorCurrentPlace(const SelectorDialogRecord& d, BrowsePlaceInfo* place);
// The inner list's row (1-based) whose name is the text in any case, from `from` on and
// wrapping to the first row; 0 when there is none.
int32_t SelectorFindRow(ControlHandle* inner, const char* name, int32_t length, int32_t from);
// One cell's text of an inner-list row; false when the row or the cell is not there.
bool SelectorRowCell(ControlHandle* inner, int32_t row, int32_t cell, std::string* text);
// Whether a row's type cell is a catalog's: the list shows catalogs as "Catalog..." rows,
// a member type names them CATALOG; either case.
bool SelectorIsCatalogType(const TextItem& type);
// OK and Advanced... greyed or not, as the dialog's own buttons show it.
void SelectorGreyAccept(const SelectorDialogRecord& d, bool grey);
// The place named by the text among the parent's children (null: the top places) that
// the filter accepts, asked of the browsing list or its tree of places with `message`
// (BrowseFindPlace or BrowseFindInside); null when none is, or the control is absent.
void* SelectorFindPlace(ControlHandle* control, int32_t message, void* parent, const char* name, int32_t length,
                        CallbackHandle filter);

// An attribute a child hands out (a text, a selection), given back to the child when this
// goes; empty when the child has none.
class ChildAttribute {
 public:
  ChildAttribute(ControlHandle* child, int16_t code, uint32_t type);
  ~ChildAttribute();
  ChildAttribute(const ChildAttribute&) = delete;
  ChildAttribute& operator=(const ChildAttribute&) = delete;

 protected:
  ControlHandle* child_;
  ControlAttribute a_;
};

// A child's text (attribute 43).
class ChildText : public ChildAttribute {
 public:
  explicit ChildText(ControlHandle* child) : ChildAttribute(child, attr::Text, AttrText) {}
  const char* data() const { return a_.pointer != nullptr ? static_cast<const char*>(a_.pointer) : ""; }
  int32_t size() const { return a_.pointer != nullptr && a_.value > 0 ? static_cast<int32_t>(a_.value) : 0; }
  // Absent, empty, or beginning with a NUL or a blank.
  bool Blank() const { return size() == 0 || data()[0] == '\0' || data()[0] == ' '; }
};

// The inner list's selected rows (85): the cells of each.
class SelectedRowCells : public ChildAttribute {
 public:
  explicit SelectedRowCells(ControlHandle* inner) : ChildAttribute(inner, attr::SelectedRows, AttrList) {}
  int32_t count() const { return a_.value > 0 && a_.pointer != nullptr ? static_cast<int32_t>(a_.value) : 0; }
  int32_t cells() const { return static_cast<int32_t>(a_.reserved1); }
  const TextItem* row(int32_t i) const { return static_cast<TextItem* const*>(a_.pointer)[i]; }
  // A cell of a row; an empty item past the row's cells.
  TextItem cell(int32_t i, int32_t k) const {
    return k < cells() && row(i)[k].text != nullptr ? row(i)[k] : TextItem{0, 0, nullptr};
  }
};

// ---- what the user's name and actions decide (selector_resolve.cpp, selector_buttons.cpp,
// selector_events.cpp) ----

// The dialog's kind codes, as its reports carry them.
enum SelectorKindCode : int32_t { KindCodeMember = 4, KindCodeEntry = 5, KindCodeLibrary = 6, KindCodeFile = 7 };
int32_t SelectorKindCode(DialogKind kind);

// Interprets a typed (or initial) name by the dialog's kind: moves the list to the place it
// names, selects the named row, reports a problem (when `report` is 1, or when it found
// one on its own).  Answers the levels found (1 to 3), with the parts in the split
// buffers that are given, 0, or a negative problem code.
int32_t SelectorResolveName(SelectorDialogRecord* dialog, const char* text, int32_t length, int32_t report,
                            SplitPart* first, SplitPart* second, SplitPart* third);

}  // namespace zolzu2
