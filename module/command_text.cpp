/*
 * Builds command texts from formats and inserts, quoting the inserted texts so that a quote inside
 * one does not end it early. FormatCommandText is the core: it puts each text through one of the
 * two quoting helpers, and both the message catalog form and the path form end in it. The path
 * form first restricts the format to a single text insert. Submitting a finished command to the
 * host is a separate last step.
 */
#include "module/command_text.h"

#include <string>

#include "host/services.h"

namespace zolzu2 {

// Answers the length written, without a NUL, or -1, when out may hold a partial text. The text
// it's becomes 'it''s', 7 characters, and fits a capacity of exactly 7.
int32_t QuoteCommandText(const char* text, int32_t length, char quote, char* out, int32_t capacity) {
  if (length < 0 || (length > 0 && !text) || !out || capacity < 2 || (quote != '\'' && quote != '"')) return -1;
  int32_t n = 0;
  out[n++] = quote;
  for (int32_t i = 0; i < length; ++i) {
    int32_t need = text[i] == quote ? 2 : 1;
    // The extra 1 keeps room for the closing quote.
    if (n + need + 1 > capacity) return -1;
    if (text[i] == quote) out[n++] = quote;
    out[n++] = text[i];
  }
  if (n + 1 > capacity) return -1;
  out[n++] = quote;
  return n;
}

int32_t DoubleQuotesIn(const char* text, int32_t length, char quote, char* out, int32_t capacity) {
  if (length < 0 || (length > 0 && !text) || !out || capacity < 1) return -1;
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t need = text[i] == quote ? 2 : 1;
    if (n + need > capacity) return -1;
    if (text[i] == quote) out[n++] = quote;
    out[n++] = text[i];
  }
  // A result that fills out exactly has no NUL, so callers must go by the returned length.
  if (n < capacity) out[n] = '\0';
  return n;
}

// The text is made aside and copied at the end, so a refusal leaves out untouched. Inserts are
// taken in order and must match their conversions in kind.
int32_t FormatCommandText(const char* format, int32_t formatLength, const CommandInsert* inserts, int32_t count,
                          char* out, int32_t capacity) {
  if (!format || formatLength < 0 || count < 0 || (count > 0 && !inserts) || !out || capacity < 1) return -1;
  std::string made;
  int32_t next = 0;
  for (int32_t i = 0; i < formatLength; ++i) {
    const char c = format[i];
    if (c != '%') {
      made += c;
      continue;
    }
    if (i + 1 < formatLength && format[i + 1] == '%') {
      made += '%';
      ++i;
      continue;
    }
    int32_t j = i + 1;
    // The star takes no insert of its own, as the length comes with the text; %*s therefore acts
    // like %s, and %*d is refused.
    const bool counted = j < formatLength && format[j] == '*';
    if (counted) ++j;
    if (j >= formatLength || next >= count) return -1;
    const CommandInsert& in = inserts[next++];
    if (format[j] == 'd' && !in.text && !counted) {
      made += std::to_string(in.number);
    } else if (format[j] == 's' && in.text && in.length >= 0 && (in.length == 0 || in.value)) {
      const char before = i > 0 ? format[i - 1] : 0, after = j + 1 < formatLength ? format[j + 1] : 0;
      // Only the characters touching the conversion count. In "%s" the format supplies the quotes
      // and just double quotes are doubled; a bare %s gets single quotes around it.
      const bool inQuotes = (before == '\'' || before == '"') && after == before;
      // Worst case: every character doubled, two enclosing quotes and a NUL, so 3 characters take
      // 9 bytes.
      std::string e(2 * static_cast<size_t>(in.length) + 3, '\0');
      const int32_t n = inQuotes ? DoubleQuotesIn(in.value, in.length, before, e.data(), static_cast<int32_t>(e.size()))
                                 : QuoteCommandText(in.value, in.length, '\'', e.data(), static_cast<int32_t>(e.size()));
      if (n < 0) return -1;
      made.append(e.data(), static_cast<size_t>(n));
    } else {
      return -1;
    }
    i = j;
    if (made.size() >= static_cast<size_t>(capacity)) return -1;
  }
  // An insert left over is refused as well, and the length must stay below capacity to leave room
  // for the NUL.
  if (next != count || made.size() >= static_cast<size_t>(capacity)) return -1;
  made.copy(out, made.size());
  out[made.size()] = '\0';
  return static_cast<int32_t>(made.size());
}

int32_t FormatCatalogCommand(int32_t set, int32_t id, const CommandInsert* inserts, int32_t count, char* out,
                             int32_t capacity) {
  const char* format = nullptr;
  int32_t length = 0;
  if (HostMessageTextPointer(set, id, &format, &length) != 0 || !format) return -1;
  return FormatCommandText(format, length, inserts, count, out, capacity);
}

// Accepts %% and at most one %s. A lone % at the end, %d, %*s or a second %s is refused; an empty
// format is valid.
bool PathCommandFormatValid(const char* format, int32_t formatLength) {
  if (formatLength < 0 || (formatLength > 0 && !format)) return false;
  int32_t inserts = 0;
  for (int32_t i = 0; i < formatLength; ++i) {
    if (format[i] != '%') continue;
    if (i + 1 >= formatLength) return false;
    if (format[i + 1] == '%') {
      ++i;
    } else if (format[i + 1] == 's' && inserts == 0) {
      ++inserts;
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

int32_t FormatPathCommand(const char* format, int32_t formatLength, const char* path, int32_t pathLength, char* out,
                          int32_t capacity) {
  // Checked whole before anything is written: a refused format writes nothing.
  if (!PathCommandFormatValid(format, formatLength) || pathLength < 0 || (pathLength > 0 && !path) || !out ||
      capacity < 0)
    return CommandFormatRefused;
  // An empty format may come with a null pointer, which FormatCommandText would refuse.
  if (formatLength == 0) return 0;
  bool takesPath = false;
  for (int32_t i = 0; i + 1 < formatLength; ++i) {
    if (format[i] != '%') continue;
    takesPath = takesPath || format[i + 1] == 's';
    // Steps over the character after the %, so that %%s is not mistaken for an insert. The
    // formatter would refuse a path that goes unused.
    ++i;
  }
  // The one formatter, into room for its terminator, which this form does not write.
  const CommandInsert insert{true, path, pathLength, 0};
  // One byte more than capacity lets a result of exactly capacity characters through.
  std::string made(static_cast<size_t>(capacity) + 1, '\0');
  const int32_t n = FormatCommandText(format, formatLength, &insert, takesPath ? 1 : 0, made.data(), capacity + 1);
  if (n < 0) return CommandTooLong;
  made.copy(out, static_cast<size_t>(n));
  return n;
}

// A submission that fails is answered at once and nothing is run.
Status SubmitAndRun(const char* command, int32_t length) {
  Status s = HostSubmitCommand(command, length, 0, 0);
  return s != 0 ? s : HostRunCommands();
}

}  // namespace zolzu2
