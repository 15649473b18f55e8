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

// A name HostMemberLookup found: a chain of nodes from the caller's pool.
struct LookupName {
  LookupName* next;
  CountedName name;
};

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
