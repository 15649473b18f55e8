// The tabbed property sheets: a window whose buttons, tab control and pages are objects of
// other host modules, made by module name.  This module builds the window, hands each
// page its data when the tab is added and tells the pages when to apply: only on OK.  One
// engine builds, lays out, runs and takes down the File, Fileref and Member Property
// Sheets; what differs is a table (SheetWindowSpec) and the accept step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "host/messages.h"
#include "host/records.h"
#include "host/windows.h"
#include "module/dialog_builder.h"

namespace zolzu2 {

// One open window's record, from the session's pool; the buttons hand it to their
// callbacks (attribute 26).
struct SheetRecord {
  HostSession* owner;
  HostFrame* frame;
  HostWindow* window;
  ControlHandle* tabControl;
  ControlHandle* okButton;
  ControlHandle* cancelButton;
  ControlHandle* helpButton;  // the Member Property Sheet's
  ControlHandle* generalPage;
  ControlHandle* passPage;
  ControlHandle* columnsPage;
  ControlHandle* secondPage;
  int32_t rows;  // client height in character rows
  int32_t reserved0;
  void* pane;
  uint8_t reserved1[64];
};
static_assert(sizeof(SheetRecord) == 168 && offsetof(SheetRecord, frame) == 8 && offsetof(SheetRecord, pane) == 96);

// A tab: its title, where it goes, its page (in a ZOLZCSIZ container or alone), the coded
// entries it gets, in order, and the record field that keeps its object.
struct SheetTab {
  msg::MessageId title;
  int32_t position;
  const char* page;
  bool contained;
  std::span<const int16_t> coded;
  ControlHandle* SheetRecord::*field = nullptr;
};

// What the coded entries carry.
struct SheetData {
  const char* path = nullptr;  // terminated, or null
  const char* fileref8 = nullptr;
  const char* memberText = nullptr;
  int32_t memberTextLength = 0;
  void* table = nullptr;
  const char* mode = nullptr;  // terminated
};

struct SheetWindowSpec {
  const char* windowName;  // of the saved size
  int32_t rows, columns;
  uint32_t icon;
  uint32_t kind2;    // the second flags word
  uint32_t options;  // 0x20 for a property sheet
  const char* helpEntry;  // of the frame's help reference
  const char* helpType8;
  int32_t paneSize;
  bool helpButton;
  void (*layout)(SheetRecord* sheet);
};

inline constexpr uint32_t SheetPropertyFlag = 0x20;

// Places buttons and tab control (on creation and on event 1027).
void PropertySheetLayout(SheetRecord* sheet);
void MemberPropertySheetLayout(SheetRecord* sheet);

class TabbedSheet {
 public:
  TabbedSheet() = default;
  TabbedSheet(const TabbedSheet&) = delete;
  TabbedSheet& operator=(const TabbedSheet&) = delete;
  ~TabbedSheet() { Finish(); }

  // Busy on, then the record and the 200-byte title buffer from the session's pool.
  Status Begin();
  char* title() const { return title_; }
  static constexpr int32_t TitleCapacity = 200;
  SheetRecord* record() const { return record_; }

  // The frame, its client window and pane, the buttons, the tab control and the tabs.
  // StatusFailed takes down whatever was made.
  Status Build(const SheetWindowSpec& spec, std::span<const SheetTab> tabs, const SheetData& data);
  // Sends a message to every object of the record that it names (8242 = 0 ...).
  void SetOn(std::span<ControlHandle* SheetRecord::* const> fields, ControlAttribute attribute);

  // Shows the window and runs it until a closing command or the host's close; `accept`
  // runs for command 3029 and answers whether the window ends.  A command the host cannot
  // tell ends it as the host's close does, and `unknownEnd` (when given) tells what that
  // dropped.  `keptFlags` gives back the flags word kept aside before showing, when there
  // is one.  0 when the window ran; StatusFailed when it could not be shown.
  Status Run(const std::function<bool()>& accept, bool keepFlags, const std::function<void()>& unknownEnd = {});

 private:
  Status Fail();
  Status AddTab(const SheetTab& tab, const SheetData& data, int32_t width);
  void TakeDownObjects();
  void Finish();

  const SheetWindowSpec* spec_ = nullptr;
  SheetRecord* record_ = nullptr;
  char* title_ = nullptr;
  Dialog dialog_;
  bool busy_ = false;
};

// The openers.  0 when the window ran; StatusFailed when it could not be built or shown.
Status FilePropertySheet(const char* path);
// The name (8 characters) is re-cased in place when the Fileref Property Sheet is built.
Status FilerefPropertySheet(char* name);
// The caller's type, libref and member name are changed in place (DATA reads TABLE, the
// names in message case).
Status MemberPropertySheet(char* libref, CountedName* member, char* type, int32_t dataSet);

// The Member Property Sheet's Help button: runs the HELP command of the frame's help
// reference on a press.
Status PropertySheetHelpCallback(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);

}  // namespace zolzu2
