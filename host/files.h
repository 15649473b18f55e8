// Host files as the module sees them: paths, file references (filerefs), file
// information, folder listings, path notices, file-type icons and the number and
// character formats that read and write the texts of a listing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/fields.h"
#include "host/status.h"

// ---- paths and filerefs ----------------------------------------------------------

// A host path passed by value to the host-file routines.  Only the low 32 bits of
// `length` are read; the text need not be NUL-terminated.
struct PathRecord {
  uint64_t firstLength;  // callers set it to the length of the text
  uint64_t length;
  const char* text;
  uint64_t reserved[4];
};
static_assert(sizeof(PathRecord) == 56);
static_assert(offsetof(PathRecord, length) == 8 && offsetof(PathRecord, text) == 16);

inline constexpr char FilerefEngineDisk[] = "DISK    ";
// The buffer in which routines keep a full path: a path text and a NUL.
inline constexpr int32_t HostPathBufferSize = PathTextSize + 1;
// The folder a folder is created in.
inline constexpr int32_t HostCreatedPathSize = 1024;
// The longest path the host takes at all.
inline constexpr int32_t HostPathMax = 4096;
// HostCopyFolderMode: while the copy fills the folder it made, and once it is done.
inline constexpr int32_t FolderModeFilling = 0;
inline constexpr int32_t FolderModeFilled = 1;

// HostFileInfo: what the caller asks for; the caller zero-fills the record first.
inline constexpr int32_t FileInfoPath = 1;
inline constexpr int32_t FileInfoAttributes = 64;
inline constexpr int32_t FileInfoAttributesAndPath = 65;
inline constexpr int32_t FileInfoAll = 4095;  // every field of the record
inline constexpr uint32_t FileAttributeFolder = 2;
inline constexpr uint32_t FileAttributeFile = 4;
// The fileref is shown by its own name rather than its file's (FileInfoAll).
inline constexpr uint32_t FileAttributeOwnName = 0x10;
// The kind flags of a file reference of the engine DISK.
inline constexpr uint32_t FileKindDisk = 0x01;
inline constexpr int32_t FileInfoNoNumber = -1;

struct FileInfoRecord {
  const char* path;  // the full path; the host's, valid while the fileref is assigned
  int32_t pathLength;
  uint32_t kind;     // the engine's kind flags (FileInfoAll)
  int32_t number;    // FileInfoNoNumber when there is none (FileInfoAll)
  char type[TypeLength];  // FileInfoAll
  uint32_t reserved0;
  double size;  // bytes (FileInfoAll)
  uint64_t reserved1[2];
  double modified;      // seconds since 1970-01-01 UTC (FileInfoAll)
  uint32_t attributes;  // FileAttributeFolder, FileAttributeFile, FileAttributeOwnName
  char engine[8];       // the fileref's engine, blank padded (FileInfoAll)
  uint8_t reserved2[540];
};
static_assert(sizeof(FileInfoRecord) == 616);
static_assert(offsetof(FileInfoRecord, pathLength) == 8 && offsetof(FileInfoRecord, kind) == 0x0c);
static_assert(offsetof(FileInfoRecord, number) == 0x10 && offsetof(FileInfoRecord, type) == 0x14);
static_assert(offsetof(FileInfoRecord, size) == 0x20 && offsetof(FileInfoRecord, modified) == 0x38);
static_assert(offsetof(FileInfoRecord, attributes) == 0x40 && offsetof(FileInfoRecord, engine) == 0x44);

// HostOpenFolder: a file reference opened as a folder, whose entries are label and value
// pairs.  The caller zero-fills the options.
inline constexpr uint32_t FolderOpenFacts = 17;
struct FolderOptions {
  uint32_t option;  // FolderOpenFacts
  uint32_t kind;    // the file's kind flags, or FileKindDisk
  uint64_t reserved[4];
};
static_assert(sizeof(FolderOptions) == 40 && offsetof(FolderOptions, kind) == 4);

struct FolderFact {
  const char* label;
  uint32_t labelLength;
  uint32_t reserved0;
  const char* value;
  uint32_t valueLength;
  uint32_t reserved1;
};
static_assert(sizeof(FolderFact) == 32 && offsetof(FolderFact, value) == 0x10 && offsetof(FolderFact, valueLength) == 0x18);

// One entry read from an open folder; the host's until HostFreeFolderEntry.
struct FolderFactEntry {
  uint8_t reserved0[20];
  int32_t count;
  uint64_t reserved1;
  FolderFact facts[1];  // `count` of them
};
static_assert(offsetof(FolderFactEntry, count) == 0x14 && offsetof(FolderFactEntry, facts) == 0x20);

// The host's Open dialog: what it asks for, where it starts, what it answers.
inline constexpr int32_t OpenFileFile = 4;
inline constexpr int32_t OpenFileFolder = 8;
struct StartFolder {
  uint32_t length;
  const char* path;
};
static_assert(sizeof(StartFolder) == 16 && offsetof(StartFolder, path) == 8);
struct MessageLine;

// A filter list of the Open dialog: `count` texts (patterns, or the names shown for them).
struct FileFilterList {
  int32_t count;
  uint32_t reserved;
  const MessageLine* items;
};
static_assert(sizeof(FileFilterList) == 16 && offsetof(FileFilterList, items) == 8);
struct OpenFileResult {
  const char* path;
  int32_t length;
  uint32_t flags;  // what the user ticked in the dialog: OpenFileKeyOnly
};
// The Save dialog's option to write the key alone, without its subkeys.
inline constexpr uint32_t OpenFileKeyOnly = 2;
static_assert(sizeof(OpenFileResult) == 16 && offsetof(OpenFileResult, length) == 8);

