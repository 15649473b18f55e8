#include "module/command_text.h"

#include "host/services.h"

namespace zolzu2 {

int32_t QuoteCommandText(const char* text, int32_t length, char quote, char* out, int32_t capacity) {
  if (length < 0 || (length > 0 && !text) || !out || capacity < 2 || (quote != '\'' && quote != '"')) return -1;
  int32_t n = 0;
  out[n++] = quote;
  for (int32_t i = 0; i < length; ++i) {
    int32_t need = text[i] == quote ? 2 : 1;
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
  if (n < capacity) out[n] = '\0';
  return n;
}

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
  int32_t n = 0;
  for (int32_t i = 0; i < formatLength; ++i) {
    if (format[i] == '%' && format[i + 1] == '%') {
      if (n >= capacity) return CommandTooLong;
      out[n++] = '%';
      ++i;
      continue;
    }
    if (format[i] == '%') {
      const char before = i > 0 ? format[i - 1] : 0, after = i + 2 < formatLength ? format[i + 2] : 0;
      const bool quoted = (before == '\'' || before == '"') && after == before;
      const int32_t w = quoted ? DoubleQuotesIn(path, pathLength, before, out + n, capacity - n)
                               : QuoteCommandText(path, pathLength, '\'', out + n, capacity - n);
      if (w < 0) return CommandTooLong;
      n += w;
      ++i;
      continue;
    }
    if (n >= capacity) return CommandTooLong;
    out[n++] = format[i];
  }
  return n;
}

Status SubmitAndRun(const char* command, int32_t length) {
  Status s = HostSubmitCommand(command, length, 0, 0);
  return s != 0 ? s : HostRunCommands();
}

}  // namespace zolzu2
