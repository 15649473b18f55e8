// The host's compare routine for the tree's finds (message 38), as a callback handle.
#pragma once
#include "host/services.h"

namespace zolzu2 {

// Wraps the host's HostItemTextCompare; the caller releases the handle.
Status ItemTextCompareHandle(CallbackHandle* out, void* owner);

}  // namespace zolzu2
