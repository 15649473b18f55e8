// Records of the host's window manager as the module sees them: the display and font
// records, frames and their client windows, frame events, control classes and the
// shapes of control events.  Offsets pinned by static_asserts are read by the module.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/records.h"

// ---- display ---------------------------------------------------------------------------

inline constexpr uint32_t DisplayFixedSize = 0x8000;        // dialogs take a fixed size
inline constexpr uint32_t DisplayNoBoxPrologue = 0x800000;  // message boxes skip the display prologue
inline constexpr uint32_t DisplayListsOpenPlaces = 0x400000;  // lists open a place the user selects themselves

struct DisplayRecord {
  uint8_t reserved0[8];
  int32_t rows;     // rows of the display, in character cells
  int32_t columns;  // columns of the display, in character cells
  uint8_t reserved1[164];
  int32_t cellWidth;   // pixels
  int32_t cellHeight;  // pixels
  uint8_t reserved2[60];
  int32_t fontFlag;  // nonzero: a proportional font, texts are measured
  uint8_t reserved3[28];
  uint32_t flags;       // DisplayFixedSize, DisplayNoBoxPrologue
  int32_t customIcons;  // number of custom icons, numbered from 1025
  uint8_t reserved4[224];
};
static_assert(offsetof(DisplayRecord, rows) == 8 && offsetof(DisplayRecord, columns) == 12);
static_assert(offsetof(DisplayRecord, cellWidth) == 180);
static_assert(offsetof(DisplayRecord, cellHeight) == 184 && offsetof(DisplayRecord, fontFlag) == 248);
static_assert(offsetof(DisplayRecord, flags) == 280 && sizeof(DisplayRecord) == 512);

inline constexpr int32_t CurrentFont = -1;

struct FontRecord {
  char face[64];  // NUL-terminated
  int32_t ascent;
  int32_t descent;     // ascent + descent: the line height
  int32_t charWidth;   // nonzero: widths are measured with HostTextWidth
  int32_t reserved;
};
static_assert(sizeof(FontRecord) == 80 && offsetof(FontRecord, ascent) == 64);
static_assert(offsetof(FontRecord, descent) == 68 && offsetof(FontRecord, charWidth) == 72);

// A text measure of the host (HostCreateTextMeasure); opaque to the module.
struct TextMeasure;

// ---- frames and windows ----------------------------------------------------------------

struct HostWindow;

// Bits of HostFrame::state.
inline constexpr uint32_t FrameStateEvent = 0x1;  // the loop clears it before each wait; set: "nothing more"
inline constexpr uint32_t FrameStateStatus = 0x4;
inline constexpr uint32_t FrameStateRedraw = 0x10;

inline constexpr uint32_t FrameCreateModal = 0x400010;
// HostToolkitSetMode's first word: frames made through the control toolkit.
inline constexpr int32_t ToolkitModeFrames = 1;

// Words that make a frame one of the module's dialogs.
inline constexpr uint32_t FrameKindDialog = 14;
inline constexpr uint32_t FrameKindIndexDialog = 13;
inline constexpr uint32_t FrameOptionsDialog = 5;  // OR-ed into the option word
inline constexpr uint32_t FrameIconEntryDialog = 625;

// The module's record of one menu item's states, kept on its frame while a batch driver
// runs, so that the driver learns what an interactive user would see.  The records come
// from the session's pool and go with the frame.
struct ItemStateRecord {
  ItemStateRecord* next;
  uint32_t item;
  uint32_t greyState;   // ItemStateNone until set
  uint32_t checkState;  // ItemStateNone until set
  uint32_t reserved;
  ItemStateRecord* prev;
};
static_assert(sizeof(ItemStateRecord) == 32 && offsetof(ItemStateRecord, item) == 8);
static_assert(offsetof(ItemStateRecord, greyState) == 12 && offsetof(ItemStateRecord, checkState) == 16);
static_assert(offsetof(ItemStateRecord, prev) == 24);
inline constexpr uint32_t ItemStateNone = 99;

