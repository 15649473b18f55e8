// Records that cross the boundary between the module and the host.  Layouts are fixed:
// the static_asserts pin every size and offset that both sides rely on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/callbacks.h"
#include "host/fields.h"
#include "host/status.h"

// ---- names -------------------------------------------------------------------------

// Fixed-width name, blank padded, never terminated.
template <size_t N>
struct BlankPadded {
  char text[N];
};
using Name8 = BlankPadded<LibrefLength>;
using Name32 = BlankPadded<NameLength>;
static_assert(sizeof(Name8) == 8 && sizeof(Name32) == 32);

// Catalog, member and entry names travel as an i16 length and 32 bytes.
struct CountedName {
  int16_t length;
  char text[NameLength];
};
static_assert(sizeof(CountedName) == 34 && offsetof(CountedName, text) == 2);

struct LibraryItemRef {
  char libref[LibrefLength];
  int16_t nameLength;
  char name[NameLength];
  int16_t entryLength;
  char entryName[NameLength];
  char type[TypeLength];
};
static_assert(sizeof(LibraryItemRef) == 84);
static_assert(offsetof(LibraryItemRef, nameLength) == 8 && offsetof(LibraryItemRef, name) == 10);
static_assert(offsetof(LibraryItemRef, entryLength) == 42 && offsetof(LibraryItemRef, entryName) == 44);
static_assert(offsetof(LibraryItemRef, type) == 76);

struct MessageRef {
  int32_t set;
  int32_t id;
};

// A name as the sorts and lists carry it: u32 length, then the text pointer.
struct NameCell {
  uint32_t length;
  uint32_t reserved;
  const char* text;
};
static_assert(sizeof(NameCell) == 16 && offsetof(NameCell, text) == 8);

// A 128-byte record sorted by the name it carries; the rest moves with it.
struct NamedRecord {
  uint8_t head[32];
  const char* text;
  int32_t length;
  uint8_t tail[84];
};
static_assert(sizeof(NamedRecord) == 128);
static_assert(offsetof(NamedRecord, text) == 32 && offsetof(NamedRecord, length) == 40);

// The host's check of a member name in a library, for a member type.
// Kinds of HostCheckName.
inline constexpr int32_t NameKindPlain = 0;
inline constexpr int32_t NameKindEntry = 3;

struct MemberNameRequest {
  char libref[LibrefLength];
  char type[TypeLength];
  CountedName name;
};
static_assert(sizeof(MemberNameRequest) == 50 && offsetof(MemberNameRequest, name) == 16);

// Scan state of the host's double-byte services; its fields are the host's to read.
struct DbcsScan {
  int32_t limit;
  int32_t end;
  const char* text;
  int32_t offset;
  int16_t width;
  int32_t count;
  int64_t state;
};
static_assert(sizeof(DbcsScan) == 40);
static_assert(offsetof(DbcsScan, text) == 8 && offsetof(DbcsScan, offset) == 16 && offsetof(DbcsScan, width) == 20);
static_assert(offsetof(DbcsScan, count) == 24 && offsetof(DbcsScan, state) == 32);

// ---- memory --------------------------------------------------------------------------

inline constexpr uint32_t PoolFlagZeroFill = 0x2;
inline constexpr uint32_t PoolFlagsText = 0x2004;    // texts and controls
inline constexpr uint32_t PoolFlagsRecord = 0x2006;  // records, zero filled
inline constexpr uint32_t PoolFlagsFree = 4;         // the free entry's flags

// A host allocator: entry 0 allocates, entry 1 frees (size or 0, flags 0 or 4).
struct MemoryPool {
  void* (*allocate)(MemoryPool* pool, int64_t size, uint32_t flags);
  int32_t (*free)(MemoryPool* pool, void* block, int64_t size, uint32_t flags);
};

// Whoever owns pool blocks and callback handles: the host itself, a session, a window.
struct HostOwner {
  uint32_t kind;  // HostOwnerKind
  uint32_t eventWord;
  MemoryPool* pool;
};
enum HostOwnerKind : uint32_t { OwnerHost = 1, OwnerSession = 2, OwnerWindow = 3, OwnerSubmit = 4, OwnerPool = 5 };

// ---- sessions ------------------------------------------------------------------------

// A macro (session) variable as the host answers it; the entry stays the host's.
struct MacroVarEntry {
  const char* value;
  int32_t length;
  uint32_t reserved0;
  uint32_t kind;  // MacroVarText for a text variable
  uint8_t reserved1[108];
  uint32_t active;  // nonzero while the variable is in force
  uint32_t reserved2;
};
static_assert(offsetof(MacroVarEntry, kind) == 16 && offsetof(MacroVarEntry, active) == 128);
static_assert(sizeof(MacroVarEntry) == 136);
inline constexpr uint32_t MacroVarText = 2;

