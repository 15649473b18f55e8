// The host's registry editor window: the REGEDIT word opens a frame whose node-list
// control holds a view for the editor, and the control plants the editor (its node
// message 0x2008).  The window's loop hands every other command to the control, its word
// upper-cased, which passes it to the editor, and ends on END, CANCEL and the host's closing command; so
// ";END;REGEDIT;" opens it again.
#pragma once
#include <cstdint>
#include <vector>

#include "host/regedit.h"
#include "simhost/core/sim.h"

namespace sim {

struct SimFrame;

class RegeditWindows : public Area {
 public:
  explicit RegeditWindows(Sim& sim) : sim_(sim) {}
  // Opens a window and runs its loop until it ends.
  void Run();
  // The view of the newest window that is open; null when none is.
  RegeditView* View() const { return open_.empty() ? nullptr : open_.back().view; }
  SimFrame* Frame() const { return open_.empty() ? nullptr : open_.back().frame; }

  // The title of its frame, and the menu items it has.
  static constexpr char kTitle[] = "Registry Editor";
  static const std::vector<int32_t>& MenuItems();

 private:
  struct Open {
    SimFrame* frame;
    RegeditView* view;
  };
  Sim& sim_;
  std::vector<Open> open_;
};

// Makes REGEDIT open the window.
void BindRegeditWindow(Sim& sim);

}  // namespace sim
