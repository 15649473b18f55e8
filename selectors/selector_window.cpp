// The Core Selector Window: a modal frame whose client window holds one selector control
// and nothing else, built by one routine for every selector window, run until the user
// accepts or cancels, and taken down on every path.  The selector's own OK and Cancel
// tell the window through the owner callbacks here, which end its loop with a command.
#include <algorithm>
#include <cstring>
#include <vector>

#include "module/command_text.h"
#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "selectors/selector_record.h"
#include "selectors/selector_window.h"
#include "host/selector_numbers.h"

namespace zolzu2 {

namespace {

constexpr char kWindowName[] = "Core Selector Window";
constexpr uint32_t kDefaultTitle = msg::SelectorDefaultTitle.number;
constexpr uint32_t kFrameKind2 = 8, kFrameOption = 4;
// What the frame gives the selector beyond its size, in character cells.
constexpr int32_t kExtraRows = 3, kExtraColumns = 8;
constexpr int32_t kFixedRows = 24, kFixedColumns = 80;
constexpr uint32_t kNotifyAccept = SelectorAcceptEvent;
constexpr int64_t kValueOk = 1, kValueCancel = 2;

// The frame's size in cells for a selector of that size in pixels; a display without cell
// sizes gives the fixed frame.
void CellsFor(int32_t width, int32_t height, int32_t* rows, int32_t* columns) {
  const CellSize cell = Cells();
  if (cell.width <= 0 || cell.height <= 0) {
    *rows = kFixedRows;
    *columns = kFixedColumns;
    return;
  }
  *rows = height / cell.height + kExtraRows;
  *columns = width / cell.width + kExtraColumns;
}


// The frame's size in pixels: the host's, or its cells'.
void PixelSize(HostFrame* frame, int32_t* width, int32_t* height) {
  ControlExtent extent{};
  HostGetControlExtent(frame, &extent);
  if (extent.width != 0 && extent.height != 0) {
    *width = extent.width;
    *height = extent.height;
    return;
  }
  const CellSize cell = Cells();
  *width = extent.columns * cell.width;
  *height = extent.rows * cell.height;
}

// The owner callbacks: OK ends the window's loop accepted, Cancel cancelled.
Status WindowButton(ControlAttribute* list, int32_t count) {
  if (count == 0 || list == nullptr) return StatusFailed;
  if (list[0].value == kValueOk) SubmitAndRun(";END;", 5);
  else if (list[0].value == kValueCancel) SubmitAndRun(";CANCEL;", 8);
  return 0;
}

Status AcceptOnly(ControlEvent* event, ControlAttribute* list, int32_t count) {
  if (count == 0) return StatusFailed;
  if (event == nullptr || event->kind != kNotifyAccept) return 0;
  return WindowButton(list, count);
}

// The loop: the selector's own buttons end it with a command; anything else waits on.
int32_t WaitForClose(HostFrame* frame, bool inner) {
  for (;;) {
    frame->state &= ~FrameStateEvent;
    const int32_t event = HostFrameWaitEvent(frame);
    // A wait the host cannot answer is no choice of the user's: the window is cancelled.
    if (event < 0) return CommandCancel;
    if (event == FrameEventSecondWindow) {
      if (inner && frame->inner != nullptr) HostFrameWaitEvent(frame->inner);
      continue;
    }
    if (event != FrameEventCommand) continue;
    const CommandRecord* command = HostCurrentCommandToken();
    const int32_t number = command != nullptr ? command->number : CommandHostClose;
    if (number == CommandCancel || number == CommandEnd || number == CommandHostClose) return number;
  }
}

}  // namespace

Status LoadFrameKeysOf(HostFrame* frame) {
  static constexpr const char* kKeys[] = {"EXPLORER", "DMKEYS"};
  LoadFrameKeys(frame, kKeys);
  return 0;
}

Status SelectorFrameCreate(void*, HostFrame** frameOut, HostWindow** windowOut, ControlHandle** controlOut,
                           int32_t* widthOut, int32_t* heightOut, uint32_t titleId, char* title, CallbackHandle owner,
                           uint32_t controlClass, ControlAttribute* list, int32_t count, uint32_t icon) {
  // The host takes a creation list of at most 4096 attributes, and one is added here.
  constexpr int32_t kMostCallerAttributes = 4095;
  if (frameOut == nullptr || windowOut == nullptr || controlOut == nullptr || title == nullptr || count < 0 ||
      count > kMostCallerAttributes || (count > 0 && list == nullptr))
    return StatusFailed;
  *frameOut = nullptr;
  *windowOut = nullptr;
  *controlOut = nullptr;
  HostBeginWindowBuild();
  std::memset(title, 0, SelectorTitleSize);
  SelectorLabel(static_cast<int32_t>(titleId != 0 ? titleId : kDefaultTitle), "Selector", title);

  // The selector shows its own OK and Cancel.
  std::vector<ControlAttribute> attributes(list, list + count);
  attributes.push_back(AttrI16(attr::SelectorOwnButtons, 1));
  ControlHandle* control = nullptr;
  const DialogControl body[] = {{.cls = static_cast<int32_t>(controlClass),
                                 .out = &control,
                                 .attributes = attributes,
                                 .callback = owner}};
  DialogSpec spec;
  spec.frame = DialogFrame{.title = title,
                           .owner = Session(),
                           .kind = FrameKind{FrameKindDialog, kFrameKind2, kFrameOption, icon},
                           .rows = kFixedRows,
                           .columns = kFixedColumns,
                           .row = 0,
                           .column = 0,
                           .windowBits = 0};
  spec.body = body;
  Dialog dialog;
  if (dialog.Build(spec) != 0) return StatusFailed;
  HostFrame* frame = dialog.frame();

  // The frame fits the selector's preferred size, unless a size was saved for it.
  int32_t x = 0, y = 0, width = 0, height = 0;
  ControlGetSize(control, &x, &y, &width, &height);
  int32_t rows = 0, columns = 0;
  CellsFor(width, height, &rows, &columns);
  int32_t savedRows = rows, savedColumns = columns;
  GetWindowGeometry(kWindowName, nullptr, nullptr, &savedRows, &savedColumns);
  if (savedRows != -1) rows = savedRows;
  if (savedColumns != -1) columns = savedColumns;
  int32_t row = 1, column = 1;
  if (FixedSizeDisplay()) {
    rows = kFixedRows;
    columns = kFixedColumns;
  } else {
    CentreOnDisplay(rows, columns, &row, &column);
  }
  HostFrameSetGeometry(frame, row, column, rows, columns);
  LoadFrameKeysOf(frame);

  int32_t pixelWidth = 0, pixelHeight = 0;
  PixelSize(frame, &pixelWidth, &pixelHeight);
  if (widthOut != nullptr) *widthOut = pixelWidth;
  if (heightOut != nullptr) *heightOut = pixelHeight;
  *frameOut = frame;
  *windowOut = dialog.window();
  *controlOut = control;
  dialog.Release();
  return 0;
}

Status SelectorWindowRun(const SelectorWindowSpec& spec, const ReadBack& readBack) {
  const bool blocked = spec.parent != nullptr && HostModalBlock(spec.parent) == 0;
  auto unblock = [&] {
    if (blocked) HostModalUnblock(spec.parent);
  };
  HostFrame* frame = nullptr;
  HostWindow* window = nullptr;
  ControlHandle* control = nullptr;
  char title[SelectorTitleSize];
  if (SelectorFrameCreate(spec.parent, &frame, &window, &control, nullptr, nullptr, spec.titleId, title, spec.owner,
                          spec.controlClass, spec.list, spec.count, spec.icon) != 0) {
    unblock();
    return spec.failure;
  }
  auto destroy = [&] {
    if (control != nullptr && !spec.fileRun) ControlDestroy(control);
    HostFrameDestroy(frame);
  };
  if (HostFrameShow(frame) != 0) {
    destroy();
    unblock();
    return spec.failure;
  }
  if (spec.fit) {
    int32_t width = 0, height = 0;
    PixelSize(frame, &width, &height);
    ControlSetSize(control, -1, -1, width, height - Cells().height);
  }
  Status result = StatusCancelled;
  for (;;) {
    const int32_t closing = WaitForClose(frame, !spec.fileRun);
    // The file run hands nothing back: only its OK (or END) is a yes.
    if (closing == CommandCancel || (spec.fileRun && closing == CommandHostClose)) break;
    // The read-back may keep the window open for another choice.
    const std::optional<Status> read = readBack ? readBack(control) : std::optional<Status>(0);
    if (read.has_value()) {
      result = *read;
      break;
    }
    // The host's own close is never refused: a choice that would keep the window open is
    // no choice, and the window ends cancelled.
    if (closing == CommandHostClose) break;
  }
  HostFrameClose(frame);
  if (spec.endCommandFirst) HostEndCommand();
  destroy();
  HostSessionRefresh(Session());
  unblock();
  if (!spec.fileRun && !spec.endCommandFirst) HostEndCommand();
  return result;
}

Status FileSelectorRun(HostFrame* parent) {
  // Its OK and Cancel end the run as the file window's do.
  OwnedCallback owner;
  MakeCallback(&FileSelectorWindowButton, owner.out(), HostOwnerOf());
  SelectorWindowSpec spec{.parent = parent, .titleId = kDefaultTitle, .icon = 1009,
                          .controlClass = ClassFileSelector, .owner = owner.get(), .fileRun = true};
  return SelectorWindowRun(spec, nullptr);
}

Status LibrarySelectorWindowButton(ControlHandle*, ControlEvent*, ControlAttribute* list, int32_t count) {
  return WindowButton(list, count);
}
Status FileSelectorWindowButton(ControlHandle*, ControlEvent*, ControlAttribute* list, int32_t count) {
  return WindowButton(list, count);
}
Status MemberSelectorWindowButton(ControlHandle*, ControlEvent* event, ControlAttribute* list, int32_t count) {
  return AcceptOnly(event, list, count);
}
Status EntrySelectorWindowButton(ControlHandle*, ControlEvent* event, ControlAttribute* list, int32_t count) {
  return AcceptOnly(event, list, count);
}
Status MemberOrEntrySelectorWindowButton(ControlHandle*, ControlEvent* event, ControlAttribute* list, int32_t count) {
  return AcceptOnly(event, list, count);
}

}  // namespace zolzu2
