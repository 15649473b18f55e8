/*
 * Builds and runs a small modal property dialog from a row of data. Build opens the frame, makes
 * the buttons and then the page, and Layout places them; Run shows the dialog and waits on its
 * events until something closes it. These steps share the page and button handles, and the buttons
 * come first because the page's height is worked out from button 0. Every way out of the loop
 * takes the controls down before the dialog ends. The kind rows choose the frame's creator, the
 * page class, the buttons and how much of the event traffic reaches the page.
 */
#include "properties/classic_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/sheet_messages.h"
#include "host/explorer_menu.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/modal_frame.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "properties/prop_sheet_commands.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 256;
constexpr int32_t kLabelCapacity = 200;
constexpr int32_t kLayoutLabelCapacity = 300;
constexpr int32_t kRows = 24, kColumns = 60;
// Sizes the button array and the tail of the focus array, and Build refuses a longer list.
// TakeDownControls names the two slots by hand, so a larger maximum needs that list extended too.
constexpr int32_t kMaxButtons = 2;
constexpr int32_t kButtonPadding = 10;
// The frame's kind words: a property sheet's.
constexpr uint32_t kPropertySheetOption = 0x20, kPropertySheetKind2 = 4;
constexpr uint32_t kClientStyle = 0x10800000;
// Menu items a property dialog greys while it runs.
constexpr int32_t kGreyedItems[] = {MenuItem2573, MenuItem2511, MenuItem2011, MenuItem2516, MenuItem2528,
                                    MenuItem2524, MenuItem2010, MenuItem2554, MenuItem2992};
// Commands that end the loop in every kind of dialog. Any other command goes to the page, and only
// when the kind has fullLoop.
constexpr int32_t kClosing[] = {CommandHostClose, CommandEnd, CommandCancel};

// The button lists are constants at namespace scope because the kinds keep spans onto them, not
// copies.
constexpr ClassicButton kCloseButton[] = {{msg::CloseLabel, &EndButtonCallback}};
constexpr msg::MessageId kRootNode = msg::ColumnsTab;
constexpr int32_t kRootNodeKind = 2;
constexpr char kSuffixVariable[] = "__EXECUTIVE_SUFFIX";
constexpr ClassicButton kOkCancelButtons[] = {{msg::SheetOkLabel, &EndButtonCallback},
                                              {msg::SheetCancelLabel, &CancelButtonCallback}};

// A string attribute whose value type is switched to AttrTextAlt; the button labels are passed
// this way both when they are made and when they are laid out again.
ControlAttribute TextAlt(int16_t code, const char* text, int64_t length) {
  ControlAttribute a = AttrStr(code, text, length);
  a.valueType = AttrTextAlt;
  return a;
}

// Answers null both for a missing control and for a query the control does not fulfil, so lookups
// can be chained: page to inner control, inner control to tree, with one null test at the end.
void* InnerAttribute(ControlHandle* inner, int16_t code) {
  if (!inner) return nullptr;
  ControlAttribute a = AttrQuery(code, AttrPointer);
  ControlGetAttributes(inner, &a, 1);
  return a.status == 0 ? AttrValuePointer(a) : nullptr;
}

// The tree's root node, the columns, handled by the tree itself; shown at once.
void AddRootNode(ControlHandle* tree) {
  if (!tree) return;
  char text[kTitleCapacity];
  const int32_t n = MessageText(text, kTitleCapacity, kRootNode);
  // The control works on this array in place: the last entry goes in as 0 and is read back below
  // as the node that was added. The order of the five entries is therefore part of the call.
  ControlAttribute add[] = {AttrInt(0, 0), AttrStr(0, text, n), AttrInt(0, kRootNodeKind),
                            AttrPtr(0, HostTreeNodeHandler()), AttrInt(0, 0)};
  add[0].valueType = add[4].valueType = AttrNodeRecord;
  add[3].valueType = AttrCallback;
  if (ControlMethods(tree, prop::ChildByText, add, 5) != 0) return;
  if (void* node = AttrValuePointer(add[4])) {
    // Declared before the selection so that it lives until the end of the block and outlasts the
    // SelectNode call that uses the node.
    const HandedOut found(tree, add, 5);
    ControlAttribute select = AttrPtr(prop::CurrentNode, node);
    select.valueType = AttrNodeRecord;
    ControlMethods(tree, prop::SelectNode, &select, 1);
  }
}

