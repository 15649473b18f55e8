// Libraries, members and catalogs as callers of the host's library services see them:
// the open request of a catalog, its handle, the open modes and the status words.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/status.h"

// An open catalog; only the host reads it.
struct HostCatalog;
using CatalogHandle = HostCatalog*;

enum CatalogOpenMode : uint32_t {
  CatalogRead = 1,
  CatalogUpdate = 8,  // made when it does not exist
};

// Handed to HostCatalogOpen with the address of the handle to fill.
struct CatalogOpenRequest {
  char libref[LibrefLength];  // blank padded
  CountedName name;  // the catalog's name
  uint8_t reserved0[270];
  uint32_t mode;  // CatalogOpenMode
  uint8_t reserved1[52];
};
static_assert(offsetof(CatalogOpenRequest, name) == 8 && offsetof(CatalogOpenRequest, mode) == 312);
static_assert(sizeof(CatalogOpenRequest) == 368);

// HostCatalogQuery modes.
enum CatalogQueryMode : int32_t {
  CatalogQueryInfo = 1,
  CatalogQueryAccess = 5,
  CatalogQueryDescription = 7,
};

// What HostCatalogQuery answers for CatalogQueryInfo.  `name` is laid out as a
// CountedName, so it can name the catalog to the host again.
struct CatalogInfoRecord {
  char libref[LibrefLength];  // blank padded
  CountedName name;
  uint8_t reserved0[262];
  int32_t entryCount;
  uint8_t reserved1[60];
};
static_assert(offsetof(CatalogInfoRecord, name) == 8 && offsetof(CatalogInfoRecord, entryCount) == 304);
static_assert(sizeof(CatalogInfoRecord) == 368);

// A listing of a catalog's entries of one type; only the host reads it.
struct HostCatalogDir;
using CatalogDirHandle = HostCatalogDir*;

// One record of a catalog listing: the entry's name, blank padded, and its length.
struct CatalogDirRecord {
  char name[NameLength];
  int16_t nameLength;
  char type[TypeLength];
  uint8_t reserved[6];
};
static_assert(offsetof(CatalogDirRecord, nameLength) == 32 && offsetof(CatalogDirRecord, type) == 34);
static_assert(sizeof(CatalogDirRecord) == 48);

// A name HostMemberLookup found, with its type: a chain of nodes from the caller's pool,
// or from the host.
struct LookupName {
  LookupName* next;
  CountedName name;
  char type[TypeLength];  // blank padded
};
static_assert(offsetof(LookupName, name) == 8 && offsetof(LookupName, type) == 42);

// A member as the host's member services, the table open and the member copy take it.
// The builder zero-fills it and upper-cases the libref and the type; a TABLE member goes
// as "DATA    ".  A name longer than NameLength travels in the long-name fields.
struct MemberRequest {
  char libref[LibrefLength];  // blank padded
  uint8_t reserved0[40];
  int16_t nameLength;  // 0 when the long-name fields are used
  char name[NameLength];
  char type[TypeLength];  // blank padded
  uint8_t reserved1[6];
  int16_t longNameLength;
  uint8_t reserved2[6];
  const char* longName;
  uint16_t flags;  // MemberLongName
  uint8_t reserved3[6];
};
static_assert(sizeof(MemberRequest) == 120);
static_assert(offsetof(MemberRequest, nameLength) == 48 && offsetof(MemberRequest, name) == 50);
static_assert(offsetof(MemberRequest, type) == 82 && offsetof(MemberRequest, longNameLength) == 96);
static_assert(offsetof(MemberRequest, longName) == 104 && offsetof(MemberRequest, flags) == 112);
inline constexpr uint16_t MemberLongName = 1;

// The longer form that HostTableOpen takes; the host writes back the libref and the name
// of the member it opened.
struct MemberOpenRequest {
  MemberRequest member;
  uint32_t openFlags;  // TableOpen*
  uint8_t reserved0[12];
  int64_t position;  // -1
  uint32_t one;      // 1
  uint8_t reserved1[748];
};
static_assert(sizeof(MemberOpenRequest) == 896);
static_assert(offsetof(MemberOpenRequest, openFlags) == 120 && offsetof(MemberOpenRequest, position) == 136 &&
              offsetof(MemberOpenRequest, one) == 144);
// The open word: the whole word decides (the update words carry the input bit too).
inline constexpr uint32_t TableOpenUpdate = 0x1c000008u;
inline constexpr uint32_t TableOpenUpdateShort = 0x4000001u;  // the Member Property Sheet's
inline constexpr uint32_t TableOpenRead = 0x2000001u;
inline constexpr uint32_t TableOpenExistsTest = 0x40000001u;
// The caller's own bit, never the host's: the name needs no case resolution.
inline constexpr uint32_t TableOpenExactName = 2;

