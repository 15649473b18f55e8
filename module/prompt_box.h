// The Prompt Box frame for windows that put their own body into it.
#pragma once
#include <cstdint>

#include "host/services.h"
#include "module/dialog_builder.h"

namespace zolzu2 {

// Opens the "Prompt Box" frame in the dialog, with its client window and its OK and Cancel
// buttons at the bottom right; until the caller sets the buttons' CallbackData to its
// once-flag, they hold the frame.  The caller adds its body with Fill, which blocks the
// parent.  0 or StatusFailed.
Status OpenPromptList(Dialog& dialog, HostFrame* parent, int32_t rows, int32_t columns, const char* title,
                      int32_t icon, ControlHandle** save, ControlHandle** cancel);

// The same frame, handed over (width and height: the client area in pixels,
// each may be null).  The frame is neither shown nor is the parent blocked: the caller
// sets the CallbackData of both buttons to its once-flag, adds its body, and runs the frame
// through a ModalFrame (Adopt), which also takes it down.  0 or StatusFailed.
Status PromptListDialog(HostFrame* parent, int32_t rows, int32_t columns, HostFrame** frame, HostWindow** window,
                        const char* title, ControlHandle** save, ControlHandle** cancel, int32_t* width,
                        int32_t* height, int32_t icon);

}  // namespace zolzu2
