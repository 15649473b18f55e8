// The host's system options as its option services hand them out: groups with their
// child groups, and the options of a group with their values, ranges and defaults.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/records.h"
#include "host/status.h"

// The key of the option tree's top: its children are the option groups.
inline constexpr int64_t OptionTopKey = 0;

// One child group as HostOptionChildGroups lists it; the list is one pool block of the
// caller's owner, given back with HostPoolFree.
struct OptionChildEntry {
  const char* name;
  uint32_t nameLength;
  uint32_t reserved0;
  const char* description;
  uint32_t descriptionLength;
  uint32_t reserved1;
  int64_t key;
  const char* label;  // may be empty: the name is shown then
  uint32_t labelLength;
  uint32_t reserved2;
};
static_assert(sizeof(OptionChildEntry) == 56);
static_assert(offsetof(OptionChildEntry, description) == 16 && offsetof(OptionChildEntry, key) == 32);
static_assert(offsetof(OptionChildEntry, label) == 40 && offsetof(OptionChildEntry, labelLength) == 48);

// Where an enumeration of a group's options stands; zero-filled for a fresh one.
struct OptionIterator {
  uint64_t words[11];
};
static_assert(sizeof(OptionIterator) == 88);

// Flags of an option.
inline constexpr uint32_t OptionNumeric = 0x2;
inline constexpr uint32_t OptionTrueFalse = 0x4;
inline constexpr uint32_t OptionNumericAlt = 0x8;
inline constexpr uint32_t OptionHidden = 0x40000;
// The flag byte of a table entry: what its default is.
inline constexpr uint8_t OptionDefaultText = 0x1;
// Flags of a table header: the option cannot be changed here.
inline constexpr uint32_t OptionProtected = 0x180;

// One option as HostOptionEnumNext gives it.  The name is the host's own text; the value
// is in the caller's buffer; the allowed values (none: null) are one pool block of the
// caller's owner, given back with HostPoolFree.
struct OptionFacts {
  const char* name;
  uint32_t nameLength;
  uint32_t flags;
  int32_t descriptionSet;  // the message that describes the option
  int32_t descriptionNumber;
  int64_t minimum;
  int64_t maximum;  // 0: none
  uint32_t valueLength;
  int32_t allowedCount;
  MessageLine* allowed;
};
static_assert(sizeof(OptionFacts) == 56 && offsetof(OptionFacts, allowed) == 48);

// One option of the host's option table (HostOptionDescribe, HostOptionQueryList).
struct OptionTableEntry {
  const char* name;
  uint32_t nameLength;
  uint8_t flagByte;  // OptionDefaultText, OptionNumeric, OptionNumericAlt, OptionTrueFalse
  uint8_t reserved0[3];
  const char* defaultText;
  uint32_t defaultLength;
  uint32_t reserved1;
  int64_t defaultNumber;
  uint8_t reserved2[136];
};
static_assert(sizeof(OptionTableEntry) == 176 && offsetof(OptionTableEntry, flagByte) == 12);
static_assert(offsetof(OptionTableEntry, defaultText) == 16 && offsetof(OptionTableEntry, defaultNumber) == 32);

// The option table as one option sees it: its header flags, and every entry.  The host's
// own: nothing to give back.
struct OptionTable {
  uint32_t flags;  // OptionProtected
  uint32_t count;
  const OptionTableEntry* entries;
};
static_assert(sizeof(OptionTable) == 16);

// HostGetOptionValueText's flag: the text is handed out as a pool block of the session.
inline constexpr int32_t OptionTextPooled = 0x100;
// HostOptionSetText's flags as the Options window passes them.
inline constexpr int32_t OptionSetFromWindow = 0x0f000000;

// What the option services answer.
inline constexpr Status StatusOptionEnd = 0x601c;  // no further option
inline constexpr Status StatusOptionValueMissing = static_cast<Status>(0x8000600eu);
inline constexpr Status StatusOptionNotKnown = static_cast<Status>(0x80006010u);
inline constexpr Status StatusOptionProtected = static_cast<Status>(0x80006011u);
inline constexpr Status StatusOptionOutOfRange = static_cast<Status>(0x80006012u);
inline constexpr Status StatusOptionInvalidValue = static_cast<Status>(0x80006013u);
inline constexpr Status StatusOptionNameInvalid = static_cast<Status>(0x80006014u);
// Statuses the refusal box knows besides (after StatusCodeMask).
inline constexpr Status StatusOptionSyntax = 0x600b, StatusOptionSyntaxAlt = 0x601e, StatusOptionWarning = 0x6001;
// The module's own refusal of a text too long to be edited.
inline constexpr Status StatusOptionTooLong = 0x6026;

// The Options window's record (routine 18), the module's own.
struct OptionsWindowRecord;
