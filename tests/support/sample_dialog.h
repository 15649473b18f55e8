// A small dialog of the tests' own, made by the module's dialog builder and run by its
// modal loop: a prompt, an entry field, Save and Cancel (and, on request, a More...
// button that opens the same dialog nested).
#pragma once
#include <cstdint>

#include "host/services.h"

namespace zoltest {

inline constexpr int32_t SampleWithMore = 1;  // a More... button opens a nested dialog titled "Inner"

// 0 saved (value and *length set), StatusCancelled, or StatusFailed.
Status SampleDialog(HostFrame* parent, const char* title, char* value, int32_t* length, int32_t capacity,
                    int32_t flags);

}  // namespace zoltest