// The host system option whose value holds the module's keywords, by number.
inline constexpr int32_t OptionKeywords = 4163;
// HostGetOptionValue's kind that answers the value as a double.
inline constexpr int32_t OptionValueNumber = 4;

// An output destination of the host, by number; opaque to the module.
struct HostStream;

// ---- controls ------------------------------------------------------------------------

enum AttributeType : uint32_t {
  AttrText = 1,
  AttrDouble = 5,
  AttrCallback = 8,
  AttrInteger = 9,
  AttrIntArray = 10,
  AttrMask = 12,
  AttrPointer = 15,
  AttrNodeData = 16,
  AttrShort = 18,
  AttrFlags16 = 20,  // count and 16-bit values
  AttrTextList = 23,  // count and TextItem array
  AttrTextAlt = 24,
  AttrTerminated = 25,  // a NUL-terminated text
  AttrNodeRecord = 26,
  AttrList = 27,
  AttrNodeRecords = 28,
  AttrControlHandle = 31,  // a ControlHandle pointer, as a label names its field
};

struct ControlAttribute {
  int16_t code;
  uint16_t reserved0;
  uint32_t valueType;
  uint32_t status;
  uint32_t reserved1;  // type 27: cells per row
  int64_t value;  // integer, text length, element count, or a pointer (type 15)
  void* pointer;  // text or array
};
static_assert(sizeof(ControlAttribute) == 32);
static_assert(offsetof(ControlAttribute, valueType) == 4 && offsetof(ControlAttribute, status) == 8);
static_assert(offsetof(ControlAttribute, value) == 16 && offsetof(ControlAttribute, pointer) == 24);

inline ControlAttribute AttrInt(int16_t code, int64_t v) {
  return ControlAttribute{code, 0, AttrInteger, 0, 0, v, nullptr};
}
inline ControlAttribute AttrI16(int16_t code, int16_t v) {
  return ControlAttribute{code, 0, AttrShort, 0, 0, v, nullptr};
}
inline ControlAttribute AttrStr(int16_t code, const char* text, int64_t length) {
  return ControlAttribute{code, 0, AttrText, 0, 0, length, const_cast<char*>(text)};
}
inline ControlAttribute AttrStr(int16_t code, const char* text) {
  return AttrStr(code, text, static_cast<int64_t>(std::strlen(text)));
}
// A double travels as its bits in the value word.
inline ControlAttribute AttrReal(int16_t code, double v) {
  ControlAttribute a{code, 0, AttrDouble, 0, 0, 0, nullptr};
  std::memcpy(&a.value, &v, sizeof v);
  return a;
}
inline double AttrRealValue(const ControlAttribute& a) {
  double v;
  std::memcpy(&v, &a.value, sizeof v);
  return v;
}
inline ControlAttribute AttrPtr(int16_t code, const void* p) {
  return ControlAttribute{code, 0, AttrPointer, 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)), nullptr};
}
inline ControlAttribute AttrQuery(int16_t code, uint32_t type = AttrInteger) {
  return ControlAttribute{code, 0, type, 0, 0, 0, nullptr};
}
inline void* AttrValuePointer(const ControlAttribute& a) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(a.value));
}

struct ControlMethodTable;

struct ControlHandle {
  void* instance;
  uint32_t word;  // the create routine's fourth argument, kept unchanged
  uint32_t reserved;
  ControlMethodTable* methods;
};
static_assert(sizeof(ControlHandle) == 24 && offsetof(ControlHandle, methods) == 16);

// Slot numbers are 1-based in the interface; the array is 0-based.
enum MethodSlot : int {
  SlotSetAttributes = 0,
  SlotGetAttributes = 1,
  SlotSetState = 2,
  SlotSetGreyed = 3,
  SlotGetState = 4,
  SlotDestroy = 5,
  SlotMethods = 6,
  SlotGetSize = 7,
  SlotSetSize = 8,
  SlotCleanupResources = 9,
  SlotSetFocus = 10,
  SlotAddItem = 11,
  SlotSetItemAttributes = 12,
  SlotGetItemAttributes = 13,
  SlotDeleteItem = 14,
  SlotReleaseItemAttributes = 15,
  SlotSpare17 = 16,
  SlotLast = 17,
  MethodSlotCount = 18,
};

struct ControlMethodTable {
  CallbackHandle slot[MethodSlotCount];
};
static_assert(sizeof(ControlMethodTable) == 18 * 8);

