// The host's window manager: the display, frames and their windows, modal blocks, the
// busy state, message boxes, and the wait that feeds a frame's loop from the script.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/windows.h"
#include "simhost/core/sim.h"

namespace sim {

struct SimControl;

struct SimWindow {
  HostWindow record{};
  struct SimFrame* frame = nullptr;
  SimControl* focus = nullptr;
};

struct SimFrame {
  HostFrame record{};
  HostOwner owner{};
  std::string title;
  SimPool* pool = nullptr;
  int serial = 0;
  bool shown = false;
  bool closed = false;
  bool destroyed = false;
  bool modal = false;
  int emptyWaits = 0;
  std::string messageLine;
  std::vector<std::unique_ptr<SimWindow>> windows;
  struct MenuItem {
    int32_t check = 0;
    int32_t grey = 0;
  };
  std::map<int32_t, MenuItem> menuItems;  // the states the module set, by item number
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
  SimWindow* AddWindow(SimFrame& frame, uint32_t style);
  void Show(SimFrame& frame);
  void Close(SimFrame& frame);
  void Destroy(SimFrame& frame);

  // Frames not destroyed, oldest first.
  std::vector<SimFrame*> Open() const;
  bool AnyOpen() const;
  // The frame that steps without a title go to: the newest shown frame, else the newest.
  SimFrame* Top() const;
  // The newest frame with that title.
  SimFrame* ByTitle(const std::string& title) const;
  // The newest frame ever made with that title, also when destroyed (it stays readable).
  const SimFrame* Made(const std::string& title) const;
  // How often the parent is blocked now.
  int Blocks(const HostFrame* parent) const;

  // The frame's loop waits: a command, a scripted step, or the host's closing command.
  int32_t WaitEvent(SimFrame& frame);

  // A message box: recorded, answered from the script.
  int32_t MessageBox(std::vector<std::string> lines, std::string title, int32_t style);
  // Boxes shown and waiting for their answer, oldest first.
  struct OpenBox {
    std::string heading;  // title, icon and buttons
    std::vector<std::string> lines;
  };
  const std::vector<OpenBox>& Boxes() const { return boxes_; }

  // Modal frames and message boxes open at once nest their loops on the stack: past this
  // depth another is refused (recorded), so that a script cannot overflow the stack.
  static constexpr int kModalDepth = 64;
  bool ModalRefused(const std::string& what);
  void MarkModal(SimFrame& frame);

  void Block(const HostFrame* parent);
  void Unblock(const HostFrame* parent);
  void SetBusy(int32_t kind, bool on);
  int BusyCount(int32_t kind) const;

  void Account(std::vector<std::string>& problems) const override;

  // Consecutive closing commands a loop may receive once the script has ended before the
  // host reports it, and before it stops the process.
  static constexpr int kStuckWaits = 100;
  static constexpr int kAbortWaits = 10000;

 private:
  Sim& sim_;
  DisplayRecord display_{};
  FontRecord font_{};
  std::deque<std::unique_ptr<SimFrame>> frames_;  // destroyed frames stay readable
  std::unordered_map<const HostFrame*, SimFrame*> frameIndex_;
  std::unordered_map<const HostWindow*, SimWindow*> windowIndex_;
  std::map<const HostFrame*, int> blocks_;
  std::map<int32_t, int> busy_;
  std::vector<OpenBox> boxes_;
  int modalFrames_ = 0;
};

// The button names of a message-box answer (1 OK ... 8 Yes to all); empty when none.
std::string AnswerName(int32_t answer);
int32_t AnswerCode(const std::string& name);

}  // namespace sim
