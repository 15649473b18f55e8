// The Columns tab of DATA, TABLE, VIEW and ITEMSTOR members: one row per column of the
// open table, and four actions on the selected column (name and label, format, informat,
// find).  Edits are made in the open table at once through the host's column services;
// each column touched is recorded once, newest first, and committed by the page's Destroy
// when the dialog ends with END.  The record of edited columns has a bitmap beside it, so
// that recording is O(1) on tables of many columns.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"
#include "properties/column_edits.h"
#include "properties/member_page.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTextCapacity = 200;
constexpr int32_t kMessageCapacity = 500;
constexpr int32_t kFormatCapacity = 43;
constexpr int32_t kNumericImage = 126, kCharacterImage = 256;
constexpr uint16_t kRenameKey = 'R';

std::string Message(msg::MessageId id) {
  char text[kTextCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kTextCapacity, id)));
}

TabColumn ColumnOf(int32_t index, int32_t) {
  static constexpr struct {
    msg::MessageId heading;
    int32_t letters, cells, style;
    int16_t flag;
  } kColumns[] = {{msg::ColumnHeading, 12, 10, 0, 1}, {msg::ColumnType, 6, 6, 0, 1},
                  {msg::LengthHeading, 6, 7, 2, 0},   {msg::FormatHeading, 12, 10, 0, 1},
                  {msg::InformatHeading, 12, 10, 0, 1}, {msg::LabelHeading, 35, 30, 0, 1}};
  const auto& c = kColumns[index];
  return TabColumn{c.heading, TextWidths().Of(c.letters, c.cells), c.style, c.flag};
}

std::string Field(const char* text, int16_t length, int32_t limit) {
  return text ? std::string(text, static_cast<size_t>(std::clamp<int32_t>(length, 0, limit))) : std::string();
}

Status Fill(ControlHandle* control, const MemberPage& p) {
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  const std::string numeric = Message(msg::NumericKind), character = Message(msg::CharacterKind);
  constexpr int32_t kCells = 6;
  std::vector<std::string> texts;
  std::vector<int32_t> images;
  texts.reserve(static_cast<size_t>(p.columnCount) * kCells);
  images.reserve(p.columnCount);
  for (uint32_t number = 1; number <= p.columnCount; ++number) {
    ColumnDescription* d = nullptr;
    // A column the host cannot describe is left out.
    if (HostColumnDescribe(p.member, static_cast<int32_t>(number), &d) != 0 || !d) continue;
    texts.push_back(Field(d->name, d->nameLength, ColumnNameMax));
    texts.push_back(d->type == ColumnNumeric ? numeric : character);
    texts.push_back(std::to_string(d->length));
    texts.push_back(ColumnFormatText(d->format, d->formatLength, d->formatWidth, d->formatDecimals));
    texts.push_back(ColumnFormatText(d->informat, d->informatLength, d->informatWidth, d->informatDecimals));
    texts.push_back(Field(d->label, d->labelLength, TableLabelLength));
    images.push_back(d->type == ColumnNumeric ? kNumericImage : kCharacterImage);
  }
  std::vector<TextItem> cells(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) cells[i] = TextItem{static_cast<uint32_t>(texts[i].size()), 0, texts[i].data()};
  ShowTabRows(at.pane, kCells, cells, images);
  return 0;
}

// Records a column once, at the front of the tab's list.
bool Record(MemberPage& p, MemberTabObject& tab, int32_t number) {
  MemoryPool* pool = p.head.core.pool;
  if (number < 1 || static_cast<uint32_t>(number) > p.columnCount) return false;
  if (!tab.editedBits) {
    tab.editedBits = static_cast<uint8_t*>(AllocatorAlloc(pool, p.columnCount / 8 + 1, PoolFlagsRecord));
    if (!tab.editedBits) return false;
  }
  const uint32_t bit = static_cast<uint32_t>(number - 1);
  if (tab.editedBits[bit / 8] & (1u << (bit % 8))) return true;
  auto* edit = static_cast<EditedColumn*>(AllocatorAlloc(pool, sizeof(EditedColumn), PoolFlagsRecord));
  if (!edit) return false;
  *edit = EditedColumn{static_cast<EditedColumn*>(tab.pendingEdit), number};
  tab.pendingEdit = edit;
  tab.editedBits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  return true;
}

