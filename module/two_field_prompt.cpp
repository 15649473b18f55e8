// The "Prompt Box" with two labelled entry fields, OK and Cancel, and an optional third
// button of the caller's; it reports whether either value changed.
#include <algorithm>

#include "module/prompt_frame.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kDefaultLimit = 254;

struct FieldsData {
  ControlHandle* field1;
  ControlHandle* field2;
  ControlHandle* ok;
  uint32_t bothRequired;
  uint32_t once;
  HostFrame* frame;  // marked when Enter finds a required value empty
};

int32_t TrimmedTextLength(ControlHandle* field) {
  ControlValue text(field, attr::Text);
  return static_cast<int32_t>(TrimmedLength(text.text(), text.length()));
}

void SetAvailable(ControlHandle* button, int32_t available) {
  ControlAttribute a = AttrI16(attr::Enabled, static_cast<int16_t>(std::min(available, 32767)));
  ControlSetAttributes(button, &a, 1);
}

// OK is available while both required values hold text; Enter accepts, unless a required
// value is empty, which the frame is told instead.
Status PromptBoxFieldEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr) return 0;
  auto* d = static_cast<FieldsData*>(event->data);
  const bool check = d->bothRequired != 0 && !FixedSizeDisplay();
  int32_t n = 1;
  if (check) {
    n = TrimmedTextLength(d->field1) != 0 ? TrimmedTextLength(d->field2) : 0;
    SetAvailable(d->ok, n);
  }
  if (event->kind != EventEnter) return 0;
  if (check && n == 0) {
    d->frame->state |= FrameStateEvent;
    HostWindowUpdate(d->frame);
  } else if (!FixedSizeDisplay()) {
    SubmitOnce(&d->once, ";END;");
  }
  return 0;
}

// The size bound of a value: 254 for 0, and negative maximums bound by their size.
int32_t Limit(int32_t maximum) { return maximum == 0 ? kDefaultLimit : maximum < 0 ? -maximum : maximum; }

}  // namespace