// Method signatures, by slot.
namespace method {
using SetAttributes = Status(void* instance, ControlAttribute* list, int32_t count);
using GetAttributes = Status(void* instance, ControlAttribute* list, int32_t count);
using SetState = Status(void* instance, int32_t flag);
using SetGreyed = Status(void* instance, int32_t flag);
using GetState = Status(void* instance);
using Destroy = Status(ControlHandle* control);
using Methods = Status(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count);
using GetSize = Status(ControlHandle* control, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
using SetSize = Status(ControlHandle* control, int32_t x, int32_t y, int32_t width, int32_t height);
using CleanupResources = Status(ControlHandle* control, ControlAttribute* list, int32_t count);
using SetFocus = Status(ControlHandle* control);
using AddItem = Status(ControlHandle* control, void** item, ControlAttribute* list, int32_t count);
using SetItemAttributes = Status(ControlHandle* control, void* item, ControlAttribute* list, int32_t count);
using GetItemAttributes = Status(ControlHandle* control, void* item, ControlAttribute* list, int32_t count);
using DeleteItem = Status(ControlHandle* control, void* item);
using ReleaseItemAttributes = Status(ControlHandle* control, void* item, ControlAttribute* list, int32_t count);
using Any = Status();  // spares: any arguments, ignored
}  // namespace method

// A control's event callback: (control, event record, event data, count).  The event
// record starts with the u32 kind (1 pressed, 2 text changed, 3 Enter, ...); then the
// callback data.  List and choice events carry their row as event data (host/windows.h,
// RowEventEntry); other events have none.  Callbacks that need less ignore the rest.
struct ControlEvent {
  uint32_t kind;
  uint32_t reserved;
  void* data;     // the control's attribute 26
  int64_t value;  // kind-specific: the row of a list event, the item of a choice
};
static_assert(sizeof(ControlEvent) == 24 && offsetof(ControlEvent, data) == 8);
using ControlEventCallback = Status(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);

// Typed calls of a control's method slots.  A missing control or method table answers
// as a refused call does: a handle from outside may be anything.
inline CallbackHandle MethodSlot(const ControlHandle* c, int slot) {
  return c != nullptr && c->methods != nullptr ? c->methods->slot[slot] : nullptr;
}
inline Status ControlSetAttributes(ControlHandle* c, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::SetAttributes>(MethodSlot(c, SlotSetAttributes), c != nullptr ? c->instance : nullptr, list, n);
}
inline Status ControlGetAttributes(ControlHandle* c, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::GetAttributes>(MethodSlot(c, SlotGetAttributes), c != nullptr ? c->instance : nullptr, list, n);
}
inline Status ControlSetState(ControlHandle* c, int32_t flag) {
  return InvokeCallback<method::SetState>(MethodSlot(c, SlotSetState), c != nullptr ? c->instance : nullptr, flag);
}
inline Status ControlSetGreyed(ControlHandle* c, int32_t flag) {
  return InvokeCallback<method::SetGreyed>(MethodSlot(c, SlotSetGreyed), c != nullptr ? c->instance : nullptr, flag);
}
inline Status ControlGetState(ControlHandle* c) {
  return InvokeCallback<method::GetState>(MethodSlot(c, SlotGetState), c != nullptr ? c->instance : nullptr);
}
inline Status ControlDestroy(ControlHandle* c) {
  return InvokeCallback<method::Destroy>(MethodSlot(c, SlotDestroy), c);
}
inline Status ControlMethods(ControlHandle* c, int32_t message, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::Methods>(MethodSlot(c, SlotMethods), c, message, list, n);
}
inline Status ControlGetSize(ControlHandle* c, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  return InvokeCallback<method::GetSize>(MethodSlot(c, SlotGetSize), c, x, y, w, h);
}
inline Status ControlSetSize(ControlHandle* c, int32_t x, int32_t y, int32_t w, int32_t h) {
  return InvokeCallback<method::SetSize>(MethodSlot(c, SlotSetSize), c, x, y, w, h);
}
inline Status ControlCleanupResources(ControlHandle* c, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::CleanupResources>(MethodSlot(c, SlotCleanupResources), c, list, n);
}
inline Status ControlSetFocus(ControlHandle* c) {
  return InvokeCallback<method::SetFocus>(MethodSlot(c, SlotSetFocus), c);
}
// The item methods of trees and lists.
inline Status ControlAddItem(ControlHandle* c, void** item, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::AddItem>(MethodSlot(c, SlotAddItem), c, item, list, n);
}
inline Status ControlSetItemAttributes(ControlHandle* c, void* item, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::SetItemAttributes>(MethodSlot(c, SlotSetItemAttributes), c, item, list, n);
}
inline Status ControlDeleteItem(ControlHandle* c, void* item) {
  return InvokeCallback<method::DeleteItem>(MethodSlot(c, SlotDeleteItem), c, item);
}
// Fills the values of the item's attributes; what it hands out goes back with
// ControlReleaseItemAttributes and the same list.
inline Status ControlGetItemAttributes(ControlHandle* c, void* item, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::GetItemAttributes>(MethodSlot(c, SlotGetItemAttributes), c, item, list, n);
}
inline Status ControlReleaseItemAttributes(ControlHandle* c, void* item, ControlAttribute* list, int32_t n) {
  return InvokeCallback<method::ReleaseItemAttributes>(MethodSlot(c, SlotReleaseItemAttributes), c, item, list, n);
}

// One registration of the listener list: a control told of events by id.
struct ListenerNode {
  ControlHandle* object;
  uint64_t id;
  ListenerNode* prev;
  ListenerNode* next;
};
static_assert(sizeof(ListenerNode) == 32);

// ---- commands ------------------------------------------------------------------------

inline constexpr int32_t CommandHostClose = 3001;
inline constexpr int32_t CommandSave = 3008;
inline constexpr int32_t CommandEnd = 3029;
inline constexpr int32_t CommandCancel = 3030;

// The current token of the host's command processor.
struct CommandRecord {
  int32_t number;  // command number of the command the token belongs to
  uint32_t kind;   // token kind; 0xf0016 is the equals sign
  int32_t length;
  int32_t reserved;
  const char* text;
};
static_assert(sizeof(CommandRecord) == 24);
inline constexpr uint32_t TokenKindEquals = 0xf0016;

// ---- messages and log lines ----------------------------------------------------------

// One typed insert of a formatted text.  The formatter checks each directive against
// the kind of the insert it consumes and refuses the call on a mismatch or a missing one.
enum InsertKind : uint32_t {
  InsertText = 1,     // %*s: length and text
  InsertCString = 2,  // %s: NUL-terminated text
  InsertField = 3,    // %Nb: N-byte blank-padded field (length = N)
  InsertInteger = 4,  // %d
  InsertCounted = 5,  // %u: i16 length followed by 32 bytes
  InsertReal = 6,     // %f, %g, %r (with an optional .N): a double, its bits in `integer`
  InsertHex = 7,      // %x, %X (with an optional 0 and width): an unsigned integer
};
struct Insert {
  uint32_t kind;
  int32_t length;
  int64_t integer;
  const void* pointer;
};
static_assert(sizeof(Insert) == 24);

namespace ins {
inline Insert Text(const char* p, int64_t n) { return Insert{InsertText, static_cast<int32_t>(n), 0, p}; }
inline Insert CStr(const char* p) { return Insert{InsertCString, 0, 0, p}; }
inline Insert Field(const void* p, int32_t width) { return Insert{InsertField, width, 0, p}; }
inline Insert Int(int64_t v) { return Insert{InsertInteger, 0, v, nullptr}; }
inline Insert Counted(const CountedName* n) { return Insert{InsertCounted, 0, 0, n}; }
inline Insert Real(double v) {
  Insert in{InsertReal, 0, 0, nullptr};
  std::memcpy(&in.integer, &v, sizeof v);
  return in;
}
inline Insert Hex(uint64_t v) { return Insert{InsertHex, 0, static_cast<int64_t>(v), nullptr}; }
}  // namespace ins

// ---- message boxes -------------------------------------------------------------------

struct MessageLine {
  uint32_t length;
  uint32_t reserved;
  const char* text;
};
struct MessageLineList {
  uint32_t count;
  uint32_t reserved;
  MessageLine* lines;
};
static_assert(sizeof(MessageLine) == 16 && sizeof(MessageLineList) == 16);

inline constexpr int32_t BoxIconStop = 0x10, BoxIconQuestion = 0x20, BoxIconExclamation = 0x30,
                         BoxIconInformation = 0x40;
inline constexpr int32_t BoxIconMask = 0xF0, BoxButtonsMask = 0xF;
inline constexpr int32_t BoxOkCancel = 1, BoxAbortRetryIgnore = 2, BoxYesNoCancel = 3, BoxYesNo = 4, BoxRetryCancel = 5,
                         BoxYesYesToAllNoCancel = 7;
inline constexpr int32_t AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4, AnswerIgnore = 5,
                         AnswerYes = 6, AnswerNo = 7, AnswerYesToAll = 8;

// A number to read from text (HostReadNumberRequest of module/host_calls.h), zero-filled
// before use: the text with its width, and where the 8-byte result goes.
struct NumberReadRequest {
  uint32_t width;     // the text's length
  uint32_t decimals;  // 0
  const char* text;
  uint32_t textLength;
  double* result;
  uint32_t resultSize;  // 8
  struct HostSession* session;
};
static_assert(offsetof(NumberReadRequest, text) == 8 && offsetof(NumberReadRequest, result) == 24);
static_assert(offsetof(NumberReadRequest, session) == 40 && sizeof(NumberReadRequest) == 48);
