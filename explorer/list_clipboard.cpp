// A list's rows on the clipboard, one line per row: CSV (cells through the host's $QUOTE),
// an HTML table (cells escaped), or the user's own cell and line formats.  Every line is
// made whole before the clipboard is written: a row that does not fit a clipboard line
// refuses the copy, and nothing of it is written.  A line's cost is its cells' lengths, so
// a copy is linear in the list's text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "explorer/selection_workers.h"
#include "module/format_check.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kDefaultCapacity = 2048;
constexpr char kClipboardTarget[] = "DEFAULT ";
constexpr char kTableStart[] = "<table border=1>";
constexpr char kTableEnd[] = "</tr></table>";

enum CopyMode : int32_t { ModeInvalid = -1, ModeCsv = 0, ModeHtml = 1, ModeCustom = 2 };

// What a cell or line that cannot be made answers when the clipboard line is too short.
constexpr Status kDoesNotFit = StatusFieldOverflow;

bool IsEnd(const CommandRecord* t) {
  return t == nullptr || t->kind == CommandTokenEnd || t->kind == CommandTokenEndOfInput;
}

// Copies the value token into a zeroed buffer of capacity + 1 bytes, cut to the capacity.
void CopyValue(const CommandRecord* t, char* buffer, int32_t capacity) {
  const int32_t n = std::clamp(t->length, 0, capacity);
  std::memset(buffer, 0, static_cast<size_t>(capacity) + 1);
  if (n > 0) std::memcpy(buffer, t->text, static_cast<size_t>(n));
}

// A user's cell format takes the cell once (%*s) and nothing else; a line end takes none.
bool CellFormatValid(const char* format) {
  FormatDirective d[2];
  const int32_t n = ReadFormatDirectives(format, d, 2);
  return n == 1 && d[0].conversion == 's' && d[0].counted;
}
bool LineFormatValid(const char* format) {
  FormatDirective d[1];
  return ReadFormatDirectives(format, d, 1) == 0;
}

// One line under construction: cells at `used`, each followed by one separator blank.
struct Line {
  char* text;        // C bytes
  int32_t capacity;  // C - 1: what a line may hold
  int32_t used = 0;

  // Appends the three pieces (any may be empty) as one cell.  Its separator may take the
  // buffer's last byte: the line's last one is not written.
  Status Put(const char* a, int32_t an, const char* b, int32_t bn, const char* c, int32_t cn) {
    if (int64_t{used} + an + bn + cn > capacity) return kDoesNotFit;
    char* p = text + used;
    std::memcpy(p, a, static_cast<size_t>(an));
    std::memcpy(p + an, b, static_cast<size_t>(bn));
    std::memcpy(p + an + bn, c, static_cast<size_t>(cn));
    p[an + bn + cn] = ' ';
    used += an + bn + cn + 1;
    return 0;
  }
  // A format of the user's with the cell (or none for a line end).
  Status Format(const char* format, const Insert* insert, int32_t count) {
    // The buffer's bytes left; a text that fills them may have been cut.
    const int32_t room = capacity + 1 - used;
    if (room < 1) return kDoesNotFit;
    const int32_t n = HostFormatText(text + used, room, format, insert, count);
    if (n < 0) return StatusFailed;
    if (n >= room) return kDoesNotFit;
    // The formats were checked: 0 is an empty text.  A line end that writes nothing adds
    // no separator.
    if (n == 0 && count == 0) return 0;
    text[used + n] = ' ';
    used += n + 1;
    return 0;
  }
};

// The copy's lines, kept until every one is made.
struct Lines {
  std::string text;
  std::vector<size_t> ends;
  int32_t capacity;  // the longest line the clipboard takes

  Status Add(const char* line, int32_t length) {
    if (length > capacity) return kDoesNotFit;
    text.append(line, static_cast<size_t>(length));
    ends.push_back(text.size());
    return 0;
  }
  Status Write(char* work) const {
    size_t start = 0;
    for (size_t end : ends) {
      if (Status s = HostClipboardWrite(3, static_cast<int32_t>(end - start), text.data() + start, work, Session());
          s != 0)
        return s;
      start = end;
    }
    return 0;
  }
};