// A box of one catalog line, titled with the window's title.
void ShowRefusal(HostFrame* window, msg::MessageId id, std::string_view insert1, std::string_view insert2) {
  char line[kMessageCapacity];
  const int32_t n = MessageText(line, kMessageCapacity, id, ins::Text(insert1.data(), static_cast<int64_t>(insert1.size())),
                                ins::Text(insert2.data(), static_cast<int64_t>(insert2.size())));
  MessageLine one{static_cast<uint32_t>(n), 0, line};
  MessageLineList list{1, 0, &one};
  const char* title = window && window->title ? window->title : "";
  HostMessageBox(window, &list, title, static_cast<int32_t>(StrLenSafe(title)), BoxIconStop);
}

// The column of that name described anew; the host's return code is reported when not.
Status Describe(void* table, const std::string& name, int32_t* number, ColumnDescription** d) {
  Status s = HostColumnFind(table, name.data(), static_cast<int32_t>(name.size()), number, 0);
  if (s == 0) s = HostColumnDescribe(table, *number, d);
  if (s != 0) HostReportReturnCode(0, s);
  return s;
}

// A new name and label are taken together or not at all: a rename whose label is refused
// is undone.  `holdsChange` says whether the open table holds a change of the column that
// the list shows and OK writes (a rename that could not be undone too).
Status EditNameAndLabel(MemberPage& p, HostFrame* window, const std::string& old, ColumnDescription* d,
                        bool* holdsChange) {
  *holdsChange = false;
  char title[kTextCapacity], prompt1[kTextCapacity], prompt2[kTextCapacity];
  const int32_t titleLength = MessageText(title, kTextCapacity - 1, msg::RenameTitle);
  const int32_t prompt1Length =
      MessageText(prompt1, 32, msg::RenameCatalogPrompt, ins::Text(old.data(), static_cast<int64_t>(old.size())));
  const int32_t prompt2Length = MessageText(prompt2, kTextCapacity - 1, msg::LabelHeading);
  title[titleLength] = prompt1[prompt1Length] = prompt2[prompt2Length] = '\0';
  char name[ColumnNameMax + 1] = {}, label[TableLabelLength + 1] = {};
  int32_t nameLength = static_cast<int32_t>(old.size());
  std::memcpy(name, old.data(), old.size());
  int32_t labelLength = std::clamp<int32_t>(d->labelLength, 0, TableLabelLength);
  if (d->label) std::memcpy(label, d->label, static_cast<size_t>(labelLength));
  uint32_t changed = 0;
  if (PromptBox(window, title, titleLength, prompt1, prompt1Length, name, &nameLength, ColumnNameMax, prompt2,
                prompt2Length, label, &labelLength, TableLabelLength, 0, &changed, nullptr) != 0)
    return 0;
  // The box's changed flag ignores case in the name, which would drop a rename of "age"
  // to "AGE": each value is compared exactly instead.
  nameLength = std::clamp(nameLength, 0, ColumnNameMax);
  labelLength = std::clamp(labelLength, 0, TableLabelLength);
  const bool renamed = CompareBlankPadded(name, nameLength, old.data(), static_cast<int64_t>(old.size())) != 0;
  const bool relabelled = CompareBlankPadded(label, labelLength, d->label, d->labelLength) != 0;
  if (!renamed && !relabelled) return 0;
  int32_t number = 0;
  if (const Status s = Describe(p.member, old, &number, &d); s != 0) return s;
  if (renamed) {
    if (const Status s = HostColumnRename(p.member, d, name, static_cast<int32_t>(TrimmedLength(name, nameLength)));
        s != 0) {
      MessageBoxStatus(window, s);
      return s;
    }
  }
  const Status s = relabelled ? HostColumnSetLabel(p.member, d, label, labelLength) : 0;
  if (s == 0) {
    *holdsChange = true;
    return 0;
  }
  MessageBoxStatus(window, s);
  if (renamed) *holdsChange = HostColumnRename(p.member, d, old.data(), static_cast<int32_t>(old.size())) != 0;
  return s;
}

// The (in)format fields of a description, as they were before an edit wrote into them.
class FormatFields {
 public:
  FormatFields(ColumnDescription* d, bool informat, int32_t written)
      : d_(d), informat_(informat), width_(Width()), decimals_(Decimals()), length_(Length()),
        kept_(Name() ? std::string(Name(), static_cast<size_t>(std::clamp(written, 0, ColumnFormatMax))) : std::string()) {}
  void Restore() const {
    Width() = width_;
    Decimals() = decimals_;
    Length() = length_;
    if (Name()) std::memcpy(Name(), kept_.data(), kept_.size());
  }

