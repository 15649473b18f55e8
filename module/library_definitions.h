// A library's stored definition kept in step with its assignment.
#pragma once
#include <cstdint>

#include "host/status.h"

namespace zolzu2 {

// De-assigns the library (an 8-byte libref) and then removes its stored definition; the
// host's status when the library stays assigned, its definition kept.
Status ClearLibrary(const char* libref8);

}  // namespace zolzu2
