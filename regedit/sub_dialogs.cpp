// What the editor's Options and Find dialogs share: their row of three buttons and their
// help reference.
#include <algorithm>

#include "module/dialog_builder.h"
#include "module/text.h"
#include "regedit/regedit.h"

namespace zolzu2 {

RegeditButtonLabels::RegeditButtonLabels(msg::MessageId first, msg::MessageId second, msg::MessageId third) {
  const msg::MessageId ids[] = {first, second, third};
  for (int32_t i = 0; i < 3; ++i) lengths_[i] = MessageText(texts_[i], kCapacity, ids[i]);
}

ControlAttribute RegeditButtonLabels::text(int32_t i) const { return AttrStr(attr::Text, texts_[i], lengths_[i]); }

int32_t RegeditButtonLabels::widest() const { return std::max({lengths_[0], lengths_[1], lengths_[2]}); }

// Each left edge is counted from the right, so the row ends one gap short of the dialog's right
// edge. With w 100, gap 20 and a dialog 600 wide the buttons start at 240, 360 and 480.
void RegeditPlaceButtons(Dialog& dialog, ControlHandle* const (&row)[3], int32_t widest) {
  const CellSize cell = dialog.cell();
  int32_t w = 0, h = 0, gap = 0, margin = 0;
  // Off the fixed-size display a button is at least 12 cells wide and takes its height from the
  // first one of the row; the other branch uses the bare label width and one cell of height.
  if (!FixedSizeDisplay()) {
    w = std::max(widest, 12) * cell.width + 4;
    h = Height(row[0]) + 4;
    gap = 20;
    margin = 10;
  } else {
    w = widest * cell.width;
    h = cell.height;
    gap = 2 * cell.width;
    margin = cell.height;
  }
  const int32_t y = dialog.height() - (margin + h);
  for (int32_t i = 0; i < 3; ++i) ControlSetSize(row[i], dialog.width() - (3 - i) * (gap + w), y, w, h);
}

void RegeditSetHelp(HostFrame* frame, const char* type) {
  if (!frame) return;
  SetBlankPadded(frame->helpLibrary.text, "ZOLHELP");
  // The length has to match the literal set below it, as the 7 does for the entry's name.
  frame->helpCatalog.length = 4;
  SetBlankPadded(frame->helpCatalog.text, "BASE");
  frame->helpEntry.length = 7;
  SetBlankPadded(frame->helpEntry.text, "REGEDIT");
  SetBlankPadded(frame->helpType.text, type);
}

}  // namespace zolzu2