// What one dialog made, and how it is laid out and taken down.
class ClassicDialog {
 public:
  // Dereferences spec.kind, so the caller must have ruled out null. The spec is kept by reference
  // and has to outlive the dialog. buttons_ may be taken from kind_, which works because kind_ is
  // declared, and so initialized, before it.
  explicit ClassicDialog(const ClassicDialogSpec& spec)
      : spec_(spec), kind_(*spec.kind), buttons_(spec.buttons.empty() ? kind_.buttons : spec.buttons) {}

  Status Build();
  Status Run();

 private:
  Status MakeButtons(HostOwner* owner);
  void Layout();
  // The buttons, then the page; each once.
  void TakeDownControls() {
    ControlHandle** made[] = {&page_, &button_[1], &button_[0]};
    zolzu2::TakeDownControls(made);
  }
  // The way out for a failure after the frame has been opened. It returns StatusFailed itself, so
  // a caller can undo and leave in one statement.
  Status Fail() {
    TakeDownControls();
    dialog_.End();
    return StatusFailed;
  }
  int32_t ButtonCount() const { return static_cast<int32_t>(buttons_.size()); }

  const ClassicDialogSpec& spec_;
  const ClassicDialogKind& kind_;
  std::span<const ClassicButton> buttons_;
  Dialog dialog_;
  // Slot i belongs to buttons_[i] whatever the order of making. Slots start null, so a take-down
  // after a partial build can tell what was never made.
  std::array<ControlHandle*, kMaxButtons> button_{};
  ControlHandle* page_ = nullptr;
};

Status ClassicDialog::Build() {
  // At least one button is required: button_[0] gives the height used below and is where the focus
  // starts.
  if (buttons_.empty() || ButtonCount() > kMaxButtons) return StatusFailed;
  HostBeginWindowBuild();
  // The parent's owner is preferred, and the session's own stands in when there is no parent or it
  // has no owner. MakeButtons draws on this owner's pool even when the session creates the frame.
  HostOwner* owner = spec_.parent && spec_.parent->owner ? spec_.parent->owner : &Session()->owner;
  void* creator = kind_.ownerCreatesFrame ? static_cast<void*>(owner) : static_cast<void*>(Session());
  char title[kTitleCapacity];
  // The message and the suffix are both given one byte less than the buffer, which leaves room for
  // the terminator written after them.
  int32_t n = MessageText(title, kTitleCapacity - 1, msg::PropertiesTitle, spec_.titleInsert);
  if (spec_.executiveSuffix) n = AppendExecutiveSuffix(title, n, kTitleCapacity - 1);
  title[n] = '\0';
  DialogSpec spec;
  spec.frame.title = title;
  spec.frame.owner = creator;
  spec.frame.parent = spec_.parent;
  spec.frame.kind = FrameKind{FrameKindDialog, kPropertySheetKind2, kPropertySheetOption, spec_.icon};
  spec.frame.rows = kRows;
  spec.frame.columns = kColumns;
  spec.frame.row = spec.frame.column = 0;
  spec.frame.windowStyle = kind_.windowStyle;
  spec.frame.windowBits = kClientStyle;
  if (dialog_.Open(spec) != 0) return StatusFailed;
  if (MakeButtons(owner) != 0) return Fail();

  const CellSize cell = dialog_.cell();
  const int32_t w = dialog_.width(), h = dialog_.height();
  const int32_t bh0 = Height(button_[0]);
  // First placement, from the height the button was made with. With h = 400 and a button 24 high,
  // the button goes to y = 366 and the page below gets a height of 400 - (24 + 20) = 356. Layout
  // then replaces these figures.
  ControlSetSize(button_[0], 0, h - (bh0 + kButtonPadding), 0, 0);
  std::vector<ControlAttribute> list = {AttrInt(attr::X, cell.width / 2), AttrInt(attr::Y, cell.height / 2),
                                        AttrInt(attr::Width, w - cell.width),
                                        AttrInt(attr::Height, h - (bh0 + 2 * kButtonPadding))};
  list.insert(list.end(), spec_.pageNames.begin(), spec_.pageNames.end());
  const DialogControl page[] = {{.cls = kind_.pageClass, .out = &page_, .attributes = list}};
  if (dialog_.Add(page) != 0) return Fail();
  Layout();
  return 0;
}

