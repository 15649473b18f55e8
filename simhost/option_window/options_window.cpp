/*
 * Runs the Options window as one modal call: Run returns only when the window has ended or could
 * not be opened. The frame gets its place, size and client window before the node-list control is
 * created in it, and it is shown before the module's routine fills that control. The event loop
 * starts only once the fill has succeeded.
 */
#include "simhost/option_window/options_window.h"

#include "host/explorer.h"
#include "host/routines.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

constexpr int32_t kRow = 2, kColumn = 2, kRows = 30, kColumns = 100;

}  // namespace

void OptionsWindows::Run() {
  Frames& frames = sim_.area<Frames>();
  auto* open = sim_.ModuleRoutine<routine::OptionsWindowOpen>();
  if (!open) return;
  // Checked before a frame is created, so a refusal leaves nothing to take down.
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
  SimWindow* window = frames.AddWindow(*frame, 0);
  frame->record.client = &window->record;
  // From here on each return closes the frame and then destroys it, including those for a missing
  // control and a failed fill.
  struct FrameDown {
    Frames& frames;
    SimFrame* frame;
    ~FrameDown() {
      frames.Close(*frame);
      frames.Destroy(*frame);
    }
  } down{frames, frame};

  const DisplayRecord& d = frames.display();
  // Sizes are given in display units, not cells: with cells of 8 by 16 the control is 98 * 8 = 784
  // wide and 27 * 16 = 432 high.
  ControlAttribute create[] = {AttrInt(zolzu2::attr::X, 0),
                               AttrInt(zolzu2::attr::Y, 0),
                               AttrInt(zolzu2::attr::Width, (kColumns - 2) * d.cellWidth),
                               AttrInt(zolzu2::attr::Height, (kRows - 3) * d.cellHeight),
                               AttrInt(zolzu2::attr::NodeListTitleFlag, 1),
                               AttrInt(zolzu2::attr::NodeListMessageLine, 1)};
  ControlHandle* control = nullptr;
  if (sim_.area<Controls>().Create(&control, *window, &window->record, ClassNodeListMain, create,
                                   static_cast<int32_t>(std::size(create)), nullptr) != 0 ||
      !control) {
    sim_.Record("frame", Quoted(kTitle) + " has no node-list control: the window was not opened");
    return;
  }
  frames.Show(*frame);
  // The root goes at the top level; the title is read because the first entry is given.
  static char top[] = "";
  ControlAttribute pair[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, top}, AttrStr(0, kTitle)};
  if (!open(control, pair)) {
    sim_.Record("frame", Quoted(kTitle) + ": the module did not fill the window");
    return;
  }
  Commands& commands = sim_.area<Commands>();
  for (;;) {
    // The current command is read only after a command event; other events just lead to the next
    // wait.
    if (frames.WaitEvent(*frame) != FrameEventCommand) continue;
    const int32_t number = commands.Current()->number;
    if (number == ::CommandEnd || number == CommandCancel || number == CommandHostClose) break;
  }
}

void BindOptionsWindow(Sim& sim) {
  sim.area<Commands>().SetHostWindow(HostWordOptions, [&sim] { sim.area<OptionsWindows>().Run(); });
}

}  // namespace sim
