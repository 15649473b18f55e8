/*
 * Works out how large a prompt box becomes and fetches its button texts, writing both straight
 * into what the caller passes.
 */
#include "module/prompt_frame.h"

#include "host/messages.h"
#include "module/routines.h"

namespace zolzu2 {

void PromptBoxSize(int32_t* rows, int32_t* columns, bool fixedRows) {
  if (*rows == 0) *rows = 8;
  if (*columns == 0) *columns = 38;
  GetWindowGeometry(kPromptBoxName, nullptr, nullptr, rows, columns);
  const DisplayRecord* d = &Display();
  // Comes after the saved size is read, so that size grows too. The default 8 rows become 12,
  // since 12.8 is cut.
  if (d->cellHeight <= 14) *rows = static_cast<int32_t>(*rows * 1.6);
  if (d->cellWidth < 7) *columns = static_cast<int32_t>(*columns * 1.5);
  if (d->flags & DisplayFixedSize) {
    if (fixedRows) *rows = d->rows / 2;
    *columns = 80;
  }
}

void LoadButtonLabels(ButtonLabels* labels) {
  labels->okLength = MessageText(labels->ok, sizeof labels->ok, msg::OkLabel.set, msg::OkLabel.number);
  labels->cancelLength =
      MessageText(labels->cancel, sizeof labels->cancel, msg::CancelLabel.set, msg::CancelLabel.number);
}

}  // namespace zolzu2
