// The constraints tab: the open table's integrity constraints, one row each, and under
// each the entries of other tables that refer to it, indented.  Every cell is built to
// its content; each column grows to its widest cell and never narrows.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/member_page.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

// The row type, the headings, the cell array and the width loops are all sized by this count, so a
// new column needs a heading, a Cell value and a change here together.
constexpr int32_t kColumns = 9;
constexpr int32_t kTextCapacity = 200;
constexpr int32_t kLineWidth = 20, kMaxLines = 20;
constexpr int64_t kScratchBlock = 1024;
constexpr uint32_t kScratchFlags = 0x1000;
constexpr int32_t kLiteralCapacity = 80;
constexpr std::string_view kIndent = "   ", kMore = "...";
constexpr int32_t kListReadColumn = 39;

// The order is the pane's column order and must match Cell, whose values index the cells of a row.
// A heading too many does not compile, but one too few leaves a zeroed id at the end.
constexpr msg::MessageId kHeadings[kColumns] = {
    msg::ConstraintNameHeading,      msg::ConstraintTypeHeading,      msg::ConstraintColumnsHeading,
    msg::ConstraintConditionHeading, msg::ConstraintReferenceHeading, msg::ConstraintOnDeleteHeading,
    msg::ConstraintOnUpdateHeading,  msg::ConstraintMessageHeading,   msg::ConstraintCheckedHeading};
constexpr msg::MessageId kReferringKind = msg::ConstraintReferentialKind, kDeferred = msg::ConstraintDeferred;

// Values count from 0 for indexing a Row, while the pane numbers its columns from 1: CellReference
// is 4 here and column 5 there.
enum Cell { CellName, CellKind, CellColumns, CellCondition, CellReference, CellAction1, CellAction2, CellMessage, CellFlags };

std::string MessageOf(msg::MessageId id) {
  char text[kTextCapacity];
  return std::string(text, static_cast<size_t>(MessageText(text, kTextCapacity, id)));
}

// An unlisted kind gives an empty cell, and the row is still shown.
std::string KindText(int32_t kind) {
  switch (kind) {
    case ConstraintNotNull: return MessageOf(msg::ConstraintNotNullKind);
    case ConstraintCheck: return MessageOf(msg::ConstraintCheckKind);
    case ConstraintUnique: return MessageOf(msg::ConstraintUniqueKind);
    case ConstraintPrimaryKey: return MessageOf(msg::ConstraintPrimaryKeyKind);
    case ConstraintForeignKey: return MessageOf(msg::ConstraintForeignKeyKind);
    default: return {};
  }
}

// The codes are 1, 2 and 4; anything else, 0 and 3 included, leaves the cell blank.
std::string ActionText(int32_t action) {
  switch (action) {
    case 1: return MessageOf(msg::ConstraintRestrict);
    case 2: return MessageOf(msg::ConstraintSetNull);
    case 4: return MessageOf(msg::ConstraintCascade);
    default: return {};
  }
}

// Takes the text by its count, without looking for a terminator. With limit 20, a length of 25
// gives 20 characters and a length of -1 gives none; a null text gives an empty string.
std::string Counted(const char* text, int64_t length, int64_t limit) {
  return text ? std::string(text, static_cast<size_t>(std::clamp<int64_t>(length, 0, limit))) : std::string();
}

// The names of the listed columns, each but the last position's followed by a blank; a
// number the table has no column of adds nothing.
std::string ColumnNames(void* table, const int16_t* numbers, int32_t count) {
  std::string out;
  for (int32_t i = 0; numbers && i < count; ++i) {
    // Starts null on each turn, so a lookup that fails without setting it is skipped by the test
    // below, whatever its status.
    ColumnDescription* column = nullptr;
    const Status s = HostColumnDescribe(table, numbers[i], &column);
    if (StatusCode(s) == static_cast<uint32_t>(StatusNoSuchColumn) || !column || !column->name) continue;
    out.append(column->name, static_cast<size_t>(std::clamp<int16_t>(column->nameLength, 0, ColumnNameMax)));
    // The blank depends on the position, not on what follows: for two numbers of which the second
    // has no column, the result is the first name with a blank after it.
    if (i + 1 < count) out += ' ';
  }
  return out;
}

