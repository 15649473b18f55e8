// Folders as the folder manager ZOLFM keeps them in memory, the named lists of the list
// module ZOLPLS that store them in FOLDER catalog entries, and the table of host entry
// points that the module lends ZOLFM.  ZOLFM and ZOLPLS read these records at fixed
// byte positions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/callbacks.h"

struct FolderItem;

struct FolderRecord {
  uint32_t itemCount;
  int32_t rows;
  int32_t cols;
  uint8_t reserved0[4];
  char* viewer;        // NUL-terminated, or null
  char keyText[128];   // a nested folder's KEY, NUL-terminated
  int32_t ldistX;
  int32_t ldistY;
  int32_t sdistX;
  int32_t sdistY;
  uint8_t writable;    // 1 when the catalog that holds the entry may be changed
  uint8_t reserved1[7];
  FolderItem* first;
  FolderItem* last;
  FolderItem* cursor;  // the current item of a walk along the chain
};
static_assert(offsetof(FolderRecord, rows) == 4 && offsetof(FolderRecord, cols) == 8);
static_assert(offsetof(FolderRecord, viewer) == 16 && offsetof(FolderRecord, keyText) == 24);
static_assert(offsetof(FolderRecord, ldistX) == 152 && offsetof(FolderRecord, ldistY) == 156);
static_assert(offsetof(FolderRecord, sdistX) == 160 && offsetof(FolderRecord, sdistY) == 164);
static_assert(offsetof(FolderRecord, writable) == 168 && offsetof(FolderRecord, first) == 176);
static_assert(offsetof(FolderRecord, last) == 184 && offsetof(FolderRecord, cursor) == 192);
static_assert(sizeof(FolderRecord) == 200);

struct FolderItemVisual {
  char icon[8];  // an icon name, NUL-terminated when shorter
  uint32_t iconNumber;
  char openIcon[8];
  uint32_t openIconNumber;
};
static_assert(offsetof(FolderItemVisual, iconNumber) == 8 && offsetof(FolderItemVisual, openIcon) == 12);
static_assert(offsetof(FolderItemVisual, openIconNumber) == 20 && sizeof(FolderItemVisual) == 24);

// Texts NUL-terminated, or null.
struct FolderItemCommand {
  char* command1;
  char* command2;
  char* action;
  char* reserved;  // ZOLFM's; neither read nor written here
  char* entry;
  char* dsName;
  char* mddbName;
};
static_assert(offsetof(FolderItemCommand, action) == 16 && offsetof(FolderItemCommand, entry) == 32);
static_assert(offsetof(FolderItemCommand, mddbName) == 48 && sizeof(FolderItemCommand) == 56);

struct FolderItem {
  char kind[8];  // blank padded: FOLDPTR, LIBPTR, ...
  FolderItemVisual* visual;
  FolderItemCommand* command;  // null when the item has a key
  char* key;
  char* name;
  uint32_t dropReps;
  uint8_t reserved0[4];
  char* modified;
  double ulX;
  double ulY;
  char units[8];
  char parent[8];
  uint32_t excc;
  uint32_t flags;
  char* applName;
  char* applType;
  char* subType;
  uint32_t deskType;
  uint8_t reserved1[4];
  uint32_t sequence;  // the item's place in the entry it was read from, from 0
  uint8_t saved;
  uint8_t hasSubFolder;
  uint8_t reserved2[2];
  FolderItem* next;
  FolderItem* prev;
  FolderRecord* subFolder;  // a FOLDPTR item's folder, once read
};
static_assert(offsetof(FolderItem, visual) == 8 && offsetof(FolderItem, command) == 16);
static_assert(offsetof(FolderItem, key) == 24 && offsetof(FolderItem, name) == 32);
static_assert(offsetof(FolderItem, dropReps) == 40 && offsetof(FolderItem, modified) == 48);
static_assert(offsetof(FolderItem, ulX) == 56 && offsetof(FolderItem, ulY) == 64);
static_assert(offsetof(FolderItem, units) == 72 && offsetof(FolderItem, parent) == 80);
static_assert(offsetof(FolderItem, excc) == 88 && offsetof(FolderItem, flags) == 92);
static_assert(offsetof(FolderItem, applName) == 96 && offsetof(FolderItem, applType) == 104);
static_assert(offsetof(FolderItem, subType) == 112 && offsetof(FolderItem, deskType) == 120);
static_assert(offsetof(FolderItem, sequence) == 128 && offsetof(FolderItem, saved) == 132);
static_assert(offsetof(FolderItem, hasSubFolder) == 133 && offsetof(FolderItem, next) == 136);
static_assert(offsetof(FolderItem, prev) == 144 && offsetof(FolderItem, subFolder) == 152);
static_assert(sizeof(FolderItem) == 160);