 private:
  int16_t& Width() const { return informat_ ? d_->informatWidth : d_->formatWidth; }
  int16_t& Decimals() const { return informat_ ? d_->informatDecimals : d_->formatDecimals; }
  int16_t& Length() const { return informat_ ? d_->informatLength : d_->formatLength; }
  char* Name() const { return informat_ ? d_->informat : d_->format; }

  ColumnDescription* d_;
  bool informat_;
  int16_t width_, decimals_, length_;
  std::string kept_;  // the name buffer's bytes the edit writes over
};

Status EditFormat(MemberPage& p, HostFrame* window, const std::string& column, ColumnDescription* d, bool informat) {
  const msg::MessageId prompt = informat ? msg::InformatItem : msg::FormatItem;
  char title[kTextCapacity], promptText[kTextCapacity];
  const int32_t titleLength = MessageText(title, kTextCapacity - 1, msg::LabelTitle);
  const int32_t promptLength = MessageText(promptText, kTextCapacity - 1, prompt);
  title[titleLength] = promptText[promptLength] = '\0';
  const std::string current = informat
                                  ? ColumnFormatText(d->informat, d->informatLength, d->informatWidth, d->informatDecimals)
                                  : ColumnFormatText(d->format, d->formatLength, d->formatWidth, d->formatDecimals);
  char text[kFormatCapacity + 1] = {};
  std::memset(text, ' ', kFormatCapacity);
  std::memcpy(text, current.data(), std::min<size_t>(current.size(), kFormatCapacity));
  int32_t length = static_cast<int32_t>(std::min<size_t>(current.size(), kFormatCapacity));
  if (const Status s = PromptBoxDialog(window, title, titleLength, promptText, promptLength, text, &length, kFormatCapacity);
      s != 0)
    return s;
  length = std::clamp(length, 0, kFormatCapacity);
  if (CompareBlankPadded(text, length, current.data(), static_cast<int64_t>(current.size())) == 0) return 0;
  // The box keeps OK greyed while its field is empty: a blank text, trimmed, is how a
  // format is removed.  The host's answer to the change is checked and shown.
  ParsedFormat parsed{};
  const std::string_view typed(text, static_cast<size_t>(length));
  switch (CheckColumnFormat(typed, d->type, &parsed)) {
    case FormatVerdict::BadSyntax:
      ShowRefusal(window, informat ? msg::InformatNotForColumn : msg::FormatNotForColumn, typed, column);
      return StatusFailed;
    case FormatVerdict::BadSpecification:
      ShowRefusal(window, informat ? msg::InformatNotKnown : msg::FormatNotKnown, typed, {});
      return StatusFailed;
    case FormatVerdict::Ok: break;
  }
  // The host takes the width and decimals from the description: a refusal puts them back,
  // so that OK never writes what the host refused.
  const FormatFields before(d, informat, parsed.nameLength);
  char* name = informat ? d->informat : d->format;
  (informat ? d->informatWidth : d->formatWidth) = parsed.width;
  (informat ? d->informatDecimals : d->formatDecimals) = parsed.decimals;
  (informat ? d->informatLength : d->formatLength) = static_cast<int16_t>(parsed.nameLength);
  if (name) std::memcpy(name, parsed.name, static_cast<size_t>(parsed.nameLength));
  const Status s = informat ? HostColumnSetInformat(p.member, d, parsed.name, parsed.nameLength)
                            : HostColumnSetFormat(p.member, d, parsed.name, parsed.nameLength);
  if (s != 0) {
    before.Restore();
    MessageBoxStatus(window, s);
  }
  return s;
}

// The row whose first cell is the typed text becomes the selection; 0 when none is.
Status Find(ControlHandle* list, HostFrame* window, int32_t* found) {
  char title[kTextCapacity];
  const int32_t titleLength = MessageText(title, kTextCapacity - 1, msg::FindColumnTitle);
  title[titleLength] = '\0';
  char value[TableLabelLength + 1] = " ";
  int32_t length = 1;
  if (PromptBoxDialog(window, title, titleLength, title, titleLength, value, &length, -TableLabelLength) != 0) return 0;
  // A blank text, trimmed, finds nothing and says nothing.
  length = static_cast<int32_t>(TrimmedLength(value, std::clamp(length, 0, TableLabelLength)));
  if (length == 0) return 0;
  ControlAttribute find[] = {AttrInt(0, 0), AttrInt(0, 1), AttrStr(0, value, length)};
  find[2].valueType = AttrTextAlt;
  ControlMethods(list, ListFindRow, find, 3);
  *found = static_cast<int32_t>(find[0].value);
  if (*found == 0 && window) window->state |= FrameStateEvent;
  return 0;
}

}  // namespace

