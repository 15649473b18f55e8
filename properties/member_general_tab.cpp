// The General tab of DATA, TABLE, VIEW and ITEMSTOR members: the table's facts as label
// and value rows, asked of the host on every fill, and one change, the table's label,
// kept as the tab's pending label until the dialog ends.  A member without a table
// (ITEMSTOR) shows no rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_messages.h"
#include "host/files.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/selected_rows.h"
#include "module/text.h"
#include "properties/member_page.h"

namespace zolzu2 {

namespace {

// Turns the open table's attributes into label and value rows and lets one of them, the label row,
// be edited. Fill asks the host for one TableInfoRecord, RowsOf makes the texts from it, and
// ShowRows puts them in the pane. A popup or act on the label row goes through
// MemberGeneralTabAction to EditLabel, which stores a PendingLabel in the page's first tab and
// redraws that row. Later fills prefer this text to the table's own label. MemberWriteBack hands
// it to the host when the dialog ends with CommandEnd.
constexpr int32_t kBusyKind = 4;
constexpr int32_t kTextCapacity = 200;
constexpr uint32_t kAuditActive = 0x2, kAuditBefore = 0x4, kAuditError = 0x8, kAuditData = 0x20;

constexpr msg::MessageId kYes = msg::YesText, kNo = msg::NoText, kLabel = msg::LabelHeading,
                         kNotAvailable = msg::NotAvailable, kDescending = msg::SortDescending,
                         kChangeLabel = msg::EditDescriptionLabel, kLabelTitle = msg::LabelTitle;

std::string Message(msg::MessageId id) {
  char text[kTextCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kTextCapacity, id)));
}

std::string Number(int64_t value, const char* directive) {
  char text[kTextCapacity];
  const Insert n = ins::Int(value);
  // A negative result from the formatter becomes length 0, so the row shows an empty value instead
  // of asking std::string for a huge size.
  return std::string(text, static_cast<size_t>(std::max(0, HostFormatText(text, kTextCapacity, directive, &n, 1))));
}

// "c3 DESCENDING c5": the names of the sort's columns, a descending one after the word.
std::string SortText(void* table, const TableInfoRecord& info) {
  const std::string descending = Message(kDescending);
  std::string out;
  for (int32_t i = 0; info.sort && i < info.sortCount; ++i) {
    // The sign carries the direction and the absolute value the column number: {3, -5} gives the
    // name of column 3, then the descending word and the name of column 5. A column the host
    // cannot describe is left out together with its word.
    const int32_t number = info.sort[i];
    ColumnDescription* column = nullptr;
    if (HostColumnDescribe(table, std::abs(number), &column) != 0 || !column || !column->name) continue;
    if (!out.empty()) out += ' ';
    if (number < 0) out += descending + ' ';
    out.append(column->name, static_cast<size_t>(std::clamp<int16_t>(column->nameLength, 0, ColumnNameMax)));
  }
  return out;
}

std::string Compression(const TableInfoRecord& info) {
  // The flag decides before the text is read. A compressed table whose kind matches none of the
  // three blank-padded, eight-character texts gets an empty value, not "no".
  if (!(info.flags & TableCompressed)) return Message(kNo);
  const std::string_view kind(info.compression, sizeof info.compression);
  if (kind == "YES     ") return Message(kYes);
  if (kind == "CHAR    ") return Message(msg::CharacterCompression);
  if (kind == "BINARY  ") return Message(msg::BinaryCompression);
  return {};
}

struct Row {
  msg::MessageId label;
  std::string value;
};

