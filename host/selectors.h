// The selector controls as their owners and the host see them: the attribute codes that
// configure a selector and read its choice back, its modes, and the catalog items that an
// owner's library.name list becomes.  The control classes are the dialog kinds
// (ClassEntrySelector to ClassFileSelector, host/windows.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/fields.h"
#include "host/records.h"
#include "host/windows.h"

// The title buffer a caller of SelectorFrameCreate hands over: at most one byte less of
// text.
inline constexpr int32_t SelectorTitleSize = 256;

// Attribute SelectorMode: what the dialog is for; any other value is a plain choice.
enum SelectorModeValue : uint32_t {
  SelectorModeOpen = 1,
  SelectorModeSave = 2,
};

// One library.name of a selector's two-level list (attribute SelectorCatalogItems),
// answered to the owner and given to the host's browsing list as value type 3.
struct SelectorCatalogItem {
  char libref[LibrefLength];  // blank padded
  uint16_t nameLength;
  char name[NameLength];
};
static_assert(sizeof(SelectorCatalogItem) == 42 && offsetof(SelectorCatalogItem, nameLength) == 8);
static_assert(offsetof(SelectorCatalogItem, name) == 10);
inline constexpr uint32_t AttrCatalogItems = 3;  // value type: count and SelectorCatalogItem array

namespace zolzu2::attr {
// Codes of the selector controls (the generic ones too: Enabled, CallbackData, X to Height,
// Shown).  Lists travel as value type 23: count (its sign kept) and a TextItem array.
inline constexpr int16_t SelectorFullName = 83;         // answer: the first chosen item's full name
inline constexpr int16_t SelectorCount = 91;            // how many items may be chosen
inline constexpr int16_t SelectorHeading = 8204;        // heading text
inline constexpr int16_t SelectorChosenCount = 8205;    // answer: items chosen
inline constexpr int16_t SelectorChosenFiles = 8206;    // answer lists of the chosen items ...
inline constexpr int16_t SelectorChosenLibraries = 8207;
inline constexpr int16_t SelectorChosenTypeColumn = 8208;  // engine or file type
inline constexpr int16_t SelectorChosenLibrary = 8209;     // answer: 8-byte library
inline constexpr int16_t SelectorChosenCatalog = 8210;     // answer: catalog
inline constexpr int16_t SelectorChosenMembers = 8211;
inline constexpr int16_t SelectorChosenEntries = 8212;
inline constexpr int16_t SelectorChosenTypes = 8213;
inline constexpr int16_t SelectorChosenDescriptions = 8214;
inline constexpr int16_t SelectorEngines = 8215;        // value list of engines or libraries
inline constexpr int16_t SelectorEntryTypes = 8216;     // value list, store shared with SelectorNames
inline constexpr int16_t SelectorNames = 8217;          // value list, store shared with SelectorEntryTypes
inline constexpr int16_t SelectorMemberTypes = 8218;    // member types the dialog lists
inline constexpr int16_t SelectorFileList = 8219;       // handed on with the other lists, not kept
inline constexpr int16_t SelectorMode = 8220;           // SelectorModeValue
inline constexpr int16_t SelectorOwnerHook = 8221;      // the Advanced... function; set: the button shows
inline constexpr int16_t SelectorCreateLibrary = 8222;  // Create Library allowed
inline constexpr int16_t SelectorAcceptNew = 8223;      // a typed name that does not exist is taken
inline constexpr int16_t SelectorAcceptNewEntry = 8224;
inline constexpr int16_t SelectorFileOption = 8225;
inline constexpr int16_t SelectorDefaultLibrary = 8227;     // 8-byte libref
inline constexpr int16_t SelectorInitialLibraries = 8228;   // initial names, by kind ...
inline constexpr int16_t SelectorCatalogName = 8229;        // the entry selector's catalog
inline constexpr int16_t SelectorInitialMembers = 8230;
inline constexpr int16_t SelectorInitialEntries = 8231;
inline constexpr int16_t SelectorInitialFiles = 8232;
inline constexpr int16_t SelectorLibraries = 8234;          // value list of libraries
inline constexpr int16_t SelectorCatalogItems = 8235;       // library.name texts; answered as AttrCatalogItems
inline constexpr int16_t SelectorFileValues = 8236;         // value list of the file selector
inline constexpr int16_t SelectorOwnButtons = 8238;         // the dialog's own OK and Cancel are used
inline constexpr int16_t SelectorOption8239 = 8239;         // stored and forwarded: a change lays out again
inline constexpr int16_t SelectorOption8240 = 8240;
inline constexpr int16_t SelectorDescriptionOption = 8248;  // the description field in Save mode
inline constexpr int16_t SelectorDescription = 8254;        // description text, at most 256 bytes

// What the selector dialog gives its children beyond the common codes.
inline constexpr int16_t IconNumber = 45;     // an icon button's icon
inline constexpr int16_t FieldLook = 50;      // entry fields: 38
inline constexpr int16_t LabelLook = 69;      // labels: 12
inline constexpr int16_t EventKinds = 93;     // the events a field's or list's callback receives
inline constexpr int16_t LabelFor = 97;       // a label's field or list
inline constexpr int16_t IconButton = 102;    // 1: the button shows an icon

// The host's browsing list (the selector dialog's main list).  Its filters are the
// selector's codes 8215 to 8219 and 8234 to 8236, its selection look ListLook.
inline constexpr int16_t BrowseInnerList = 8199;  // its list of rows (a ControlHandle*)
inline constexpr int16_t BrowsePlaces = 8200;     // its tree of places (a ControlHandle*)
inline constexpr int16_t BrowseNameWidth = 8226;  // the name column's width in pixels
inline constexpr int16_t BrowseOption8233 = 8233;
inline constexpr int16_t BrowseEntries = 8237;     // 1: catalogs open to their entries
inline constexpr int16_t BrowseWindowObject = 8245;  // the window object whose queue tells of changes
inline constexpr int16_t BrowseOption8250 = 8250;
inline constexpr int16_t BrowseOption8296 = 8296;
inline constexpr int16_t BrowseOption8298 = 8298;
inline constexpr int16_t BrowsePlace = 88;  // a place, of messages 46 and others
}  // namespace zolzu2::attr

