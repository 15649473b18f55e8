// The message boxes through which every window tells the user something and, where it
// asks, gets an answer (AnswerOk, AnswerYes, ... of host/records.h).  They are routines of
// the vector, declared in module/routines.h:
//   MessageBoxCatalog(window, set, first id, count, title id, style)  numbered catalog texts
//   MessageBoxStatus(window, status)                 the text of a status word; answers 0
//   MessageBoxStatusText(window, status, set, id, style)  a Yes/No question under it
//   MessageBoxText(window, text, style, title)       one line of the caller's text
#pragma once
#include "host/fields.h"
#include "host/files.h"
#include "module/host_calls.h"
#include "module/routines.h"

namespace zolzu2 {

// A catalog text with its inserts (a path among them) in a box under a catalog title;
// answers the button.
template <class... I>
int32_t MessageBoxWith(HostFrame* window, msg::MessageId title, int32_t style, msg::MessageId id, I... inserts) {
  char text[HostPathMax + TextBufferSize], heading[TextBufferSize];
  text[MessageText(text, static_cast<int32_t>(sizeof text) - 1, id, inserts...)] = '\0';
  heading[MessageText(heading, static_cast<int32_t>(sizeof heading) - 1, title)] = '\0';
  return MessageBoxText(window, text, style, heading);
}

// The text of a status word, as MessageBoxStatus shows it, with a line of the caller's
// under it that says what became of the work; answers 0.
Status MessageBoxStatusNote(HostFrame* window, Status status, const char* note, int32_t length);

}  // namespace zolzu2