// "libref.name", the name as a name literal when it is no plain name.
std::string TableName(const char* libref8, const char* name, int32_t length) {
  // Clamped once here, because the name check, the quoting and the plain copy all read this many
  // characters.
  length = std::clamp(length, 0, NameLength);
  std::string out(libref8, static_cast<size_t>(TrimmedLength(libref8, LibrefLength)));
  out += '.';
  char literal[kLiteralCapacity];
  uint32_t literalLength = 0;
  // A name that fails the check but cannot be quoted into the buffer falls through and is shown as
  // it stands.
  if (HostCheckName(0, name, length) != 0 &&
      QuoteNameLiteralIn('\'', name, length, literal, kLiteralCapacity, &literalLength) == 1)
    return out.append(literal, literalLength);
  return out.append(name, static_cast<size_t>(length));
}

// The condition's first line as the host cuts it, and "..." when more lines follow.
std::string ConditionText(const void* condition) {
  // The pool lives only for this call. The line's text is copied into the result, so nothing
  // returned points into it.
  const OwnedPool scratch(HostPoolCreate(nullptr, kScratchBlock, kScratchFlags));
  if (!scratch) return {};
  std::string out;
  int32_t count = 0;
  ConditionLine* first = nullptr;
  if (HostMemberTabRows(Session(), scratch.get(), condition, kLineWidth, kMaxLines, &count, &first, nullptr, nullptr, 0) ==
          0 &&
      first) {
    // At most 20 characters come from the line, so the cell holds at most 23 with the three dots.
    out = Counted(first->text, first->length, kLineWidth);
    if (first->next) out += kMore;
  }
  return out;
}

using Row = std::array<std::string, kColumns>;

Row ConstraintRow(void* table, const ConstraintEntry& c) {
  Row row;
  row[CellName] = Counted(c.name, c.nameLength, NameLength);
  row[CellKind] = KindText(c.kind);
  // The same field carries two things: the condition for a check constraint, an array of 16-bit
  // column numbers for the other kinds. The kind must be tested before the pointer is cast.
  if (c.kind == ConstraintCheck) {
    row[CellCondition] = ConditionText(c.columns);
  } else {
    row[CellColumns] = ColumnNames(table, static_cast<const int16_t*>(c.columns), c.columnCount);
  }
  // A first byte of zero means that the constraint refers to no other table.
  if (c.refLibref[0] != '\0') row[CellReference] = TableName(c.refLibref, c.refName, c.refNameLength);
  row[CellAction1] = ActionText(c.action1);
  row[CellAction2] = ActionText(c.action2);
  if (c.messageLength > 0) row[CellMessage] = Counted(c.message, c.messageLength, c.messageLength);
  if (c.flags & ConstraintDeferred) row[CellFlags] = MessageOf(kDeferred);
  return row;
}

// The column numbers are looked up in the open table, while the reference cell names the entry's
// own table. Condition, message and flags stay empty. The indent is part of the name, so it counts
// in the measured width.
Row ReferringRow(void* table, const ReferringEntry& e, const std::string& kind) {
  Row row;
  row[CellName] = std::string(kIndent) + Counted(e.name, e.nameLength, NameLength);
  row[CellKind] = kind;
  row[CellColumns] = ColumnNames(table, e.columns, e.columnCount);
  row[CellReference] = TableName(e.libref, e.tableName, e.tableNameLength);
  row[CellAction1] = ActionText(e.action1);
  row[CellAction2] = ActionText(e.action2);
  return row;
}

Status SetUp(ControlHandle* control) {
  const TextWidths widths;
  std::vector<PaneColumn> columns;
  char heading[kTextCapacity];
  for (const msg::MessageId& id : kHeadings) {
    // The heading's length serves only to give the column its starting width; the column itself is
    // passed the message id.
    const int32_t n = MessageText(heading, kTextCapacity, id);
    columns.push_back({id, widths.Of(n, n), 2, 0});
  }
  SetUpPaneColumns(control, columns, kTextCapacity);
  return 0;
}