// The ListLook of a browsing list whose rows may be selected several at a time; any other
// look keeps one selected.
inline constexpr int64_t BrowseSeveralSelected = 2;

// Messages of the browsing list.
inline constexpr int32_t BrowseRefresh = 9;  // list again under the lists it was given
inline constexpr int32_t BrowseFindPlace = 22;  // parent, name, 2, filter callback, answer: the place
inline constexpr int32_t BrowseParentPlace = 23;  // BrowsePlace, answer: its parent or null
inline constexpr int32_t BrowseOpenPlace = 24;    // the place: the tree shows its children
inline constexpr int32_t BrowseFindInside = 38;   // as BrowseFindPlace, inside the parent given
inline constexpr int32_t BrowseMakeCurrent = 46;  // BrowsePlace: the place to show
inline constexpr int32_t BrowseDescribePlace = 8195;  // BrowsePlace, answer: its BrowsePlaceInfo
inline constexpr int32_t BrowseCurrentPlace = 8199;   // answer: the shown place's BrowsePlaceInfo, or null
inline constexpr int32_t BrowseStartLibraries = 8196;  // two empty records: start at the libraries
inline constexpr int32_t BrowseWindowEvent = 8204;     // a window event the dialog did not take
inline constexpr int32_t BrowseStartFiles = 8205;      // handle 0, empty counted text: start at the folders

// What the browsing list tells of a place; the list keeps it until it describes another.
enum BrowsePlaceKind : int32_t { BrowsePlaceLibrary = 2, BrowsePlaceCatalog = 3 };
struct BrowsePlaceInfo {
  int32_t root;  // 1: a place at the top of the list (the libraries, the file places)
  int32_t kind;  // BrowsePlaceKind, or 0 for any other place
  char libref[LibrefLength];  // blank padded; NUL for a place outside the libraries
  uint16_t catalogLength;
  char catalog[NameLength];
};

// The filter of BrowseFindPlace: nonzero keeps the place.
using PlaceFilterCallback = int32_t(void* place, void* data);

// ---- request blocks of the selector windows (routines 2, 3, 4, 9 and 24) ----
// Name lists the caller gives are arrays of 8-byte blank-padded names (44- or 83-byte
// texts where said); a count keeps its sign for the selector, its absolute value sizes the
// array.  Results come from the pool of `poolOwner` (the parent frame's when null).

// The library window (2) and the file window (24).
struct LibrarySelectorRequest {
  HostFrame* parent;
  HostOwner* poolOwner;
  const char* heading;
  uint32_t headingLength;  // 0: the window's own heading, by the count
  int32_t count;           // items that may be chosen
  void* ownerHook;         // the Advanced... function, or null
  const char* first;       // libraries: engines shown; files: the selector's values
  int32_t firstCount;
  const char* second;  // libraries: engines filtered; files: file types
  int32_t secondCount;
  const char* initial;  // initial names, used when the count is above 0
  int32_t initialCount;
  char** resultNames;    // out: count 8-byte names; null: nothing is read back
  int32_t* resultCount;  // out
  void* ownerData;
};
using FileSelectorRequest = LibrarySelectorRequest;
static_assert(offsetof(LibrarySelectorRequest, headingLength) == 24 && offsetof(LibrarySelectorRequest, ownerHook) == 32);
static_assert(offsetof(LibrarySelectorRequest, firstCount) == 48 && offsetof(LibrarySelectorRequest, second) == 56);
static_assert(offsetof(LibrarySelectorRequest, initial) == 72 && offsetof(LibrarySelectorRequest, resultNames) == 88);
static_assert(offsetof(LibrarySelectorRequest, ownerData) == 104 && sizeof(LibrarySelectorRequest) == 112);

inline constexpr int32_t SelectorMemberTextSize = 44;  // library.member, blank padded
inline constexpr int32_t SelectorEntryTextSize = 83;   // library.catalog.entry.type
inline constexpr int32_t SelectorCatalogTextSize = 41;  // library.catalog
inline constexpr int32_t SelectorDescriptionSize = 256;

