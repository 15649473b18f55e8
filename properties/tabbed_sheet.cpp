/*
 * Builds and runs property sheets: a dialog window with a tab control, whose pages are named by
 * module, above a row of buttons. A TabbedSheet needs Begin, then a text in title(), then Build,
 * then Run. These steps share one SheetRecord from the session's pool, which the buttons get as
 * callback data and the layout functions use to place things. Run handles events until the sheet
 * closes. Both a failed Build and the end of Run go through Finish, which frees the record, so
 * record() must not be used afterwards. The file and fileref sheets at the end are complete
 * examples of that path.
 */
#include "properties/tabbed_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/prop_sheet_commands.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLabelCapacity = 200;
constexpr int32_t kButtonMargin = 5;
constexpr int32_t kButtonPadding = 10;
constexpr int32_t kTabBottom = 20;
constexpr int16_t kTabStyle = 105;
constexpr int32_t kTabStyleValue = 2;
constexpr uint32_t kCompactKind = 9;
constexpr uint32_t kClientStyle = 0x10800000;
constexpr uint32_t kModalBit = 0x400000;
constexpr uint32_t kActiveBit = 4;
// Indicators for HostSetBusy. Begin raises the first, and it goes down once the sheet is active or
// in Finish if that comes sooner; the second is only lowered here, just before the sheet is shown.
constexpr int32_t kBusyBuild = 8, kBusyShow = 4;
constexpr msg::MessageId kOk = msg::SheetOkLabel, kCancel = msg::SheetCancelLabel, kHelp = msg::SheetHelpLabel;
constexpr msg::MessageId kTitle = msg::SheetTitle;
constexpr msg::MessageId kGeneralTab = msg::SheetTabGeneral, kEngineTab = msg::SheetTabDetails;

ControlAttribute Text24(int16_t code, const char* text, int64_t length) {
  ControlAttribute a = AttrStr(code, text, length);
  a.valueType = AttrTextAlt;
  return a;
}
ControlAttribute Int9(int16_t code, int64_t value) { return AttrInt(code, value); }
ControlAttribute Short18(int16_t code, int16_t value) { return AttrI16(code, value); }

// Answers 0 for a failed query as well as for a negative value, so the layouts can take the
// maximum of several widths without checking each one.
int32_t AttributeOf(ControlHandle* control, int16_t code) {
  ControlAttribute a = AttrQuery(code);
  if (ControlGetAttributes(control, &a, 1) != 0 || a.status != 0) return 0;
  return static_cast<int32_t>(std::max<int64_t>(a.value, 0));
}

int32_t WidthOf(ControlHandle* control) { return BoxOf(control).width; }

// The client area in pixels, with the cell metrics.
struct Metrics {
  int32_t w = 0, h = 0;
  CellSize cell{};
};
Metrics MetricsOf(HostFrame* frame) {
  Metrics m;
  FrameExtent(frame, &m.w, &m.h);
  m.cell = Cells();
  return m;
}

// The text must be null-terminated and fit the field; the field is reset first, so nothing of a
// longer earlier name stays behind.
void SetName(CountedName& field, const char* text) {
  field = CountedName{};
  field.length = static_cast<int16_t>(std::strlen(text));
  std::memcpy(field.text, text, static_cast<size_t>(field.length));
}

// The frame's help reference; the help command and the host's help read it.
void SetHelpReference(HostFrame* frame, const SheetWindowSpec& spec) {
  // Library and type are fixed-width and blank-padded, copied without a length; the catalog, entry
  // and base names are counted. The type in the spec must therefore supply all TypeLength
  // characters.
  std::memcpy(frame->helpLibrary.text, "ZOLHELP ", LibrefLength);
  SetName(frame->helpCatalog, "BASE");
  SetName(frame->helpEntry, spec.helpEntry);
  std::memcpy(frame->helpType.text, spec.helpType8, TypeLength);
  SetName(frame->helpBase, "BASE");
}

// Focus: tab control -> Cancel -> OK -> tab control along 8266.
void SetFocusRing(const SheetRecord& s) {
  // Each link sets both neighbours, so the three calls have to agree: one object's next has that
  // object as its previous. The help button is not part of the ring.
  auto link = [](ControlHandle* object, ControlHandle* next, ControlHandle* previous) {
    ControlAttribute ring[] = {AttrPtr(sheet::FocusNext, next), AttrPtr(sheet::FocusPrevious, previous)};
    ControlSetAttributes(object, ring, 2);
  };
  link(s.tabControl, s.cancelButton, s.okButton);
  link(s.okButton, s.tabControl, s.cancelButton);
  link(s.cancelButton, s.okButton, s.tabControl);
}