std::vector<Row> RowsOf(const MemberPage& p, const TableInfoRecord& info, HostFrame* window) {
  const auto yesNo = [](bool on) { return Message(on ? kYes : kNo); };
  // The pending label wins over the host's, because the table itself keeps its old label until the
  // write-back; without this a refill would seem to undo the edit.
  const PendingLabel* pending = p.firstTab ? static_cast<const PendingLabel*>(p.firstTab->pendingEdit) : nullptr;
  const DateTexts dates(window);
  // Libref, type and engine are copied at their full fixed width, trailing blanks included. Name
  // and label carry a length, which is clamped first: a length of -1 would otherwise turn into an
  // enormous size_t.
  std::vector<Row> rows = {
      {msg::LibrefLabel, std::string(info.libref, sizeof info.libref)},
      {msg::MemberLabel, std::string(info.name, static_cast<size_t>(std::clamp<int16_t>(info.nameLength, 0, NameLength)))},
      {msg::ColumnType, std::string(info.type, sizeof info.type)},
      {kLabel, pending ? std::string(pending->text, static_cast<size_t>(pending->length))
                       : std::string(info.label,
                                     static_cast<size_t>(std::clamp<int16_t>(info.labelLength, 0, TableLabelLength)))},
      {msg::EngineLabel, std::string(info.engine, sizeof info.engine)},
      {msg::CreatedLabel, dates.Of(info.created)},
      {msg::ModifiedLabel, dates.Of(info.modified)},
      {msg::RowsLabel, info.rows == -1 ? Message(kNotAvailable) : Number(info.rows, "%ll")},
      {msg::ColumnsTab, Number(info.columns, "%d")},
      {msg::CompressedLabel, Compression(info)},
  };
  // Views skip these storage facts. A table with no sort columns gets no sort row at all, rather
  // than an empty one.
  if (p.kind != MemberKind::View) {
    rows.push_back({msg::RowLengthLabel, Number(info.rowLength, "%d")});
    rows.push_back({msg::DeletedRowsLabel, Number(info.deletedRows, "%ll")});
    rows.push_back({msg::PointAccessLabel, yesNo(info.flags & TablePointAccess)});
    rows.push_back({msg::ReusesSpaceLabel, yesNo(info.flags & TableReusesSpace)});
    if (info.sortCount != 0) rows.push_back({msg::SortedByLabel, SortText(p.member, info)});
  }
  if (info.pages > 0) {
    rows.push_back({msg::PagesLabel, Number(info.pages, "%d")});
    rows.push_back({msg::PageSizeLabel, Number(info.pageSize, "%d")});
  }
  // One set bit is enough to show all four audit rows. Flags of 0x6 read as active, before images
  // yes, errors no, data no; 0x4 alone reads as suspended with before images yes.
  if (info.auditFlags != 0) {
    const auto set = [&](uint32_t bit) {
      return Message((info.auditFlags & bit) ? msg::TableYesText : msg::TableNoText);
    };
    rows.push_back({msg::AuditTrailLabel, Message((info.auditFlags & kAuditActive) ? msg::AuditActive : msg::AuditSuspended)});
    rows.push_back({msg::AuditBeforeLabel, set(kAuditBefore)});
    rows.push_back({msg::AuditErrorLabel, set(kAuditError)});
    rows.push_back({msg::AuditDataLabel, set(kAuditData)});
  }
  return rows;
}

Status Fill(ControlHandle* control, const MemberPage& p) {
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  // The old rows go first, so neither a missing member nor a failed host query leaves outdated
  // facts on show.
  ShowRows(at.pane, {});
  if (!p.member) return 0;
  TableInfoRecord info{};
  if (const Status s = HostTableAttribute(p.member, TableInfo, &info); s != 0) {
    MessageBoxStatus(at.window, s);
    HostSetBusy(kBusyKind, 0);
    return StatusFailed;
  }
  const std::vector<Row> rows = RowsOf(p, info, at.window);
  std::vector<std::string> labels;
  labels.reserve(rows.size());
  std::vector<PaneRow> shown;
  shown.reserve(rows.size());
  // The label texts are complete before the second loop builds the pane rows from them, and both
  // vectors live until ShowRows has returned.
  for (const Row& r : rows) labels.push_back(Message(r.label));
  for (size_t i = 0; i < rows.size(); ++i) shown.push_back({labels[i], rows[i].value});
  ShowRows(at.pane, shown);
  return 0;
}

// The label row's menu: one item, unavailable when the member is only browsed.
bool ChoseChangeLabel(ControlHandle* list, bool browseOnly) {
  const MemberTabMenuItem item{kChangeLabel, browseOnly ? MenuItemGreyed : MenuItemDefault};
  // The menu answers with the chosen item's position counted from 1, so any other answer means the
  // label stays as it is.
  return MemberTabMenu(list, {&item, 1}) == 1;
}

