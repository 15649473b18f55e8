// The two small dialogs that ask for a value's name and data: one for every type whose
// text the caller checks, and one for unsigned numbers, which reads its number itself in
// the base the user picks.  Both are tables of the dialog builder over one record.
#include <algorithm>
#include <cstring>
#include <span>

#include "host/fields.h"
#include "host/messages.h"
#include "module/dialog_builder.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// One byte less than the name buffer, so that ReadName has room for its terminator.
constexpr int32_t kNameCapacity = RegeditTextBuffer - 1;
constexpr int32_t kLabelCapacity = 30;
constexpr int32_t kButtonLabelCapacity = 50;
constexpr int32_t kChoiceCapacity = 29;
// Positions in the radio group, counted from 1. They have to follow the order of the items in
// Build, and DialogRecord::base holds one of them.
constexpr int32_t kHexChoice = 1, kDecimalChoice = 2;
constexpr uint32_t kEntryMode[] = {3};

// One per running dialog, on the stack of the function that runs it. The fields, the buttons and
// the radio group carry its address as callback data, so it has to stay in place until the dialog
// is gone.
struct DialogRecord {
  HostFrame* frame = nullptr;
  HostWindow* window = nullptr;
  HostFrame* parent = nullptr;
  ControlHandle* okButton = nullptr;
  ControlHandle* cancelButton = nullptr;
  ControlHandle* nameLabel = nullptr;
  ControlHandle* dataLabel = nullptr;
  ControlHandle* nameField = nullptr;
  ControlHandle* dataField = nullptr;
  ControlHandle* baseGroup = nullptr;
  // The base the data field's text is written in; RegeditValueDataCheck compares each new choice
  // with it.
  uint32_t base = 0;
  // Keeps a second press or Enter from submitting again; WaitAgain clears it for the next round.
  uint32_t fired = 0;
};

DialogRecord* RecordOf(ControlEvent* event) { return event ? static_cast<DialogRecord*>(event->data) : nullptr; }

// This command ends the dialog's run with CommandEnd, which Run takes as OK; the command of the
// cancel button makes Run return false.
Status DialogOk(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (DialogRecord* r = RecordOf(event); r && event->kind == EventPressed) SubmitOnce(&r->fired, ";END;");
  return 0;
}

Status DialogCancel(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (DialogRecord* r = RecordOf(event); r && event->kind == EventPressed) SubmitOnce(&r->fired, ";CANCEL;");
  return 0;
}

// Enter in a field is OK, except on the fixed-size display, where it only ends the line.
Status DialogEnter(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  if (DialogRecord* r = RecordOf(event); r && event->kind == EventEnter && !FixedSizeDisplay())
    SubmitOnce(&r->fired, ";END;");
  return 0;
}

void SetText(ControlHandle* field, const char* text, int32_t length) {
  ControlAttribute a = AttrStr(attr::Text, text, length);
  ControlSetAttributes(field, &a, 1);
}

void SetMaxLength(ControlHandle* field, int32_t length) {
  ControlAttribute a = AttrInt(attr::MaxLength, length);
  ControlSetAttributes(field, &a, 1);
}

// The rejected field gets the focus with its text selected, and the buttons act again.
void WaitAgain(DialogRecord& r, ControlHandle* field, bool select) {
  // Left out for a missing name, where there is no text to select.
  if (select) SelectAllText(field);
  ControlSetFocus(field);
  r.fired = 0;
}

int32_t TrimmedLength32(const char* text, int32_t length) {
  return static_cast<int32_t>(TrimmedLength(text, length));
}

// The name field into the caller's 256 bytes, terminated; false (after telling the user)
// when it is empty.
bool ReadName(DialogRecord& r, char* name, int32_t* nameLength) {
  // CopyTo is limited to kNameCapacity, so name[n] lies within the buffer. The caller's name and
  // length are overwritten even when the entry is refused.
  const ControlValue text(r.nameField, attr::Text);
  const int32_t n = TrimmedLength32(text.text(), text.CopyTo(name, kNameCapacity));
  name[n] = '\0';
  *nameLength = n;
  if (n > 0) return true;
  MessageBoxCatalog(r.frame, msg::RegistryValueNameMissing.set, msg::RegistryValueNameMissing.number, 1,
                    msg::RegistryTitle.number, BoxIconStop);
  WaitAgain(r, r.nameField, false);
  return false;
}

