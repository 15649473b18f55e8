// Catalog entries as callers of the host's entry service see them: the open request,
// the entry handle, the line record of reads and writes, and their status words.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/library.h"
#include "host/records.h"
#include "host/status.h"

// An open catalog entry; only the host reads it.
struct HostCatalogEntry;
using EntryHandle = HostCatalogEntry*;

enum EntryOpenMode : uint32_t {
  EntryRead = 1,
  EntryWrite = 2,  // a new content that replaces the entry when it is closed whole
  // Read, and its items set: what was set is written when the handle closes.  Only in a
  // library that may be changed.
  EntryUpdate = 8,
  EntryCopyTarget = EntryUpdate,  // the target of HostCatalogEntryCopy, in a catalog open for update
};

// Entries of lines (SOURCE, LOG, OUTPUT, ...) are stored in record format 5, records
// of at most 2048 bytes.
inline constexpr uint32_t EntryRecordFormatLines = 5;
inline constexpr uint32_t EntryRecordLength = 2048;

// Handed to HostCatalogEntryOpen with the address of the handle to fill.  A record length
// of 0 asks for the entry's own; the open writes back the length it uses.
struct EntryRequest {
  CatalogHandle catalog;  // open, in update mode for a write
  CountedName name;       // the entry's name
  char type[TypeLength];  // blank padded, upper case
  uint8_t reserved0[2];
  uint32_t recordFormat;  // EntryRecordFormatLines, or 0 for the host's choice
  uint32_t recordLength;  // in and out
  uint8_t reserved1[60];
  uint32_t mode;  // EntryOpenMode
  uint8_t reserved2[4];
};
static_assert(offsetof(EntryRequest, name) == 8 && offsetof(EntryRequest, type) == 42);
static_assert(offsetof(EntryRequest, recordFormat) == 52 && offsetof(EntryRequest, recordLength) == 56);
static_assert(offsetof(EntryRequest, mode) == 120 && sizeof(EntryRequest) == 128);

// One record of a read or a write.  A read fills `text` up to the capacity given in
// `length` and answers the line's length there; the line is not terminated.
struct LineRecord {
  char* text;
  uint32_t length;
  uint16_t kind;  // LineRecordKind
  uint16_t reserved;
};
static_assert(offsetof(LineRecord, length) == 8 && offsetof(LineRecord, kind) == 12 && sizeof(LineRecord) == 16);
inline constexpr uint16_t LineRecordKind = 145;

// HostCatalogEntryClose flags: 0 closes, and a write then replaces the entry; Discard
// keeps the entry as it was before the open.
inline constexpr int32_t EntryCloseDiscard = 1;

// The items of an entry HostCatalogEntryAttr answers, each into its own record.
inline constexpr int32_t EntryItemDescription = 5;  // EntryItemText
inline constexpr int32_t EntryItemFacts = 8;        // EntryFactsRecord
inline constexpr int32_t EntryItemCreated = 9;      // double: seconds, as the host's date-times
inline constexpr int32_t EntryItemModified = 10;    // double
inline constexpr int32_t EntryItemSize = 14;        // EntrySizeRecord
inline constexpr int32_t EntryItemTextMax = 256;
struct EntryItemText {
  uint16_t length;
  char text[EntryItemTextMax];
};
struct EntryFactsRecord {
  uint8_t reserved0[0x32];
  int16_t number;  // 0 when the entry has none
  uint8_t reserved1[12];
};
static_assert(offsetof(EntryFactsRecord, number) == 0x32 && sizeof(EntryFactsRecord) == 64);
// The entry's space: `blockCount` blocks of `blockSize` bytes, the last holding
// `lastBlockUsed`; no blocks for an empty entry.
struct EntrySizeRecord {
  uint32_t reserved0;
  uint32_t blockSize;
  uint32_t blockCount;
  uint32_t lastBlockUsed;
};
static_assert(offsetof(EntrySizeRecord, blockSize) == 4 && offsetof(EntrySizeRecord, blockCount) == 8 &&
              offsetof(EntrySizeRecord, lastBlockUsed) == 12);

// HostCatalogEntryRead past the last record.  Compared after StatusCodeMask.
inline constexpr Status StatusEndOfEntry = 0x1c00a;
inline constexpr Status StatusEntryNotFound = static_cast<Status>(0x8001c007u);
// A record longer than the read's capacity or the entry's record length: refused, not cut.
inline constexpr Status StatusRecordTooLong = static_cast<Status>(0x8001c008u);
// A write that an earlier refused record spoiled: the entry is kept as it was.
inline constexpr Status StatusEntryNotReplaced = static_cast<Status>(0x8001c009u);
// A copy or a rename found an entry of the target's name and type; nothing was changed.
inline constexpr Status StatusEntryExists = static_cast<Status>(0x8001c00cu);

// An entry's description as HostCatalogEntrySetAttr takes it.
inline constexpr int32_t DescriptionLength = EntryItemTextMax;
struct DescriptionRecord {
  int16_t length;  // 0 to DescriptionLength
  char text[DescriptionLength];  // `length` bytes, not terminated
};
static_assert(offsetof(DescriptionRecord, text) == 2 && sizeof(DescriptionRecord) == 258);

// The graphics module's name for a catalog: the constant 32, the name's length and its
// text.
struct GraphicsCatalog {
  uint64_t constant;  // GraphicsCatalogConstant
  uint64_t nameLength;
  const char* name;
};
static_assert(sizeof(GraphicsCatalog) == 24);
inline constexpr uint64_t GraphicsCatalogConstant = 32;
// Graphics entries are named by 8 bytes, the first of the entry's name, blank padded.
inline constexpr int32_t GraphicsNameLength = 8;
// The graphics module was handed 8 bytes that begin more than one entry's name, or would
// once the entry it was to make is there: nothing was done.  Its text names them.
inline constexpr Status StatusGraphicsNameShared = static_cast<Status>(0x8001c020u);
