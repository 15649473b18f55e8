// A small modal dialog built through the host services exactly as the module builds its
// windows: a prompt, an entry field, Save and Cancel (and, on request, a More... button
// that opens the same dialog nested).  The buttons never close the dialog: they submit
// ";SAVE;" or ";CANCEL;" and the loop ends on the command.
#pragma once
#include <cstdint>

#include "host/services.h"

namespace zoltest {

inline constexpr int32_t SampleWithMore = 1;  // a More... button opens a nested dialog titled "Inner"

// 0 saved (value and *length set), StatusCancelled, or StatusFailed.
Status SampleDialog(HostFrame* parent, const char* title, char* value, int32_t* length, int32_t capacity,
                    int32_t flags);

}  // namespace zoltest
