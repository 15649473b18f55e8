// The message boxes through which every window tells the user something and, where it
// asks, gets an answer (AnswerOk, AnswerYes, ... of host/records.h).  They are routines of
// the vector, declared in module/routines.h:
//   MessageBoxCatalog(window, set, first id, count, title id, style)  numbered catalog texts
//   MessageBoxStatus(window, status)                 the text of a status word; answers 0
//   MessageBoxStatusText(window, status, set, id, style)  a Yes/No question under it
//   MessageBoxText(window, text, style, title)       one line of the caller's text
#pragma once
#include "module/routines.h"

namespace zolzu2 {

// The text of a status word, as MessageBoxStatus shows it, with a line of the caller's
// under it that says what became of the work; answers 0.
Status MessageBoxStatusNote(HostFrame* window, Status status, const char* note, int32_t length);

}  // namespace zolzu2
