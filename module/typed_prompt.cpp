// The "Prompt Box" that shows a read-only line and, below a second prompt, one input
// control of the caller's class (entry field, list or numeric field) whose callback is
// the caller's; OK and Cancel.
#include <algorithm>

#include "module/pool_memory.h"
#include "module/prompt_frame.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

constexpr int32_t kResultCapacity = 255;
constexpr int32_t kLabelCapacity = 200;

// The button labels, in two blocks of the owner's pool that a record holds; given back
// once the buttons have them.
class LabelBlocks {
 public:
  explicit LabelBlocks(MemoryPool* pool) : pool_(pool) {}
  LabelBlocks(const LabelBlocks&) = delete;
  LabelBlocks& operator=(const LabelBlocks&) = delete;
  ~LabelBlocks() { GiveBack(); }

  bool Take() {
    record_ = static_cast<char**>(AllocatorAlloc(pool_, 2 * sizeof(char*), PoolFlagsRecord));
    if (record_ == nullptr) return false;
    for (int i = 0; i < 2; ++i) record_[i] = static_cast<char*>(AllocatorAlloc(pool_, kLabelCapacity, PoolFlagsRecord));
    return record_[0] != nullptr && record_[1] != nullptr;
  }
  char* block(int i) const { return record_[i]; }
  void GiveBack() {
    if (record_ == nullptr) return;
    for (int i = 0; i < 2; ++i)
      if (record_[i] != nullptr) PoolFree(pool_, record_[i]);
    PoolFree(pool_, record_);
    record_ = nullptr;
  }

 private:
  MemoryPool* pool_;
  char** record_ = nullptr;
};

ControlAttribute Text24(int16_t code, const char* text, int32_t length) {
  return ControlAttribute{
      code, 0, AttrTextAlt, 0, 0, text != nullptr ? std::max(length, 0) : 0, const_cast<char*>(text)};
}

}  // namespace