// The accept step returns false after this, so Run keeps the dialog open for another try.
void ShowInvalid(DialogRecord& r) {
  MessageBoxCatalog(r.frame, msg::RegistryValueDataInvalid.set, msg::RegistryValueDataInvalid.number, 1,
                    msg::RegistryTitle.number, BoxIconStop);
  WaitAgain(r, r.dataField, true);
}

// The label of a dialog's text: the catalog's, or the literal when the catalog has none.
int32_t LabelText(msg::MessageId id, const char* fallback, char* out) {
  const char* text = nullptr;
  int32_t length = 0;
  if (HostMessageTextPointer(id.set, id.number, &text, &length) != 0 || !text || length <= 0) {
    text = fallback;
    length = static_cast<int32_t>(std::strlen(fallback));
  }
  // At most 30 characters and no terminator, so callers have to use the returned length.
  length = std::min(length, kLabelCapacity);
  std::memcpy(out, text, static_cast<size_t>(length));
  return length;
}

// What the two dialogs share: the frame, buttons, labels and fields; the value dialog adds
// its radio group.
struct Layout {
  const char* title;
  int32_t rows;
  int32_t columns;
  int32_t flags;
  const char* name;
  int32_t nameLength;
  const char* data;
  int32_t dataLength;
  // The most characters the data field takes at the start; RegeditValueDataCheck sets another
  // limit when the base changes.
  int32_t dataCapacity;
  bool valueDialog;
};

