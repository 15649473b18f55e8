// The Explorer Options window: one list under four tabs (member, entry and file types with
// their icons, and the Explorer's initial root nodes), and the buttons, check box and
// pop-up menu that act on the selected row.  Every change is stored at once; there is no
// undo, so only what the user switched is ever written.
#pragma once
#include <cstdint>
#include <string>

#include "host/records.h"
#include "host/windows.h"
#include "module/host_resources.h"

namespace zolzu2 {

class Dialog;

struct ExplorerOptionsRecord {
  HostFrame* frame;
  HostFrame* parent;
  ControlHandle* list;
  ControlHandle* tab;
  ControlHandle *ok, *cancel, *help;
  ControlHandle *add, *modify, *reset;
  ControlHandle* toggle;
  ControlHandle* label;
  uint32_t showUnset;     // nonzero: the type pages list the types without an icon
  uint32_t page;          // 1 to 4
  uint32_t rootsChanged;  // an initial-node key was written
};

// The pages, and the type kinds of the first three.
enum OptionsPage : uint32_t { PageMembers = 1, PageEntries = 2, PageFiles = 3, PageRoots = 4 };

// 0 after ";END;" with the flag set from rootsChanged; StatusCancelled after the host's
// close or ";CANCEL;" (the flag left alone); StatusFailed when the window could not be made.
Status ExplorerOptionsWindow(HostFrame* parent, uint32_t* rootsChanged);

// Fills the list with page index 0 to 3.
Status ExplorerOptionsFillPage(ExplorerOptionsRecord* record, int32_t pageIndex);

// Callbacks of the window's controls; the bottom buttons' also serve the type editor.
Status ExplorerOptionsOk(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsCancel(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsHelp(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsPageChange(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsToggle(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsAdd(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsModify(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsReset(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);
Status ExplorerOptionsPopupMenu(ControlHandle* control, ControlEvent* event, ControlAttribute* data, int32_t count);

// After a stored change: OK becomes Close and Cancel is disabled.
void ExplorerOptionsChanged(ExplorerOptionsRecord* record);

// Switches the root node of a row (1-based) On or Off and writes it; nothing when the row
// already shows that state.
void ExplorerInitNodeOn(ExplorerOptionsRecord* record, int32_t row);
void ExplorerInitNodeOff(ExplorerOptionsRecord* record, int32_t row);
// Writes each row's state into the key whose node it shows, where the two differ; 0, or
// StatusFailed (shown to the user) when a row cannot be read, meets no key or a write is
// refused.  `written`, when given, counts the keys written, also on a failure.
Status ExplorerInitNodesWrite(ExplorerOptionsRecord* record, int32_t* written = nullptr);

// ---- shared by the pages, the buttons and the menu ----

inline constexpr int32_t OptionsIconOn = 156, OptionsIconOff = 523;
inline constexpr int32_t OptionsTextCapacity = 256;  // the type editor's buffers
// The longest cell a row gives back whole (OptionsReadRow): page 4 reads a node's name and
// data no longer, so that what a switch writes back is never a cut value.
inline constexpr int32_t OptionsCellMax = OptionsTextCapacity - 1;

// One row as the list reads it back.
struct OptionsRow {
  bool read = false;
  int32_t icon = -1;
  char first[OptionsTextCapacity] = {};
  int32_t firstLength = 0;
  char second[OptionsTextCapacity] = {};
  int32_t secondLength = 0;
  void* datum = nullptr;
};
// A row's first two cells whole, its icon and datum; false when the list gives no cells.
struct ListRowCells {
  std::string cell[2];
  int32_t icon = -1;
  void* datum = nullptr;
};
bool ReadListRow(ControlHandle* list, int32_t row, ListRowCells* out);
// List message 42: one row (1-based) replaced by the two cells, the icon and the datum
// (-1 keeps the row's own icon or datum).
Status ReplaceListRow(ControlHandle* list, int32_t row, int32_t icon, const TextItem (&cells)[2], uint64_t datum);
// List message 4: a column at the list's end, `width` wide, with its heading.
void AddListColumn(ControlHandle* list, int32_t width, const char* heading, int32_t length, int16_t flag);
// A small menu kept in the registry: item n (1 to 5, and not beyond the key's number of
// values) from each value named <n>;<label>; the data is not used.
struct SmallMenu {
  static constexpr int32_t kItems = 5;
  static constexpr int32_t kTextCapacity = 255;
  char names[kItems][kTextCapacity];
  TextItem texts[kItems] = {};
  uint32_t flags[kItems] = {};
  int16_t codes[kItems] = {};
  int32_t shown = 0;  // the menu's items: the key's values, at most five
};
// False when the key does not open or cannot be counted.
bool ReadSmallMenu(const char* path, SmallMenu* menu);
// Shows the menu on the list; the item chosen, 0 for none.
int32_t ShowSmallMenu(ControlHandle* list, SmallMenu* menu);
// The first selected row (1-based), 0 when none is.
int32_t OptionsSelectedRow(ControlHandle* list);
// The list's rows; 0 when it cannot tell.
int32_t OptionsRowCount(ControlHandle* list);
void OptionsSelectRow(ControlHandle* list, int32_t row);
OptionsRow OptionsReadRow(ControlHandle* list, int32_t row);
// A row that could not be read: the frame's loop is told, StatusFailed answered.
Status OptionsRowUnreadable(ExplorerOptionsRecord* record);
// The icon registration of a type page's kind, by its 8-byte type.
int32_t OptionsLookupIcon(uint32_t page, const char* type8);
Status OptionsSetIcon(uint32_t page, const char* type8, int32_t icon);
// Runs the type editor on a row's type (mode 0) or on a new one (mode 1); answers
// whether it stored something.
bool OptionsRunTypeEditor(ExplorerOptionsRecord* record, int32_t mode, const OptionsRow* row, char* type);
// The text page 4 shows for a root-node key's value name: the known roots by their first
// characters, any other name as it is.
int32_t OptionsRootShownAs(const char* name, int32_t length, char* out, int32_t capacity);
// Whether page 4 hides the node: Files on the fixed-size display, SOLUTIONS while that
// option is 0.
bool OptionsRootHidden(const char* name, int32_t length, bool solutions);
// Whether a root node's data reads On: it begins with "On", case and all.  The page and
// the switches read it by this one rule.
bool OptionsRootIsOn(const char* data, int32_t length);
// Whether a key of the file-type menus names a file type as a whole: at most 8 bytes, no
// trailing blank.  Any other key's first 8 bytes name another key's type.
bool OptionsFileTypeUsable(const char* name, int32_t length);
bool OptionsSolutionsOn();
// CORE\EXPLORER\INIT and its number of keys.
Status OptionsOpenInit(OpenKey& init, int32_t* keys);
// Replaces a page-4 row's state by its opposite (or by `on`) and answers whether it did.
bool OptionsSwitchRow(ExplorerOptionsRecord* record, int32_t row, const bool* on);
// Switches the node of a page-4 row as the user saw it (to `on`, or to the opposite of what
// the row shows) over the nodes as stored now, writes it, and leaves its row selected;
// answers whether a key was written.  Page 4's row datum is its node's key number.
bool OptionsSwitchRoot(ExplorerOptionsRecord* record, int32_t row, const bool* on);

// The frame of the Explorer Options window and of the type editor: its title, kind and
// help reference, a size that a saved size of the options window replaces, centred on the
// parent, with OK, Cancel and Help right-aligned on the bottom row.  Answers their size.
struct OptionsButtons {
  ControlHandle *ok = nullptr, *cancel = nullptr, *help = nullptr;
  int32_t width = 0, height = 0;
};
Status OpenOptionsFrame(Dialog& dialog, HostFrame* parent, const char* title, int32_t rows, int32_t columns,
                        OptionsButtons* buttons);

// The type editor: add flag 1 makes a new type (the type buffer comes back with its
// name), 0 modifies the type in the buffers; 0 after OK with `changed` set to 1,
// StatusCancelled, or StatusFailed when the window could not be made.
Status ExplorerTypeEditor(int32_t add, ExplorerOptionsRecord* record, char* type, char* description, int32_t* icon,
                          uint32_t* changed);

// The type editor, reached through its slot (a placeholder until it is built): mode 1
// adds a type (the type buffer comes back with its name), mode 0 modifies the type in the
// buffers; `changed` nonzero when something was stored.
struct ExplorerOptionsCallees {
  Status (*typeEditor)(int32_t mode, ExplorerOptionsRecord* record, char* type, char* description, int32_t* icon,
                       uint32_t* changed);
};
ExplorerOptionsCallees& ExplorerOptionsCalleeTable();

}  // namespace zolzu2