// Asks for the new label; a new text becomes the pending label and the row shows it.
Status EditLabel(MemberPage& p, ControlHandle* list, HostFrame* window, const SelectedRows& selected,
                 const std::string& current) {
  char value[TableLabelLength + 1];
  // An empty label goes to the prompt as one blank of length 1, taken from the blank-filled
  // buffer. The caller's text must fit that buffer; RowsOf cuts the table's label to
  // TableLabelLength.
  int32_t length = current.empty() ? 1 : static_cast<int32_t>(current.size());
  std::memset(value, ' ', sizeof value);
  std::memcpy(value, current.data(), current.size());
  char title[kTextCapacity], prompt[kTextCapacity];
  // One byte of each buffer is held back for the terminating zero written below.
  const int32_t titleLength = MessageText(title, kTextCapacity - 1, kLabelTitle);
  const int32_t promptLength = MessageText(prompt, kTextCapacity - 1, kLabel);
  title[titleLength] = prompt[promptLength] = '\0';
  // A prompt that ends without a zero status counts as no change, not as a failure, and leaves an
  // earlier pending label untouched.
  if (PromptBoxDialog(window, title, titleLength, prompt, promptLength, value, &length, -TableLabelLength) != 0)
    return 0;
  length = std::clamp(length, 0, TableLabelLength);
  // Trailing blanks do not count as a change: the single blank offered for an empty label, if
  // returned as it was, equals the empty text and creates no pending label.
  if (CompareBlankPadded(value, length, current.data(), static_cast<int64_t>(current.size())) == 0) return 0;
  MemberTabObject& tab = *p.firstTab;
  auto* label = static_cast<PendingLabel*>(tab.pendingEdit);
  // A second edit overwrites the record of the first, so the tab owns at most one. It comes from
  // the page's pool because NodeGone and the page's write-back free it there.
  if (!label) {
    label = static_cast<PendingLabel*>(AllocatorAlloc(p.head.core.pool, sizeof(PendingLabel), PoolFlagsRecord));
    if (!label) return StatusFailed;
    tab.pendingEdit = label;
  }
  // The length was clamped to TableLabelLength above, which keeps both this narrowing and the copy
  // within bounds.
  label->length = static_cast<int16_t>(length);
  std::memcpy(label->text, value, static_cast<size_t>(length));
  const std::string labelText = selected.Text(0, 0);
  TextItem cells[2] = {{static_cast<uint32_t>(labelText.size()), 0, labelText.data()},
                       {static_cast<uint32_t>(length), 0, label->text}};
  TextItem* row = cells;
  int32_t image = 0;
  void* data = nullptr;
  // Replaces just the first selected row in place, with the heading read back from the pane and
  // the new text, so the host need not be asked for the table's facts again.
  ControlAttribute replace[] = {AttrArray(0, AttrIntArray, 1, const_cast<int32_t*>(selected.Numbers())),
                                AttrArray(0, AttrIntArray, 1, &image), AttrRowList(0, 1, 2, &row),
                                AttrArray(0, AttrNodeData, 1, &data), AttrArray(0, AttrFlags16, 0, nullptr)};
  ControlMethods(list, ListReplaceSelectedRow, replace, 5);
  return 0;
}

}  // namespace

Status MemberGeneralTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  auto& tab = *static_cast<MemberTabObject*>(event->userData);
  switch (event->code) {
    case prop::NodeSetUp: return SetUpListPane(control, kTextCapacity);
    case prop::NodeFill: return Fill(control, *tab.page);
    case prop::NodeGone:
      // The page must forget this tab before its memory goes, since RowsOf and the write-back
      // reach the label through firstTab. The write-back sets pendingEdit to null after freeing
      // it, so the label is not freed twice. The tab itself goes last because the pool is reached
      // through it.
      if (tab.page->firstTab == &tab) tab.page->firstTab = nullptr;
      if (tab.pendingEdit) PoolFree(tab.page->head.core.pool, tab.pendingEdit);
      PoolFree(tab.page->head.core.pool, &tab);
      return 0;
    default: return StatusFailed;
  }
}

Status MemberGeneralTabAction(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  MemberPage& p = *static_cast<MemberTabObject*>(event->userData)->page;
  // Views never get as far as the label edit, and other events are accepted without effect.
  if (p.kind == MemberKind::View || (event->code != prop::RowPopup && event->code != prop::RowAct)) return 0;
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  SelectedRows selected(at.pane, true);
  // Both counts are needed: the cell texts are read from row 0 of the selection, and the redraw
  // needs that row's number.
  if (selected.count() < 1 || selected.numberCount() < 1) return StatusFailed;
  // The label row is recognised by its heading, the same message RowsOf put there, not by its
  // position.
  if (selected.Text(0, 0) != Message(kLabel)) return 0;
  // Read from the pane, so after an earlier edit this is the pending text, and the new one is
  // compared with what the user last saw.
  const std::string current = selected.Text(0, 1);
  const bool browseOnly = p.head.names.browseOnly != 0;
  // A popup asks through the menu first, where a browsed member's item is greyed; an act on a
  // member open for update goes straight to the prompt.
  if (event->code == prop::RowPopup) {
    if (!ChoseChangeLabel(at.pane, browseOnly)) return 0;
  } else if (browseOnly) {
    // The act is marked as taken by nobody; a host that gave no record is left alone.
    if (event->record) *reinterpret_cast<uint32_t*>(static_cast<char*>(event->record) + RowActMarkOffset) |= 1;
    return 0;
  }
  return EditLabel(p, at.pane, at.window, selected, current);
}

}  // namespace zolzu2
