// The "Prompt Box" with two labelled entry fields, OK and Cancel, and an optional third
// button of the caller's; it reports whether either value changed.
#include <algorithm>

#include "host/fields.h"
#include "host/messages.h"
#include "module/prompt_frame.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// One instance lives on PromptBox's stack and serves the event callback of both fields, while OK
// and Cancel are handed only its once flag. The handles start null and are stored as the dialog's
// stages create them.
struct FieldsData {
  ControlHandle* field1;
  ControlHandle* field2;
  ControlHandle* ok;
  // Kept as 0 or 1; while it is 0 the callback neither greys OK nor refuses Enter.
  uint32_t bothRequired;
  // Shared by Enter, OK and Cancel, so that one closing of the box submits one command. PromptBox
  // clears it again when it refuses an END.
  uint32_t once;
  HostFrame* frame;  // marked when Enter finds a required value empty
};

// A required value is there when it holds more than blanks.
int32_t TextLength(ControlHandle* field) {
  // Reads the control rather than the caller's buffer, which keeps the old value until the prompt
  // is accepted.
  ControlValue text(field, attr::Text);
  return static_cast<int32_t>(TrimmedLength(text.text(), text.length()));
}
bool BothGiven(const FieldsData& d) { return TextLength(d.field1) != 0 && TextLength(d.field2) != 0; }

// Takes a text length as readily as a flag: 0 greys the button, anything above enables it. The cap
// matters because the attribute is 16 bits wide: a length of 65536 cast directly would become 0
// and grey the button.
void SetAvailable(ControlHandle* button, int32_t available) {
  ControlAttribute a = AttrI16(attr::Enabled, static_cast<int16_t>(std::min(available, 32767)));
  ControlSetAttributes(button, &a, 1);
}

// OK is available while both required values hold text; Enter accepts, unless a required
// value is empty, which the frame is told instead.
Status PromptBoxFieldEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event == nullptr) return 0;
  auto* d = static_cast<FieldsData*>(event->data);
  // On a fixed-size display the check is off here, and PromptBox's loop tests the values after the
  // END instead.
  const bool check = d->bothRequired != 0 && !FixedSizeDisplay();
  int32_t n = 1;
  if (check) {
    // n ends as 0 when either value is blank: "AB" with "xyz" gives 3, "AB" with blanks gives 0,
    // and a blank first value gives 0 without reading the second.
    n = TextLength(d->field1) != 0 ? TextLength(d->field2) : 0;
    // Runs for each event and not just for Enter, so OK follows the text as it is edited.
    SetAvailable(d->ok, n);
  }
  if (event->kind != EventEnter) return 0;
  if (check && n == 0) {
    // Nothing is submitted on this path, so the box stays open with the typed text in place.
    d->frame->state |= FrameStateEvent;
    HostWindowUpdate(d->frame);
  } else if (!FixedSizeDisplay()) {
    // Goes through the same flag as the buttons, so Enter followed by a press of OK does not queue
    // a second ";END;" for the window below.
    SubmitOnce(&d->once, ";END;");
  }
  return 0;
}

// The size bound of a value: 254 for 0, and negative maximums bound by their size.
int32_t Limit(int32_t maximum) { return maximum == 0 ? PromptDefaultMaximum : maximum < 0 ? -maximum : maximum; }

}  // namespace