// The buttons' places: from the right, each W + cw left of the one before; OK is the default.
void PlaceButtons(std::span<ControlHandle* const> rightToLeft, ControlHandle* ok, const Metrics& m, int32_t bh,
                  int32_t widest) {
  // With a client width of 640, a widest button of 80 and cells 8 wide, the buttons land at x 552,
  // 464 and 376.
  int32_t x = m.w - widest - m.cell.width;
  for (ControlHandle* button : rightToLeft) {
    std::vector<ControlAttribute> place = {Int9(attr::X, x), Int9(attr::Y, m.h - (bh + kButtonPadding)),
                                           Int9(attr::Width, widest), Short18(sheet::Wide, 0)};
    if (button == ok) place.push_back(Int9(sheet::Default, 1));
    ControlSetAttributes(button, place.data(), static_cast<int32_t>(place.size()));
    x -= widest + m.cell.width;
  }
}

void PlaceTabs(ControlHandle* tabs, const Metrics& m, int32_t bh) {
  // The tabs end above the button row. With a client height of 400, buttons 24 high and cells 16
  // high, the height is 400 - 34 - 16 = 350, or 334 on a fixed-size display.
  const int32_t rowsBelow = FixedSizeDisplay() ? 2 * m.cell.height : m.cell.height;
  ControlAttribute place[] = {Int9(attr::X, m.cell.width / 2), Int9(attr::Y, 4), Int9(attr::Width, m.w - m.cell.width),
                              Int9(attr::Height, (m.h - (bh + kButtonPadding)) - rowsBelow)};
  ControlSetAttributes(tabs, place, 4);
}

// The File and Fileref Property Sheets.
constexpr int16_t kFileGeneral[] = {sheet::HostPath, sheet::OkButton};
// The lists name the attributes a page is given; AddTab looks each one up in SheetData or the
// record and passes them in this order. A code listed here needs a case there.
constexpr int16_t kFileEngine[] = {sheet::HostPath};
constexpr int16_t kFilerefGeneral[] = {sheet::FilerefName, sheet::OkButton};
constexpr int16_t kFilerefEngine[] = {sheet::FilerefName};
// The general pages sit inside the container module, the details page is added directly. Both
// sheets use the same details module, which is told by the attribute it gets whether it shows a
// path or a fileref.
constexpr SheetTab kFileTabs[] = {{kGeneralTab, -1, "ZOLZFGEN", true, kFileGeneral},
                                  {kEngineTab, -1, "ZOLZFENG", false, kFileEngine}};
constexpr SheetTab kFilerefTabs[] = {{kGeneralTab, 0, "ZOLZRGEN", true, kFilerefGeneral},
                                     {kEngineTab, -1, "ZOLZFENG", false, kFilerefEngine}};
constexpr SheetWindowSpec kFileSheet{"File Property Sheet", 24, 43, 1009, 4, 0, "PROP", "SHEET   ", 999, false,
                                     &PropertySheetLayout};
constexpr SheetWindowSpec kFilerefSheet{"Fileref Property Sheet", 24, 43, 1009, 4, 0, "PROP", "SHEET   ", 999, false,
                                        &PropertySheetLayout};

Status RunFileSheet(TabbedSheet& sheet, const SheetWindowSpec& spec, std::span<const SheetTab> tabs,
                    const SheetData& data) {
  // A failed Build has already taken everything down, so there is nothing to undo here.
  if (sheet.Build(spec, tabs, data) != 0) return StatusFailed;
  ControlSetFocus(sheet.record()->okButton);
  return sheet.Run(
      [&sheet] {
        // OK applies the pages and then closes the sheet whatever the method answers, since the
        // function returns true in each case.
        ControlMethods(sheet.record()->tabControl, sheet::Apply, nullptr, 0);
        return true;
      },
      false);
}

}  // namespace

