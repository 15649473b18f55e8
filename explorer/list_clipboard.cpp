// A list's rows on the clipboard, one line per row: CSV (cells through the host's $QUOTE),
// an HTML table (cells escaped), or the user's own cell and line formats.  Each line is
// made in one buffer and written once; a line's cost is its cells' lengths, so a copy is
// linear in the list's text.
#include <algorithm>
#include <cstring>

#include "explorer/selection_workers.h"
#include "module/format_check.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kDefaultCapacity = 2048;
constexpr int32_t kQuotedLimit = 1024;
constexpr char kClipboardTarget[] = "DEFAULT ";

enum CopyMode : int32_t { ModeInvalid = -1, ModeCsv = 0, ModeHtml = 1, ModeCustom = 2 };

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

void WriteLine(const char* text, int32_t length, char* work) {
  HostClipboardWrite(3, length, text, work, Session());
}

// One line under construction: cells at `used`, each followed by one separator blank.
struct Line {
  char* text;
  int32_t capacity;  // C - 1: what a line may hold
  int32_t used = 0;
  bool full = false;

  // Appends the three pieces (any may be empty) as one cell; false when it does not fit.
  bool Put(const char* a, int32_t an, const char* b, int32_t bn, const char* c, int32_t cn) {
    if (used + an + bn + cn + 1 > capacity) return false;
    char* p = text + used;
    std::memcpy(p, a, static_cast<size_t>(an));
    std::memcpy(p + an, b, static_cast<size_t>(bn));
    std::memcpy(p + an + bn, c, static_cast<size_t>(cn));
    p[an + bn + cn] = ' ';
    used += an + bn + cn + 1;
    return true;
  }
  // A format of the user's with the cell (or none for a line end); false when refused or cut.
  bool Format(const char* format, const Insert* insert, int32_t count) {
    const int32_t room = capacity - used;
    if (room <= 1) return false;
    const int32_t n = HostFormatText(text + used, room, format, insert, count);
    // The formats were checked: 0 is an empty text.  A line end that writes nothing adds
    // no separator.
    if (n < 0 || n >= room || (n == 0 && count == 0)) return false;
    text[used + n] = ' ';
    used += n + 1;
    return true;
  }
};

struct Copier {
  int32_t mode;
  const char* td;
  const char* th;
  const char* nl;
  FormatDescriptor quote;
  bool quoteKnown;
  int32_t quotedLimit;
  char* quoted;  // the quoted or escaped cell

  // The cell through $QUOTE (trailing blanks cut), or -1.
  int32_t Quote(const char* text, int32_t length) {
    int32_t n = 0;
    if (!quoteKnown ||
        HostApplyCharacterFormat(quote.formatId, text, length, quoted, quotedLimit, &n) != 0 || n < 0)
      return -1;
    return static_cast<int32_t>(TrimmedLength(quoted, n));
  }
  // The cell with &, <, > and " written as HTML entities, or -1.
  int32_t Escape(const char* text, int32_t length) {
    int32_t n = 0;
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
      if (n + need > quotedLimit) return -1;
      if (e != nullptr) std::memcpy(quoted + n, e, static_cast<size_t>(need));
      else quoted[n] = text[i];
      n += need;
    }
    return n;
  }
  // One cell (a title when header) at the end of the line; false ends the line.
  bool Cell(Line& line, const char* text, int32_t length, bool first, bool header) {
    length = static_cast<int32_t>(TrimmedLength(text, length));
    if (line.used + length + 3 > line.capacity) return false;
    if (mode == ModeCsv) {
      const int32_t q = Quote(text, length);
      return q >= 0 && line.Put(quoted, q, ",", 1, "", 0);
    }
    if (mode == ModeHtml) {
      const int32_t e = Escape(text, length);
      if (e < 0) return false;
      const char* open = header ? (first ? "<tr><th>" : "<th>") : (first ? "</tr><tr><td>" : "<td>");
      const char* close = header ? "</th>" : "</td>";
      return line.Put(open, static_cast<int32_t>(std::strlen(open)), quoted, e, close,
                      static_cast<int32_t>(std::strlen(close)));
    }
    const Insert in = ins::Text(text, length);
    return line.Format(header ? th : td, &in, 1);
  }
  void End(Line& line, char* work) {
    if (nl[0] != '\0') line.Format(nl, nullptr, 0);
    // The last separator blank is not written; a line without cells is written empty.
    WriteLine(line.text, std::max(line.used - 1, 0), work);
    line.used = 0;
  }
};