Status MemberColumnEdit(ControlHandle* control, MemberPage& p, uint32_t, ColumnEditMode mode) {
  const TabRowContext at = RowContextOf(control);
  if (!at.list || !at.node || !at.tree || !p.columnsTab) return StatusFailed;
  // A member opened for browsing is not changed, in a writable library too: the R key
  // stops here as the greyed menu items do.
  if (mode != ColumnEditMode::Find && (p.head.names.browseOnly == 1 || !HostLibraryIsWritable(p.head.names.libref))) {
    if (at.window) {
      at.window->state |= FrameStateEvent;
      HostWindowUpdate(at.window);
    }
    return StatusFailed;
  }
  SelectedRows selected(at.list, true);
  ControlAttribute position = AttrQuery(attr::TopRow);
  ControlGetAttributes(at.list, &position, 1);
  if (selected.count() < 1 || selected.numberCount() < 1) return 0;
  int32_t row = selected.Numbers()[0];
  const std::string name = selected.Text(0, 0);
  TableInfoRecord info{};
  if (const Status s = HostTableAttribute(p.member, TableInfo, &info); s != 0) {
    MessageBoxStatus(at.window, s);
    return s;
  }
  int32_t number = 0;
  ColumnDescription* d = nullptr;
  if (const Status s = Describe(p.member, name, &number, &d); s != 0) return s;
  switch (mode) {
    case ColumnEditMode::NameAndLabel: {
      bool holdsChange = false;
      if (const Status s = EditNameAndLabel(p, at.window, name, d, &holdsChange); s != 0 && !holdsChange) return s;
      break;
    }
    case ColumnEditMode::Format:
    case ColumnEditMode::Informat:
      if (const Status s = EditFormat(p, at.window, name, d, mode == ColumnEditMode::Informat); s != 0) return s;
      break;
    case ColumnEditMode::Find: {
      int32_t found = 0;
      Find(at.list, at.window, &found);
      if (found != 0) position.value = row = found;
      break;
    }
  }
  Record(p, *p.columnsTab, number);
  const Status answer = ControlMethods(control, prop::Refill, nullptr, 0);
  ControlAttribute restore[] = {AttrArray(attr::Selection, AttrIntArray, 1, &row), AttrInt(attr::TopRow, position.value)};
  ControlSetAttributes(at.list, restore, 2);
  return answer;
}

Status MemberColumnsTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  auto& tab = *static_cast<MemberTabObject*>(event->userData);
  MemberPage& p = *tab.page;
  if (event->code == prop::NodeGone) {
    MemoryPool* pool = p.head.core.pool;
    for (auto* e = static_cast<EditedColumn*>(tab.pendingEdit); e;) {
      EditedColumn* next = e->next;
      PoolFree(pool, e);
      e = next;
    }
    if (tab.editedBits) PoolFree(pool, tab.editedBits);
    if (p.columnsTab == &tab) p.columnsTab = nullptr;
    PoolFree(pool, &tab);
    return StatusFailed;
  }
  if (!p.member) return StatusFailed;
  switch (event->code) {
    case prop::NodeSetUp: return SetUpTabPane(control, kRenameKey, 6, &ColumnOf);
    case prop::NodeFill: return Fill(control, p);
    default: return StatusFailed;
  }
}

Status MemberColumnsTabAction(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  MemberPage& p = *static_cast<MemberTabObject*>(event->userData)->page;
  const TabRowContext at = RowContextOf(control);
  switch (event->code) {
    case prop::RowPopup: {
      if (!at.list) return 0;
      const uint32_t change = p.head.names.browseOnly == 1 ? MenuItemGreyed : 0;
      const MemberTabMenuItem items[] = {{msg::RenameCatalogTitle, change},
                                         {msg::FormatItem, change},
                                         {msg::InformatItem, change},
                                         {msg::FindColumnItem, 0}};
      const int32_t chosen = MemberTabMenu(at.list, items);
      if (chosen >= 1 && chosen <= 4) MemberColumnEdit(p.head.inner, p, event->code, static_cast<ColumnEditMode>(chosen));
      return 0;
    }
    case prop::RowKey: {
      char key = static_cast<char>(event->key & 0xff);
      UpcaseInPlace(&key, 1);
      if (key == kRenameKey) MemberColumnEdit(p.head.inner, p, event->code, ColumnEditMode::NameAndLabel);
      return 0;
    }
    case prop::RowAct: return GoToRowNode(control, at);
    default: return 0;
  }
}

}  // namespace zolzu2