struct Copier {
  int32_t mode;
  const char* td;
  const char* th;
  const char* nl;
  FormatDescriptor quote;
  Status quoteLookup;  // 0 when $QUOTE is known
  int32_t quotedLimit;
  char* quoted;  // the quoted or escaped cell

  // The cell through $QUOTE, trailing blanks cut.
  Status Quote(const char* text, int32_t length, int32_t* n) {
    if (quoteLookup != 0) return quoteLookup;
    *n = 0;
    const Status s = HostApplyCharacterFormat(quote.formatId, text, length, quoted, quotedLimit, n);
    if (s != 0) return StatusIs(s, StatusFieldOverflow) ? kDoesNotFit : s;
    if (*n < 0 || *n > quotedLimit) return StatusFailed;
    *n = static_cast<int32_t>(TrimmedLength(quoted, *n));
    return 0;
  }
  // The cell with &, <, > and " written as HTML entities.
  Status Escape(const char* text, int32_t length, int32_t* n) {
    *n = 0;
    for (int32_t i = 0; i < length; ++i) {
      const char* e = nullptr;
      switch (text[i]) {
        case '&': e = "&amp;"; break;
        case '<': e = "&lt;"; break;
        case '>': e = "&gt;"; break;
        case '"': e = "&quot;"; break;
        default: break;
      }
      const int32_t need = e != nullptr ? static_cast<int32_t>(std::strlen(e)) : 1;
      if (*n + need > quotedLimit) return kDoesNotFit;
      if (e != nullptr) std::memcpy(quoted + *n, e, static_cast<size_t>(need));
      else quoted[*n] = text[i];
      *n += need;
    }
    return 0;
  }
  // One cell (a title when header) at the end of the line.
  Status Cell(Line& line, const char* text, int32_t length, bool first, bool header) {
    length = static_cast<int32_t>(TrimmedLength(text, length));
    int32_t n = 0;
    if (mode == ModeCsv) {
      if (Status s = Quote(text, length, &n); s != 0) return s;
      return line.Put(quoted, n, ",", 1, "", 0);
    }
    if (mode == ModeHtml) {
      if (Status s = Escape(text, length, &n); s != 0) return s;
      const char* open = header ? (first ? "<tr><th>" : "<th>") : (first ? "</tr><tr><td>" : "<td>");
      const char* close = header ? "</th>" : "</td>";
      return line.Put(open, static_cast<int32_t>(std::strlen(open)), quoted, n, close,
                      static_cast<int32_t>(std::strlen(close)));
    }
    const Insert in = ins::Text(text, length);
    return line.Format(header ? th : td, &in, 1);
  }
  Status End(Line& line, Lines& lines) {
    if (nl[0] != '\0')
      if (Status s = line.Format(nl, nullptr, 0); s != 0) return s;
    // The last separator blank is not written; a line without cells is written empty.
    const Status s = lines.Add(line.text, std::max(line.used - 1, 0));
    line.used = 0;
    return s;
  }
};

// Tells why the copy was refused; answers the copy's status.
Status Refuse(Status why, int64_t row, int32_t capacity) {
  HostFrame* window = HostActiveWindow();
  if (!StatusIs(why, kDoesNotFit)) {
    MessageBoxStatus(window, why);
    return why;
  }
  if (row > 0)
    WindowNotice(window, msg::RowNotCopied, ins::Int(row), ins::Int(capacity));
  else if (row == 0)
    WindowNotice(window, msg::TitlesNotCopied, ins::Int(capacity));
  else
    WindowNotice(window, msg::CopyFrameNotCopied, ins::Int(capacity));
  return StatusFailed;
}

