// The host's window manager: the display, frames and their windows, modal blocks, the
// busy state, message boxes, and the wait that feeds a frame's loop from the script.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/windows.h"
#include "simhost/core/faces.h"
#include "simhost/core/retired.h"
#include "simhost/core/sim.h"
#include "simhost/core/window_loops.h"

namespace sim {

struct SimControl;

// The records the module reads (HostWindow, HostFrame, HostOwner) are faces of their own
// (simhost/core/faces.h), so that they outlive these.
struct SimWindow {
  explicit SimWindow(HostWindow& face) : record(face) {}
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;
  HostWindow& record;
  struct SimFrame* frame = nullptr;
  SimControl* focus = nullptr;
  // The extent asked for; the record holds what the frame gives of it (999 asks for the
  // rest of the frame).
  int32_t askedRows = 0, askedColumns = 0;
};

struct SimFrame {
  SimFrame(HostFrame& face, HostOwner& ownerFace) : record(face), owner(ownerFace) {}
  SimFrame(const SimFrame&) = delete;
  SimFrame& operator=(const SimFrame&) = delete;
  HostFrame& record;
  HostOwner& owner;
  std::string title;
  SimPool* pool = nullptr;
  int serial = 0;
  bool shown = false;
  bool closed = false;
  bool destroyed = false;
  bool modal = false;
  // No loop of its own waits for the host's commands (the runner's frames, whose steps
  // act at once): the host runs what is submitted while it is open.
  bool loopless = false;
  int waits = 0;       // every wait of its loop
  int closings = 0;    // closing commands the host gave it for want of a step
  bool idle = false;   // the last wait found nothing to do
  std::string messageLine;
  std::vector<std::unique_ptr<SimWindow>> windows;
  struct MenuItem {
    int32_t check = 0;
    int32_t grey = 0;
  };
  std::map<int32_t, MenuItem> menuItems;  // the states the module set, by item number
  std::deque<int32_t> posted;  // events put into its loop, answered before anything else
  // The parent blocked while this frame was the newest, not yet unblocked; the host lifts
  // that block itself when the frame goes after the host asked it to close.
  const HostFrame* blockedParent = nullptr;
  bool closeRequested = false;  // its loop was given FrameEventCloseRequest
};

class Frames : public Area {
 public:
  explicit Frames(Sim& sim);
  ~Frames() override;

  DisplayRecord& display() { return display_; }
  FontRecord& font() { return font_; }

  SimFrame* Create(std::string title);
  // A frame or window the host made and has not destroyed; null (and a fault) otherwise.
  SimFrame* Live(const HostFrame* frame, const char* service);
  SimWindow* LiveWindow(const HostWindow* window, const char* service);
  // The live window of that record, or null: no fault, for a caller that only asks.
  SimWindow* WindowOf(const HostWindow* window) const;
  SimWindow* AddWindow(SimFrame& frame, uint32_t style);
  void Show(SimFrame& frame);
  void Close(SimFrame& frame);
  void Destroy(SimFrame& frame);

  // Frames not destroyed, oldest first.
  std::vector<SimFrame*> Open() const;
  bool AnyOpen() const;
  // An open frame whose loop takes the commands submitted meanwhile.
  bool AnyLoopOpen() const;
  // The frame that steps without a title go to: the newest shown frame, else the newest.
  SimFrame* Top() const;
  // The newest frame with that title.
  SimFrame* ByTitle(const std::string& title) const;
  // The newest frame made with that title, also when destroyed while it stays readable.
  const SimFrame* Made(const std::string& title) const;
  // How often the parent is blocked now.
  int Blocks(const HostFrame* parent) const;
  // The kinds of frame HostFrameCheck refuses (1 one that may hold a pane, 0 a plain one):
  // a host short of one kind may still have the other.
  std::vector<int32_t> refusedChecks;

  // The frame's loop waits: a command, a scripted step, or the host's closing command;
  // once the session is stopped, a failure.
  int32_t WaitEvent(SimFrame& frame);
  // A loop waits on a frame that is gone: the closing command, which a loop may ignore
  // only as often as a live one's; then, or once the session is stopped, a failure.
  int32_t WaitGone();

