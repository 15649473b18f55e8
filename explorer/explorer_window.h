// The Explorer window: its frame, its run loop and its small companions.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/services.h"

namespace zolzu2 {

// Opens and closes the registry keys of the type icons; the OR of the open statuses,
// reported when nonzero.
Status ExplorerOpenIconKeys();
// Shows a window's node-list control; answers its tree.
ControlHandle* ShowNodeListControl(ControlHandle* control);
// Subscribes the DISK entry handler at the window's node-list control: path notices and
// changed filerefs.
inline constexpr int64_t DiskEntryMask0 = 48, DiskEntryMask1 = 66;
void SubscribeDiskEntries(ControlHandle* control, HostFrame* frame);
// A built Explorer frame: what its loop works with.
struct ExplorerFrame {
  HostFrame* frame = nullptr;
  HostWindow* window = nullptr;
  ControlHandle* control = nullptr;
  DisplayRecord* display = nullptr;
};
// What differs in an executive window's loop: its slot, the window check it holds, and a
// first resize that leaves the message line.
struct ExplorerLoopStyle {
  bool executive = false;
  CallbackHandle* check = nullptr;  // released when the window closes
};
// The window's loop until it closes; the frame, control and slot are given back then.
void ExplorerLoop(ExplorerFrame& w, ExplorerEventHook hook, const ExplorerLoopStyle& style);
// Gives back a frame that was built but will not run.
void ExplorerCloseFrame(ExplorerFrame& w, const ExplorerLoopStyle& style);
// The function keys of ZOLHELP.CORE entry EXPLORER into the frame.
void ExplorerLoadKeys(HostFrame* frame);
// The executive window's frame: title, display record, client window, frame, display
// context and main control out; 0, StatusFailed or StatusCancelled.
Status ExplorerOpenFrame(char* title, DisplayRecord** display, HostWindow** client, HostFrame** frame,
                         DisplayRecord** context, ControlHandle** main, const char* libref, const CountedName* catalog);
// The window manager's check of an executive window number (an ExecutiveCheck).
int32_t ExecutiveWindowCheck(uint32_t** out);
// The executive window's notices: the view refreshed, or the Explorer root made again.
Status ExecutiveEventHandler(ControlHandle* control, const BusEvent* event, const InterestRecord* header, int64_t a,
                             int64_t b, uint64_t user);
// The four view menu items are one choice: the view's item is checked and no other.
void SetViewChecks(HostFrame* frame, int64_t view);
// The control that takes the focus for a list control: its focus target, else itself.
ControlHandle* ControlFocusTarget(ControlHandle* control);

}  // namespace zolzu2