// ---- named lists (ZOLPLS) -------------------------------------------------------------

struct NamedListItem;

// A list as ZOLPLSGetList answers it.
struct NamedList {
  uint8_t reserved0[8];
  NamedListItem* first;
  uint32_t count;
  uint8_t reserved1[4];
  NamedListItem* cursor;
  uint32_t cursorIndex;
  uint8_t reserved2[4];
};
static_assert(offsetof(NamedList, first) == 8 && offsetof(NamedList, count) == 16);
static_assert(offsetof(NamedList, cursor) == 24 && offsetof(NamedList, cursorIndex) == 32);

enum NamedListKind : char {
  ListText = 'C',
  ListNumber = 'N',
  ListInteger = 'I',
  ListSublist = 'L',
};

struct NamedListItem {
  NamedListItem* next;
  uint8_t reserved0[8];
  char kind;  // NamedListKind
  uint8_t reserved1[7];
  const void* name;  // a name record whose byte 8 starts the NUL-terminated name; null for none
  union {
    double number;    // 'N'
    int32_t integer;  // 'I'
    int32_t list;     // 'L': the sublist's id
  } value;
};
static_assert(offsetof(NamedListItem, kind) == 16 && offsetof(NamedListItem, name) == 24);
static_assert(offsetof(NamedListItem, value) == 32);

inline constexpr size_t NamedListNameOffset = 8;
// The item's name, or null for an unnamed item.
inline const char* NamedListItemName(const NamedListItem* item) {
  return item->name ? static_cast<const char*>(item->name) + NamedListNameOffset : nullptr;
}

// ---- the entry points lent to ZOLFM ----------------------------------------------------

// Every lent host routine, and ZOLFM's own routine 60 beside them, is called by ZOLFM
// under this one signature: the host routines differ, and ZOLFM knows each one's use.
using LentHostRoutine = int64_t(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6);
inline constexpr uint64_t LentHostRoutineTag = host::SignatureTag<LentHostRoutine>();

inline constexpr int32_t ZOLFMHostEntryCount = 69;
inline constexpr int32_t ZOLFMHostCallbackEntry = 47;  // ZOLFM's own routine 60, wrapped
// ZOLFM's state block: word ZOLFMLentTableWord points to its table of
// ZOLFMHostEntryCount callback handles.
inline constexpr int32_t ZOLFMLentTableWord = 101;
struct ZOLFMStateBlock {
  void* words[128];
};

// One entry of the lent vector: host module (by its slot number) and routine; module 0
// for an empty entry.  Module 72 is ZOLFM itself.
struct LentHostEntry {
  uint16_t module;
  uint16_t routine;
};
inline constexpr LentHostEntry kZOLFMHostEntryVector[ZOLFMHostEntryCount] = {
    {76, 9},   {76, 3},   {76, 4},   {76, 5},   {76, 6},   {75, 3},   {75, 4},   {72, 36},  {70, 90},
    {0, 0},    {72, 31},  {95, 48},  {95, 47},  {95, 45},  {95, 44},  {95, 42},  {95, 41},  {95, 39},
    {95, 38},  {95, 36},  {95, 35},  {133, 5},  {133, 6},  {133, 7},  {133, 8},  {133, 4},  {72, 44},
    {133, 3},  {72, 43},  {133, 13}, {133, 12}, {133, 14}, {133, 18}, {0, 0},    {112, 38}, {110, 6},
    {110, 5},  {136, 3},  {116, 32}, {116, 33}, {116, 30}, {116, 31}, {116, 34}, {0, 0},    {112, 34},
    {116, 27}, {116, 28}, {0, 0},    {240, 9},  {0, 0},    {0, 0},    {86, 7},   {86, 8},   {86, 9},
    {86, 10},  {80, 3},   {0, 0},    {116, 7},  {116, 25}, {116, 26}, {95, 24},  {95, 26},  {95, 25},
    {95, 51},  {95, 50},  {95, 55},  {95, 54},  {95, 66},  {0, 0},
};