// A member name by reference: its length, then a pointer to its characters (which may be
// longer than a name field).
struct MemberNameRef {
  int16_t length;
  const char* text;
};
static_assert(sizeof(MemberNameRef) == 16 && offsetof(MemberNameRef, text) == 8);

// What HostLibraryCheck tells of a libref, and HostLibraryLevelNext of one level of it.
// The host writes nothing past LibraryRequestSize, so a caller may pass that much only.
// What a library can do beyond members, as the host keeps it for the library.
struct LibraryCapabilities {
  uint8_t reserved0[20];
  uint8_t bits;
  uint8_t reserved1[3];
};
static_assert(offsetof(LibraryCapabilities, bits) == 20 && sizeof(LibraryCapabilities) == 24);
// All three: the library's members may carry passwords.
inline constexpr uint8_t LibraryPasswordCapabilities = 0x1 | 0x2 | 0x4;

struct LibraryInfo {
  char libref[LibrefLength];
  char engine[8];  // the library's (a level's) engine name, blank padded
  const char* path;  // the library's (a level's) folder, not terminated
  const LibraryCapabilities* capabilities;  // null when the library has none
  uint32_t pathLength;
  uint32_t levelFlags;  // LibraryLevels, LibraryLevelReadOnly
  char placeWord[8];  // equal for two librefs on one folder
  uint32_t flags;     // LibraryTakesNoMembers, LibraryReadOnly
  uint8_t reserved1[4];
  uint32_t levelCount;  // with LibraryLevels
  uint8_t reserved2[196];
  uint8_t callerOnly[16];  // the host never writes here
};
static_assert(sizeof(LibraryInfo) == 272);
static_assert(offsetof(LibraryInfo, engine) == 8 && offsetof(LibraryInfo, path) == 16 &&
              offsetof(LibraryInfo, capabilities) == 24 && offsetof(LibraryInfo, pathLength) == 32 &&
              offsetof(LibraryInfo, levelFlags) == 0x24 && offsetof(LibraryInfo, placeWord) == 40 &&
              offsetof(LibraryInfo, flags) == 48 && offsetof(LibraryInfo, levelCount) == 0x38);
inline constexpr size_t LibraryRequestSize = 256;
static_assert(offsetof(LibraryInfo, callerOnly) == LibraryRequestSize);
inline constexpr uint32_t LibraryLevels = 0x1;            // the library has several levels
inline constexpr uint32_t LibraryLevelReadOnly = 0x1000;  // the library (level) takes no changes
// HostLibraryLevelNext after the last level, compared after StatusCodeMask.
inline constexpr uint32_t LibraryNoMoreLevels = 0x801;
// HostLibraryInfoGet: the level has no facts to give (no list).
inline constexpr Status StatusLibraryNoInfo = static_cast<Status>(0x8000080bu);

// One fact of a level, as HostLibraryInfoGet lists them: label and value, not terminated.
struct LibraryInfoItem {
  const char* label;
  uint32_t labelLength;
  uint32_t reserved0;
  const char* value;
  uint32_t valueLength;
  uint32_t reserved1;
};
static_assert(sizeof(LibraryInfoItem) == 32 && offsetof(LibraryInfoItem, value) == 0x10 &&
              offsetof(LibraryInfoItem, valueLength) == 0x18);

// A node of the facts list: `count` items follow the node's head.
struct LibraryInfoNode {
  LibraryInfoNode* next;
  uint8_t reserved0[12];
  int32_t count;
  uint8_t reserved1[8];
};
static_assert(sizeof(LibraryInfoNode) == 0x20 && offsetof(LibraryInfoNode, count) == 0x14);
inline const LibraryInfoItem* LibraryInfoItems(const LibraryInfoNode* node) {
  return reinterpret_cast<const LibraryInfoItem*>(node + 1);
}
inline constexpr uint32_t LibraryTakesNoMembers = 1;
inline constexpr uint32_t LibraryReadOnly = 0x1000;  // nothing can be saved in it

// The name HostMemberMatches looks for.
struct MemberPattern {
  char libref[LibrefLength];
  int32_t length;
  const char* name;
};

// One member HostMemberMatches found, in a list given back with HostListFree.
struct MemberMatchItem {
  MemberMatchItem* next;
  int32_t nameLength;
  char name[NameLength];  // as the library stores it
  int32_t detailLength;
  const char* detail;  // what tells the member apart for the user (its size)
};

// The last argument of HostMemberOperation and HostTableMemberOperation that makes them a
// rename (with a target) or a delete.
inline constexpr int32_t MemberOperationDefault = -1003;

