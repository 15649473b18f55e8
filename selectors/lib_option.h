// The library options control: the form of one library engine's options, read from the
// description lines of the library assignment set, and the two texts of an assignment
// that it builds from what the user entered.  Shared by its four files: the control and
// its texts, the description lines, the form on screen, and the routines lines name.
#pragma once
#include <cstdint>

#include "host/library_options.h"
#include "host/library_texts.h"
#include "module/composite_control.h"

namespace zolzu2 {

inline constexpr char ErrorCodeVariable[] = "__lib_assign_error_code";
// A label's text, and a notice's: a notice says why a form is missing, whole.
inline constexpr int32_t LabelTextCapacity = 63;
inline constexpr int32_t NoticeTextCapacity = 128;

// Item kinds; each is also the host class its control is made with.
enum LibOptionKind : int32_t {
  OptionMultiLine = 0,
  OptionText = 1,
  OptionLabel = 2,
  OptionChoice = 3,
  OptionBrowse = 7,
};
inline constexpr int32_t BrowseFile = 4;    // the host's Open dialog asks for a file
inline constexpr int32_t BrowseFolder = 8;  // or for a folder

struct FileFilter {
  char* name;     // NUL-terminated
  char* pattern;  // NUL-terminated
};

// One description line (and one more per browse button); its texts lie in the item pool.
struct LibOptionItem {
  int32_t kind;
  int32_t x, y;
  char* text;  // P, T, C: initial value; L: label; browse: caption in blanks
  int32_t textLength;
  int32_t width;  // 0: computed; browse: the caption's measured width
  int32_t rows;
  char* keyword;
  int32_t keywordLength;
  int32_t positional;     // nonzero: the value goes into the positional text
  int32_t keywordOption;  // 1: the value goes into the keyword options
  int32_t quote;
  TextItem* choices;
  int32_t choiceCount;
  char* mask;
  int32_t maskLength;
  char* help;
  int32_t helpLength;
  ControlHandle* control;
  uint8_t browse;
  int32_t browseKind;  // BrowseFile or BrowseFolder
  FileFilter* filter;
  LibOptionItem* partner;
  LibOptionItem* next;
};

// What a browse button hands its callback (attribute CallbackData).
struct BrowseRecord {
  HostWindow* parent;
  MemoryPool* itemPool;
  int32_t fieldKind;
  ControlHandle* field;
  int32_t browseKind;
  FileFilter* filter;
};

struct LibOptionRecord {
  CompositeCore core;
  HostWindow* parent;
  MemoryPool* itemPool;  // made by every build; holds items, texts, lists and the texts handed out
  ControlGeometry at;
  int16_t enabled;
  char engine[8];
  int32_t engineLength;
  LibOptionItem* first;
  LibOptionItem* last;
  char previousEngine[8];
  char resolved[8];
  int32_t resolvedLength;
  ControlHandle** focus;
  int32_t focusCount;
  char* positionalText;
  char* keywordText;
  BrowseRecord* browse;           // the last one made
  CallbackHandle browseCallback;  // of this build's browse buttons
};

// ---- description lines ----

// The engine name whose lines are used, blank padded, and its length without blanks.
void ResolveEngine(const char* engine, int32_t length, char* name8, int32_t* resolvedLength);
// The engine's line: whether there is one, its option routine (after "@") or its first
// item line.  A routine name of more than 8 characters is kept as too long.
struct EngineLine {
  bool described = false;
  bool routine = false;
  bool routineTooLong = false;
  char routineName[8];
  int32_t firstItem = libopt::DefaultFirstItem;
};
EngineLine FindEngineLine(const char* name8, int32_t length);
Status LibOptionParseItems(LibOptionRecord& record, int32_t firstItem);
// Index of the next "|" at or after `from`, double-byte aware; -1 when there is none.
int32_t FindSeparator(const char* line, int32_t length, int32_t from);
// A copy of the text in the pool (flags PoolFlagsText), null for an empty one or when
// the pool has no room (`failed` then set).
char* PoolCopy(MemoryPool* pool, const char* text, int32_t length, bool* failed);

// ---- the form ----

Status LibOptionBuildItems(HostWindow* parent, LibOptionRecord& record, bool create);
// Throws away the form's controls and this build's browse callback.
void TakeDownItems(LibOptionRecord& record);
// A label of the library set at (x, y) made in the slot, or moved there; its size out.
Status PlaceMessageLabel(HostWindow* parent, ControlHandle** slot, int32_t x, int32_t y, int32_t id, bool create,
                         int32_t* width, int32_t* height, int32_t capacity = LabelTextCapacity);
// The width of a text as the current font measures it; 0 when it cannot be measured.
int32_t MeasureTextWidth(const char* text, int32_t length);
Status LibOptionBrowse(ControlHandle* button, ControlEvent* event, ControlAttribute* list, int32_t count);
// Sets __lib_assign_error_code to the status; answers the host's status.
Status SetErrorCode(Status status);

// ---- routines that lines name ----

// Hands creation to the engine's option routine: true, with its status, when it made the
// control; false when the standard control is to be made (the user was told why).
bool HandOffToEngineRoutine(const EngineLine& line, ControlHandle** out, HostWindow* parent, void* third,
                            uint32_t word, ControlAttribute* list, int32_t count, CallbackHandle callback,
                            Status* status);
Status LibOptionFillChoices(MemoryPool* itemPool, LibOptionItem& item, const char* text, int32_t length);
Status LibOptionChoiceAbort(Status condition);

// ---- the library assignment control ----

// The callback of its libref field and engine list: another engine makes the options anew.
Status LibAssignEngineChanged(ControlHandle* child, ControlEvent* event, ControlAttribute* list, int32_t count);

}  // namespace zolzu2