Status CopyRows(ControlHandle* list, bool header) {
  if (list == nullptr) return StatusFailed;
  FormatDescriptor quote{};
  const bool quoteKnown = HostLookupFormat(Session(), "$QUOTE", 6, FormatKindFormat, 0, &quote) == 0;
  int32_t capacity = quoteKnown && quote.maxOutput > 0 ? quote.maxOutput : kDefaultCapacity;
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
  uint32_t lines = static_cast<uint32_t>(std::min<int64_t>(rows + 3, UINT32_MAX));
  const Status opened = HostClipboardOpen(kClipboardTarget, 2, &lineCapacity, &word, &lines, Session());
  if (opened < 0) return opened;
  capacity = std::min(capacity, static_cast<int32_t>(std::min<uint32_t>(lineCapacity, INT32_MAX)));
  char* work = buffers[1].get();
  Copier copier{mode, td, th, nl, quote, quoteKnown, std::min(kQuotedLimit, capacity), buffers[2].get()};
  Line line{buffers[0].get(), capacity - 1};
  if (mode == ModeHtml) WriteLine("<table border=1>", 16, work);
  if (mode == ModeCustom) WriteLine(pre, static_cast<int32_t>(std::strlen(pre)), work);
  if (header) {
    for (int64_t k = 1; k <= columns; ++k) {
      ControlAttribute a[] = {AttrInt(0, k),  AttrInt(0, 0),   AttrQuery(0, AttrTextAlt),
                              AttrInt(0, 0), AttrQuery(0, AttrShort), AttrQuery(0, AttrCallback)};
      HandedOut column(list, a, 6);
      if (ControlMethods(list, 39, a, 6) != 0) continue;
      const char* title = static_cast<const char*>(a[2].pointer);
      if (!copier.Cell(line, title != nullptr ? title : "", title != nullptr ? static_cast<int32_t>(a[2].value) : 0,
                       k == 1, true))
        break;
    }
    copier.End(line, work);
  }
  for (int64_t r = 1; r <= rows; ++r) {
    if (!header) {
      ControlAttribute s[] = {AttrInt(0, r), AttrQuery(0, AttrShort)};
      HandedOut flag(list, s, 2);
      ControlMethods(list, ListRowSelected, s, 2);
      if (s[1].value == 0) continue;
    }
    ControlAttribute a[] = {AttrInt(0, r), AttrInt(0, 0), AttrQuery(0, AttrTextList), AttrQuery(0, AttrMask),
                            AttrQuery(0, AttrShort)};
    HandedOut row(list, a, 5);
    if (ControlMethods(list, ListReadRow, a, 5) != 0) continue;
    const auto* cells = static_cast<const TextItem*>(a[2].pointer);
    for (int64_t k = 0; k < a[2].value && cells != nullptr; ++k)
      if (!copier.Cell(line, cells[k].text != nullptr ? cells[k].text : "", static_cast<int32_t>(cells[k].length),
                       k == 0, false))
        break;
    row.GiveBack();
    copier.End(line, work);
  }
  if (mode == ModeHtml) WriteLine("</tr></table>", 13, work);
  if (mode == ModeCustom) WriteLine(post, static_cast<int32_t>(std::strlen(post)), work);
  HostClipboardClose(Session());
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
