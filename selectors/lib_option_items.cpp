// The library options on screen: the item list as a two-column form, labels on the left,
// fields on the right and a browse button beside a field that asks for one.  Positions are
// computed only when the form is built; putting it back measures nothing.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "host/selectors.h"
#include "module/dialog_builder.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "selectors/lib_option.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTopOffset = 7;    // the form starts this far above the control's y
constexpr int32_t kIndent = 10;      // of the label column, and between the columns
constexpr int32_t kButtonGap = 5;    // between a field and its browse button
constexpr double kButtonGrowth = 1.1;
constexpr double kRightMargin = 2.5;  // character cells left free at the right edge
constexpr int32_t kBottomPitches = 7;
constexpr int32_t kBrowseEvents[] = {EventEnter, EventPressed, 22};
constexpr int16_t kChoiceEvent = 22;

bool Graphical() {
  const DisplayRecord* d = HostDisplayContext();
  return d == nullptr || (d->flags & DisplayFixedSize) == 0;
}

int32_t CellWidth() {
  const DisplayRecord* d = HostDisplayContext();
  return d != nullptr ? d->cellWidth : 0;
}

Status NoMemory() {
  IssueMessage(LibraryTextSet, libopt::NoMemory);
  return StatusFailed;
}

// Which attributes a control of each kind is given, beside its place.
struct KindAttributes {
  int32_t kind;
  bool width = false, text = false, help = false, mask = false, choices = false, rows = false;
};
constexpr KindAttributes kKinds[] = {
    {.kind = OptionMultiLine, .width = true, .text = true, .help = true, .rows = true},
    {.kind = OptionText, .width = true, .text = true, .help = true, .mask = true},
    {.kind = OptionChoice, .width = true, .text = true, .help = true, .choices = true},
    {.kind = OptionLabel, .width = true, .text = true},
    {.kind = OptionBrowse, .width = true, .text = true},
};

const KindAttributes& AttributesOf(int32_t kind) {
  for (const KindAttributes& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[std::size(kKinds) - 1];
}

// The attribute list of an item's control at (x, y), `width` wide (0: none given).
std::vector<ControlAttribute> ListFor(const LibOptionItem& item, int32_t x, int32_t y, int32_t width, bool laidOut) {
  const KindAttributes& k = AttributesOf(item.kind);
  std::vector<ControlAttribute> list = {AttrInt(attr::X, x), AttrInt(attr::Y, y)};
  if (k.width && width > 0) list.push_back(AttrInt(attr::Width, width));
  if (k.text && item.text != nullptr) list.push_back(AttrStr(attr::Text, item.text, item.textLength));
  if (k.help && item.help != nullptr) list.push_back(AttrStr(attr::SecondText, item.help, item.helpLength));
  if (k.mask && item.mask != nullptr) list.push_back(ControlAttribute{attr::Mask, 0, 0, 0, 0, item.mask[0], nullptr});
  if (k.choices) {
    list.push_back(AttrI16(attr::ListValue, 1));
    if (item.choiceCount > 0) list.push_back(AttrArray(attr::Names, AttrTextList, item.choiceCount, item.choices));
  }
  if (k.rows) list.push_back(AttrInt(attr::Rows, item.rows));
  if (laidOut) list.push_back(AttrI16(attr::Layout, 1));
  return list;
}

Status Make(HostWindow* parent, int32_t cls, ControlHandle** out, const std::vector<ControlAttribute>& list,
            CallbackHandle callback = nullptr) {
  const DialogControl control{.cls = cls, .out = out, .attributes = list, .callback = callback};
  return AddControls(parent, std::span(&control, 1));
}

int32_t WidthOf(ControlHandle* control) { return BoxOf(control).width; }

struct Layout {
  int32_t column = 0, y = 0, widest = 0, pitch = 0, bottom = 0, labelHeight = 0;
  // Below the row of an item whose field has `rows` rows.
  void Advance(int32_t rows) {
    y += pitch;
    if (rows > 1) y += labelHeight * rows + pitch;
  }
};

int32_t RowsAfter(const LibOptionItem& label) { return label.next != nullptr ? label.next->rows : 1; }

// The labels, and the browse captions measured with a throw-away button.
Status LayLabels(LibOptionRecord& r, Layout& l, bool graphical) {
  bool first = true;
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next) {
    if (item->kind == OptionBrowse && graphical) {
      ControlHandle* probe = nullptr;
      const std::vector<ControlAttribute> list = {AttrInt(attr::X, l.column), AttrInt(attr::Y, l.y),
                                                  AttrStr(attr::Text, item->text, item->textLength),
                                                  AttrI16(attr::Layout, 1)};
      if (Status s = Make(r.parent, ClassButton, &probe, list); s != 0) return s;
      item->width = static_cast<int32_t>(WidthOf(probe) * kButtonGrowth);
      TakeDownControls(std::span<ControlHandle** const>(std::array{&probe}));
      continue;
    }
    if (item->kind != OptionLabel) continue;
    const int32_t measured = item->text != nullptr ? MeasureTextWidth(item->text, item->textLength) : 0;
    if (Status s = Make(r.parent, ClassText, &item->control, ListFor(*item, l.column, l.y, measured, true)); s != 0)
      return s;
    const ControlBox box = BoxOf(item->control);
    l.widest = std::max(l.widest, box.width);
    l.labelHeight = box.height;
    if (first) {
      l.pitch = 2 * box.height;
      l.bottom = l.y + kBottomPitches * l.pitch;
      first = false;
    }
    item->x = l.column;
    item->y = l.y;
    l.Advance(RowsAfter(*item));
  }
  return 0;
}