// A frame as HostFrameCreate makes it.  The host owns it; the module sets the words that
// say what kind of window it is and links its client window.
struct HostFrame {
  uint32_t state;      // FrameState* bits and the window's own flag bits
  uint32_t kind;       // FrameKindDialog, FrameKindIndexDialog, ...
  uint32_t kind2;      // second kind word
  uint32_t options;    // option bits
  uint32_t icon;
  uint32_t style;
  uint32_t eventBits;
  uint32_t reserved0;
  int32_t row;  // geometry in character cells
  int32_t column;
  int32_t rows;
  int32_t columns;
  HostOwner* owner;    // the frame's own owner: its pool goes with the frame
  HostWindow* client;  // set by the module once it made the client window
  HostWindow* other;   // a frame's second window, when it has one
  HostFrame* inner;    // a frame shown inside this one
  const char* title;   // NUL-terminated, owned by the host
  int32_t titleLength;
  int32_t nameLength;
  char name[32];
  void* savedState;
  int32_t savedCapacity;
  int32_t notifyFlag;
  CallbackHandle notify;
  Name8 helpLibrary;
  CountedName helpCatalog;
  CountedName helpEntry;
  Name8 helpType;
  int32_t queueFlag;   // 1: the wait also wakes on eventQueue's notifications
  void* keys;          // the function keys the module loaded for the frame
  void** eventQueue;
  HostFrame* container;  // the frame this one is shown in, when the host names one
  CountedName helpBase;  // the help reference's further name
  uint8_t reserved1[318];
  ItemStateRecord* itemStates;  // the module's list of menu item states, freed with the frame
  uint8_t reserved2[96];
};
static_assert(offsetof(HostFrame, row) == 32 && offsetof(HostFrame, owner) == 48);
static_assert(offsetof(HostFrame, title) == 80 && offsetof(HostFrame, name) == 96);
static_assert(offsetof(HostFrame, itemStates) == 616 && sizeof(HostFrame) == 720);
static_assert(offsetof(HostFrame, queueFlag) == 236 && offsetof(HostFrame, keys) == 240);

inline constexpr uint32_t WindowStyleDialog = 0x800000;

struct HostWindow {
  uint32_t style;
  uint32_t flags;
  HostFrame* frame;
  HostOwner* owner;  // the frame's owner
  int32_t row;
  int32_t column;
  int32_t rows;
  int32_t columns;
  ControlHandle* control;  // the control this window belongs to, or null
};

// The extent of a frame's client area; the pixel fields are 0 until the frame has a size.
struct ControlExtent {
  int32_t row;
  int32_t column;
  int32_t rows;
  int32_t columns;
  int32_t width;
  int32_t height;
};

// A handler of a window's events (HostWindowAddHandler): the window, its data, the event.
using WindowHandlerCallback = Status(HostWindow* window, void* data, int32_t event);

// What HostFrameWaitEvent answers.
inline constexpr int32_t FrameEventNone = 0;        // a user action the host handled
inline constexpr int32_t FrameEventSecondWindow = 1005;
inline constexpr int32_t FrameEventFocusNext = 10;
inline constexpr int32_t FrameEventFocusPrevious = 11;
inline constexpr int32_t FrameEventCloseRequest = 1023;
inline constexpr int32_t FrameEventCommand = 0x400;  // a command is ready: HostCurrentCommandToken
inline constexpr int32_t FrameEventResized = 1027;
inline constexpr int32_t FrameEventFontChanged = 1037;
inline constexpr int32_t FrameEventFileChange = 1043;

// ---- controls ----------------------------------------------------------------------------