// The labels come from the owner's pool while the buttons are made.
Status ClassicDialog::MakeButtons(HostOwner* owner) {
  MemoryPool* pool = owner->pool;
  // An array of ButtonCount() pointers at 8 bytes each; each label gets its own block. A failed
  // allocation sets `made`, which also keeps the second loop from making a button.
  auto* labels = static_cast<char**>(AllocatorAlloc(pool, 8 * ButtonCount(), PoolFlagsRecord));
  if (!labels) return StatusFailed;
  Status made = 0;
  for (int32_t i = 0; i < ButtonCount() && made == 0; ++i) {
    labels[i] = static_cast<char*>(AllocatorAlloc(pool, kLabelCapacity, PoolFlagsRecord));
    if (!labels[i]) made = StatusFailed;
  }
  const CellSize cell = dialog_.cell();
  for (int32_t k = 0; k < ButtonCount() && made == 0; ++k) {
    // With two buttons made last first, k = 0 makes button 1 and k = 1 makes button 0. Only the
    // order of creation changes, since the handle, label and callback all go by i.
    const int32_t i = kind_.buttonsMadeLastFirst ? ButtonCount() - 1 - k : k;
    const int32_t length = MessageText(labels[i], kLabelCapacity, buttons_[i].label);
    const ControlAttribute label = TextAlt(attr::Text, labels[i], length);
    const ControlAttribute layout = AttrI16(attr::Layout, 1);
    // A provisional place near the lower right corner. The width follows the button's own label,
    // so 5 characters in cells 8 wide give 50; Layout later gives all buttons one common width.
    const ControlAttribute list[] = {AttrInt(attr::X, dialog_.width() - cell.width / 2),
                                     AttrInt(attr::Y, dialog_.height() - 3 * cell.height),
                                     AttrInt(attr::Width, length * cell.width + kButtonPadding),
                                     kind_.labelBeforeLayout ? label : layout,
                                     kind_.labelBeforeLayout ? layout : label,
                                     AttrPtr(attr::CallbackData, dialog_.frame())};
    const DialogControl button[] = {{.cls = ClassButton, .out = &button_[i], .attributes = list,
                                     .event = buttons_[i].pressed}};
    made = dialog_.Add(button);
  }
  for (int32_t i = 0; i < ButtonCount(); ++i)
    if (labels[i]) PoolFree(pool, labels[i]);
  PoolFree(pool, labels);
  return made;
}

// Places everything from the frame's present size, so it serves both the first build and each
// resize. The labels are fetched again because their lengths decide the common button width.
void ClassicDialog::Layout() {
  int32_t w = 0, h = 0;
  FrameExtent(dialog_.frame(), &w, &h);
  const CellSize cell = Cells();
  int32_t widest = 0;
  for (int32_t i = 0; i < ButtonCount(); ++i) {
    char label[kLayoutLabelCapacity];
    const int32_t length = MessageText(label, kLayoutLabelCapacity, buttons_[i].label);
    ControlAttribute set[] = {AttrI16(attr::Layout, 0), TextAlt(attr::Text, label, length)};
    ControlSetAttributes(button_[i], set, 2);
    widest = std::max(widest, length);
  }
  // A fixed-size display keeps the button's own height, adds no extra pixels to its width and
  // takes its margins from the cell: two cells across and one down.
  const bool compact = FixedSizeDisplay();
  const int32_t bw = widest * cell.width + (compact ? 0 : 4);
  const int32_t bh = compact ? Height(button_[0]) : cell.height + 4;
  const int32_t padx = compact ? 2 * cell.width : kButtonPadding;
  const int32_t pady = compact ? cell.height : kButtonPadding;
  // Fixed keeps the row kButtonPadding above the bottom in either mode. The page's height below is
  // reckoned with pady whichever row rule applies.
  const int32_t y = h - (bh + (kind_.buttonRow == ClassicButtonRow::Fixed ? kButtonPadding : pady));
  // Buttons are placed from the right edge leftwards, last one first. With w = 600, h = 400, cells
  // of 8 by 16 and a widest label of 6, a button is 52 by 20: button 1 stands at x = 538, button 0
  // at x = 476, both at y = 370, and the page is 592 by 360.
  int32_t x = w - (padx + bw);
  for (int32_t i = ButtonCount() - 1; i >= 0; --i, x -= padx + bw) ControlSetSize(button_[i], x, y, bw, bh);
  ControlSetSize(page_, 5, 4, w - cell.width, h - (bh + pady) - pady);
}