// Item 0 names the column, counted from 1, and item 1 receives the width. A failed call gives 0,
// so that the contents alone then decide the width in Fill.
int32_t ColumnWidth(ControlHandle* pane, int32_t column) {
  ControlAttribute ask[] = {AttrInt(0, column),
                            AttrInt(0, 0),
                            ControlAttribute{0, 0, AttrTextAlt, 0, 0, 0, nullptr},
                            AttrInt(0, 0),
                            AttrI16(0, 0),
                            ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
  HandedOut heading(pane, ask, 6);
  return ControlMethods(pane, kListReadColumn, ask, 6) == 0 ? static_cast<int32_t>(ask[1].value) : 0;
}

void SetColumnWidth(ControlHandle* pane, int32_t column, int32_t width) {
  ControlAttribute set[] = {AttrInt(0, column),
                            AttrInt(0, width),
                            ControlAttribute{0, 0, AttrTextAlt, 0, 0, 0, nullptr},
                            AttrInt(0, -1),
                            AttrI16(0, -1),
                            ControlAttribute{0, 0, AttrCallback, 0, 0, 0, nullptr}};
  ControlMethods(pane, ListSetColumnWidth, set, 6);
}

Status Fill(ControlHandle* control, void* table) {
  const PaneOfEvent at = PaneOf(control);
  if (!at.pane) return StatusFailed;
  ControlMethods(at.pane, ListClearRows, nullptr, 0);
  std::array<int32_t, kColumns> widths{};
  // Read before the rows are built, as the floor from which the maximum below starts.
  for (int32_t c = 0; c < kColumns; ++c) widths[c] = ColumnWidth(at.pane, c + 1);
  // The head of the list is this local record, filled by the query, which needs the table and the
  // size word set first. Once the query succeeds there is at least one row, as the loop starts
  // with this record.
  ConstraintEntry first{};
  first.table = table;
  first.sizeWord = ConstraintSizeWord;
  if (!table || HostTableTabQuery(&first) != 0) return StatusFailed;
  const std::string referringKind = MessageOf(kReferringKind);
  // Must be complete before the cells are made: they point at the characters of these strings,
  // which growing the vector could move.
  std::vector<Row> rows;
  for (const ConstraintEntry* c = &first; c; c = c->next) {
    rows.push_back(ConstraintRow(table, *c));
    for (const ReferringEntry* e = c->referring; e; e = e->next) rows.push_back(ReferringRow(table, *e, referringKind));
  }
  // Cells of one length measure alike: each length is measured once.
  const TextWidths measure;
  // Indexed by text length, with -1 for a length not yet measured. A first text of 12 characters
  // grows it to 13 entries and measures only entry 12.
  std::vector<int32_t> measured;
  auto widthOf = [&](size_t n) {
    if (n >= measured.size()) measured.resize(n + 1, -1);
    if (measured[n] < 0) measured[n] = measure.Of(static_cast<int32_t>(n), static_cast<int32_t>(n));
    return measured[n];
  };
  // Sized once for all rows, because the row pointers lead into it. Row 2, cell 3 is element 2 * 9
  // + 3 = 21.
  std::vector<TextItem> cells(rows.size() * kColumns);
  std::vector<TextItem*> pointers(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int32_t c = 0; c < kColumns; ++c) {
      const std::string& text = rows[r][c];
      cells[r * kColumns + c] = TextItem{static_cast<uint32_t>(text.size()), 0, text.data()};
      widths[c] = std::max(widths[c], widthOf(text.size()));
    }
    pointers[r] = &cells[r * kColumns];
  }
  if (ShowCellRows(at.pane, pointers, kColumns) != 0) return StatusFailed;
  for (int32_t c = 0; c < kColumns; ++c) SetColumnWidth(at.pane, c + 1, widths[c]);
  return 0;
}

}  // namespace

Status TableConstraintsTab(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  auto& object = *static_cast<MemberTabObject*>(event->userData);
  MemberPage& p = *object.page;
  switch (event->code) {
    case prop::NodeSetUp: return SetUp(control);
    case prop::NodeFill: return Fill(control, p.member);
    // The page is reached through its own reference, so freeing the object leaves it usable. The
    // object must not be touched after this.
    case prop::NodeGone: PoolFree(p.head.core.pool, &object); return StatusFailed;
    default: return StatusFailed;
  }
}

}  // namespace zolzu2