// The member window (4).
struct MemberSelectorRequest {
  HostFrame* parent;
  HostOwner* poolOwner;
  const char* heading;
  uint32_t headingLength;  // 0: the window's own heading
  int32_t count;
  uint32_t mode;           // SelectorModeValue
  void* ownerHook;         // with it, ownerData reaches the selector
  const char* libraries;   // 8-byte names
  int32_t libraryCount;
  const char* twoLevel;    // 44-byte library.name texts
  int32_t twoLevelCount;
  const char* memberTypes;  // 8-byte names
  int32_t memberTypeCount;
  const char* secondTypes;  // 8-byte names
  int32_t secondTypeCount;
  const char* initial;      // 44-byte library.member texts
  int32_t initialCount;
  char** resultNames;         // out: count 44-byte texts; null: nothing is read back
  int32_t* resultCount;       // out
  char** resultTypes;         // out, may be null: count 8-byte types
  char** resultDescriptions;  // out, may be null: count 256-byte descriptions, or null
  void* ownerData;
};
static_assert(offsetof(MemberSelectorRequest, heading) == 16 && offsetof(MemberSelectorRequest, headingLength) == 24);
static_assert(offsetof(MemberSelectorRequest, count) == 28 && offsetof(MemberSelectorRequest, mode) == 32);
static_assert(offsetof(MemberSelectorRequest, ownerHook) == 40 && offsetof(MemberSelectorRequest, libraries) == 48);
static_assert(offsetof(MemberSelectorRequest, initial) == 112 && offsetof(MemberSelectorRequest, resultNames) == 128);
static_assert(offsetof(MemberSelectorRequest, resultDescriptions) == 152 && sizeof(MemberSelectorRequest) == 168);

// A description in and out of the entry window: at most 256 bytes.
struct SelectorDescriptionBuffer {
  int16_t length;
  char text[SelectorDescriptionSize];
};

// The entry window (3).
struct EntrySelectorRequest {
  HostFrame* parent;
  HostOwner* poolOwner;
  const char* heading;
  uint32_t headingLength;
  int32_t count;
  uint32_t mode;
  void* ownerHook;
  const char* entryTypes;  // 8-byte names
  int32_t entryTypeCount;
  const char* catalog;     // 41-byte library.catalog, blank padded; null: none
  const char* initial;     // 83-byte full entry names
  int32_t initialCount;
  SelectorDescriptionBuffer* description;  // may be null
  char** resultNames;                      // out: count 83-byte names; null: nothing is read back
  int32_t* resultCount;
  void* ownerData;
};
static_assert(offsetof(EntrySelectorRequest, ownerHook) == 40 && offsetof(EntrySelectorRequest, catalog) == 64);
static_assert(offsetof(EntrySelectorRequest, initial) == 72 && offsetof(EntrySelectorRequest, description) == 88);
static_assert(offsetof(EntrySelectorRequest, resultNames) == 96 && sizeof(EntrySelectorRequest) == 120);

// A member (or a catalog) named in place, read and written by the member-or-entry window.
struct MemberReference {
  char libref[LibrefLength];
  uint8_t reserved[40];
  int16_t nameLength;
  char name[NameLength];
  char type[TypeLength];
};
static_assert(offsetof(MemberReference, nameLength) == 48 && offsetof(MemberReference, name) == 50);
static_assert(offsetof(MemberReference, type) == 82 && sizeof(MemberReference) == 90);

// Flags of the member-or-entry window.
enum MemberOrEntryFlags : uint32_t {
  MemberOrEntryNewEntry = 0x1,    // entry kind: a new entry name is taken
  MemberOrEntryData = 0x2,        // member kind, DATA members listed
  MemberOrEntryView = 0x4,        // member kind, VIEW members listed
  MemberOrEntryShortEntry = 0x8,  // Save mode: an entry name over 8 characters is refused
  MemberOrEntryLowerCase = 0x10,  // names written back in lower case
  MemberOrEntryNewMember = 0x200,  // a new name is taken; a Save makes the catalog first
};

// The member-or-entry window (9).
struct MemberOrEntrySelectorRequest {
  HostFrame* parent;
  void* unused;
  const char* heading;
  uint32_t headingLength;
  uint32_t mode;
  void* ownerHook;
  MemberReference* reference;  // in: where to start; out: what was chosen
  char* entryType;             // 8 bytes, in and out
  CountedName* entryName;      // in and out
  uint32_t flags;              // MemberOrEntryFlags
  void* ownerData;
};
static_assert(offsetof(MemberOrEntrySelectorRequest, mode) == 28 && offsetof(MemberOrEntrySelectorRequest, ownerHook) == 32);
static_assert(offsetof(MemberOrEntrySelectorRequest, entryName) == 56 && offsetof(MemberOrEntrySelectorRequest, flags) == 64);
static_assert(offsetof(MemberOrEntrySelectorRequest, ownerData) == 72 && sizeof(MemberOrEntrySelectorRequest) == 80);