// Called at the end of Build and again on each resize, so it reads frame and button sizes afresh.
// The buttons are all set to the widest one's width, so repeating the layout does not make them
// grow.
void PropertySheetLayout(SheetRecord* s) {
  const Metrics m = MetricsOf(s->frame);
  const int32_t bh = BoxOf(s->okButton).height;
  const int32_t widest = std::max(AttributeOf(s->cancelButton, attr::Width), AttributeOf(s->okButton, attr::Width));
  ControlHandle* const rightToLeft[] = {s->cancelButton, s->okButton};
  PlaceButtons(rightToLeft, s->okButton, m, bh, widest);
  PlaceTabs(s->tabControl, m, bh);
}

void MemberPropertySheetLayout(SheetRecord* s) {
  // The pane is resized before the frame is measured, and only when Build got one.
  if (s->pane) HostPaneResize(s->pane, 1, 1, 9999, 9999);
  const Metrics m = MetricsOf(s->frame);
  // The OK button's height stands for the whole row, both for placing the buttons and for the room
  // the tabs leave them.
  const int32_t bh = BoxOf(s->okButton).height;
  const int32_t widest = std::max({AttributeOf(s->cancelButton, attr::Width), AttributeOf(s->okButton, attr::Width),
                                   AttributeOf(s->helpButton, attr::Width)});
  ControlHandle* const rightToLeft[] = {s->helpButton, s->cancelButton, s->okButton};
  PlaceButtons(rightToLeft, s->okButton, m, bh, widest);
  PlaceTabs(s->tabControl, m, bh);
}

Status TabbedSheet::Begin() {
  // busy_ remembers that the indicator is up, so that it is lowered once, whichever way the sheet
  // ends.
  HostSetBusy(kBusyBuild, 1);
  busy_ = true;
  MemoryPool* pool = SessionPool();
  record_ = static_cast<SheetRecord*>(AllocatorAllocDefault(pool, sizeof(SheetRecord)));
  title_ = static_cast<char*>(AllocatorAllocDefault(pool, TitleCapacity));
  // Either allocation may have failed; Finish frees the one that worked and lowers the indicator,
  // so the caller can simply return.
  if (!record_ || !title_) {
    Finish();
    return StatusFailed;
  }
  record_->owner = Session();
  return 0;
}