enum HostControlClass : int32_t {
  ClassMultiLine = 0,
  ClassEntry = 1,
  ClassText = 2,
  ClassChoice = 3,  // a list of names
  ClassList = 4,    // rows and columns
  ClassNumber = 5,
  ClassTree = 6,    // nodes in chains
  ClassButton = 7,
  ClassDetailList = 8,  // a content list with columns
  ClassCheckBox = 9,
  ClassRadioGroup = 11,
  // Classes the module implements; the host creates them through its routines.
  ClassEntrySelector = 0x2001,
  ClassLibrarySelector = 0x2002,
  ClassMemberSelector = 0x2003,
  ClassFileSelector = 0x2004,
  ClassNodeList = 0x2005,
  ClassLibraryProperties = 8200,
  ClassMemberProperties = 8201,
  ClassEntryProperties = 8202,
  ClassFilerefProperties = 8203,
  ClassLibraryOptions = 8204,
  ClassLibraryAssignment = 8205,
  // The host's tree of property nodes with a list pane per node, as the property pages make
  // it; the same number is the node-list control's second style (host/nodes.h).
  ClassPropertyTree = 8206,
  ClassSampleComposite = 8209,
  // The host's browsing list: places beside the list of what the current place holds (the
  // selector dialog's main list).  Its own number is the node-list control's (ClassNodeList,
  // 0x2005), which the module implements; until the dialog's main list is that control, the
  // host offers the browsing list under this number.
  ClassBrowseList = 0x12005,
};
// The host's own classes are numbered below this.
inline constexpr int32_t HostClassCount = ClassRadioGroup + 1;

// Create routine of a control class that the module implements; the host calls it through
// the routine vector with HostCreateControl's arguments and the class number as `word`.
using ControlCreateRoutine = Status(ControlHandle** out, HostWindow* window, void* parent, uint32_t word,
                                    ControlAttribute* list, int32_t count, CallbackHandle callback);

// Kinds of ControlEvent.
enum ControlEventKind : uint32_t {
  EventPressed = 1,  // a button was pressed; a list's or choice's selection changed
  EventTextChanged = 2,
  EventEnter = 3,
  EventPopupRequest = 5,
  EventActivated = 9,  // a row was double-clicked
  EventStepUp = 11,    // numeric field
  EventStepDown = 12,
};

// Event data of list and choice events (kinds 1, 5, 9): five attributes, all valid only
// during the callback.
enum RowEventEntry : int {
  RowEventRow = 0,        // type 9: the row or item, 1-based; 0 none
  RowEventIcon = 1,       // type 9: the row's icon
  RowEventCells = 2,      // type 23: the row's cells (count, TextItem array)
  RowEventUserData = 3,   // type 15: the row's user datum
  RowEventSelection = 4,  // code 83, type 10: the selected rows (count, 1-based numbers)
  RowEventEntries = 5,
};

// One text of a list: items of a choice, cells of a row, menu items, lines of a field.
using TextItem = MessageLine;

inline ControlAttribute AttrArray(int16_t code, uint32_t type, int64_t count, const void* items) {
  return ControlAttribute{code, 0, type, 0, 0, count, const_cast<void*>(items)};
}
// Rows for list messages 1 and 42: n row pointers, each to `cellsPerRow` TextItems.
inline ControlAttribute AttrRowList(int16_t code, int64_t rows, uint32_t cellsPerRow, TextItem* const* list) {
  return ControlAttribute{code, 0, AttrList, 0, cellsPerRow, rows, const_cast<TextItem**>(list)};
}

// Messages of the host's list controls (the Methods slot).
enum ListMessage : int32_t {
  ListAddRows = 1,
  ListDeleteRows = 2,  // {the first row}, {the number of rows}
  ListClearRows = 3,
  ListAddColumn = 4,
  ListPopupMenu = 8,
  ListFindRow = 11,  // {row answer}, {1}, {the first cell's text}
  ListSetColumnWidth = 40,  // {column}, {width}, {header text}, {-1}, {16-bit 1}, {empty callback}
  ListSelectText = 13,
  ListSelectAll = 19,
  ListClearSelection = 33,
  ListRowSelected = 34,
  ListReplaceSelectedRow = 42,  // rows, icons (-1 keeps), cells (empty keeps), data (-1 keeps)
  ListReadRow = 44,
};
// Methods messages of entry fields: 13 (ListSelectText) selects from the first value to
// the second (-1: the end); 31 puts the insertion point before the 1-based character.
inline constexpr int32_t EntrySetCaret = 31;
// 12 answers the selection into two integer entries: first and one past the last, 1-based.
inline constexpr int32_t EntryGetSelection = 12;
// What the listener list sends its controls: the data and its length, by position.
inline constexpr int32_t ListenerNotice = 9;

// Pop-up menu item flags.
inline constexpr uint32_t MenuItemGreyed = 1, MenuItemChecked = 2, MenuItemSeparatorAfter = 4, MenuItemDefault = 8;