Status ClassicDialog::Run() {
  if (kind_.busyAroundBuild) HostSetBusy(8, 1);
  auto* inner = static_cast<ControlHandle*>(InnerAttribute(page_, prop::InnerControl));
  // The focus goes round: the page's first control, its current one, the buttons.
  std::array<ControlHandle*, 2 + kMaxButtons> focus{};
  // Entry 1 stays null here, because the page's current pane can change while the dialog runs; it
  // is looked up at each focus move.
  focus[0] = static_cast<ControlHandle*>(InnerAttribute(inner, kind_.firstControl));
  for (int32_t i = 0; i < ButtonCount(); ++i) focus[2 + i] = button_[i];
  // Counts only the entries in use: 3 of the 4 when there is one button.
  const int32_t focusCount = 2 + ButtonCount();
  if (kind_.rootNode) AddRootNode(static_cast<ControlHandle*>(InnerAttribute(inner, prop::Tree)));
  dialog_.BlockParent();
  HostSetBusy(kind_.busyAroundBuild ? 8 : 4, 0);
  if (dialog_.Show() != 0) return Fail();
  HostFrame* frame = dialog_.frame();
  for (int32_t item : kGreyedItems) YUGRITM(frame, item, 1);
  ControlSetFocus(button_[0]);
  // Declared outside the loop because the frame keeps its address while it waits.
  void* queue = nullptr;
  for (;;) {
    // Cleared before each wait, so that the event of the previous pass is not left marked on the
    // frame.
    frame->state &= ~FrameStateEvent;
    if (kind_.fullLoop) {
      // Asked for again on every pass, since the page's notifying object may be absent or
      // different after an event. Without one, the frame's queue fields are left as they are.
      if (void* object = InnerAttribute(inner, prop::NotifyObject); object && HostEventQueueOfWindow(object, &queue) == 0) {
        frame->eventQueue = &queue;
        frame->queueFlag = 1;
      }
    }
    const int32_t event = HostFrameWaitEvent(frame);
    switch (event) {
      case FrameEventFileChange:
        if (kind_.fullLoop && inner) ControlMethods(inner, prop::FileChange, nullptr, 0);
        break;
      case FrameEventFocusNext:
      case FrameEventFocusPrevious:
        focus[1] = static_cast<ControlHandle*>(InnerAttribute(inner, prop::ListPane));
        // When the move fails, the focus falls back to button 0.
        if (!HostFocusMove(dialog_.window(), focus.data(), focusCount, event == FrameEventFocusNext ? 1 : 0))
          ControlSetFocus(button_[0]);
        break;
      case FrameEventResized:
        Layout();
        break;
      case FrameEventCloseRequest:
        // The host asked for the close and lifts the parent's block itself; the current
        // command is not this window's to end.
        TakeDownControls();
        dialog_.LeaveBlockToHost();
        dialog_.End();
        return 0;
      case FrameEventCommand: {
        // A command the host cannot show is taken as its own close.
        const CommandRecord* command = HostCurrentCommandToken();
        // The number is copied out before anything is taken down, and a missing command counts as
        // CommandHostClose, which is in kClosing.
        const int32_t number = command ? command->number : CommandHostClose;
        if (std::find(std::begin(kClosing), std::end(kClosing), number) != std::end(kClosing)) {
          // The page reads the current command while it is destroyed, so the controls must go
          // before HostEndCommand. Ending the command first would hide from the page whether OK or
          // Cancel was pressed.
          TakeDownControls();
          dialog_.End();
          HostEndCommand();
          return 0;
        }
        if (kind_.fullLoop && inner) ControlMethods(inner, prop::Command, nullptr, 0);
        break;
      }
      case FrameEventSecondWindow:
        // The event concerns the parent's container, so one wait is passed on to that frame. Its
        // result is not used, and the loop then returns to its own frame.
        if (spec_.parent && spec_.parent->container) HostFrameWaitEvent(spec_.parent->container);
        break;
      default:
        // A host that cannot wait would keep the loop going for ever: it ends as the
        // host's own close would end it.
        if (event < 0) {
          TakeDownControls();
          dialog_.End();
          return 0;
        }
        break;
    }
  }
}

