#include "module/prompt_frame.h"

#include <algorithm>
#include <cstring>

#include "module/routines.h"

namespace zolzu2 {

CellSize Cells() {
  const DisplayRecord* d = HostDisplayContext();
  return CellSize{d->cellWidth, d->cellHeight};
}

void PromptBoxSize(int32_t* rows, int32_t* columns, bool fixedRows) {
  if (*rows == 0) *rows = 8;
  if (*columns == 0) *columns = 38;
  GetWindowGeometry(kPromptBoxName, nullptr, nullptr, rows, columns);
  const DisplayRecord* d = HostDisplayContext();
  if (d->cellHeight <= 14) *rows = static_cast<int32_t>(*rows * 1.6);
  if (d->cellWidth < 7) *columns = static_cast<int32_t>(*columns * 1.5);
  if (d->flags & DisplayFixedSize) {
    if (fixedRows) *rows = d->rows / 2;
    *columns = 80;
  }
}

void CentreOn(const HostFrame& parent, int32_t rows, int32_t columns, int32_t* row, int32_t* column) {
  if (row) *row = parent.row + parent.rows / 2 - rows / 2;
  if (column) *column = parent.column + parent.columns / 2 - columns / 2;
}

void LoadButtonLabels(ButtonLabels* labels) {
  labels->okLength = MessageText(labels->ok, sizeof labels->ok, 614, 680);
  labels->cancelLength = MessageText(labels->cancel, sizeof labels->cancel, 614, 681);
}

Status AddButton(ModalFrame& frame, ControlHandle** out, int32_t x, int32_t y, const char* label, int32_t length,
                 uint32_t labelType, void* data, bool isDefault, CallbackHandle callback) {
  ControlAttribute list[] = {
      AttrInt(attr::X, x),
      AttrInt(attr::Y, y),
      ControlAttribute{attr::Text, 0, labelType, 0, 0, length, const_cast<char*>(label)},
      AttrPtr(attr::CallbackData, data),
      AttrI16(attr::Layout, 1),
      AttrI16(attr::DefaultButton, 1),
  };
  return frame.AddControl(out, ClassButton, list, isDefault ? 6 : 5, callback);
}

void SetCallbackData(ControlHandle* control, void* data) {
  ControlAttribute a = AttrPtr(attr::CallbackData, data);
  ControlSetAttributes(control, &a, 1);
}

void FrameExtent(HostFrame* frame, int32_t* width, int32_t* height) {
  ControlExtent extent{};
  HostGetControlExtent(frame, &extent);
  *width = extent.width;
  *height = extent.height;
  if (*width == 0 || *height == 0) {
    const CellSize cell = Cells();
    *height = (extent.rows + 1) * cell.height;
    *width = extent.columns * cell.width;
  }
}

void PlaceButtons(HostFrame* frame, ControlHandle* ok, ControlHandle* cancel, int32_t bottom, int32_t gap,
                  int32_t* width, int32_t* height) {
  FrameExtent(frame, width, height);
  const ControlBox size = BoxOf(cancel);
  ControlAttribute placed = AttrI16(attr::Layout, 0);
  ControlSetAttributes(cancel, &placed, 1);
  placed = AttrI16(attr::Layout, 0);
  ControlSetAttributes(ok, &placed, 1);
  const int32_t cancelX = *width - size.width - 30;
  const int32_t buttonY = *height - size.height - bottom;
  ControlSetSize(cancel, cancelX, buttonY, size.width, size.height);
  ControlSetSize(ok, cancelX - size.width - gap, buttonY, size.width, size.height);
}

void SelectAllText(ControlHandle* field) {
  ControlAttribute range[] = {AttrInt(0, 0), AttrInt(0, -1)};
  ControlMethods(field, ListSelectText, range, 2);
}

ControlBox BoxOf(ControlHandle* control) {
  ControlBox b;
  ControlGetSize(control, &b.x, &b.y, &b.width, &b.height);
  return b;
}

ControlValue::ControlValue(ControlHandle* control, int16_t code, uint32_t type)
    : control_(control), value_(AttrQuery(code, type)) {
  if (ControlGetAttributes(control_, &value_, 1) != 0 || value_.status != 0 || value_.pointer == nullptr ||
      value_.value < 0) {
    value_.value = 0;
  }
  length_ = static_cast<int32_t>(std::min<int64_t>(value_.value, INT32_MAX));
}

int32_t ControlValue::CopyTo(char* out, int32_t limit) const {
  const int32_t n = std::clamp(length_, 0, std::max(limit, 0));
  if (n > 0) std::memcpy(out, text(), static_cast<size_t>(n));
  return n;
}

Status BuildPromptFrame(PromptFrame* out, HostFrame* parent, int32_t rows, int32_t columns, const char* title,
                        uint32_t icon, int32_t row, int32_t column) {
  HostBeginWindowBuild();
  PromptBoxSize(&rows, &columns, true);
  ButtonLabels labels;
  LoadButtonLabels(&labels);
  ModalFrame& modal = out->modal;
  FrameKind kind = kDialogFrame;
  kind.icon = icon;
  if (modal.Create(Session(), title, kind) != 0) return StatusFailed;
  if (parent) CentreOn(*parent, rows, columns, &row, &column);
  out->cell = Cells();
  CallbackHandle onSave = nullptr, onCancel = nullptr;
  if (modal.Place(row, column, rows, columns) != 0 || modal.MakeClient() != 0 ||
      modal.Callback(&SaveButton, &onSave) != 0 || modal.Callback(&CancelButton, &onCancel) != 0 ||
      AddButton(modal, &out->save, 50, 100, labels.ok, labels.okLength, AttrText, modal.frame(), true, onSave) != 0 ||
      AddButton(modal, &out->cancel, 50, 200, labels.cancel, labels.cancelLength, AttrText, modal.frame(), false,
                onCancel) != 0) {
    modal.End();
    return StatusFailed;
  }
  PlaceButtons(modal.frame(), out->save, out->cancel, 20, out->cell.width, &out->width, &out->height);
  return 0;
}

}  // namespace zolzu2
