/*
 * Builds a host frame, runs its event loop and takes it down again, and supplies the button
 * callbacks and function keys such windows use. A pressed button submits a command, and Run ends
 * when the host's current command is one of the closing numbers. ModalFrame records what was
 * really made, shown and blocked, and End undoes just that. Place, MakeClient, Show and Run use
 * frame_ unchecked, so a frame must be created or adopted first; controls also need the window
 * from MakeClient or Adopt.
 */
#include "module/modal_frame.h"

#include <algorithm>
#include <cstring>

#include "module/command_text.h"
#include "module/host_resources.h"

namespace zolzu2 {

namespace {

// The event's data is taken as the window's once-flag, so buttons given the same flag share one
// submission: after Save, a press on Cancel does nothing.
Status OnPress(ControlEvent* event, const char* command) {
  return SubmitOnPress(event, command, event != nullptr ? static_cast<uint32_t*>(event->data) : nullptr);
}

}  // namespace

Status SubmitOnPress(const ControlEvent* event, const char* command, uint32_t* once) {
  if (event != nullptr && event->kind == EventPressed) SubmitOnce(once, command);
  return 0;
}

void SubmitOnce(uint32_t* once, const char* command) {
  // The flag is set before the command runs, so a press that arrives while it is still running is
  // already ignored.
  if (once != nullptr) {
    if (*once) return;
    *once = 1;
  }
  SubmitAndRun(command, static_cast<int32_t>(std::strlen(command)));
}

Status SaveButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) { return OnPress(event, ";SAVE;"); }
Status EndButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) { return OnPress(event, ";END;"); }
Status CancelButton(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return OnPress(event, ";CANCEL;");
}

const DisplayRecord& Display() {
  // Static, because the function returns a reference that must outlive the call.
  static const DisplayRecord none{};
  const DisplayRecord* d = HostDisplayContext();
  return d != nullptr ? *d : none;
}

bool FixedSizeDisplay() { return (Display().flags & DisplayFixedSize) != 0; }

void LoadFrameKeys(HostFrame* frame, std::span<const char* const> entries) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "ZOLHELP ", LibrefLength);
  request.name.length = 4;
  std::memcpy(request.name.text, "CORE", 4);
  request.mode = CatalogRead;
  OpenCatalog catalog;
  catalog.Open(&request);
  for (const char* name : entries) {
    CountedName entry{static_cast<int16_t>(std::strlen(name)), {}};
    std::memcpy(entry.text, name, static_cast<size_t>(entry.length));
    // Only -1 moves on to the next entry; any other answer ends the search with the keys as
    // loaded.
    if (HostKeysLoad(Session(), 0, catalog.get(), &entry, &frame->keys, &entry, "HELP    ") != -1) return;
    // Whatever the failed load left is freed and the pointer cleared, so the next entry starts
    // afresh and the frame has null keys if none succeeds.
    HostKeysFree(&frame->keys);
    frame->keys = nullptr;
  }
}

Status ModalFrame::Create(void* owner, const char* title, const FrameKind& kind, bool paneFirst) {
  // When the pane check is refused, the plain check still decides whether a frame may be made;
  // withPane_ keeps which of the two admitted it.
  withPane_ = paneFirst && HostFrameCheck(owner, 1) == 0;
  if (!withPane_ && HostFrameCheck(owner, 0) != 0) return StatusFailed;
  // The host fills a local first, so a failed creation never puts its pointer into frame_, where
  // End would destroy it.
  HostFrame* made = nullptr;
  if (HostFrameCreate(owner, &made, FrameCreateModal, title, 0) != 0 || made == nullptr) return StatusFailed;
  frame_ = made;
  frame_->kind = kind.kind;
  frame_->kind2 = kind.kind2;
  frame_->options |= kind.options;
  frame_->icon = kind.icon;
  return 0;
}

Status ModalFrame::CreateToolkit(void* owner, const char* title) {
  if (HostFrameCheck(owner, 0) != 0) return StatusFailed;
  HostFrame* made = nullptr;
  // The mode stays on through the plain fallback as well and is turned off before the result is
  // tested, so a failure cannot leave it set.
  HostToolkitSetMode(ToolkitModeFrames, 1);
  if (HostToolkitFrameCreate(&made, FrameCreateModal, title, 0) != 0 || made == nullptr) {
    made = nullptr;
    if (HostFrameCreate(owner, &made, FrameCreateModal, title, 0) != 0) made = nullptr;
  }
  HostToolkitSetMode(ToolkitModeFrames, 0);
  if (made == nullptr) return StatusFailed;
  frame_ = made;
  return 0;
}

