/*
 * Runs the registry editor as a modal frame with its own command loop. The host word bound at the
 * end calls Run, which builds the frame, its window and a node-list control whose callback data is
 * the editor's view, then waits for commands until a closing one arrives. Open windows are kept as
 * a stack, so a nested Run leaves the outer entry in place. Guards declared along the way undo
 * each step in reverse, on every exit after the frame is set up.
 */
#include "simhost/regedit/regedit_window.h"

#include <memory>

#include "host/explorer.h"
#include "host/explorer_menu.h"
#include "host/nodes.h"
#include "host/regedit_menu.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

constexpr int32_t kRow = 2, kColumn = 2, kRows = 30, kColumns = 100;

// Whatever ends the loop, the frame comes down (its controls with it) before the view.
struct FrameDown {
  // Close comes before Destroy, which ends the frame's life; the pointer must not be used after
  // this guard has run.
  Frames& frames;
  SimFrame* frame;
  ~FrameDown() {
    frames.Close(*frame);
    frames.Destroy(*frame);
  }
};

}  // namespace

const std::vector<int32_t>& RegeditWindows::MenuItems() {
  // The items the editor greys and enables, and those of the node-list control.
  using enum zolzu2::RegeditMenuItem;
  // Built on the first call and then shared, so the returned reference stays good between calls.
  static const std::vector<int32_t> items = {
      RegeditItem1928, RegeditItem1929, RegeditItem1932, RegeditItem1933, RegeditItem1934, RegeditItem1935,
      RegeditItem2704, RegeditItem2706, RegeditItem2709, RegeditItem2710, RegeditItem2711, RegeditItem2712,
      RegeditItem2715, RegeditItem2716, RegeditItem2717, RegeditItem2718, RegeditItem2719, RegeditItem2720,
      RegeditItem2721, RegeditItem2723, RegeditItem2724, MenuUp,          MenuLayout,      RegeditItem2756};
  return items;
}

void RegeditWindows::Run() {
  Frames& frames = sim_.area<Frames>();
  // Asked before anything is created, so a refusal has nothing to undo.
  if (frames.ModalFull()) {
    frames.RefuseModal(std::string("the frame ") + Quoted(kTitle));
    return;
  }
  SimFrame* frame = frames.Create(kTitle);
  frames.MarkModal(*frame);
  frame->record.row = kRow;
  frame->record.column = kColumn;
  frame->record.rows = kRows;
  frame->record.columns = kColumns;
  for (int32_t item : MenuItems()) frame->menuItems[item] = {};
  SimWindow* window = frames.AddWindow(*frame, 0);
  frame->record.client = &window->record;

  // The view is the window's, zero-filled; the session is the editor's registry handle.
  auto view = std::make_unique<RegeditView>();
  *view = RegeditView{};
  view->registryHandle = sim_.Session();
  // After the frame: its controls may still copy into the buffer as they go.
  struct ViewDown {
    // Locals go in reverse order: declared before FrameDown, this guard runs after it, and the
    // memory itself is freed last.
    RegeditView& view;
    ~ViewDown() { RegeditViewRelease(view); }
  } viewDown{*view};
  FrameDown down{frames, frame};
  open_.push_back(Open{frame, view.get()});
  struct Forget {
    std::vector<Open>& open;
    ~Forget() { open.pop_back(); }
  } forget{open_};

  // Sizes are cells times the cell size: 100 columns leave 98, so a cell width of 8 gives 784.
  const DisplayRecord& d = frames.display();
  ControlAttribute create[] = {AttrInt(zolzu2::attr::X, 0),
                               AttrInt(zolzu2::attr::Y, 0),
                               AttrInt(zolzu2::attr::Width, (kColumns - 2) * d.cellWidth),
                               AttrInt(zolzu2::attr::Height, (kRows - 3) * d.cellHeight),
                               AttrInt(zolzu2::attr::NodeListTitleFlag, 1),
                               AttrInt(zolzu2::attr::NodeListMessageLine, 1),
                               AttrPtr(zolzu2::attr::CallbackData, view.get())};
  ControlHandle* control = nullptr;
  if (sim_.area<Controls>().Create(&control, *window, &window->record, ClassNodeListMain, create,
                                   static_cast<int32_t>(std::size(create)), nullptr) != 0 ||
      !control) {
    // The return still runs the guards, so the entry, frame and view all go.
    sim_.Record("frame", Quoted(kTitle) + " has no node-list control: the editor was not started");
    return;
  }
  frames.Show(*frame);
  ControlMethods(control, NodeRegistryOpen, nullptr, 0);
  Commands& commands = sim_.area<Commands>();
  for (;;) {
    // Events other than commands are dropped here.
    if (frames.WaitEvent(*frame) != FrameEventCommand) continue;
    const int32_t number = commands.Current()->number;
    // Tested before the hand-over, so the control is not notified of a closing command.
    if (number == ::CommandEnd || number == CommandCancel || number == CommandHostClose) break;
    commands.UpperCaseWord();
    ControlMethods(control, NodeNotifyCurrent, nullptr, 0);
  }
}

void BindRegistryFind(Sim& sim);

void BindRegeditWindow(Sim& sim) {
  BindRegistryFind(sim);
  // The callback holds `sim` by reference, so `sim` must outlive the binding.
  sim.area<Commands>().SetHostWindow(HostWordRegedit, [&sim] { sim.area<RegeditWindows>().Run(); });
}

}  // namespace sim
