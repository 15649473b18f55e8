// The "Prompt Box" that shows a read-only line and, below a second prompt, one input
// control of the caller's class (entry field, list or numeric field) whose callback is
// the caller's; OK and Cancel.
#include <algorithm>

#include "host/fields.h"
#include "host/messages.h"
#include "module/pool_memory.h"
#include "module/prompt_frame.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

// Both the size allocated for each label and the room HostFormatMessage is told it has, so the two
// cannot drift apart.
constexpr int32_t kLabelCapacity = 200;

// The button labels, in two blocks of the owner's pool that a record holds; given back
// once the buttons have them.
class LabelBlocks {
 public:
  explicit LabelBlocks(MemoryPool* pool) : pool_(pool) {}
  // A copy would hold the same pointers and give the blocks back twice.
  LabelBlocks(const LabelBlocks&) = delete;
  LabelBlocks& operator=(const LabelBlocks&) = delete;
  // Covers the early returns between Take and the explicit GiveBack.
  ~LabelBlocks() { GiveBack(); }

  // False when one of the three allocations fails; what was obtained stays in record_ for GiveBack
  // to return. A second Take without a GiveBack between them would overwrite record_ and lose the
  // earlier blocks.
  bool Take() {
    record_ = static_cast<char**>(AllocatorAlloc(pool_, 2 * sizeof(char*), PoolFlagsRecord));
    if (record_ == nullptr) return false;
    // Both entries are assigned even when the first allocation fails, so GiveBack finds a block or
    // null in each and no uninitialised pointer.
    for (int i = 0; i < 2; ++i) record_[i] = static_cast<char*>(AllocatorAlloc(pool_, kLabelCapacity, PoolFlagsRecord));
    return record_[0] != nullptr && record_[1] != nullptr;
  }
  // Valid only after a successful Take and before GiveBack, since record_ is null otherwise.
  char* block(int i) const { return record_[i]; }
  void GiveBack() {
    if (record_ == nullptr) return;
    // The blocks go before the record, because the record holds the only pointers to them.
    for (int i = 0; i < 2; ++i)
      if (record_[i] != nullptr) PoolFree(pool_, record_[i]);
    PoolFree(pool_, record_);
    // Makes a repeated call do nothing, which is needed because the destructor calls this again
    // after the explicit call.
    record_ = nullptr;
  }

 private:
  MemoryPool* pool_;
  char** record_ = nullptr;
};

// A null text gets length 0 whatever length came with it, and a negative length becomes 0. The
// text is pointed to and not copied here, so it has to last until the control has been created.
ControlAttribute Text24(int16_t code, const char* text, int32_t length) {
  return ControlAttribute{
      code, 0, AttrTextAlt, 0, 0, text != nullptr ? std::max(length, 0) : 0, const_cast<char*>(text)};
}

}  // namespace