// The fields, and beside a field its browse button.
Status LayFields(LibOptionRecord& r, Layout& l, bool graphical) {
  int32_t fieldWidth = 0;
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next) {
    if (item->kind == OptionBrowse) {
      LibOptionItem* field = item->partner;
      if (!graphical || field == nullptr) continue;
      auto* browse = static_cast<BrowseRecord*>(AllocatorAlloc(r.itemPool, sizeof(BrowseRecord), PoolFlagsRecord));
      if (browse == nullptr) return NoMemory();
      *browse = BrowseRecord{r.parent, r.itemPool, field->kind, field->control, field->browseKind, field->filter};
      r.browse = browse;
      if (r.browseCallback == nullptr && MakeCallback(&LibOptionBrowse, &r.browseCallback, HostOwnerOf()) != 0)
        return StatusFailed;
      item->x = field->x + fieldWidth + kButtonGap;
      item->y = field->y;
      std::vector<ControlAttribute> list = ListFor(*item, item->x, item->y, item->width, false);
      list.push_back(AttrPtr(attr::CallbackData, browse));
      list.push_back(AttrArray(attr::EventKinds, AttrIntArray, std::size(kBrowseEvents), kBrowseEvents));
      list.push_back(AttrI16(attr::Layout, 1));
      if (Status s = Make(r.parent, ClassButton, &item->control, list, r.browseCallback); s != 0) return s;
      continue;
    }
    if (item->kind == OptionLabel) continue;
    const bool buttonFollows = item->next != nullptr && item->next->kind == OptionBrowse;
    int32_t width = item->width;
    if (width == 0) {
      width = static_cast<int32_t>(r.at.width) - (l.column - static_cast<int32_t>(r.at.x)) -
              static_cast<int32_t>(kRightMargin * CellWidth());
      if (buttonFollows && graphical) width -= item->next->width + kButtonGap;
      if (width < 0) width = l.widest;
    }
    fieldWidth = width;
    if (Status s = Make(r.parent, item->kind, &item->control, ListFor(*item, l.column, l.y, width, !buttonFollows));
        s != 0)
      return s;
    item->x = l.column;
    item->y = l.y;
    l.Advance(item->rows);
  }
  return 0;
}