// The steps are Open, placing the buttons, Fill and Show. The buttons can be placed only after
// Open, when they have a size to measure. The attribute lists point at local buffers and at r, so
// all of them are used before this function returns.
Status Build(Dialog& dialog, DialogRecord& r, const Layout& l) {
  int32_t rows = l.rows, columns = l.columns;
  // The layout's rows and columns go in as defaults, which the geometry kept under the dialog's
  // name may replace.
  GetWindowGeometry(RegeditSubDialogName, nullptr, nullptr, &rows, &columns);
  const CellSize cell = Cells();
  char ok[kButtonLabelCapacity], cancel[kButtonLabelCapacity];
  const int32_t okLength = MessageText(ok, kButtonLabelCapacity, msg::OkLabel);
  const int32_t cancelLength = MessageText(cancel, kButtonLabelCapacity, msg::CancelLabel);
  // Both buttons get the width of the longer label, at least 10 cells. Labels of 2 and 6
  // characters with a cell 8 wide give 10 * 8 + 4 = 84.
  const int32_t buttonWidth = std::max({okLength, cancelLength, 10}) * cell.width + 4;
  const ControlAttribute okList[] = {AttrInt(attr::Width, buttonWidth), AttrStr(attr::Text, ok, okLength),
                                     AttrI16(attr::DefaultButton, 1), AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute cancelList[] = {AttrInt(attr::Width, buttonWidth), AttrStr(attr::Text, cancel, cancelLength),
                                         AttrPtr(attr::CallbackData, &r)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &r.okButton, .attributes = okList, .event = &DialogOk},
      {.cls = ClassButton, .out = &r.cancelButton, .attributes = cancelList, .event = &DialogCancel},
  };

  char nameLabel[kLabelCapacity], dataLabel[kLabelCapacity];
  const int32_t nameLabelLength = LabelText(msg::RegistryValueNameLabel, "Value Name:", nameLabel);
  const int32_t dataLabelLength = LabelText(msg::RegistryValueDataLabel, "Value Data:", dataLabel);
  const bool modify = (l.flags & RegeditEditModify) != 0;
  const bool hex = (l.flags & RegeditEditHex) != 0;
  // The value dialog shows a name only when it is the one being modified.
  const bool showName = modify || !l.valueDialog;
  const ControlAttribute nameLabelList[] = {AttrInt(attr::X, 10), AttrInt(attr::Y, 10),
                                            AttrStr(attr::Text, nameLabel, nameLabelLength)};
  // The name of a value being changed is shown but takes no input, so the change cannot turn into
  // a new value.
  const ControlAttribute nameList[] = {AttrInt(attr::X, 10),
                                       Filled(attr::Y),
                                       Filled(attr::Width),
                                       AttrInt(attr::MaxLength, kNameCapacity),
                                       AttrStr(attr::Text, l.name, showName ? l.nameLength : 0),
                                       AttrI16(attr::Enabled, modify ? 0 : 1),
                                       AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute dataLabelList[] = {AttrInt(attr::X, 10), Filled(attr::Y, 2 * cell.height),
                                            AttrStr(attr::Text, dataLabel, dataLabelLength)};
  const ControlAttribute dataList[] = {AttrInt(attr::X, 10),
                                       Filled(attr::Y),
                                       Filled(attr::Width),
                                       AttrInt(attr::MaxLength, l.dataCapacity),
                                       AttrStr(attr::Text, l.data, l.dataLength),
                                       AttrPtr(attr::CallbackData, &r)};
  const ControlAttribute modeList[] = {AttrArray(attr::FieldMode, AttrIntArray, 1, kEntryMode)};
  // Only the number dialog gives its two fields the entry mode.
  const std::span<const ControlAttribute> mode = l.valueDialog ? std::span(modeList) : std::span<const ControlAttribute>();

  char baseTitle[kLabelCapacity];
  char choices[2][kChoiceCapacity];
  const int32_t baseTitleLength = MessageText(baseTitle, kLabelCapacity, msg::RegistryBaseTitle);
  const TextItem items[] = {
      {static_cast<uint32_t>(MessageText(choices[0], kChoiceCapacity, msg::RegistryHexadecimal)), 0, choices[0]},
      {static_cast<uint32_t>(MessageText(choices[1], kChoiceCapacity, msg::RegistryDecimal)), 0, choices[1]},
  };
  // The group starts on this same choice. If the two differed, RegeditValueDataCheck would miss a
  // change of base or see one where there was none.
  r.base = hex ? kHexChoice : kDecimalChoice;
  const ControlAttribute groupList[] = {
      AttrInt(attr::X, 10),
      Filled(attr::Y, cell.height),
      AttrInt(attr::Width, (static_cast<int32_t>(items[0].length) + 10) * cell.width),
      AttrInt(attr::Height, 4 * cell.height),
      AttrStr(attr::TitleText, baseTitle, baseTitleLength),
      AttrArray(attr::Names, AttrTextList, 2, items),
      AttrInt(attr::Selected, r.base),
      AttrPtr(attr::CallbackData, &r)};
  // Each control but the first is placed under the one its below entry names. It is named by the
  // address of its handle, as the handle is filled in only when the control is made, so a control
  // has to follow the one it stands under.
  const DialogControl body[] = {
      {.cls = ClassText, .out = &r.nameLabel, .attributes = nameLabelList},
      {.cls = ClassEntry, .out = &r.nameField, .attributes = nameList, .more = mode, .event = &DialogEnter,
       .below = {.control = &r.nameLabel}, .inset = 20},
      {.cls = ClassText, .out = &r.dataLabel, .attributes = dataLabelList, .below = {.control = &r.nameField}},
      {.cls = ClassEntry, .out = &r.dataField, .attributes = dataList, .more = mode, .event = &DialogEnter,
       .below = {.control = &r.dataLabel}, .inset = 20},
      {.cls = ClassRadioGroup, .out = &r.baseGroup, .attributes = groupList, .event = &RegeditValueDataCheck,
       .below = {.control = &r.dataField}, .skip = !l.valueDialog},
  };
  // The owner is read without a test, because both dialog functions check the parent and its owner
  // before they call Build.
  const DialogSpec spec{
      .frame = {.title = l.title, .owner = r.parent->owner, .parent = r.parent, .rows = rows, .columns = columns},
      .buttons = buttons,
      .body = body,
  };
  if (dialog.Open(spec) != 0) return StatusFailed;
  // Side by side in the bottom right corner.
  const ControlBox box = BoxOf(r.cancelButton);
  const int32_t y = dialog.height() - 14 - box.height;
  // Cancel's box serves for both, as they share a width. In a dialog 400 wide with boxes of 84 and
  // a cell of 8, Cancel starts at 292 and OK at 200, which leaves one cell between them.
  ControlSetSize(r.cancelButton, dialog.width() - 24 - box.width, y, box.width, box.height);
  ControlSetSize(r.okButton, dialog.width() - 24 - 2 * box.width - cell.width, y, box.width, box.height);
  if (dialog.Fill(spec) != 0) return StatusFailed;
  r.frame = dialog.frame();
  r.window = dialog.window();
  if (dialog.Show() != 0) return StatusFailed;
  // With a fixed name, or on another try at the data, the focus starts in the data field;
  // otherwise the name has to be typed first.
  ControlHandle* first = (l.flags & (RegeditEditModify | RegeditEditAgain)) ? r.dataField : r.nameField;
  SelectAllText(first);
  ControlSetFocus(first);
  return 0;
}

// Runs the dialog until the user cancels (false) or `accept` takes the entry.
template <class Accept>
bool Run(Dialog& dialog, DialogRecord& r, int32_t flags, Accept accept) {
  ControlHandle* full[] = {r.nameField, r.dataField, r.okButton, r.cancelButton};
  // A change leaves out the greyed name field, so the ring is the data field and the two buttons.
  const std::span<ControlHandle* const> ring =
      (flags & RegeditEditModify) ? std::span<ControlHandle* const>(full + 1, 3) : std::span<ControlHandle* const>(full);
  for (;;) {
    if (dialog.Run(ring, ring.front(), kOkBoxClosing) != CommandEnd) return false;
    // A refused entry goes round with the same dialog still open, so the user does not start from
    // nothing.
    if (accept()) return true;
  }
}

// The digits of a hexadecimal text as a number: at most 8 of them, the last ones.
uint32_t HexNumber(const char* text, int32_t length) {
  uint32_t number = 0;
  // 1F gives 1 * 16 + 15 = 31. Eight digits fill 32 bits, so a text of 10 digits is read from
  // index 2 on.
  for (int32_t i = std::max(0, length - 8); i < length; ++i) number = number * 16 + HexDigitValue(text[i]);
  return number;
}

bool Base16(int32_t flags) { return (flags & RegeditEditHex) != 0; }

}  // namespace

