// An open table (a DATA, TABLE or VIEW member) as the table services hand it out: the
// open words, the attribute codes, the information record, a column's description and
// a constraint of the chain.  Only the host reads a table handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/fields.h"
#include "host/status.h"

// The longest label a table keeps.
inline constexpr int32_t TableLabelLength = 256;

// HostTableAttribute's codes and what `value` points at for each.
enum TableAttributeCode : int32_t {
  TableInfo = 1,          // TableInfoRecord, filled
  TableLibref = 11,       // char[8], the libref of the member opened
  TableMemberName = 12,   // CountedName, the member opened
  TableLabel = 14,        // TableLabelText, the label
  TableSetLabel = 22,     // TableLabelText, the new label (update handles)
  TableIndexCount = 34,   // int32_t, nonzero when the table has indexes or may be given some
  TableIndexesDefinable = 38,  // int32_t, 1 when the handle may define indexes
  TableConstraintCount = 86,  // int32_t, the number of integrity constraints
};

// A label as the table attributes take and give it.
struct TableLabelText {
  int16_t length;
  char text[TableLabelLength];
};
static_assert(sizeof(TableLabelText) == 258);

// What HostTableAttribute(TableInfo) tells of the table; fields not named here are zero.
struct TableInfoRecord {
  char libref[8];
  int16_t nameLength;
  char name[NameLength];
  uint8_t reserved0[22];
  char type[8];
  uint8_t reserved1[8];
  int64_t rows;  // -1: not known
  uint8_t reserved2[12];
  int32_t pages;
  char engine[8];
  double created;   // seconds, the host's date-time
  double modified;
  int32_t columns;
  uint8_t reserved3[16];
  int32_t pageSize;
  uint8_t reserved4[8];
  int16_t labelLength;
  char label[TableLabelLength];
  uint8_t reserved5[2];
  int32_t rowLength;
  uint8_t reserved6[8];
  int64_t deletedRows;
  uint8_t reserved7[28];
  int32_t sortCount;
  const int32_t* sort;  // column numbers, negative descending; lives with the handle
  uint8_t reserved8[8];
  uint32_t flags;       // TableInfoFlags
  uint8_t reserved9[72];
  char compression[8];  // "YES", "CHAR" or "BINARY", blank padded
  uint8_t reserved10[56];
  uint32_t auditFlags;  // bits 1, 2, 3 and 5 (values 2, 4, 8, 32)
  uint8_t reserved11[72];
};
static_assert(sizeof(TableInfoRecord) == 704);
static_assert(offsetof(TableInfoRecord, nameLength) == 8 && offsetof(TableInfoRecord, type) == 64 &&
              offsetof(TableInfoRecord, rows) == 80 && offsetof(TableInfoRecord, pages) == 100 &&
              offsetof(TableInfoRecord, engine) == 104 && offsetof(TableInfoRecord, created) == 112 &&
              offsetof(TableInfoRecord, modified) == 120 && offsetof(TableInfoRecord, columns) == 128 &&
              offsetof(TableInfoRecord, pageSize) == 148 && offsetof(TableInfoRecord, labelLength) == 160 &&
              offsetof(TableInfoRecord, rowLength) == 420 && offsetof(TableInfoRecord, deletedRows) == 432 &&
              offsetof(TableInfoRecord, sortCount) == 468 && offsetof(TableInfoRecord, sort) == 472 &&
              offsetof(TableInfoRecord, flags) == 488 && offsetof(TableInfoRecord, compression) == 564 &&
              offsetof(TableInfoRecord, auditFlags) == 628);
enum TableInfoFlags : uint32_t {
  TableReusesSpace = 0x1,
  TableCompressed = 0x400,
  TablePointAccess = 0x800,
};

// A column as HostColumnDescribe gives it: the host's memory, which lives with the
// handle; an edit writes into it and HostColumnUpdate makes it the column's.
struct ColumnDescription {
  uint8_t reserved0[12];
  int16_t formatWidth;
  int16_t formatDecimals;
  int16_t informatWidth;
  int16_t informatDecimals;
  uint8_t reserved1[16];
  int32_t length;
  uint8_t reserved2[4];
  int16_t nameLength;
  int16_t labelLength;
  uint8_t type;  // ColumnNumeric or ColumnCharacter
  uint8_t reserved3[23];
  char* name;
  char* label;
  uint8_t reserved4[32];
  char* format;
  char* informat;
  int16_t formatLength;
  int16_t informatLength;
  uint8_t reserved5[4];
};
static_assert(offsetof(ColumnDescription, formatWidth) == 12 && offsetof(ColumnDescription, informatWidth) == 16 &&
              offsetof(ColumnDescription, length) == 36 && offsetof(ColumnDescription, nameLength) == 44 &&
              offsetof(ColumnDescription, labelLength) == 46 && offsetof(ColumnDescription, type) == 48 &&
              offsetof(ColumnDescription, name) == 72 && offsetof(ColumnDescription, label) == 80 &&
              offsetof(ColumnDescription, format) == 120 && offsetof(ColumnDescription, informat) == 128 &&
              offsetof(ColumnDescription, formatLength) == 136 && offsetof(ColumnDescription, informatLength) == 138);