Status TabbedSheet::Build(const SheetWindowSpec& spec, std::span<const SheetTab> tabs, const SheetData& data) {
  // Only the address is kept, and Run reads the spec on each resize, so it must outlive the sheet;
  // the specs here are constants.
  spec_ = &spec;
  HostBeginWindowBuild();
  const bool compact = FixedSizeDisplay();
  int32_t rows = spec.rows, columns = spec.columns;
  // A fixed-size display fills the screen: a size saved from another display is not used.
  if (compact) {
    rows = Display().rows - 1;
    columns = 76;
  } else {
    // Each saved size counts on its own: -1 for one of them leaves that value as the spec has it
    // while the other is still taken.
    int32_t savedRows = 0, savedColumns = 0;
    GetWindowGeometry(spec.windowName, nullptr, nullptr, &savedRows, &savedColumns);
    if (savedRows != -1) rows = savedRows;
    if (savedColumns != -1) columns = savedColumns;
  }
  DialogSpec open;
  open.frame.title = title_;
  open.frame.owner = Session();
  open.frame.kind = FrameKind{compact ? kCompactKind : FrameKindDialog, spec.kind2, spec.options, spec.icon};
  open.frame.rows = rows;
  open.frame.columns = columns;
  open.frame.centreInExtent = true;
  open.frame.paneFirst = true;
  open.frame.windowStyle = kClientStyle;
  open.frame.windowBits = kClientStyle;
  if (dialog_.Open(open) != 0) return Fail();
  SheetRecord& s = *record_;
  s.frame = dialog_.frame();
  s.window = dialog_.window();
  SetHelpReference(s.frame, spec);
  HostFrameSetCatalogEntry(s.frame, "ZOLHELP ", "BASE    ", "WINDOWS ");
  // A window without a pane is still a usable sheet: the field is set back to null, the tab
  // control is made with that null, and the member layout skips its resize.
  if (dialog_.admittedWithPane() &&
      HostPaneCreate(s.window, &s.pane, 1, 1, spec.paneSize, spec.paneSize, 1, HostPaneDefault(), nullptr) < 0)
    s.pane = nullptr;

  const Metrics m = MetricsOf(s.frame);
  s.rows = m.cell.height > 0 ? m.h / m.cell.height : 0;
  // The labels live in the owner's pool while the buttons are made.
  struct ButtonRow {
    msg::MessageId label;
    EventFunction* pressed;
    ControlHandle* SheetRecord::*field;
  };
  // The order is right to left, the same as in the layouts. Each entry also says which field of
  // the record receives the new button.
  std::vector<ButtonRow> buttons;
  if (spec.helpButton) buttons.push_back({kHelp, &PropertySheetHelpCallback, &SheetRecord::helpButton});
  buttons.push_back({kCancel, &CancelButtonCallback, &SheetRecord::cancelButton});
  buttons.push_back({kOk, &EndButtonCallback, &SheetRecord::okButton});
  MemoryPool* pool = SessionPool();
  const auto labelCount = static_cast<int64_t>(buttons.size());
  auto* labels = static_cast<char**>(AllocatorAllocDefault(pool, labelCount * static_cast<int64_t>(sizeof(char*))));
  // Turns false at the first failure and stops the loops that follow, so the labels are freed in
  // one place before Fail is called.
  bool made = labels != nullptr;
  for (int64_t i = 0; made && i < labelCount; ++i) {
    labels[i] = static_cast<char*>(AllocatorAllocDefault(pool, kLabelCapacity));
    made = labels[i] != nullptr;
  }
  int32_t widest = 0;
  for (size_t i = 0; made && i < buttons.size(); ++i) {
    const int32_t length = MessageText(labels[i], kLabelCapacity, buttons[i].label);
    // The buttons are made without a width, so that WidthOf can tell what each label needs.
    const ControlAttribute list[] = {AttrStr(attr::Text, labels[i], length), AttrPtr(attr::CallbackData, record_),
                                     Short18(sheet::Wide, 1)};
    const DialogControl button[] = {{.module = sheet::ButtonModule, .out = &(s.*buttons[i].field), .attributes = list,
                                     .event = buttons[i].pressed}};
    made = dialog_.Add(button) == 0;
    if (made) widest = std::max(widest, WidthOf(s.*buttons[i].field));
  }
  for (int64_t i = 0; labels && i < labelCount; ++i)
    if (labels[i]) AllocatorFreeDefault(pool, labels[i]);
  if (labels) AllocatorFreeDefault(pool, labels);
  if (!made) return Fail();
  // A second pass, because the widest is known only when all buttons exist: widths of 60, 72 and
  // 66 make each one 77.
  for (const ButtonRow& b : buttons) {
    ControlAttribute size[] = {Short18(sheet::Wide, 0), Int9(attr::Width, widest + kButtonMargin)};
    ControlSetAttributes(s.*b.field, size, 2);
  }

  // This place is provisional, as the layout function called below sets all four values again. The
  // pages are added in between, and those that ask for a width get this same one.
  const ControlAttribute tabList[] = {Int9(attr::X, m.cell.width / 2), Int9(attr::Y, m.cell.height / 2),
                                      Int9(attr::Width, m.w - m.cell.width), Int9(attr::Height, m.h - kTabBottom),
                                      Int9(kTabStyle, kTabStyleValue)};
  const DialogControl tabControl[] = {
      {.module = sheet::TabsModule, .pane = s.pane, .out = &s.tabControl, .attributes = tabList}};
  if (dialog_.Add(tabControl) != 0) return Fail();
  // The buttons must exist by now, because a page may be handed the OK button. One tab that fails
  // ends the whole sheet.
  for (const SheetTab& tab : tabs)
    if (AddTab(tab, data, m.w - m.cell.width) != 0) return Fail();
  spec.layout(record_);
  SetFocusRing(s);
  HostWindowUpdate(s.frame);
  return 0;
}

