// Menu item states.  Every window sets them through these two, never through the host
// directly: while a batch driver runs they also keep a record of each item's last check
// and grey state on the frame (ItemStateRecord), for the driver to read.
#pragma once
#include <cstdint>

#include "host/windows.h"

namespace zolzu2 {

// Sets the item's check state.
void YUSTITM(HostFrame* window, int32_t item, int32_t value);
// Greys the item (or makes it available again).
void YUGRITM(HostFrame* window, int32_t item, int32_t value);

}  // namespace zolzu2