// HostCatalogOpen in update mode answers one of these, or a failure status (negative).
inline constexpr int32_t CatalogExisted = 0;
inline constexpr int32_t CatalogCreated = 1;

// The library ZOLUSER holds the profile catalog, which the host keeps open.
inline constexpr char ProfileLibref[] = "ZOLUSER ";
inline constexpr char ProfileCatalog[] = "PROFILE";

// Status words, compared after StatusCodeMask.
inline constexpr Status StatusLibraryNotAssigned = static_cast<Status>(0x8001c001u);
inline constexpr Status StatusMemberNotFound = static_cast<Status>(0x8001c002u);
inline constexpr Status StatusMemberNameInvalid = static_cast<Status>(0x8001c003u);
inline constexpr Status StatusLibraryReadOnly = static_cast<Status>(0x8001c004u);
inline constexpr Status StatusMemberWriteFailed = static_cast<Status>(0x8001c005u);
// Something of the user's is at that name and cannot be read; it is never written.
inline constexpr Status StatusMemberUnreadable = static_cast<Status>(0x8001c006u);
// Another session held the member's lock past the host's wait; nothing was changed.
// HostCatalogDirNext after the last record.
inline constexpr Status StatusEndOfListing = 0x1c00b;
inline constexpr Status StatusMemberBusy = static_cast<Status>(0x8001c00au);
// The name resolution's answer when no member matched or the lookup failed: callers that
// only care about a cancelled choice go on.
inline constexpr Status StatusNoMemberMatched = 1;
// A rename found a member of the new name; neither was changed.
inline constexpr Status StatusMemberExists = static_cast<Status>(0x8001c00bu);
// The library's folder is not the one whose members were listed: nothing is done in it.
// Its text names the folder and the library.
inline constexpr Status StatusLibraryChanged = static_cast<Status>(0x8001c00du);
// A copy to a name no member had found a file there that came after the listing: nothing
// was replaced; the file is the library's member from now on.
inline constexpr Status StatusMemberAppeared = static_cast<Status>(0x8001c00eu);
// The member's file is no longer there.
inline constexpr Status StatusMemberGone = static_cast<Status>(0x8001c00fu);
// Something other than a file is at the member's file name; it is left as it is.
inline constexpr Status StatusMemberNotAFile = static_cast<Status>(0x8001c010u);
// The system refused to remove a member's plain file (a shared folder's sticky bit, a file
// marked immutable): nothing was deleted.  Its text names the file and why.
inline constexpr Status StatusMemberNotRemovable = static_cast<Status>(0x8001c030u);
// A library in use (a catalog or an entry of it open) keeps its libref.
inline constexpr Status StatusLibraryInUse = static_cast<Status>(0x8001c011u);
// WORK and ZOLUSER, which every session has, keep their librefs.  Its text names it.
inline constexpr Status StatusLibraryAlwaysAssigned = static_cast<Status>(0x8001c021u);
// The library's folder takes no writes: its file system is mounted read-only, or the
// session may not write there.  Its text names the library and says which.
inline constexpr Status StatusLibraryNotWritable = static_cast<Status>(0x8001c012u);
// A move's removal found the member's files other than its copy read them: nothing was
// removed.  Its text names the member and the file.
inline constexpr Status StatusMemberChanged = static_cast<Status>(0x8001c018u);
// The member is not the one that was opened: removed or replaced since; nothing written.
inline constexpr Status StatusMemberReplaced = static_cast<Status>(0x8001c019u);
// The member is not the one the session listed: removed and made again, replaced or
// changed since.  Nothing was done to it.  Its text names the member and the file.
inline constexpr Status StatusMemberNotListed = static_cast<Status>(0x8001c022u);
// A catalog's database cannot be made at its name: what lies at its log's, index's or
// journal's names belongs to no database and cannot be removed.  Nothing was made there.
// Its text names the database and the file.
inline constexpr Status StatusCatalogNameHeld = static_cast<Status>(0x8001c023u);
// A file put in a catalog's place is no catalog: nothing was replaced.  Its text names the
// file and why.
inline constexpr Status StatusNotACatalog = static_cast<Status>(0x8001c01au);
// A change of the member that a session stopped in the middle left a note that cannot be
// acted on: nothing was done.  Its text names the member, the note and why.
inline constexpr Status StatusMemberStepLeft = static_cast<Status>(0x8001c032u);
// A catalog's database with its log beside it, whose log could not be taken in: nothing
// was copied.  Its text names the file and why.
inline constexpr Status StatusCatalogLogNotTaken = static_cast<Status>(0x8001c031u);
// A request without a type whose name more than one member has: nothing was opened.  Its
// text names the member and the types.
inline constexpr Status StatusMemberAmbiguous = static_cast<Status>(0x8001c038u);