Status PromptBoxByMessage(HostFrame* parent, const char* title, int32_t, const char* prompt1, int32_t prompt1Length,
                          const char* line, int32_t lineLength, int32_t lineMaximum, const char* prompt2,
                          int32_t prompt2Length, int32_t controlClass, const void* valueOrList,
                          int32_t valueLengthOrCount, int32_t maximumOrListValue, char* result, int32_t* resultLength,
                          int64_t, int64_t, void* callbackData, CallbackHandle controlCallback) {
  if (parent == nullptr || parent->owner == nullptr || parent->owner->pool == nullptr || result == nullptr ||
      resultLength == nullptr)
    return StatusFailed;
  HostOwner* owner = parent->owner;
  HostBeginWindowBuild();
  ModalFrame modal;
  if (modal.Create(owner, title, kDialogFrame) != 0) return StatusFailed;
  const DisplayRecord* display = HostDisplayContext();
  const CellSize cell = Cells();
  int32_t rows = cell.height <= 14 ? 17 : 11;
  int32_t columns = (display->flags & DisplayFixedSize) ? 80 : cell.width < 7 ? 57 : 38;
  auto place = [&] {
    int32_t row = 0, column = 0;
    CentreOn(*parent, rows, columns, &row, &column);
    return modal.Place(row, column, rows, columns);
  };
  if (place() != 0 || modal.MakeClient() != 0) return StatusFailed;

  uint32_t once = 0;
  CallbackHandle onOk = nullptr, onCancel = nullptr;
  ControlHandle *ok = nullptr, *cancel = nullptr;
  int32_t width = 0, height = 0;
  {
    LabelBlocks labels(owner->pool);
    if (!labels.Take()) return StatusFailed;
    const int32_t okLength = HostFormatMessage(Session(), labels.block(0), kLabelCapacity, 614, 680, nullptr, 0);
    const int32_t cancelLength = HostFormatMessage(Session(), labels.block(1), kLabelCapacity, 614, 681, nullptr, 0);
    if (modal.Callback(&EndButton, &onOk) != 0 || modal.Callback(&CancelButton, &onCancel) != 0 ||
        AddButton(modal, &cancel, 200, 100, labels.block(1), std::max(cancelLength, 0), AttrTextAlt, &once, false,
                  onCancel) != 0 ||
        AddButton(modal, &ok, 250, 200, labels.block(0), std::max(okLength, 0), AttrTextAlt, &once, true, onOk) != 0)
      return StatusFailed;
    PlaceButtons(modal.frame(), ok, cancel, 2 * cell.height, cell.width / 2, &width, &height);
  }
  modal.BlockParent(parent);

  const int32_t mode[2] = {3, 1};
  const int32_t numericMode[1] = {17};
  ControlHandle *label1 = nullptr, *shownLine = nullptr, *label2 = nullptr, *input = nullptr;
  ControlAttribute label1List[] = {AttrInt(attr::X, 30), AttrInt(attr::Y, cell.height),
                                   Text24(attr::Text, prompt1, prompt1Length)};
  if (modal.AddControl(&label1, ClassText, label1List, 3, nullptr) != 0) return StatusFailed;
  ControlAttribute lineList[] = {AttrInt(attr::X, 30),
                                 AttrInt(attr::Y, Bottom(label1)),
                                 AttrInt(attr::Width, width - 60),
                                 AttrArray(attr::FieldMode, AttrIntArray, 2, mode),
                                 AttrInt(attr::MaxLength, lineMaximum == 0 ? 254 : lineMaximum),
                                 AttrI16(attr::Enabled, 1),
                                 AttrI16(attr::ReadOnly, 1),
                                 Text24(attr::Text, line, lineLength),
                                 AttrI16(attr::Layout, 1)};
  if (modal.AddControl(&shownLine, ClassEntry, lineList, 9, nullptr) != 0) return StatusFailed;
  ControlAttribute label2List[] = {AttrInt(attr::X, 30), AttrInt(attr::Y, Bottom(shownLine) + 2 * cell.height),
                                   Text24(attr::Text, prompt2, prompt2Length)};
  if (modal.AddControl(&label2, ClassText, label2List, 3, nullptr) != 0) return StatusFailed;

  ControlAttribute list[16] = {AttrInt(attr::X, 30),
                               AttrInt(attr::Y, Bottom(label2)),
                               AttrInt(attr::Width, width - 60),
                               AttrInt(attr::LineLength, std::max(lineLength, 0)),
                               AttrPtr(attr::CallbackData, callbackData),
                               AttrArray(attr::FieldMode, AttrIntArray, 2, mode)};
  int32_t count = 6;
  auto add = [&](ControlAttribute a) { list[count++] = a; };
  // A list's names, or an entry or numeric field's text.
  const auto* value = static_cast<const char*>(valueOrList);
  switch (controlClass) {
    case ClassEntry:
      add(AttrI16(attr::Layout, 1));
      add(AttrInt(attr::MaxLength, maximumOrListValue == 0 ? 254 : maximumOrListValue));
      add(Text24(attr::Text, value, valueLengthOrCount));
      break;
    case ClassChoice:
      add(AttrI16(attr::Layout, 1));
      add(AttrArray(attr::Names, AttrTextList, std::max(valueLengthOrCount, 0), valueOrList));
      add(AttrInt(attr::Selected, *resultLength));
      add(AttrI16(attr::ListValue, static_cast<int16_t>(maximumOrListValue)));
      break;
    case ClassNumber:
      add(Text24(attr::NumberText, line, lineLength));
      add(AttrReal(attr::Increment, 1.0));
      add(AttrI16(77, 1));  // 77, 97 and 90: the numeric field's own flags, all on
      add(AttrI16(97, 1));
      add(AttrI16(attr::ReadOnly, 0));
      add(AttrInt(90, 1));
      add(Text24(attr::Text, value, valueLengthOrCount));
      add(AttrArray(attr::FieldMode, AttrIntArray, 1, numericMode));
      add(AttrI16(attr::Layout, 1));
      break;
    default:
      break;
  }
  if (modal.AddControl(&input, controlClass, list, count, controlCallback) != 0) return StatusFailed;

  if (cell.height > 0 && Top(cancel) / cell.height <= Top(input) / cell.height + 1) {
    rows = static_cast<int32_t>(rows * 1.5);
    if (place() != 0) return StatusFailed;
    PlaceButtons(modal.frame(), ok, cancel, 20, cell.width, &width, &height);
  }

  if (modal.Show() != 0) return StatusFailed;
  SelectAllText(input);
  ControlSetFocus(input);

  ControlHandle* ring[] = {input, ok, cancel};
  if (modal.Run(ring, 3, input, kOkBoxClosing) != CommandEnd) {
    *resultLength = 0;
    return StatusCancelled;
  }
  *resultLength = ControlValue(input, attr::Text).CopyTo(result, kResultCapacity);
  return 0;
}

}  // namespace zolzu2