Status MakeFocusList(LibOptionRecord& r) {
  int32_t count = 0;
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next)
    if (item->control != nullptr && item->kind != OptionLabel) ++count;
  auto* focus = static_cast<ControlHandle**>(
      AllocatorAlloc(r.itemPool, std::max<int64_t>(count, 1) * sizeof(ControlHandle*), PoolFlagsText));
  if (focus == nullptr) return NoMemory();
  r.focus = focus;
  r.focusCount = 0;
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next)
    if (item->control != nullptr && item->kind != OptionLabel) focus[r.focusCount++] = item->control;
  return 0;
}

Status Build(HostWindow* parent, LibOptionRecord& r) {
  TakeDownItems(r);
  r.first = r.last = nullptr;
  r.focus = nullptr;
  r.focusCount = 0;
  r.positionalText = r.keywordText = nullptr;
  r.browse = nullptr;
  if (r.itemPool != nullptr) HostPoolDestroy(std::exchange(r.itemPool, nullptr));
  r.itemPool = HostPoolCreate(nullptr, 1024, 0);
  if (r.itemPool == nullptr) return NoMemory();

  ResolveEngine(r.engine, r.engineLength, r.resolved, &r.resolvedLength);
  const EngineLine line = FindEngineLine(r.resolved, r.resolvedLength);
  if (Status s = LibOptionParseItems(r, line.firstItem); s != 0) {
    if ((StatusIs(s, StatusRoutineFailed) || StatusIs(s, StatusRoutineNotFound)) && r.first != nullptr) {
      // The form gives way to the notice, in the first item's place.
      int32_t w = 0, h = 0;
      // It keeps that place, so that putting the form back leaves it where it stands.
      r.first->x = static_cast<int32_t>(r.at.x) + kIndent;
      r.first->y = static_cast<int32_t>(r.at.y) - kTopOffset;
      PlaceMessageLabel(parent, &r.first->control, r.first->x, r.first->y, libopt::ChoiceFailed, true, &w, &h,
                        NoticeTextCapacity);
    }
    return s;
  }
  const bool graphical = Graphical();
  Layout l;
  l.y = static_cast<int32_t>(r.at.y) - kTopOffset;
  l.column = static_cast<int32_t>(r.at.x) + kIndent;
  if (Status s = LayLabels(r, l, graphical); s != 0) return s;
  l.y = static_cast<int32_t>(r.at.y) - kTopOffset;
  l.column = static_cast<int32_t>(r.at.x) + kIndent + l.widest + kIndent;
  if (Status s = LayFields(r, l, graphical); s != 0) return s;
  if (Status s = MakeFocusList(r); s != 0) return s;
  r.at.height = static_cast<uint32_t>(l.bottom);
  return 0;
}

}  // namespace

void TakeDownItems(LibOptionRecord& r) {
  std::vector<ControlHandle**> made;
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next)
    if (item->control != nullptr) made.push_back(&item->control);
  TakeDownControls(made);
  ReleaseCallbacks({&r.browseCallback});
}

Status LibOptionBuildItems(HostWindow* parent, LibOptionRecord& r, bool create) {
  if (create) return Build(parent, r);
  const bool graphical = Graphical();
  for (LibOptionItem* item = r.first; item != nullptr; item = item->next)
    if (item->control != nullptr && (item->kind != OptionBrowse || graphical)) MoveControl(item->control, item->x, item->y);
  return 0;
}

