// A modal window of the module, built in the host's order (check, frame, geometry,
// client window, controls, block the parent, show), run until a closing command, and
// taken down (close, destroy, refresh, unblock) on every path, also when building fails.
// Buttons never close a window themselves: they submit a closing command and run it,
// at most once per window.
#pragma once
#include <cstdint>
#include <span>

#include "module/host_calls.h"

namespace zolzu2 {

// The words that say what kind of frame the host makes.
struct FrameKind {
  uint32_t kind;
  uint32_t kind2;
  uint32_t options;  // OR-ed into the frame's option word
  uint32_t icon;
};
inline constexpr FrameKind kDialogFrame{FrameKindDialog, 0, FrameOptionsDialog, FrameIconEntryDialog};

// Closing commands of the modal loops.
inline constexpr int32_t kSaveBoxClosing[] = {CommandSave, CommandHostClose, CommandEnd, CommandCancel};
inline constexpr int32_t kOkBoxClosing[] = {CommandEnd, CommandHostClose, CommandCancel};
// What Run answers when the host announced a command it cannot show: the window ends as
// on the host's close, but a window whose OK may have been pressed says what was not kept.
inline constexpr int32_t CommandUnread = 0;

// Submits the command and runs it, unless the once-flag is already set (then sets it).
// Without a flag it always submits.
void SubmitOnce(uint32_t* once, const char* command);

// When the event is a press: submits the command and runs it, at most once with a flag.
Status SubmitOnPress(const ControlEvent* event, const char* command, uint32_t* once = nullptr);

// Button callbacks whose data (CallbackData) is the window's once-flag: they submit
// ";SAVE;", ";END;" or ";CANCEL;" when pressed.
Status SaveButton(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);
Status EndButton(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);
Status CancelButton(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);

// The host's display record; a host that gives none reads as a display with no flags and
// no cell metrics, so that layouts shrink instead of reading through a null pointer.
const DisplayRecord& Display();
// Dialogs take a fixed size (and skip some conveniences) on this display.
bool FixedSizeDisplay();

// Loads the first of the catalog entries of ZOLHELP.CORE that has function keys as the
// frame's keys; the frame has none when no entry has them.
void LoadFrameKeys(HostFrame* frame, std::span<const char* const> entries);

class ModalFrame {
 public:
  ModalFrame() = default;
  ModalFrame(const ModalFrame&) = delete;
  ModalFrame& operator=(const ModalFrame&) = delete;
  ~ModalFrame() { End(); }

  // HostFrameCheck and HostFrameCreate for the owner, then the frame's kind words.  With
  // paneFirst the check asks for a frame that may hold a pane before a plain one.
  Status Create(void* owner, const char* title, const FrameKind& kind, bool paneFirst = false);
  bool admittedWithPane() const { return withPane_; }
  // HostFrameCheck, then the control toolkit's own frame, or a plain one where the host
  // makes none; the host's kind words stay.
  Status CreateToolkit(void* owner, const char* title);
  // Takes over a frame that another routine built (and no longer ends).
  void Adopt(HostFrame* frame, HostWindow* window);
  Status Place(int32_t row, int32_t column, int32_t rows, int32_t columns);
  // The client window made with that style, then marked with the bits (a dialog's); then
  // HostWindowUpdate.
  Status MakeClient(uint32_t style = 0, uint32_t bits = WindowStyleDialog);

  // A callback that goes with the frame.
  template <class F>
  Status Callback(F* function, CallbackHandle* out) {
    return MakeCallback(function, out, frame_->owner);
  }
  Status AddControl(ControlHandle** out, int32_t cls, ControlAttribute* list, int32_t count, CallbackHandle callback);
  // An object of another host module, by its 8-character name.
  Status AddInstance(ControlHandle** out, const char* module8, void* pane, ControlAttribute* list, int32_t count,
                     CallbackHandle callback);

  // Blocks the parent until End; a null parent is neither blocked nor unblocked.
  void BlockParent(HostFrame* parent);
  Status Show();
  // Waits until one of the closing commands is current and answers its number (or
  // CommandUnread); focus events move the focus along the ring, to the fallback when it
  // did not move.
  int32_t Run(ControlHandle* const* ring, int32_t count, ControlHandle* fallback, std::span<const int32_t> closing);
  // Close, destroy, refresh and unblock: once, whatever was made.
  void End();
  // Leaves the frame, not yet shown nor its parent blocked, to the caller, who ends it.
  void Release();
  // The host lifts the parent's block itself (it asked the window to close): End leaves
  // it alone.
  void LeaveBlockToHost() { blocked_ = false; }

  HostFrame* frame() const { return frame_; }
  HostWindow* window() const { return window_; }

 private:
  HostFrame* frame_ = nullptr;
  HostWindow* window_ = nullptr;
  HostFrame* parent_ = nullptr;
  bool blocked_ = false;
  bool shown_ = false;
  bool withPane_ = false;
};

}  // namespace zolzu2
