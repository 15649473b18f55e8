// The Explorer window: its frame, its run loop and its small companions.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/services.h"

namespace zolzu2 {

// Upper-cases an 8-byte name in place, through the host when it works in a national language.
void UpcaseName8(char* name);
// Opens and closes the registry keys of the type icons; the OR of the open statuses,
// reported when nonzero.
Status ExplorerOpenIconKeys();
// Subscribes the DISK entry handler at the window's node-list control: path notices and
// changed filerefs.
inline constexpr int64_t DiskEntryMask0 = 48, DiskEntryMask1 = 66;
void SubscribeDiskEntries(ControlHandle* control, HostFrame* frame);
// The control that takes the focus for a list control: its focus target, else itself.
ControlHandle* ControlFocusTarget(ControlHandle* control);

}  // namespace zolzu2