// A character that is no hexadecimal digit counts as 0, so the text has to be checked beforehand.
// For 'b' the result is 1 + 10 = 11.
int32_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// This looks at the characters alone: a minus sign may stand in first place and digits must
// follow. A blank text or a lone minus passes and is left to the conversion.
bool RegeditCheckSignedText(const char* text, int32_t length) {
  const int32_t n = TrimmedLength32(text, length);
  const int32_t from = n > 0 && text[0] == '-' ? 1 : 0;
  return std::all_of(text + from, text + n, [](char c) { return c >= '0' && c <= '9'; });
}

// This tests which characters occur, not their order: 1e-5 passes and so does 5-e, which is left
// to the number reader.
bool RegeditCheckDoubleText(const char* text, int32_t length) {
  static constexpr char kSet[] = "0123456789-eE.";
  return FindFirstNotInSet(text, TrimmedLength32(text, length), kSet, sizeof kSet - 1) < 0;
}

// Tells whether the text, trailing blanks aside, is made of the type's characters. An empty text
// passes, so a caller that needs a digit has to test the length itself. The flags matter for
// unsigned numbers alone.
bool RegeditCheckValueText(const char* text, int32_t length, int32_t type, int32_t flags) {
  const int32_t n = TrimmedLength32(text, length);
  auto only = [&](auto allowed) { return std::all_of(text, text + n, allowed); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  switch (type) {
    case RegistrySigned: return RegeditCheckSignedText(text, n);
    case RegistryUnsigned: return Base16(flags) ? only(hexDigit) : only(digit);
    case RegistryBinary: return only([&](char c) { return hexDigit(c) || c == ' ' || c == ','; });
    case RegistryDouble: return RegeditCheckDoubleText(text, n);
    default: return true;
  }
}

// The number is written only on success. The hexadecimal branch does not test its digits; the
// callers here run RegeditCheckValueText first.
Status RegeditReadUnsigned(const char* text, int32_t length, bool hex, uint32_t* number) {
  const int32_t n = TrimmedLength32(text, length);
  if (hex) {
    // Leading zeros count too, so nine digits are refused even where the number itself would fit.
    if (n > 8) return StatusFieldOverflow;
    *number = HexNumber(text, n);
    return 0;
  }
  int32_t used = 0;
  // Read in 64 bits so that a number beyond 32 bits can be told apart: 4294967295 is taken,
  // 4294967296 is an overflow.
  int64_t value = 0;
  const Status s = HostTextToInteger64(text, n, 0, &used, &value);
  if (s < 0) return s;
  if (value < 0 || value > int64_t{UINT32_MAX}) return StatusFieldOverflow;
  *number = static_cast<uint32_t>(value);
  return 0;
}

// Rewrites the data field in the base the user has just picked, so that 255 becomes FF and FF
// becomes 255 again. A text that was no number in the former base empties the field.
Status RegeditValueDataCheck(ControlHandle* group, ControlEvent* event, ControlAttribute*, int32_t) {
  DialogRecord* r = RecordOf(event);
  if (!r || event->kind != EventPressed) return 0;
  ControlAttribute chosen = AttrQuery(attr::Selected);
  ControlGetAttributes(group, &chosen, 1);
  const auto choice = static_cast<uint32_t>(chosen.value);
  // A press on the choice already in force ends here; further on, the text would be read in the
  // wrong base.
  if (choice == r->base) return 0;
  r->base = choice;
  const bool toHex = choice == kHexChoice;
  char text[RegeditNumberText + 1] = {};
  const int32_t length = ControlValue(r->dataField, attr::Text).CopyTo(text, RegeditNumberText);
  if (length > 0) {
    // The text is still in the base the user left.
    if (!RegeditCheckValueText(text, length, RegistryUnsigned, toHex ? 0 : RegeditEditHex)) {
      SetText(r->dataField, text, 0);
    } else if (uint32_t number = 0; RegeditReadUnsigned(text, length, !toHex, &number) == 0) {
      char converted[RegeditNumberText + 1];
      int32_t n = 0;
      if (toHex) {
        // 255 comes out as 000000FF and is stripped to FF below, while 0 keeps one digit. A
        // negative length from the formatter turns into an empty text.
        n = HostFormatHex(&number, 4, 8, 0, converted);
        n = std::max(n, 0);
      } else {
        // The number fills the whole field with blanks in front, which the loop below skips.
        Int64ToField(number, converted, RegeditNumberText);
        n = RegeditNumberText;
      }
      // No leading zeros nor blanks, but a digit: an empty field is no number.
      const char* from = converted;
      while (n > 1 && *from == (toHex ? '0' : ' ')) ++from, --n;
      SetText(r->dataField, from, n);
    }
  }
  // Eight hexadecimal digits hold any 32-bit number, the largest being FFFFFFFF.
  SetMaxLength(r->dataField, toHex ? 8 : RegeditNumberText);
  return 0;
}

// Returns 0 with accepted at 1, StatusCancelled with it at 0, or StatusFailed with it untouched.
// The data buffer needs room for capacity bytes, and all of them are zeroed before the entry is
// copied in.
Status RegeditSubDialog(HostFrame* parent, const char* title, int32_t, char* name, int32_t* nameLength, char* data,
                        int32_t* dataLength, int32_t capacity, int32_t flags, int32_t* accepted) {
  if (!parent || !parent->owner || !name || !nameLength || !data || !dataLength || capacity <= 0 ||
      capacity > EntryFieldTextMax)
    return StatusFailed;
  DialogRecord r;
  r.parent = parent;
  // Declared after the record so that it is destroyed first, as its controls hold the record's
  // address.
  Dialog dialog;
  // Lengths from the caller are brought into range: a negative one means an empty field.
  const Layout layout{title, 15, 38, flags, name, std::clamp(*nameLength, 0, kNameCapacity), data,
                      std::clamp(*dataLength, 0, capacity), capacity, false};
  if (Build(dialog, r, layout) != 0) return StatusFailed;
  const bool accepted_ = Run(dialog, r, flags, [&] {
    // The name comes first, so when it is refused the data buffer has not been touched.
    if (!(flags & RegeditEditModify) && !ReadName(r, name, nameLength)) return false;
    std::memset(data, 0, static_cast<size_t>(capacity));
    const ControlValue text(r.dataField, attr::Text);
    int32_t n = text.CopyTo(data, capacity);
    // The text ends at the first zero byte. Trailing blanks are dropped on the fixed-size display;
    // elsewhere they are part of the value's data.
    n = static_cast<int32_t>(std::find(data, data + n, '\0') - data);
    *dataLength = FixedSizeDisplay() ? TrimmedLength32(data, n) : n;
    return true;
  });
  if (!accepted_) {
    *accepted = 0;
    return StatusCancelled;
  }
  *accepted = 1;
  return 0;
}

// Works like RegeditSubDialog but also hands back the number. The flags go in with the starting
// base and come back with the chosen one. The data buffer needs RegeditNumberText bytes even when
// it starts in hexadecimal, since the user may switch.
Status RegeditValueDialog(HostFrame* parent, const char* title, int32_t, char* name, int32_t* nameLength, char* data,
                          int32_t* dataLength, uint32_t* number, int32_t* flags, int32_t* accepted) {
  if (!parent || !parent->owner || !name || !nameLength || !data || !dataLength || !number || !flags)
    return StatusFailed;
  DialogRecord r;
  r.parent = parent;
  Dialog dialog;
  const int32_t capacity = Base16(*flags) ? 8 : RegeditNumberText;
  const Layout layout{title, 15, 60, *flags, name, std::clamp(*nameLength, 0, kNameCapacity), data,
                      std::clamp(*dataLength, 0, capacity), capacity, true};
  if (Build(dialog, r, layout) != 0) return StatusFailed;
  const bool accepted_ = Run(dialog, r, *flags, [&] {
    // The value changed keeps its name whole, as the caller gave it: read back from its
    // greyed field without its trailing blanks it would name another value.
    if (!(*flags & RegeditEditModify) && !ReadName(r, name, nameLength)) return false;
    const ControlValue text(r.dataField, attr::Text);
    // Text, length and flags are written at each OK before the checks, because the checks need the
    // base the user has chosen.
    const int32_t n = TrimmedLength32(data, text.CopyTo(data, RegeditNumberText));
    *dataLength = n;
    *flags = r.base == kHexChoice ? *flags | RegeditEditHex : *flags & ~RegeditEditHex;
    // No hexadecimal digits are no number, as no decimal ones are.
    if (!RegeditCheckValueText(data, n, RegistryUnsigned, *flags) || (Base16(*flags) && (n == 0 || n > 8))) {
      ShowInvalid(r);
      return false;
    }
    // A text of the right characters can still be out of range, such as decimal 4294967296; the
    // message is then that of the status.
    if (const Status s = RegeditReadUnsigned(data, n, Base16(*flags), number); s != 0) {
      MessageBoxStatus(r.frame, s);
      WaitAgain(r, r.dataField, true);
      return false;
    }
    return true;
  });
  if (!accepted_) {
    *accepted = 0;
    return StatusCancelled;
  }
  *accepted = 1;
  return 0;
}

}  // namespace zolzu2