inline constexpr uint8_t ColumnNumeric = 1;
inline constexpr uint8_t ColumnCharacter = 2;
// The widest name, label and format a column's description holds.
inline constexpr int32_t ColumnNameMax = NameLength;
inline constexpr int32_t ColumnFormatMax = NameLength;
// HostColumnDescribe of a number the table has no column of, compared after StatusCodeMask.
inline constexpr Status StatusNoSuchColumn = 0x1f874;

// An entry of another table that refers to a constraint (a foreign key naming the
// constraint's table), in the host's memory.
struct ReferringEntry {
  char libref[8];
  uint8_t reserved0[40];
  int16_t tableNameLength;
  char tableName[NameLength];
  uint8_t reserved1[38];
  char name[NameLength];  // the entry's own name, `nameLength` bytes of it
  int32_t action1;        // 1, 2 or 4
  int32_t action2;
  int32_t nameLength;
  int32_t columnCount;
  const int16_t* columns;  // numbers in the referring table
  ReferringEntry* next;
};
static_assert(sizeof(ReferringEntry) == 184);
static_assert(offsetof(ReferringEntry, tableNameLength) == 48 && offsetof(ReferringEntry, tableName) == 50 &&
              offsetof(ReferringEntry, name) == 120 && offsetof(ReferringEntry, action1) == 152 &&
              offsetof(ReferringEntry, action2) == 156 && offsetof(ReferringEntry, nameLength) == 160 &&
              offsetof(ReferringEntry, columnCount) == 164 && offsetof(ReferringEntry, columns) == 168 &&
              offsetof(ReferringEntry, next) == 176);
// Refusals of the column edits, compared after StatusCodeMask.
inline constexpr Status StatusColumnNameInvalid = static_cast<Status>(0x8001f870u);
inline constexpr Status StatusColumnNameUsed = static_cast<Status>(0x8001f871u);
// A label the member's description cannot hold: a text that is not UTF-8.
inline constexpr Status StatusTextNotStorable = static_cast<Status>(0x8001f872u);

// HostTableEndUpdate's second argument: write what was committed since the open, or drop it.
inline constexpr int32_t TableEndCommit = 1, TableEndDiscard = 0;

// One index of the list HostTableIndexList gives, in the host's memory; the column
// numbers follow the fixed part, one every IndexColumnStride bytes.
struct IndexListEntry {
  IndexListEntry* next;
  uint8_t reserved0[4];
  char name[NameLength];
  int16_t nameLength;
  uint8_t reserved1[2];
  uint16_t flags;  // IndexFlags
  uint8_t reserved2[6];
  int32_t columnCount;
  uint8_t reserved3[28];
};
static_assert(sizeof(IndexListEntry) == 88);
static_assert(offsetof(IndexListEntry, name) == 12 && offsetof(IndexListEntry, nameLength) == 44 &&
              offsetof(IndexListEntry, flags) == 48 && offsetof(IndexListEntry, columnCount) == 56);
inline constexpr size_t IndexColumnStride = 8;
inline int32_t IndexColumnNumber(const IndexListEntry& entry, int32_t i) {
  int32_t number = 0;
  std::memcpy(&number,
              reinterpret_cast<const char*>(&entry) + sizeof entry + IndexColumnStride * static_cast<size_t>(i),
              sizeof number);
  return number;
}
// The flags an index shows; the first two are also the options of HostIndexCreate.
enum IndexFlags : uint16_t {
  IndexUnique = 0x2,
  IndexKeepsMissing = 0x4,
  IndexUpdatedCentrally = 0x4000,
};

// What HostIndexCreate is given: the request is zero-filled, the host writes `index`.
struct IndexDefinition {
  const char* name;  // not terminated
  uint8_t reserved0[8];
  void* index;              // out: the identifier of the index made
  const int32_t* columns;  // column numbers, in the index's order
  uint16_t options;        // IndexUnique, IndexKeepsMissing
  uint16_t zero;
  int32_t columnCount;
  uint16_t nameLength;
  uint8_t reserved1[6];
};
static_assert(sizeof(IndexDefinition) == 48);
static_assert(offsetof(IndexDefinition, index) == 16 && offsetof(IndexDefinition, columns) == 24 &&
              offsetof(IndexDefinition, options) == 32 && offsetof(IndexDefinition, columnCount) == 36 &&
              offsetof(IndexDefinition, nameLength) == 40);