// A Close dialog in a client window of the owner's frame, busy around its build.
constexpr ClassicDialogKind ClientWindowDialog(int32_t pageClass, bool fullLoop, ClassicButtonRow buttonRow) {
  return {.ownerCreatesFrame = true,
          .windowStyle = kClientStyle,
          .buttons = kCloseButton,
          .buttonsMadeLastFirst = false,
          .labelBeforeLayout = false,
          .pageClass = pageClass,
          .firstControl = prop::FirstControl,
          .fullLoop = fullLoop,
          .busyAroundBuild = true,
          .buttonRow = buttonRow,
          .rootNode = false};
}

// A member's Close dialog in the session's frame; a data member's tree gets its root node.
// Its OK is made before its Cancel, unlike the entry dialog's: the order of making shows
// nowhere, since the layout places both and the focus array orders them.
constexpr ClassicDialogKind MemberDialog(bool rootNode) {
  return {.ownerCreatesFrame = false,
          .windowStyle = 0,
          .buttons = kCloseButton,
          .buttonsMadeLastFirst = false,
          .labelBeforeLayout = true,
          .pageClass = ClassMemberProperties,
          .firstControl = prop::FirstControl,
          .fullLoop = true,
          .busyAroundBuild = false,
          .buttonRow = ClassicButtonRow::ByMode,
          .rootNode = rootNode};
}

}  // namespace

// The library page takes file changes and other commands. The fileref page takes neither, and its
// button row keeps the same pixel distance from the bottom on a fixed-size display.
const ClassicDialogKind kLibraryDialog = ClientWindowDialog(ClassLibraryProperties, true, ClassicButtonRow::ByMode);
const ClassicDialogKind kFilerefDialog = ClientWindowDialog(ClassFilerefProperties, false, ClassicButtonRow::Fixed);
const ClassicDialogKind kMemberDialog = MemberDialog(false);
const ClassicDialogKind kDataMemberDialog = MemberDialog(true);

int32_t AppendExecutiveSuffix(char* title, int32_t length, int32_t capacity) {
  // A failed lookup and a variable without a value both end as null, which adds an empty piece
  // after the blank instead of failing the title.
  const MacroVarEntry* suffix = nullptr;
  if (HostGetMacroVar(Session(), 0, kSuffixVariable, static_cast<int32_t>(sizeof kSuffixVariable - 1), &suffix, 0) !=
          0 ||
      !suffix || !suffix->value)
    suffix = nullptr;
  // The title is both the first piece and the destination, so it is copied before JoinPieces
  // writes over it. A negative length counts as an empty title.
  const std::string head(title, static_cast<size_t>(std::max(length, 0)));
  return JoinPieces(title, capacity, -1,
                    {{head.data(), static_cast<int32_t>(head.size())},
                     {" ", 1},
                     {suffix ? suffix->value : "", suffix ? suffix->length : 0}});
}

// The one kind here with two buttons. Cancel is made first, yet OK keeps slot 0 and so gets the
// initial focus. The focus round begins at the tree, and commands outside kClosing are dropped
// because fullLoop is off.
const ClassicDialogKind kEntryDialog{.ownerCreatesFrame = false,
                                     .windowStyle = 0,
                                     .buttons = kOkCancelButtons,
                                     .buttonsMadeLastFirst = true,
                                     .labelBeforeLayout = true,
                                     .pageClass = ClassEntryProperties,
                                     .firstControl = prop::Tree,
                                     .fullLoop = false,
                                     .busyAroundBuild = true,
                                     .buttonRow = ClassicButtonRow::ByMode,
                                     .rootNode = false};

// The null test has to come before the constructor, which dereferences the kind. A failed Build
// has already undone its own work, so nothing is left to take down here.
Status ClassicPropertyDialog(const ClassicDialogSpec& spec) {
  if (!spec.kind) return StatusFailed;
  ClassicDialog dialog(spec);
  if (dialog.Build() != 0) return StatusFailed;
  return dialog.Run();
}

}  // namespace zolzu2