Status CopyRows(ControlHandle* list, bool header) {
  if (list == nullptr) return StatusFailed;
  FormatDescriptor quote{};
  const Status quoteLookup = HostLookupFormat(Session(), "$QUOTE", 6, FormatKindFormat, 0, &quote);
  int32_t capacity = quoteLookup == 0 && quote.maxOutput > 0 ? quote.maxOutput : kDefaultCapacity;
  capacity = std::max(capacity, 8);
  HostBlock<char> buffers[3];
  for (HostBlock<char>& b : buffers) b = HostBlock<char>(capacity);
  if (!buffers[0] || !buffers[1] || !buffers[2]) return StatusOutOfMemory;
  char pre[256], post[256], th[128], td[128], nl[128];
  const int32_t mode = ParseCopyOptions(pre, post, th, td, nl);
  if (mode == ModeInvalid) {
    WindowNotice(HostActiveWindow(), msg::CopyOptionsNotValid);
    return StatusFailed;
  }
  ControlAttribute size[] = {AttrQuery(attr::RowCount, AttrInteger), AttrQuery(attr::ColumnCount, AttrInteger)};
  ControlGetAttributes(list, size, 2);
  const int64_t rows = size[0].status == 0 ? std::max<int64_t>(size[0].value, 0) : 0;
  const int64_t columns = size[1].status == 0 ? std::max<int64_t>(size[1].value, 0) : 0;
  uint32_t lineCapacity = static_cast<uint32_t>(capacity), word = 0;
  uint32_t lineCount = static_cast<uint32_t>(std::min<int64_t>(rows + 3, UINT32_MAX));
  const Status opened = HostClipboardOpen(kClipboardTarget, 2, &lineCapacity, &word, &lineCount, Session());
  if (opened < 0) return opened;
  capacity = std::min(capacity, static_cast<int32_t>(std::min<uint32_t>(lineCapacity, INT32_MAX)));
  // A quoted or escaped cell is bounded by the line it goes into, nothing shorter.
  Copier copier{mode, td, th, nl, quote, quoteLookup, capacity, buffers[2].get()};
  Line line{buffers[0].get(), capacity - 1};
  Lines lines{{}, {}, capacity - 1};
  // The row a refusal names: 0 the titles, -1 the texts before and after the rows.
  int64_t at = -1;
  Status made = 0;
  if (mode == ModeHtml) made = lines.Add(kTableStart, static_cast<int32_t>(std::strlen(kTableStart)));
  if (mode == ModeCustom) made = lines.Add(pre, static_cast<int32_t>(std::strlen(pre)));
  if (made == 0 && header) {
    at = 0;
    for (int64_t k = 1; k <= columns && made == 0; ++k) {
      ControlAttribute a[] = {AttrInt(0, k),  AttrInt(0, 0),   AttrQuery(0, AttrTextAlt),
                              AttrInt(0, 0), AttrQuery(0, AttrShort), AttrQuery(0, AttrCallback)};
      HandedOut column(list, a, 6);
      if (ControlMethods(list, 39, a, 6) != 0) continue;
      const char* title = static_cast<const char*>(a[2].pointer);
      made = copier.Cell(line, title != nullptr ? title : "", title != nullptr ? static_cast<int32_t>(a[2].value) : 0,
                         k == 1, true);
    }
    if (made == 0) made = copier.End(line, lines);
  }
  for (int64_t r = 1; r <= rows && made == 0; ++r) {
    if (!header) {
      ControlAttribute s[] = {AttrInt(0, r), AttrQuery(0, AttrShort)};
      HandedOut flag(list, s, 2);
      ControlMethods(list, ListRowSelected, s, 2);
      if (s[1].value == 0) continue;
    }
    at = r;
    ControlAttribute a[] = {AttrInt(0, r), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrQuery(0, AttrMask),
                            AttrQuery(0, AttrShort)};
    HandedOut row(list, a, 5);
    if (ControlMethods(list, ListReadRow, a, 5) != 0) continue;
    const auto* cells = static_cast<const TextItem*>(a[2].pointer);
    for (int64_t k = 0; k < a[2].value && cells != nullptr && made == 0; ++k)
      made = copier.Cell(line, cells[k].text != nullptr ? cells[k].text : "", static_cast<int32_t>(cells[k].length),
                         k == 0, false);
    row.GiveBack();
    if (made == 0) made = copier.End(line, lines);
  }
  if (made == 0) {
    at = -1;
    if (mode == ModeHtml) made = lines.Add(kTableEnd, static_cast<int32_t>(std::strlen(kTableEnd)));
    if (mode == ModeCustom) made = lines.Add(post, static_cast<int32_t>(std::strlen(post)));
  }
  if (made == 0) made = lines.Write(buffers[1].get());
  HostClipboardClose(Session());
  if (made != 0) return Refuse(made, at, capacity - 1);
  return opened;
}

}  // namespace