// HostTestPathType: the type asked about.
inline constexpr int32_t PathTypeFolder = 8;

// ---- folder listings -------------------------------------------------------------

inline constexpr int32_t FolderEntryNameLength = 32;  // longer names are cut; the path stays whole
inline constexpr char FolderEntryTypeFolder[] = "FOLDER  ";
inline constexpr int32_t FolderTypeCompareLength = 6;  // "FOLDER" is compared over 6 characters
// HostFolderRead's filter: this name with flag 1 lists the folders only.
inline constexpr char FolderReadFilterFolders[] = "Folder  ";
inline constexpr int32_t FolderReadFilterOn = 1;
inline constexpr int32_t FolderEntryDateSize = 24;

// One entry of a listing made by HostFolderRead; the host owns it until HostListFree.
struct HostFolderEntry {
  char name[FolderEntryNameLength + 1];  // NUL-terminated
  char type[TypeLength];                 // "FOLDER  " for a folder; blanks for anything else
  const char* path;                      // the full path
  int32_t pathLength;
  int32_t reserved0;
  HostFolderEntry* previous;
  HostFolderEntry* next;
  void* item;  // the list-view item while the entry is shown
  uint8_t isFolder;
  uint8_t kindKnown;  // 0: the kind is not yet determined
  uint8_t reserved1[2];
  int32_t useCount;  // of a listing shared by several nodes
  double size;       // bytes; 0 for a folder
  char date[FolderEntryDateSize];  // modification time, NUL-terminated
};
static_assert(sizeof(HostFolderEntry) == 128);
static_assert(offsetof(HostFolderEntry, type) == 33 && offsetof(HostFolderEntry, path) == 48);
static_assert(offsetof(HostFolderEntry, pathLength) == 56 && offsetof(HostFolderEntry, previous) == 64);
static_assert(offsetof(HostFolderEntry, next) == 72 && offsetof(HostFolderEntry, item) == 80);
static_assert(offsetof(HostFolderEntry, isFolder) == 88 && offsetof(HostFolderEntry, kindKnown) == 89);
static_assert(offsetof(HostFolderEntry, useCount) == 92 && offsetof(HostFolderEntry, size) == 96);
static_assert(offsetof(HostFolderEntry, date) == 104);

// ---- path notices ----------------------------------------------------------------

// Posted on the event bus after a host path was added, removed or renamed.
struct PathNoticeHeader {
  uint32_t kind;
  uint32_t subkind;
  uint32_t action;
};
static_assert(sizeof(PathNoticeHeader) == 12);
inline constexpr uint32_t PathNoticeKind = 16;
inline constexpr uint32_t PathNoticeSubkind = 2;
inline constexpr uint32_t PathAdded = 1;
inline constexpr uint32_t PathRemoved = 2;
inline constexpr uint32_t PathRenamed = 8;

// The record's head; the path text follows it (for a rename the old path and then the
// new one), then PathNoticeTail reserved bytes.
struct PathNoticeHead {
  char fileref[FilerefNameLength];  // blanks when the path is given
  uint32_t oldLength;               // rename only
  uint32_t length;                  // the path, or for a rename the new path
};
static_assert(sizeof(PathNoticeHead) == 16 && offsetof(PathNoticeHead, length) == 12);
inline constexpr int32_t PathNoticeTail = 4;

// ---- file types and icons --------------------------------------------------------

inline constexpr char FileTypeUnknown[] = "UNKNOWN ";
inline constexpr char FileTypeDot[] = ".       ";
inline constexpr char FileTypeBlank[] = "        ";
inline constexpr int32_t NoIcon = -1;
// Codes of HostQueryFileIcon's two entries: the path (AttrTextAlt) and the icon answered.
inline constexpr int16_t FileIconPath = 0, FileIconAnswer = 1;

// ---- formats ---------------------------------------------------------------------

inline constexpr int32_t FormatKindFormat = 70;    // turns a value into a text
inline constexpr int32_t FormatKindInformat = 73;  // reads a text into a value

struct FormatDescriptor {
  int32_t formatId;
  int32_t kind;
  int32_t maxOutput;  // the longest text the format writes
  int32_t reserved;
};
static_assert(sizeof(FormatDescriptor) == 16);

// What HostApplyNumericFormat takes: for an informat, a text to read into the double; for
// a format, the double to write into the text's `width` characters (`textLength` bytes
// are there to write).  Zero elsewhere.
struct NumericFormatRequest {
  uint32_t width;  // the text's length
  uint32_t decimals;
  const char* text;
  uint32_t textLength;
  uint32_t reserved0;
  double* value;
  uint32_t valueSize;  // 8
  uint32_t reserved1[3];
  void* owner;  // the HostOwner
  uint64_t reserved2[3];
};
static_assert(sizeof(NumericFormatRequest) == 80);
static_assert(offsetof(NumericFormatRequest, text) == 8 && offsetof(NumericFormatRequest, textLength) == 16);
static_assert(offsetof(NumericFormatRequest, value) == 24 && offsetof(NumericFormatRequest, valueSize) == 32);
static_assert(offsetof(NumericFormatRequest, owner) == 48);

// HostFormatNumber's style: digits only, no separators, rounded to a whole number.
inline constexpr int32_t NumberStyleWhole = 1;