void ModalFrame::Adopt(HostFrame* frame, HostWindow* window) {
  // Ends the frame held so far, which also clears shown_ and blocked_. The adopted frame thus
  // counts as not shown, and End destroys it without closing it unless Show is called.
  End();
  frame_ = frame;
  window_ = window;
}

Status ModalFrame::Place(int32_t row, int32_t column, int32_t rows, int32_t columns) {
  return HostFrameSetGeometry(frame_, row, column, rows, columns) == 0 ? 0 : StatusFailed;
}

Status ModalFrame::MakeClient(uint32_t style, uint32_t bits) {
  HostWindow* made = nullptr;
  if (HostFrameCreateWindow(frame_, &made, 1, 1, 999, 999, style) != 0 || made == nullptr) return StatusFailed;
  window_ = made;
  window_->style |= bits;
  frame_->client = window_;
  HostWindowUpdate(frame_);
  return 0;
}

Status ModalFrame::AddControl(ControlHandle** out, int32_t cls, ControlAttribute* list, int32_t count,
                              CallbackHandle callback) {
  *out = nullptr;
  Status s = HostCreateControl(out, window_, nullptr, cls, list, count, callback);
  // A positive status passes as success, but a null handle fails whatever the status says.
  return s < 0 || *out == nullptr ? StatusFailed : 0;
}

Status ModalFrame::AddInstance(ControlHandle** out, const char* module8, void* pane, ControlAttribute* list,
                               int32_t count, CallbackHandle callback) {
  *out = nullptr;
  Status s = HostCreateInstance(out, window_, pane, module8, list, count, callback);
  return s < 0 || *out == nullptr ? StatusFailed : 0;
}

void ModalFrame::BlockParent(HostFrame* parent) {
  // A second call while blocked changes nothing, so the single unblock in End matches the single
  // block and goes to the same parent.
  if (parent == nullptr || blocked_) return;
  // A block the host refused must not be lifted later.
  if (HostModalBlock(parent) != 0) return;
  parent_ = parent;
  blocked_ = true;
}

Status ModalFrame::Show() {
  if (HostFrameShow(frame_) != 0) return StatusFailed;
  // Set only on success, since End closes the frame and refreshes the session just for a frame
  // that was shown.
  shown_ = true;
  return 0;
}

// Returning leaves the frame up and the parent blocked; both last until End. Events of other
// kinds, and commands not in closing, lead to another wait.
int32_t ModalFrame::Run(ControlHandle* const* ring, int32_t count, ControlHandle* fallback,
                        std::span<const int32_t> closing) {
  for (;;) {
    frame_->state &= ~FrameStateEvent;
    const int32_t event = HostFrameWaitEvent(frame_);
    // A host that cannot wait would keep the loop going for ever: it ends as the host's own
    // close would end it.
    if (event < 0) return CommandHostClose;
    if (event == FrameEventFocusNext || event == FrameEventFocusPrevious) {
      if (!HostFocusMove(window_, const_cast<ControlHandle**>(ring), count, event == FrameEventFocusNext) &&
          fallback != nullptr)
        ControlSetFocus(fallback);
    } else if (event == FrameEventCommand) {
      const CommandRecord* command = HostCurrentCommandToken();
      if (command == nullptr) return CommandUnread;
      if (std::find(closing.begin(), closing.end(), command->number) != closing.end()) return command->number;
    }
  }
}

void ModalFrame::End() {
  if (frame_ != nullptr) {
    // The refresh comes after the destroy, so shown_ is read twice and cleared only afterwards.
    if (shown_) HostFrameClose(frame_);
    HostFrameDestroy(frame_);
    if (shown_) HostSessionRefresh(Session());
  }
  frame_ = nullptr;
  window_ = nullptr;
  shown_ = false;
  // Outside the frame test, so a blocked parent is freed even without a frame. With all fields
  // reset, a second End, such as the destructor's, does nothing.
  if (blocked_) HostModalUnblock(parent_);
  blocked_ = false;
  parent_ = nullptr;
}

// Forgets the frame without undoing anything, so the destructor leaves it alone. The caller must
// fetch frame() beforehand, as it answers null from here on.
void ModalFrame::Release() {
  frame_ = nullptr;
  window_ = nullptr;
  shown_ = false;
  blocked_ = false;
  parent_ = nullptr;
}

}  // namespace zolzu2