int32_t ParseCopyOptions(char* pre, char* post, char* th, char* td, char* nl) {
  std::memset(pre, 0, 256);
  std::memset(post, 0, 256);
  std::memset(th, 0, 128);
  std::memset(td, 0, 128);
  std::memset(nl, 0, 128);
  std::memcpy(th, "%*s,", 4);
  std::memcpy(td, "%*s,", 4);
  int32_t mode = ModeCsv;
  // The current token is the command's word; its options follow.
  const CommandRecord* t = HostCurrentCommandToken();
  if (IsEnd(t)) return mode;
  t = HostNextCommandToken();
  auto invalid = [] {
    HostEndCommand();
    return static_cast<int32_t>(ModeInvalid);
  };
  struct Option {
    const char* word;
    int32_t length;
    char* buffer;
    int32_t capacity;
  };
  const Option options[] = {{"POST", 4, post, 255}, {"PRE", 3, pre, 255}, {"TH", 2, th, 127},
                            {"TD", 2, td, 127},     {"NL", 2, nl, 127}};
  for (; !IsEnd(t); t = HostNextCommandToken()) {
    char word[16] = {};
    const int32_t wordLength = std::min(t->length, 15);
    std::memcpy(word, t->text, static_cast<size_t>(std::max(wordLength, 0)));
    UpcaseInPlace(word, wordLength);
    if (wordLength >= 6 && std::memcmp(word, "FORMAT", 6) == 0) {
      t = HostNextCommandToken();
      if (IsEnd(t) || t->kind != TokenKindEquals) return invalid();
      t = HostNextCommandToken();
      if (IsEnd(t)) return invalid();
      if (EqualIgnoreCase(t->text, t->length, "CSV", 3)) {
        mode = ModeCsv;
      } else if (EqualIgnoreCase(t->text, t->length, "HTML", 4)) {
        mode = ModeHtml;
      } else {
        mode = ModeInvalid;
      }
      continue;
    }
    const Option* o = nullptr;
    for (const Option& candidate : options)
      if (wordLength >= candidate.length && std::memcmp(word, candidate.word, static_cast<size_t>(candidate.length)) == 0) {
        o = &candidate;
        break;
      }
    if (o == nullptr) return invalid();
    t = HostNextCommandToken();
    if (IsEnd(t) || t->kind != TokenKindEquals) return invalid();
    t = HostNextCommandToken();
    if (IsEnd(t)) return invalid();
    CopyValue(t, o->buffer, o->capacity);
    mode = ModeCustom;
  }
  // The last option says the mode: FORMAT=XML PRE=x is the user's own format.  The user's
  // formats take the cell once (TH=, TD=) or nothing (NL=).
  if (!CellFormatValid(th) || !CellFormatValid(td) || !LineFormatValid(nl)) return ModeInvalid;
  return mode;
}

Status CopySelectionTable(ControlHandle* list) { return CopyRows(list, true); }
Status CopySelectionRows(ControlHandle* list) { return CopyRows(list, false); }

}  // namespace zolzu2