// The first six entries are read by position and have code 0; the page's own coded attributes
// follow. A contained page is added as the container module, with the real page's module passed on
// as an attribute.
Status TabbedSheet::AddTab(const SheetTab& tab, const SheetData& data, int32_t width) {
  char title[kLabelCapacity];
  const int32_t titleLength = MessageText(title, kLabelCapacity, tab.title);
  ControlAttribute object = AttrInt(0, 0);
  object.valueType = sheet::AttrObjectOut;
  std::vector<ControlAttribute> list = {
      Int9(0, tab.position),
      Text24(0, title, titleLength),
      Text24(0, tab.contained ? sheet::ContainerModule : tab.page, TypeLength),
      AttrPtr(0, nullptr),
      ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr},
      object};
  if (tab.contained) list.push_back(Text24(sheet::PageModule, tab.page, TypeLength));
  for (int16_t code : tab.coded) {
    switch (code) {
      case sheet::HostPath:
        // StrLenSafe is asked only for a path that is there; a null path goes on with length 0.
        list.push_back(Text24(code, data.path, data.path ? StrLenSafe(data.path) : 0));
        break;
      case sheet::FilerefName: list.push_back(Text24(code, data.fileref8, FilerefNameLength)); break;
      case sheet::MemberText: list.push_back(Text24(code, data.memberText, data.memberTextLength)); break;
      case sheet::TableHandle: list.push_back(AttrPtr(code, data.table)); break;
      case sheet::FullHeight: list.push_back(Short18(code, 1)); break;
      case attr::Width: list.push_back(Int9(code, width)); break;
      case sheet::ModeText:
        list.push_back(ControlAttribute{code, 0, AttrTerminated, 0, 0, 0, const_cast<char*>(data.mode)});
        break;
      case sheet::OkButton: list.push_back(AttrPtr(code, record_->okButton)); break;
      // An unknown code fails the tab before the host is called, so no half-described page is
      // made.
      default: return StatusFailed;
    }
  }
  // Where `object` stands in the list above. The coded attributes come after it, so the index
  // holds for each tab, but it must change if an entry is put before it.
  constexpr size_t kObjectEntry = 5;
  if (ControlMethods(record_->tabControl, sheet::AddTab, list.data(), static_cast<int32_t>(list.size())) != 0)
    return StatusFailed;
  auto* made = static_cast<ControlHandle*>(AttrValuePointer(list[kObjectEntry]));
  // An add that succeeds but hands back no object counts as a failure too.
  if (!made) return StatusFailed;
  // Only tabs that name a field are remembered in the record; the others are reached through the
  // tab control alone.
  if (tab.field) record_->*tab.field = made;
  return 0;
}

// Objects that were not made are passed over. Each call gets a fresh copy, since
// ControlSetAttributes takes a writable entry and one object's result must not reach the next.
void TabbedSheet::SetOn(std::span<ControlHandle* SheetRecord::* const> fields, ControlAttribute attribute) {
  for (ControlHandle* SheetRecord::*field : fields)
    if (ControlHandle* object = record_->*field) {
      ControlAttribute a = attribute;
      ControlSetAttributes(object, &a, 1);
    }
}

// The window's objects; the pages go with the tab control.
void TabbedSheet::TakeDownObjects() {
  if (!record_) return;
  ControlHandle** made[] = {&record_->helpButton, &record_->cancelButton, &record_->okButton, &record_->tabControl};
  TakeDownControls(made);
  // Cleared because the pages are gone with the tab control; SetOn then skips them instead of
  // using a stale handle.
  record_->generalPage = record_->passPage = record_->columnsPage = record_->secondPage = nullptr;
}

Status TabbedSheet::Fail() {
  TakeDownObjects();
  dialog_.End();
  Finish();
  return StatusFailed;
}

// Controls go first, then the window, then the memory: the buttons hold the record as callback
// data and the frame was opened with title_. The pointers are nulled at the end, so a second call
// frees nothing twice.
void TabbedSheet::Finish() {
  TakeDownObjects();
  dialog_.End();
  MemoryPool* pool = SessionPool();
  if (title_) AllocatorFreeDefault(pool, title_);
  if (record_) AllocatorFreeDefault(pool, record_);
  title_ = nullptr;
  record_ = nullptr;
  if (busy_) HostSetBusy(kBusyBuild, 0);
  busy_ = false;
}