Status PlaceMessageLabel(HostWindow* parent, ControlHandle** slot, int32_t x, int32_t y, int32_t id, bool create,
                         int32_t* width, int32_t* height, int32_t capacity) {
  Status s = 0;
  if (create) {
    char text[NoticeTextCapacity];
    const int32_t n = MessageText(text, std::clamp(capacity, 0, NoticeTextCapacity), LibraryTextSet, id);
    s = Make(parent, ClassText, slot,
             {AttrInt(attr::X, x), AttrInt(attr::Y, y), AttrI16(attr::Layout, 1), AttrStr(attr::Text, text, n)});
  } else if (*slot != nullptr) {
    MoveControl(*slot, x, y);
  }
  if (*slot != nullptr) ControlGetSize(*slot, nullptr, nullptr, width, height);
  return s;
}

int32_t MeasureTextWidth(const char* text, int32_t length) {
  FontRecord font{};
  TextMeasure* measure = nullptr;
  if (HostGetFont(CurrentFont, &font) != 0 || HostCreateTextMeasure(Session(), &font, &measure) != 0 ||
      measure == nullptr)
    return 0;
  const int32_t width = HostMeasureText(measure, text, length);
  HostFreeTextMeasure(measure);
  return std::max(width, 0);
}

Status SetErrorCode(Status status) {
  return HostSetMacroVarNumber(Session(), 1, ErrorCodeVariable, static_cast<int32_t>(sizeof ErrorCodeVariable - 1),
                               status);
}

Status LibOptionBrowse(ControlHandle* button, ControlEvent* event, ControlAttribute*, int32_t) {
  if (event != nullptr && event->kind == kChoiceEvent) return 0;
  ControlAttribute data = AttrQuery(attr::CallbackData, AttrPointer);
  if (ControlGetAttributes(button, &data, 1) != 0 || data.status != 0) return 0;
  const auto* browse = static_cast<const BrowseRecord*>(AttrValuePointer(data));
  if (browse == nullptr || browse->fieldKind != OptionText || browse->field == nullptr) return 0;

  char* start = nullptr;
  int32_t startLength = 0;
  {
    const ControlValue text(browse->field, attr::Text);
    const bool empty = text.length() == 0;
    startLength = empty ? 2 : text.length();
    start = static_cast<char*>(AllocatorAlloc(browse->itemPool, startLength, 0x2000));
    if (start != nullptr) std::memcpy(start, empty ? "." : text.text(), static_cast<size_t>(startLength));
  }
  if (start == nullptr) {
    IssueMessage(LibraryTextSet, libopt::NoMemory);
    SetErrorCode(StatusFailed);
    return StatusCallbackFailed;
  }
  const bool file = browse->browseKind == BrowseFile && browse->filter != nullptr;
  const MessageLine patterns[] = {
      {file ? static_cast<uint32_t>(std::strlen(browse->filter->pattern)) : 0, 0, file ? browse->filter->pattern : ""},
      {1, 0, "*"}};
  const MessageLine names[] = {
      {file ? static_cast<uint32_t>(std::strlen(browse->filter->name)) : 0, 0, file ? browse->filter->name : ""},
      {9, 0, "All Files"}};
  const FileFilterList patternList{2, 0, patterns}, nameList{2, 0, names};
  OpenFileResult result{};
  const StartFolder from{static_cast<uint32_t>(startLength), start};
  // A caption without a browse kind browses for a folder, the kind that needs no filter.
  const Status s = HostOpenFileDialog(browse->parent != nullptr ? browse->parent->frame : nullptr, &result, 0, &from,
                                      file ? &patternList : nullptr, file ? &nameList : nullptr,
                                      browse->browseKind == BrowseFile ? BrowseFile : BrowseFolder);
  PoolFree(browse->itemPool, start);
  if (s == 0) {
    ControlAttribute chosen = AttrStr(attr::Text, result.path, result.length);
    ControlSetAttributes(browse->field, &chosen, 1);
    return 0;
  }
  if (StatusIs(s, StatusCancelled)) return 0;
  IssueMessage(LibraryTextSet, libopt::BrowseFailed);
  SetErrorCode(StatusFailed);
  return StatusCallbackFailed;
}

}  // namespace zolzu2
