// SELECT and OPENITEM.  The pattern is compiled once in a pool of its own and matched
// against one cell of each row: one list read per row, so the cost is the rows times the
// cell's length.  OPENITEM then queues one command per selected row; every name and path
// goes in through the quoting rule, and a command that would not fit is refused.
#include <algorithm>
#include <cstring>

#include "explorer/explorer_window.h"
#include "explorer/selection_workers.h"
#include "module/command_text.h"
#include "module/format_check.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/routine_vector.h"
#include "module/routines.h"
#include "module/text.h"
#include "zrx/zrx.h"

namespace zolzu2 {

namespace {

constexpr int32_t kWorkBuffer = 520;
constexpr int32_t kFolderCommandLimit = 292;  // commands for host-folder rows
constexpr int32_t kTypeCommandBuffer = 260;

int64_t ListInteger(ControlHandle* list, int16_t code) {
  ControlAttribute a = AttrQuery(code, AttrInteger);
  return ControlGetAttributes(list, &a, 1) == 0 && a.status == 0 ? a.value : 0;
}

struct Cell {
  const char* text;
  int32_t length;
};
Cell CellOf(const TextItem* row, int64_t cells, int32_t index) {
  if (row == nullptr || index < 0 || index >= cells || row[index].text == nullptr) return {"", 0};
  return {row[index].text, static_cast<int32_t>(row[index].length)};
}

// Selecting rows: see SelectMatchingRows.
Status SelectRows(HostFrame* window, ControlHandle* list, const char* pattern, int32_t column) {
  const int64_t columns = ListInteger(list, attr::ColumnCount);
  const int64_t rows = ListInteger(list, attr::RowCount);
  if (column < 0 || column >= columns) {
    WindowMessage(window, msg::NoSuchColumn);
    return StatusNoRows;
  }
  // "*" is the user's any-string; the engine writes it ":".
  char wild[PatternLimit + 1];
  const size_t n = strnlen(pattern, PatternLimit);
  std::memcpy(wild, pattern, n);
  wild[n] = '\0';
  std::replace(wild, wild + n, '*', ':');
  OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
  if (!pool) return StatusOutOfMemory;
  ZrxPattern* handle = nullptr;
  const int32_t compiled = zrxcomp(wild, nullptr, "oe", pool.get(), &handle);
  // A pattern the engine cannot read selects nothing, and the user is told where it stops
  // (a ',' or ';' quoted for the command line alone is still the pattern language's).
  if (compiled == 1 && handle != nullptr) {
    WindowMessage(window, msg::PatternNotRead, ins::Text(pattern, static_cast<int64_t>(n)),
                  ins::Int(std::max(handle->errorPosition, 1)));
    return compiled;
  }
  HostBlock<int32_t> matched;
  if (compiled == 0) matched = HostBlock<int32_t>((rows + 1) * 4);
  if (!matched) return compiled != 0 ? compiled : StatusOutOfMemory;
  int32_t count = 0;
  for (int64_t r = 1; r <= rows; ++r) {
    ControlAttribute a[] = {AttrInt(0, r), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrQuery(0, AttrMask),
                            AttrQuery(0, AttrShort)};
    HandedOut row(list, a, 5);
    if (ControlMethods(list, ListReadRow, a, 5) != 0) continue;
    const Cell cell = CellOf(static_cast<const TextItem*>(a[2].pointer), a[2].value, column);
    if (zrxmatch(handle, cell.text, cell.length, 1, -1) > 0) matched.get()[count++] = static_cast<int32_t>(r);
  }
  if (count == 0) {
    WindowMessage(window, msg::NoItemMatches);
    return StatusNoRows;
  }
  ControlMethods(list, ListClearSelection, nullptr, 0);
  ControlAttribute select = AttrArray(attr::Selection, AttrIntArray, count, matched.get());
  ControlSetAttributes(list, &select, 1);
  return 0;
}

// Routine 20 through the vector, as the host would reach it.  The type goes as an
// 8-byte blank-padded field; the command comes back NUL-terminated in the buffer.
Status LookupFileCommand(char* type8, char* buffer, int32_t capacity) {
  auto* entry = RoutineEntryOf<routine::FileMenuKeyLookup>();
  std::memset(buffer, 0, static_cast<size_t>(capacity));
  int32_t length = capacity - 1;
  return entry(type8, buffer, &length);
}

// What one row's command is built from and into.
struct Command {
  char text[kWorkBuffer];
  int32_t length = -1;
  // Formats with the inserts; refused (length -1) when it does not fit the limit.
  bool Format(const char* format, const Insert* inserts, int32_t count, int32_t limit) {
    const int32_t n = HostFormatText(text, limit + 1, format, inserts, count);
    length = n > 0 && n <= limit ? n : -1;
    return length > 0;
  }
  // A command of the user's configuration as one whole command: ";", it, ";", so that
  // the commands of two rows never run together.
  bool Whole(int32_t limit) {
    if (length <= 0) return false;
    const bool lead = text[0] != ';', trail = text[length - 1] != ';';
    const int32_t n = length + (lead ? 1 : 0) + (trail ? 1 : 0);
    if (n > limit || n >= static_cast<int32_t>(sizeof text)) return (length = -1) > 0;
    if (lead) std::memmove(text + 1, text, static_cast<size_t>(length)), text[0] = ';';
    if (trail) text[n - 1] = ';';
    length = n;
    text[n] = '\0';
    return true;
  }
};

// A value for a format's directive by the quoting rule: inside the format's own quotes
// only that quote is doubled; standing alone, it is quoted as a token.
bool QuoteForDirective(const FormatDirective& d, const char* text, int32_t length, char* out, int32_t capacity,
                       int32_t* written) {
  *written = d.quote != 0 ? DoubleQuotesIn(text, length, d.quote, out, capacity)
                          : QuoteCommandText(text, length, '\'', out, capacity);
  return *written >= 0;
}

void RefuseTypeFormat(HostFrame* window, const char* type8) {
  char type[TypeLength + 1];
  std::memcpy(type, type8, TypeLength);
  type[TypeLength] = '\0';
  UpcaseName8(type);
  char text[400];
  const int32_t n =
      MessageText(text, sizeof text - 1, msg::NoFileTypeCommand, ins::Text(type, TrimmedLength(type, 8)));
  text[std::max(n, 0)] = '\0';
  MessageBoxText(window, text, BoxIconStop, nullptr);
}

// A per-type command of the host (member or entry types) with the inserts the format may
// use, in order, each given twice as the host's formats expect.  The directives must take
// no more inserts than given, each of its kind; a name that would change the command
// where it lands (bare, with a quote, ';' or blank) refuses the command.
bool FormatTypeCommand(Command& c, const char* format, const Insert* given, int32_t count) {
  FormatDirective d[16];
  const int32_t n = ReadFormatDirectives(format, d, 16);
  if (n < 0 || n > 2 * count) return false;
  Insert inserts[16];
  char doubled[16][80];
  for (int32_t i = 0; i < n; ++i) {
    const Insert& in = given[i % count];
    const bool field = in.kind == InsertField;
    if (field ? d[i].conversion != 'b' || d[i].width > in.length : d[i].conversion != 's')
      return false;
    const char* text = static_cast<const char*>(in.pointer);
    const int32_t length = field ? static_cast<int32_t>(TrimmedLength(text, in.length)) : in.length;
    inserts[i] = in;
    if (PlainCommandText(text, length)) continue;
    if (field || d[i].quote == 0) return false;
    const int32_t m = DoubleQuotesIn(text, length, d[i].quote, doubled[i], sizeof doubled[i]);
    if (m < 0) return false;
    inserts[i] = ins::Text(doubled[i], m);
  }
  return c.Format(format, inserts, n, TextBufferSize) && c.Whole(TextBufferSize);
}

// A property sheet for "a.b.c": the dotted name is one token.
bool PropertySheet(Command& c, const char* dotted, int32_t length, int32_t limit) {
  char quoted[kWorkBuffer];
  const int32_t q = length > 0 ? QuoteCommandText(dotted, length, '\'', quoted, sizeof quoted) : -1;
  if (q < 0) return false;
  const Insert in = ins::Text(quoted, q);
  return c.Format(";DMPROPSHEET %*s;", &in, 1, limit);
}

struct RowContext {
  HostFrame* window;
  NodeData* node;
  FormatDescriptor quote;
  bool quoteKnown;
};

bool LibraryRow(Command& c, Cell name) {
  char token[kWorkBuffer], inner[kWorkBuffer];
  const int32_t t = QuoteCommandText(name.text, name.length, '\'', token, sizeof token);
  const int32_t i = DoubleQuotesIn(name.text, name.length, '\'', inner, sizeof inner);
  if (t < 0 || i < 0 || name.length == 0) return false;
  const Insert in[] = {ins::Text(token, t), ins::Text(inner, i)};
  return c.Format(";EXPROOT LIB=%*s ICON=411 TITLE='Contents of %*s';", in, 2, TextBufferSize);
}

bool MemberRow(Command& c, const RowContext& x, Cell name, Cell type) {
  const char* library = x.node->entry != nullptr ? x.node->entry->name : "";
  const int32_t libraryLength = static_cast<int32_t>(strnlen(library, sizeof x.node->entry->name));
  const int32_t typeLength = static_cast<int32_t>(TrimmedLength(type.text, type.length));
  if (typeLength >= 7 && EqualIgnoreCase(type.text, 7, "CATALOG", 7)) {
    if (libraryLength == 0 || libraryLength > 8) return false;
    char lib[32], mem[kWorkBuffer];
    const int32_t l = QuoteCommandText(library, libraryLength, '\'', lib, sizeof lib);
    const int32_t m = QuoteCommandText(name.text, name.length, '\'', mem, sizeof mem);
    if (l < 0 || m < 0) return false;
    const Insert in[] = {ins::Text(lib, l), ins::Text(mem, m)};
    return c.Format(";EXPROOT CAT=%*s.%*s ICON=317 NOTREE;", in, 2, TextBufferSize);
  }
  char lib8[8], type8[8], query[kTypeCommandBuffer];
  if (libraryLength <= 8 && typeLength <= 8 && name.length <= 32) {
    CopyBlankPadded(library, libraryLength, lib8, 8);
    CopyBlankPadded(type.text, typeLength, type8, 8);
    std::memset(query, 0, sizeof query);
    if (HostMemberTypeQuery(type8, query, sizeof query - 1) == 0 && query[0] != '\0') {
      const Insert given[] = {ins::Field(lib8, 8), ins::Text(name.text, name.length), ins::Field(type8, 8)};
      // A name the command cannot take safely is refused as a bad format is.
      if (FormatTypeCommand(c, query, given, 3)) return true;
      RefuseTypeFormat(x.window, type8);
      return false;
    }
  }
  char dotted[kWorkBuffer];
  const Insert d[] = {ins::Text(library, libraryLength), ins::Text(name.text, name.length),
                      ins::Text(type.text, typeLength)};
  const int32_t n = HostFormatText(dotted, sizeof dotted, "%*s.%*s.%*s", d, 3);
  return n < static_cast<int32_t>(sizeof dotted) && PropertySheet(c, dotted, n, TextBufferSize);
}

bool EntryRow(Command& c, const RowContext& x, Cell name, Cell type) {
  const NodeEntry* entry = x.node->entry;
  if (entry == nullptr || entry->libref == nullptr) return false;
  const char* catalog = entry->name;
  const int32_t catalogLength = static_cast<int32_t>(strnlen(catalog, sizeof entry->name));
  const int32_t typeLength = static_cast<int32_t>(TrimmedLength(type.text, type.length));
  char type8[8], query[kTypeCommandBuffer];
  if (typeLength <= 8 && catalogLength <= 32 && name.length <= 32) {
    CopyBlankPadded(type.text, typeLength, type8, 8);
    std::memset(query, 0, sizeof query);
    if (HostEntryTypeQuery(type8, query, sizeof query - 1) == 0 && query[0] != '\0') {
      const Insert given[] = {ins::Field(entry->libref, 8), ins::Text(catalog, catalogLength),
                              ins::Text(name.text, name.length), ins::Field(type8, 8)};
      // A name the command cannot take safely is refused as a bad format is.
      if (FormatTypeCommand(c, query, given, 4)) return true;
      RefuseTypeFormat(x.window, type8);
      return false;
    }
  }
  char dotted[kWorkBuffer];
  const Insert d[] = {ins::Field(entry->libref, 8), ins::Text(catalog, catalogLength),
                      ins::Text(name.text, name.length), ins::Text(type.text, typeLength)};
  const int32_t n = HostFormatText(dotted, sizeof dotted, "%8b.%*s.%*s.%*s", d, 4);
  return n < static_cast<int32_t>(sizeof dotted) && PropertySheet(c, dotted, n, TextBufferSize);
}

bool FilerefRow(Command& c, Cell name) {
  char token[kWorkBuffer];
  const int32_t t = QuoteCommandText(name.text, name.length, '\'', token, sizeof token);
  if (t < 0 || name.length == 0) return false;
  const Insert in = ins::Text(token, t);
  return c.Format(";DMPROPSHEET %*s TYPE=FILEREF;", &in, 1, TextBufferSize);
}

bool HostFileRow(Command& c, const RowContext& x, Cell name, Cell type, Cell path) {
  if (!x.quoteKnown || path.length == 0) return false;
  // The path in the host's quoted form: "..." with the quotes inside doubled.
  char quoted[kWorkBuffer];
  int32_t q = 0;
  if (HostApplyCharacterFormat(x.quote.formatId, path.text, path.length, quoted,
                               std::min<int32_t>(kWorkBuffer, x.quote.maxOutput), &q) != 0 ||
      q < 2)
    return false;
  q = static_cast<int32_t>(TrimmedLength(quoted, q));
  const int32_t typeLength = static_cast<int32_t>(TrimmedLength(type.text, type.length));
  if (EqualIgnoreCase(type.text, typeLength, "Folder", 6)) {
    char node[kWorkBuffer];
    const int32_t m = DoubleQuotesIn(name.text, name.length, '"', node, sizeof node);
    if (m < 0) return false;
    const Insert in[] = {ins::Text(quoted, q), ins::Text(quoted + 1, q - 2), ins::Text(node, m)};
    return c.Format(";EXPROOT DIR=%*s ICON=\"331\" CICON=\"19\" TITLE=\"Contents of %*s\" NODE=\"%*s\";", in, 3,
                    kFolderCommandLimit);
  }
  char type8[TypeLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, command[kTypeCommandBuffer];
  if (typeLength <= 8) {
    std::memcpy(type8, type.text, static_cast<size_t>(typeLength));
    if (LookupFileCommand(type8, command, sizeof command) == 0 && command[0] != '\0') {
      // The registry's format: at most one insert, %s, the path.
      FormatDirective d[2];
      const int32_t n = ReadFormatDirectives(command, d, 2);
      if (n < 0 || n > 1 || (n == 1 && (d[0].conversion != 's' || d[0].counted))) {
        RefuseTypeFormat(x.window, type8);
        return false;
      }
      char value[kWorkBuffer];
      int32_t v = 0;
      if (n == 1 && !QuoteForDirective(d[0], path.text, path.length, value, sizeof value - 1, &v)) return false;
      value[std::max(v, 0)] = '\0';
      const Insert in = ins::CStr(value);
      return c.Format(command, &in, n, kFolderCommandLimit) && c.Whole(kFolderCommandLimit);
    }
  }
  const Insert in = ins::Text(quoted, q);
  return c.Format(";DMPROPSHEET %*s;", &in, 1, kFolderCommandLimit);
}

}  // namespace

void ReadPatternWords(int32_t* column, char* pattern) {
  pattern[0] = '\0';
  auto end = [](const CommandRecord* t) {
    return t == nullptr || t->kind == CommandTokenEnd || t->kind == CommandTokenEndOfInput;
  };
  auto word = [](const CommandRecord* t) { return t->kind == CommandTokenName || t->kind == CommandTokenString; };
  auto keep = [pattern](const char* text, int32_t length) {
    const int32_t n = std::clamp(length, 0, PatternLimit);
    std::memcpy(pattern, text, static_cast<size_t>(n));
    pattern[n] = '\0';
  };
  const CommandRecord* t = HostCurrentCommandToken();
  if (end(t)) return;
  t = HostNextCommandToken();
  while (!end(t)) {
    if (!(t->length >= 3 && HostCompareText(t->text, "COL", 3) == 0)) {
      if (word(t)) keep(t->text, t->length);
      t = HostNextCommandToken();
      continue;
    }
    // Only an equals sign after it makes COL the option; the next token overwrites this one.
    char col[PatternLimit + 1];
    const int32_t colLength = std::clamp(t->length, 0, PatternLimit);
    const bool colWord = word(t);
    std::memcpy(col, t->text, static_cast<size_t>(colLength));
    t = HostNextCommandToken();
    if (end(t) || t->kind != TokenKindEquals) {
      if (colWord) keep(col, colLength);
      continue;  // the token after it is read as it stands
    }
    t = HostNextCommandToken();
    if (end(t)) break;
    int32_t used = 0, value = 0;
    HostTextToInteger(t->text, std::min(t->length, 32), 0, &used, &value);
    *column = std::max(value - 1, 0);
    t = HostNextCommandToken();
  }
}

Status SelectMatchingRows(HostFrame* window, ControlHandle* list, const char* pattern, int32_t column) {
  if (list == nullptr || pattern == nullptr) return StatusNoRows;
  return SelectRows(window, list, pattern, column);
}

Status OpenMatchingItems(HostFrame* window, ControlHandle* control, ControlHandle*, ControlHandle* list,
                         NodeData* node) {
  if (node == nullptr) {
    WindowMessage(window, msg::CannotOpenKind);
    return StatusNotSupported;
  }
  int32_t column = 1;
  char pattern[PatternLimit + 1];
  ReadPatternWords(&column, pattern);
  // Whatever the selection step finds, the rows selected now are opened.
  if (pattern[0] != '\0' && list != nullptr) SelectRows(window, list, pattern, column);

  ControlAttribute rows = AttrQuery(attr::SelectedRows, AttrList);
  HandedOut selectedRows(list, &rows, 1);
  if (list == nullptr || ControlGetAttributes(list, &rows, 1) != 0 || rows.value <= 0 || rows.pointer == nullptr) {
    WindowMessage(window, msg::NothingToOpen);
    return StatusNoRows;
  }
  const uint32_t kind = node->kind;
  if (kind != NodeKindLibraries && kind != NodeKindLibrary && kind != NodeKindCatalog && kind != NodeKindFilerefs &&
      kind != NodeKindHostFolder) {
    WindowMessage(window, msg::CannotOpenKind);
    return StatusNotSupported;
  }
  RowContext x{window, node, {}, false};
  if (kind == NodeKindHostFolder)
    x.quoteKnown = HostLookupFormat(Session(), "$QUOTE", 6, FormatKindFormat, 0, &x.quote) == 0;
  const auto* const* selected = static_cast<const TextItem* const*>(rows.pointer);
  const int64_t cells = rows.reserved1;
  for (int64_t r = 0; r < rows.value; ++r) {
    const TextItem* row = selected[r];
    const Cell name = CellOf(row, cells, 0), type = CellOf(row, cells, 2), path = CellOf(row, cells, 3);
    Command c;
    bool made = false;
    switch (kind) {
      case NodeKindLibraries: made = LibraryRow(c, name); break;
      case NodeKindLibrary: made = MemberRow(c, x, name, type); break;
      case NodeKindCatalog: made = EntryRow(c, x, name, type); break;
      case NodeKindFilerefs: made = FilerefRow(c, name); break;
      default: made = HostFileRow(c, x, name, type, path); break;
    }
    if (made) HostSubmitCommand(c.text, c.length, 0, 0);
  }
  selectedRows.GiveBack();
  ControlAttribute blank = AttrStr(attr::NodeListText3, " ", 1);
  ControlSetAttributes(control, &blank, 1);
  if (window != nullptr) window->state |= ExplorerFlagStatus;
  HostWindowUpdate(window);
  return 0;
}

}  // namespace zolzu2