// The meaning of valueOrList and the two numbers after it depends on controlClass: text, length
// and maximum for an entry, or names, count and list value for a choice. After END, result
// receives up to PromptResultCapacity bytes and needs that room whatever the maximum was. A cancel
// sets only the length, to 0; a failure changes neither.
Status PromptBoxByMessage(HostFrame* parent, const char* title, int32_t, const char* prompt1, int32_t prompt1Length,
                          const char* line, int32_t lineLength, int32_t lineMaximum, const char* prompt2,
                          int32_t prompt2Length, int32_t controlClass, const void* valueOrList,
                          int32_t valueLengthOrCount, int32_t maximumOrListValue, char* result, int32_t* resultLength,
                          int64_t, int64_t, void* callbackData, CallbackHandle controlCallback) {
  // The owner's pool is required because the button labels are allocated from it.
  if (parent == nullptr || parent->owner == nullptr || parent->owner->pool == nullptr || result == nullptr ||
      resultLength == nullptr)
    return StatusFailed;
  // A list of names the choice would read, and none handed over.
  if (controlClass == ClassChoice && valueOrList == nullptr && valueLengthOrCount > 0) return StatusFailed;
  HostOwner* owner = parent->owner;
  HostBeginWindowBuild();
  const DisplayRecord* display = &Display();
  const CellSize cell = Cells();
  // Smaller cells get a larger count: a height of 14 gives 17 rows and 15 gives 11. Likewise a
  // width of 6 gives 57 columns and 7 gives 38, but a fixed-size display takes 80 whatever its
  // cell.
  const int32_t rows = cell.height <= 14 ? 17 : 11;
  const int32_t columns = (display->flags & DisplayFixedSize) ? 80 : cell.width < 7 ? 57 : 38;
  LabelBlocks labels(owner->pool);
  if (!labels.Take()) return StatusFailed;
  const int32_t okLength =
      HostFormatMessage(Session(), labels.block(0), kLabelCapacity, msg::OkLabel.set, msg::OkLabel.number, nullptr, 0);
  const int32_t cancelLength = HostFormatMessage(Session(), labels.block(1), kLabelCapacity, msg::CancelLabel.set,
                                                 msg::CancelLabel.number, nullptr, 0);

  // A double press of OK would leave a second ";END;" for the window below: one flag
  // serves both buttons.
  uint32_t once = 0;
  ControlHandle *ok = nullptr, *cancel = nullptr, *label1 = nullptr, *shownLine = nullptr, *label2 = nullptr,
                *input = nullptr;
  const ControlAttribute cancelList[] = {AttrInt(attr::X, 200), AttrInt(attr::Y, 100), AttrI16(attr::Layout, 1),
                                         Text24(attr::Text, labels.block(1), cancelLength),
                                         AttrPtr(attr::CallbackData, &once)};
  const ControlAttribute okList[] = {AttrInt(attr::X, 250), AttrInt(attr::Y, 200), AttrI16(attr::Layout, 1),
                                     Text24(attr::Text, labels.block(0), okLength), AttrI16(attr::DefaultButton, 1),
                                     AttrPtr(attr::CallbackData, &once)};
  const DialogControl buttons[] = {
      {.cls = ClassButton, .out = &cancel, .attributes = cancelList, .event = &CancelButton},
      {.cls = ClassButton, .out = &ok, .attributes = okList, .event = &EndButton},
  };

  const int32_t mode[2] = {3, 1};
  const int32_t numericMode[1] = {17};
  const ControlAttribute label1List[] = {AttrInt(attr::X, 30), AttrInt(attr::Y, cell.height),
                                         Text24(attr::Text, prompt1, prompt1Length)};
  // The line is an entry field made read-only, not a text control, so it takes a maximum length,
  // where 0 selects the default.
  const ControlAttribute lineList[] = {AttrInt(attr::X, 30),
                                       Filled(attr::Y),
                                       Filled(attr::Width),
                                       AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                       AttrInt(attr::MaxLength, lineMaximum != 0 ? lineMaximum : PromptDefaultMaximum),
                                       AttrI16(attr::Enabled, 1),
                                       AttrI16(attr::ReadOnly, 1),
                                       Text24(attr::Text, line, lineLength),
                                       AttrI16(attr::Layout, 1)};
  const ControlAttribute label2List[] = {AttrInt(attr::X, 30), Filled(attr::Y, 2 * cell.height),
                                         Text24(attr::Text, prompt2, prompt2Length)};
  // Given to the input control whatever its class; the class's own attributes follow separately in
  // more.
  const ControlAttribute inputList[] = {AttrInt(attr::X, 30),
                                        Filled(attr::Y),
                                        Filled(attr::Width),
                                        AttrInt(attr::LineLength, std::max(lineLength, 0)),
                                        AttrPtr(attr::CallbackData, callbackData),
                                        AttrArray(attr::FieldMode, AttrIntArray, 2, mode)};
  // What each class of input control is given besides: a list its names, an entry or
  // numeric field its text.
  const auto* value = static_cast<const char*>(valueOrList);
  const int32_t entryMaximum = maximumOrListValue != 0 ? maximumOrListValue : PromptDefaultMaximum;
  const ControlAttribute entryMore[] = {AttrI16(attr::Layout, 1), AttrInt(attr::MaxLength, entryMaximum),
                                        Text24(attr::Text, value, valueLengthOrCount)};
  // Here resultLength is an input as well: its value on entry picks the selected item. A negative
  // count is passed as an empty list.
  const ControlAttribute choiceMore[] = {
      AttrI16(attr::Layout, 1),
      AttrArray(attr::Names, AttrTextList, std::max(valueLengthOrCount, 0), valueOrList),
      AttrInt(attr::Selected, *resultLength), AttrI16(attr::ListValue, static_cast<int16_t>(maximumOrListValue))};
  // The number text comes from the read-only line and the field's text from the caller's value.
  // FieldMode is given again with one entry, where the common list has two.
  const ControlAttribute numberMore[] = {Text24(attr::NumberText, line, lineLength),
                                         AttrReal(attr::Increment, 1.0),
                                         AttrI16(attr::NumberFlagA, 1),
                                         AttrI16(attr::NumberFlagB, 1),
                                         AttrI16(attr::ReadOnly, 0),
                                         AttrInt(attr::NumberFlagC, 1),
                                         Text24(attr::Text, value, valueLengthOrCount),
                                         AttrArray(attr::FieldMode, AttrIntArray, 1, numericMode),
                                         AttrI16(attr::Layout, 1)};
  // Stays empty for a class other than these three, which then gets the common attributes alone.
  std::span<const ControlAttribute> more;
  if (controlClass == ClassEntry) more = entryMore;
  if (controlClass == ClassChoice) more = choiceMore;
  if (controlClass == ClassNumber) more = numberMore;
  const DialogControl body[] = {
      {.cls = ClassText, .out = &label1, .attributes = label1List},
      {.cls = ClassEntry, .out = &shownLine, .attributes = lineList, .below = {.control = &label1}, .inset = 60},
      {.cls = ClassText, .out = &label2, .attributes = label2List, .below = {.control = &shownLine}},
      {.cls = controlClass,
       .out = &input,
       .attributes = inputList,
       .more = more,
       .callback = controlCallback,
       .below = {.control = &label2},
       .inset = 60},
  };
  // The bar is described twice with different distances, so a change to one does not carry over to
  // the other: with cells of 8 by 16, the first has bottom 32 and gap 4, the one under room bottom
  // 20 and gap 8.
  const DialogSpec spec{
      .frame = {.title = title, .owner = owner, .parent = parent, .rows = rows, .columns = columns},
      .buttons = buttons,
      .bar = {.ok = &ok, .cancel = &cancel, .bottom = 2 * cell.height, .gap = cell.width / 2},
      .body = body,
      .room = {.lowest = &input,
               .growth = 1.5,
               .bar = {.ok = &ok, .cancel = &cancel, .bottom = 20, .gap = cell.width}},
  };
  Dialog dialog;
  if (dialog.Open(spec) != 0) return StatusFailed;
  // The buttons exist once Open has succeeded, so the blocks can go. The attribute lists still
  // point at them, so the button texts must not be read from the lists after this.
  labels.GiveBack();
  if (dialog.Fill(spec) != 0) return StatusFailed;

  if (dialog.Show() != 0) return StatusFailed;
  SelectAllText(input);
  ControlSetFocus(input);

  // The input comes first and OK before Cancel, although the button list above creates Cancel
  // first.
  ControlHandle* const ring[] = {input, ok, cancel};
  // The length is cleared on a cancel because it may still hold the selection a choice was opened
  // with, which a caller could take for the length of a result.
  if (dialog.Run(ring, input, kOkBoxClosing) != CommandEnd) {
    *resultLength = 0;
    return StatusCancelled;
  }
  *resultLength = ControlValue(input, attr::Text).CopyTo(result, PromptResultCapacity);
  return 0;
}

}  // namespace zolzu2