// The caller's values and lengths are written only after an accepted END; on cancel or failure
// they stay as they were and changed stays 0. Each value buffer needs room for its limit, which is
// 254 bytes when the maximum is 0.
Status PromptBox(HostFrame* parent, const char* title, int32_t, const char* prompt1, int32_t prompt1Length,
                 char* value1, int32_t* value1Length, int32_t max1, const char* prompt2, int32_t prompt2Length,
                 char* value2, int32_t* value2Length, int32_t max2, int32_t bothRequired, uint32_t* changed,
                 CallbackHandle extra) {
  if (changed != nullptr) *changed = 0;
  // INT32_MIN is refused because Limit negates negative maximums, and its negation does not fit an
  // int32_t.
  if (value1 == nullptr || value1Length == nullptr || value2 == nullptr || value2Length == nullptr ||
      max1 == INT32_MIN || max2 == INT32_MIN)
    return StatusFailed;
  const int32_t limit1 = Limit(max1), limit2 = Limit(max2);
  // A negative stored length counts as 0 and a long one is cut: 300 with a maximum of 0 shows 254
  // bytes. The comparison at the end uses these same lengths, so it sets the typed text against
  // what was shown.
  const int32_t shown1 = std::clamp(*value1Length, 0, limit1), shown2 = std::clamp(*value2Length, 0, limit2);

  HostBeginWindowBuild();
  int32_t rows = 11, columns = 38;
  PromptBoxSize(&rows, &columns, false);
  ButtonLabels labels;
  LoadButtonLabels(&labels);
  char browse[50];
  // Without a caller's callback the label stays empty, and the button that would carry it is
  // skipped below.
  const int32_t browseLength =
      extra != nullptr ? MessageText(browse, sizeof browse, msg::BrowseLabel.set, msg::BrowseLabel.number) : 0;
  const CellSize cell = Cells();
  ControlHandle *ok = nullptr, *cancel = nullptr, *label1 = nullptr, *label2 = nullptr, *field1 = nullptr,
                *field2 = nullptr, *button = nullptr;
  // Declared ahead of the dialog so that it is destroyed after it: the controls are given the
  // addresses of this record and of its flag.
  FieldsData data{nullptr, nullptr, nullptr, bothRequired != 0 ? 1u : 0u, 0, nullptr};
  // The caller's button gets this array's address now; the entries are stored once the controls
  // exist.
  ControlHandle* extraData[3] = {};
  const int32_t mode[2] = {3, 2};

  const ControlAttribute okList[] = {AttrInt(attr::X, 50), AttrInt(attr::Y, 50), Label(labels.ok, labels.okLength),
                                     AttrPtr(attr::CallbackData, &data.once), AttrI16(attr::Layout, 1)};
  const ControlAttribute cancelList[] = {AttrInt(attr::X, 100), AttrInt(attr::Y, 50),
                                         Label(labels.cancel, labels.cancelLength),
                                         AttrPtr(attr::CallbackData, &data.once), AttrI16(attr::Layout, 1)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &ok, .attributes = okList, .more = kDefaultButton, .event = &EndButton},
      {.cls = ClassButton, .out = &cancel, .attributes = cancelList, .event = &CancelButton},
  };
  const ControlAttribute label1List[] = {AttrInt(attr::X, cell.width), AttrInt(attr::Y, cell.height),
                                         Label(prompt1, prompt1Length)};
  const ControlAttribute field1List[] = {AttrInt(attr::X, cell.width),
                                         Filled(attr::Y),
                                         Filled(attr::Width),
                                         AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                         AttrInt(attr::MaxLength, limit1),
                                         AttrI16(attr::Enabled, 1),
                                         AttrPtr(attr::CallbackData, &data),
                                         AttrStr(attr::Text, value1, shown1),
                                         AttrI16(attr::Layout, 1)};
  const ControlAttribute label2List[] = {AttrInt(attr::X, cell.width), Filled(attr::Y, 2 * cell.height),
                                         Label(prompt2, prompt2Length)};
  const ControlAttribute field2List[] = {AttrInt(attr::X, cell.width),
                                         Filled(attr::Y),
                                         Filled(attr::Width),
                                         AttrPtr(attr::CallbackData, &data),
                                         AttrStr(attr::Text, value2, shown2),
                                         AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                         AttrInt(attr::MaxLength, limit2),
                                         AttrI16(attr::Layout, 1)};
  // A negative maximum hides what is typed into the second field.
  const ControlAttribute masked[] = {ControlAttribute{attr::Mask, 0, 0, 0, 0, '*', nullptr}};
  const ControlAttribute buttonList[] = {AttrInt(attr::X, 30), Filled(attr::Y),
                                         Label(browse, browseLength, AttrTextAlt),
                                         AttrPtr(attr::CallbackData, extraData), AttrI16(attr::Layout, 1)};
  const int32_t inset = 2 * cell.width;
  // Each entry names its neighbour by the address of the handle variable, because the handles
  // themselves are still null when this list is built.
  const DialogControl body[] = {
      {.cls = ClassText, .out = &label1, .attributes = label1List},
      {.cls = ClassEntry, .out = &field1, .attributes = field1List, .event = &PromptBoxFieldEvent,
       .below = {.control = &label1}, .inset = inset},
      {.cls = ClassText, .out = &label2, .attributes = label2List, .below = {.control = &field1}},
      {.cls = ClassEntry, .out = &field2, .attributes = field2List,
       .more = max2 < 0 ? std::span<const ControlAttribute>(masked) : std::span<const ControlAttribute>(),
       .event = &PromptBoxFieldEvent, .below = {.control = &label2}, .inset = inset},
      // The caller's button shares the second field's line.
      {.cls = ClassButton, .out = &button, .attributes = buttonList, .callback = extra,
       .below = {.control = &field2, .edge = Edge::Top}, .skip = extra == nullptr},
  };
  const ButtonBar bar{.ok = &ok, .cancel = &cancel, .bottom = 20, .gap = cell.width};
  const DialogSpec spec{
      .frame = {.title = title, .owner = Session(), .parent = parent, .rows = rows, .columns = columns,
                .centreColumn = columns != 80},
      .buttons = buttons,
      .bar = bar,
      .body = body,
      .room = {.lowest = &field2, .growth = 1.7, .bar = bar},
  };
  Dialog dialog;
  if (dialog.Open(spec) != 0) return StatusFailed;
  // Stored between Open and Fill, so that the callback has its button and frame before the fields
  // are created.
  data.ok = ok;
  data.frame = dialog.frame();
  if (dialog.Fill(spec) != 0) return StatusFailed;
  data.field1 = field1;
  data.field2 = field2;

  // The caller's button, when present, goes between the second field and OK and moves OK and
  // Cancel one place on. ringCount keeps the unused last slot out of the span.
  ControlHandle* ring[5] = {field1, field2, ok, cancel, nullptr};
  size_t ringCount = 4;
  if (button != nullptr) {
    // The order is what the caller's callback has to index by: second field, OK, first field.
    extraData[0] = field2;
    extraData[1] = ok;
    extraData[2] = field1;
    // The field gives up the button's width plus one cell, so the pair ends where the field alone
    // did. With x 10, width 200, a button of 60 and a cell of 8, the field shrinks to 132 and the
    // button runs from 150 to 210.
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

  if (dialog.Show() != 0) return StatusFailed;
  SelectAllText(field1);
  ControlSetFocus(field1);
  // One past the shown text: 6 for five bytes, 1 for an empty value.
  ControlAttribute caret = AttrInt(attr::ByPosition, shown2 + 1);
  ControlMethods(field2, EntrySetCaret, &caret, 1);
  if (bothRequired != 0 && !FixedSizeDisplay())
    SetAvailable(ok, TrimmedLength(value1, shown1) > 0 && TrimmedLength(value2, shown2) > 0 ? 1 : 0);

  // An END that reaches the loop with a required value blank (typed, or on a display that
  // greys nothing) is refused as Enter refuses it, and the prompt waits on.
  for (;;) {
    // Whatever command other than END closes the box counts as a cancel, and returns before the
    // copying below.
    if (dialog.Run(std::span<ControlHandle* const>(ring, ringCount), field1, kOkBoxClosing) != CommandEnd)
      return StatusCancelled;
    if (bothRequired == 0 || BothGiven(data)) break;
    // The refused END has used up the flag; left set, it would hold back the next Enter or OK.
    data.once = 0;
    data.frame->state |= FrameStateEvent;
    HostWindowUpdate(data.frame);
  }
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
    // The comparison has to come before the copy, which overwrites the old value it is made
    // against. The copy happens even without a difference: "Sales" retyped as "SALES" in the first
    // field is stored but not reported, whereas "abc" to "Abc" in the second is reported.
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