Status TabbedSheet::Run(const std::function<bool()>& accept, bool keepFlags, const std::function<void()>& unknownEnd) {
  SheetRecord& s = *record_;
  // Taken out of the record for the loop; frame and record are both good only until Finish.
  HostFrame* frame = s.frame;
  HostSetBusy(kBusyShow, 0);
  ControlSetFocus(s.okButton);
  // A sheet that was never shown answers a failure, as the classic dialogs do, not 0.
  if (dialog_.Show() != 0) {
    Finish();
    return StatusFailed;
  }
  // A property sheet's flags word is kept aside while it runs, and put back when it ends.
  const bool kept = keepFlags && (frame->options & SheetPropertyFlag) != 0;
  const uint32_t keptWord = frame->options;
  if (kept) frame->options &= ~kModalBit;
  // Read after the modal bit may have been dropped. With `kept` the bit stays off for the whole
  // run; without it, the bit is off only while the window is made active, and the line with
  // `remembered` brings it back.
  const uint32_t remembered = frame->options;
  frame->options &= ~kModalBit;
  HostFrameSetActiveWindow(frame, s.window, 1, 4);
  // The bits are added, not assigned, so flags the host sets while activating the window survive.
  frame->options |= kActiveBit | remembered;
  HostWindowUpdate(frame);
  HostSetBusy(kBusyBuild, 0);
  busy_ = false;
  for (bool open = true; open;) {
    frame->state &= ~FrameStateEvent;
    const int32_t event = HostFrameWaitEvent(frame);
    if (event == FrameEventResized) {
      // Sizes are taken anew from the frame, so the buttons and tabs follow the new window; only
      // sheets with a help button also ask for an update.
      spec_->layout(record_);
      if (spec_->helpButton) HostWindowUpdate(frame);
    } else if (event == FrameEventCloseRequest || event < 0) {
      // A host that cannot wait would keep the loop going for ever: it ends as the
      // host's close would.
      open = false;
    } else if (event == FrameEventCommand) {
      const CommandRecord* command = HostCurrentCommandToken();
      if (!command) {
        // Taken for the host's close, as it may be; what that drops is told.
        open = false;
        if (unknownEnd) unknownEnd();
      } else if (command->number == CommandHostClose || command->number == CommandCancel) {
        open = false;
      } else if (command->number == CommandEnd) {
        // When accept answers false the sheet stays open and is asked again at the next End.
        // Commands not named here leave it open as well.
        open = !accept();
      }
    }
  }
  // Has to come before Finish, which ends the dialog the frame belongs to.
  if (kept) frame->options = keptWord;
  Finish();
  // Answers 0 for OK and Cancel alike: it tells that the sheet was shown, not how it was closed.
  return 0;
}

Status FilePropertySheet(const char* path) {
  TabbedSheet sheet;
  if (sheet.Begin() != 0) return StatusFailed;
  char file[PathTextSize];
  int32_t fileLength = sizeof file;
  const int64_t pathLength = path ? StrLenSafe(path) : 0;
  // A path that is missing, too long or cannot be split only leaves the name in the title empty;
  // the sheet still opens.
  if (pathLength <= 0 || pathLength > PathTextSize ||
      HostSplitPath(file, &fileLength, path, static_cast<int32_t>(pathLength), nullptr, nullptr) != 0)
    fileLength = 0;
  const int32_t n = MessageText(sheet.title(), TabbedSheet::TitleCapacity - 1, kTitle,
                                ins::Text(file, std::clamp(fileLength, 0, PathTextSize)));
  // MessageText gets one character less than the buffer holds, which leaves room for this
  // terminator; the clamp keeps the index valid for a negative answer too.
  sheet.title()[std::clamp(n, 0, TabbedSheet::TitleCapacity - 1)] = '\0';
  return RunFileSheet(sheet, kFileSheet, kFileTabs, SheetData{.path = path});
}

Status FilerefPropertySheet(char* name) {
  if (!name) return StatusFailed;
  // Only names starting with one of these two characters are looked up. If the lookup fails or the
  // engine is not the disk one, the fileref's own sheet follows as for other names.
  if (name[0] == '#' || name[0] == '$') {
    FileInfoRecord info{};
    if (HostFileInfo(0, name, Session(), FileInfoAll, 0, &info) == 0 &&
        std::memcmp(info.engine, FilerefEngineDisk, TypeLength) == 0) {
      // The file's own sheet; its path is the host's only while the fileref stays.
      const std::string path(info.path ? info.path : "", info.path ? static_cast<size_t>(std::max(info.pathLength, 0)) : 0);
      return FilePropertySheet(path.c_str());
    }
  }
  TabbedSheet sheet;
  if (sheet.Begin() != 0) return StatusFailed;
  // Works on the caller's buffer, which must be writable and FilerefNameLength long. The title
  // gets the name without trailing blanks, while the pages get the full width.
  ApplyMessageCase(name, FilerefNameLength);
  const int32_t n = MessageText(sheet.title(), TabbedSheet::TitleCapacity - 1, kTitle,
                                ins::Text(name, TrimmedLength(name, FilerefNameLength)));
  sheet.title()[std::clamp(n, 0, TabbedSheet::TitleCapacity - 1)] = '\0';
  return RunFileSheet(sheet, kFilerefSheet, kFilerefTabs, SheetData{.fileref8 = name});
}

}  // namespace zolzu2