  // A message box: recorded, answered from the script.
  int32_t MessageBox(std::vector<std::string> lines, std::string title, int32_t style);
  // Boxes shown and waiting for their answer, oldest first.
  struct OpenBox {
    std::string heading;  // title, icon and buttons
    std::vector<std::string> lines;
    std::string title;
    std::vector<int32_t> answers;  // its buttons' answers, in order
  };
  const std::vector<OpenBox>& Boxes() const { return boxes_; }
  // The host's own dialogs (the Open and Save dialogs) that wait for their answer, by
  // title, oldest first: shown and waiting while `Asking` lives.
  const std::vector<std::string>& Dialogs() const { return dialogs_; }
  class Asking {
   public:
    Asking(Frames& frames, std::string title) : frames_(frames) { frames_.dialogs_.push_back(std::move(title)); }
    ~Asking() { frames_.dialogs_.pop_back(); }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

   private:
    Frames& frames_;
  };

  // Modal frames and message boxes open at once nest their loops on the stack: past this
  // depth another is refused (recorded), so that a script cannot overflow the stack.
  static constexpr int kModalDepth = 64;
  bool ModalFull() const { return modalFrames_ + static_cast<int>(boxes_.size()) >= kModalDepth; }
  // Records that `what` was not opened since the nesting is full.
  void RefuseModal(std::string_view what);
  void MarkModal(SimFrame& frame);

  void Block(const HostFrame* parent);
  void Unblock(const HostFrame* parent);
  void SetBusy(int32_t kind, bool on);
  int BusyCount(int32_t kind) const;

  void Account(std::vector<std::string>& problems) const override;

  // Handlers of window events (HostWindowAddHandler), by their registration.
  uint64_t AddHandler(SimWindow& window, CallbackHandle handler, void* data);
  bool RemoveHandler(uint64_t registration);
  int Handlers() const { return static_cast<int>(handlers_.size()); }
  // Gives the event to the handlers of the frame's windows; false when it has none.
  bool DispatchToHandlers(SimFrame& frame, int32_t event);

  // A frame's loop that waits this often is endless: from then on every wait answers the
  // closing command.
  static constexpr int kMaxWaits = 10000;
  // Closing commands a loop may receive for want of a step before the host stops the
  // session (Sim::StopSession); failed waits after the stop, beyond one for each window
  // then open, before the host gives up on the module (Sim::Abandon).
  static constexpr int kIgnoredClosings = 100;

  // Runs before a frame is destroyed, so that what hangs on it (controls) comes down
  // first.
  void BeforeDestroy(std::function<void(SimFrame&)> hook) { beforeDestroy_.push_back(std::move(hook)); }
  // A destroyed frame stays readable until kGoneKept newer ones have been destroyed; then
  // `hook` runs, for what hangs on it, and its record goes.
  static constexpr size_t kGoneKept = 32;
  void OnForget(std::function<void(SimFrame&)> hook) { forgetHooks_.push_back(std::move(hook)); }

 private:
  Sim& sim_;
  DisplayRecord display_{};
  FontRecord font_{};
  void Forget(SimFrame& frame);
  int32_t NextEvent(SimFrame& frame);
  // A wait in a stopped session, of `loop`.
  int32_t Failed(const std::string& loop);
  // Made before the records that refer to them, so that they go after them.
  Faces<HostFrame> frameFaces_;
  Faces<HostOwner> ownerFaces_;
  Faces<HostWindow> windowFaces_;
  std::vector<std::unique_ptr<SimFrame>> open_;  // not destroyed, oldest first
  Retired<SimFrame> gone_;
  int made_ = 0;
  std::vector<std::function<void(SimFrame&)>> forgetHooks_;
  std::unordered_map<const HostFrame*, SimFrame*> frameIndex_;
  std::unordered_map<const HostWindow*, SimWindow*> windowIndex_;
  std::map<const HostFrame*, int> blocks_;
  std::map<int32_t, int> busy_;
  std::vector<OpenBox> boxes_;
  std::vector<std::string> dialogs_;
  int modalFrames_ = 0;
  int waitsAfterStop_ = 0;
  int goneWaits_ = 0;  // waits on frames that are gone since a live frame's last
  struct Handler {
    SimWindow* window;  // null once its frame's record went: `frameTitle` says whose it was
    CallbackHandle callback;
    void* data;
    std::string frameTitle;
  };
  std::map<uint64_t, Handler> handlers_;
  uint64_t nextHandler_ = 0;
  std::vector<std::function<void(SimFrame&)>> beforeDestroy_;
};

// The button names of a message-box answer (1 OK ... 8 Yes to all); empty when none.
std::string AnswerName(int32_t answer);
int32_t AnswerCode(const std::string& name);

}  // namespace sim