// HostIndexCreate's refusals, compared after StatusCodeMask.
inline constexpr Status StatusIndexNameUsed = static_cast<Status>(0x8001f808u);
inline constexpr Status StatusIndexAlreadyThere = static_cast<Status>(0x8001f809u);  // the same columns
inline constexpr Status StatusIndexNotItsColumn = static_cast<Status>(0x8001f80au);  // a simple index's name
inline constexpr Status StatusIndexNameInvalid = static_cast<Status>(0x8001f80bu);

// The text HostFormatSpecParse reads: a format or informat as a user writes it.
struct FormatSpecRequest {
  uint8_t reserved0[16];
  uint16_t kind;  // FormatSpecText
  uint8_t reserved1[24];
  uint16_t length;
  uint8_t reserved2[4];
  const char* text;
  uint8_t reserved3[8];
};
static_assert(sizeof(FormatSpecRequest) == 64);
static_assert(offsetof(FormatSpecRequest, kind) == 16 && offsetof(FormatSpecRequest, length) == 42 &&
              offsetof(FormatSpecRequest, text) == 48);
inline constexpr uint16_t FormatSpecText = 7;

// One constraint of the chain HostTableTabQuery gives, in the host's memory.  On the call
// the first one holds the table handle and the size word.
struct ConstraintEntry {
  int32_t kind;  // 1, 2, 4, 8 or 16
  uint8_t reserved0[4];
  void* table;       // on the call
  int32_t sizeWord;  // on the call: ConstraintSizeWord
  uint8_t reserved1[4];
  const char* name;
  int16_t nameLength;
  uint8_t reserved2[6];
  const void* columns;  // int16_t numbers; kind 2: the condition text
  int32_t columnCount;
  int32_t action1;
  int32_t action2;
  uint8_t reserved3[4];
  char refLibref[8];  // first byte 0: references no table
  uint8_t reserved4[40];
  int16_t refNameLength;
  char refName[NameLength];
  uint8_t reserved5[78];
  ConstraintEntry* next;
  ReferringEntry* referring;
  uint8_t reserved6[48];
  int32_t flags;
  uint8_t reserved7[4];
  const char* message;
  int32_t messageLength;
  uint8_t reserved8[20];
};
static_assert(sizeof(ConstraintEntry) == 328);
static_assert(offsetof(ConstraintEntry, table) == 8 && offsetof(ConstraintEntry, sizeWord) == 16 &&
              offsetof(ConstraintEntry, name) == 24 && offsetof(ConstraintEntry, nameLength) == 32 &&
              offsetof(ConstraintEntry, columns) == 40 && offsetof(ConstraintEntry, columnCount) == 48 &&
              offsetof(ConstraintEntry, action1) == 52 && offsetof(ConstraintEntry, refLibref) == 64 &&
              offsetof(ConstraintEntry, refNameLength) == 112 && offsetof(ConstraintEntry, refName) == 114 &&
              offsetof(ConstraintEntry, next) == 224 && offsetof(ConstraintEntry, referring) == 232 &&
              offsetof(ConstraintEntry, flags) == 288 && offsetof(ConstraintEntry, message) == 296 &&
              offsetof(ConstraintEntry, messageLength) == 304);
inline constexpr int32_t ConstraintSizeWord = 16;

// HostMemberCheck: the member can be shown, but not changed.
inline constexpr Status StatusMemberShowOnly = 0x41f820;
// HostTableOpen in update mode while another update handle holds the member.
inline constexpr Status StatusTableBusy = static_cast<Status>(0x8001c00cu);

// The kinds of constraint; a kind-2 constraint holds a condition in place of columns.
enum ConstraintKind : int32_t {
  ConstraintNotNull = 1,
  ConstraintCheck = 2,
  ConstraintUnique = 4,
  ConstraintPrimaryKey = 8,
  ConstraintForeignKey = 16,
};
// ConstraintEntry flags: the constraint is checked only when the change is whole.
inline constexpr int32_t ConstraintDeferred = 4096;

// One line of a condition as HostMemberTabRows cuts it, in the caller's scratch pool.
struct ConditionLine {
  ConditionLine* next;
  int32_t length;
  uint8_t reserved[4];
  const char* text;
};

// A block of the named-values chain; its entries follow the head.
struct NamedValue {
  const char* name;
  int32_t nameLength;
  uint8_t reserved0[4];
  const char* value;
  int32_t valueLength;
  uint8_t reserved1[4];
};
static_assert(sizeof(NamedValue) == 32 && offsetof(NamedValue, value) == 16 && offsetof(NamedValue, valueLength) == 24);
struct NamedValueBlock {
  NamedValueBlock* next;
  uint8_t reserved0[12];
  int32_t count;
  uint8_t reserved1[8];
  NamedValue entries[1];  // `count` of them
};
static_assert(offsetof(NamedValueBlock, count) == 20 && offsetof(NamedValueBlock, entries) == 32);