Status PromptBox(HostFrame* parent, const char* title, int32_t, const char* prompt1, int32_t prompt1Length,
                 char* value1, int32_t* value1Length, int32_t max1, const char* prompt2, int32_t prompt2Length,
                 char* value2, int32_t* value2Length, int32_t max2, int32_t bothRequired, uint32_t* changed,
                 CallbackHandle extra) {
  if (changed != nullptr) *changed = 0;
  if (value1 == nullptr || value1Length == nullptr || value2 == nullptr || value2Length == nullptr ||
      max1 == INT32_MIN || max2 == INT32_MIN)
    return StatusFailed;
  const int32_t limit1 = Limit(max1), limit2 = Limit(max2);
  const int32_t shown1 = std::clamp(*value1Length, 0, limit1), shown2 = std::clamp(*value2Length, 0, limit2);

  HostBeginWindowBuild();
  int32_t rows = 11, columns = 38;
  PromptBoxSize(&rows, &columns, false);
  ButtonLabels labels;
  LoadButtonLabels(&labels);
  ModalFrame modal;
  if (modal.Create(Session(), title, kDialogFrame) != 0) return StatusFailed;
  auto place = [&] {
    int32_t row = 1, column = 1;
    if (parent != nullptr) CentreOn(*parent, rows, columns, &row, columns == 80 ? nullptr : &column);
    return modal.Place(row, column, rows, columns);
  };
  const CellSize cell = Cells();
  CallbackHandle onOk = nullptr, onCancel = nullptr, onField = nullptr;
  ControlHandle *ok = nullptr, *cancel = nullptr;
  if (place() != 0 || modal.MakeClient() != 0 || modal.Callback(&EndButton, &onOk) != 0 ||
      modal.Callback(&CancelButton, &onCancel) != 0 || modal.Callback(&PromptBoxFieldEvent, &onField) != 0 ||
      AddButton(modal, &ok, 50, 50, labels.ok, labels.okLength, AttrText, modal.frame(), true, onOk) != 0 ||
      AddButton(modal, &cancel, 100, 50, labels.cancel, labels.cancelLength, AttrText, modal.frame(), false,
                onCancel) != 0)
    return StatusFailed;
  int32_t width = 0, height = 0;
  PlaceButtons(modal.frame(), ok, cancel, 20, cell.width, &width, &height);
  FieldsData data{nullptr, nullptr, ok, bothRequired != 0 ? 1u : 0u, 0, modal.frame()};
  SetCallbackData(ok, &data.once);
  SetCallbackData(cancel, &data.once);
  modal.BlockParent(parent);

  const int32_t mode[2] = {3, 2};
  ControlHandle *label1 = nullptr, *label2 = nullptr, *field1 = nullptr, *field2 = nullptr;
  ControlAttribute label1List[] = {AttrInt(attr::X, cell.width), AttrInt(attr::Y, cell.height),
                                   AttrStr(attr::Text, prompt1, prompt1 ? std::max(prompt1Length, 0) : 0)};
  if (modal.AddControl(&label1, ClassText, label1List, 3, nullptr) != 0) return StatusFailed;
  ControlAttribute field1List[] = {AttrInt(attr::X, cell.width),
                                   AttrInt(attr::Y, Bottom(label1)),
                                   AttrInt(attr::Width, width - 2 * cell.width),
                                   AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                   AttrInt(attr::MaxLength, limit1),
                                   AttrI16(attr::Enabled, 1),
                                   AttrPtr(attr::CallbackData, &data),
                                   AttrStr(attr::Text, value1, shown1),
                                   AttrI16(attr::Layout, 1)};
  if (modal.AddControl(&field1, ClassEntry, field1List, 9, onField) != 0) return StatusFailed;
  ControlAttribute label2List[] = {AttrInt(attr::X, cell.width), AttrInt(attr::Y, Bottom(field1) + 2 * cell.height),
                                   AttrStr(attr::Text, prompt2, prompt2 ? std::max(prompt2Length, 0) : 0)};
  if (modal.AddControl(&label2, ClassText, label2List, 3, nullptr) != 0) return StatusFailed;
  // A negative maximum hides what is typed into the second field.
  ControlAttribute field2List[] = {AttrInt(attr::X, cell.width),
                                   AttrInt(attr::Y, Bottom(label2)),
                                   AttrInt(attr::Width, width - 2 * cell.width),
                                   AttrPtr(attr::CallbackData, &data),
                                   AttrStr(attr::Text, value2, shown2),
                                   AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                   AttrInt(attr::MaxLength, limit2),
                                   AttrI16(attr::Layout, 1),
                                   ControlAttribute{attr::Mask, 0, 0, 0, 0, '*', nullptr}};
  if (modal.AddControl(&field2, ClassEntry, field2List, max2 < 0 ? 9 : 8, onField) != 0) return StatusFailed;
  data.field1 = field1;
  data.field2 = field2;

  if (cell.height > 0 && Top(cancel) / cell.height <= Top(field2) / cell.height + 1) {
    rows = static_cast<int32_t>(rows * 1.7);
    if (place() != 0) return StatusFailed;
    PlaceButtons(modal.frame(), ok, cancel, 20, cell.width, &width, &height);
  }

  ControlHandle* extraData[3] = {field2, ok, field1};
  ControlHandle* ring[5] = {field1, field2, ok, cancel, nullptr};
  int32_t ringCount = 4;
  if (extra != nullptr) {
    char label[50];
    const int32_t labelLength = MessageText(label, sizeof label, 614, 709);
    ControlHandle* button = nullptr;
    ControlAttribute list[] = {AttrInt(attr::X, 30), AttrInt(attr::Y, Top(field2)),
                               ControlAttribute{attr::Text, 0, AttrTextAlt, 0, 0, labelLength, label},
                               AttrPtr(attr::CallbackData, extraData), AttrI16(attr::Layout, 1)};
    if (modal.AddControl(&button, ClassButton, list, 5, extra) != 0) return StatusFailed;
    const ControlBox field = BoxOf(field2);
    const int32_t buttonWidth = BoxOf(button).width;
    const int32_t narrowed = field.width - buttonWidth - cell.width;
    ControlSetSize(field2, field.x, field.y, narrowed, field.height);
    ControlSetSize(button, field.x + narrowed + cell.width, field.y, buttonWidth, field.height);
    ring[2] = button;
    ring[3] = ok;
    ring[4] = cancel;
    ringCount = 5;
  }

  if (modal.Show() != 0) return StatusFailed;
  SelectAllText(field1);
  ControlSetFocus(field1);
  ControlAttribute caret = AttrInt(0, shown2 + 1);
  ControlMethods(field2, EntrySetCaret, &caret, 1);
  if (bothRequired != 0 && !FixedSizeDisplay())
    SetAvailable(ok, TrimmedLength(value1, shown1) != 0 && TrimmedLength(value2, shown2) != 0 ? 1 : 0);

  if (modal.Run(ring, ringCount, field1, kOkBoxClosing) != CommandEnd) return StatusCancelled;
  struct Field {
    ControlHandle* control;
    char* value;
    int32_t* length;
    int32_t shown;
    int32_t limit;
  };
  const Field fields[2] = {{field1, value1, value1Length, shown1, limit1},
                           {field2, value2, value2Length, shown2, limit2}};
  for (int i = 0; i < 2; ++i) {
    const Field& f = fields[i];
    ControlValue text(f.control, attr::Text);
    // The first value is a name, compared ignoring case; the second as it is typed.
    const bool differs = i == 0 ? !EqualIgnoreCase(text.text(), text.length(), f.value, f.shown)
                                : CompareBlankPadded(text.text(), text.length(), f.value, f.shown) != 0;
    if (differs && changed != nullptr) *changed = 1;
    *f.length = text.CopyTo(f.value, f.limit);
  }
  return 0;
}

}  // namespace zolzu2
