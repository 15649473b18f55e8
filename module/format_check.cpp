/*
 * Scans a format once from left to right, tracking the open quote and recording each directive,
 * and separately tests whether a text needs quoting.
 */
#include "module/format_check.h"

namespace zolzu2 {

int32_t ReadFormatDirectives(const char* format, FormatDirective* out, int32_t capacity) {
  if (format == nullptr) return -1;
  int32_t n = 0;
  char quote = 0;
  for (int32_t i = 0; format[i] != '\0';) {
    const char c = format[i];
    if (c != '%') {
      // Only the quote character that opened a stretch closes it: in 'a"b' the inner " changes
      // nothing.
      if (c == '\'' || c == '"') quote = quote == 0 ? c : (quote == c ? 0 : quote);
      ++i;
      continue;
    }
    ++i;
    if (format[i] == '%') {
      ++i;
      continue;
    }
    FormatDirective d{0, false, 0, quote};
    if (format[i] == '*') {
      d.counted = true;
      ++i;
    } else {
      while (format[i] >= '0' && format[i] <= '9') {
        // Testing before the multiplication bounds the width at 4096 * 10 + 9 = 40969, so it
        // cannot overflow.
        if (d.width > 4096) return -1;
        d.width = d.width * 10 + (format[i] - '0');
        ++i;
      }
    }
    d.conversion = format[i];
    switch (d.conversion) {
      case 's': break;
      case 'b':
      case 'z':
        // A width is required here: %8b passes, %b and %*b are refused.
        if (d.counted || d.width <= 0) return -1;
        break;
      case 'd':
      case 'i':
      case 'u':
        if (d.counted || d.width != 0) return -1;
        break;
      default: return -1;  // also the end of the text inside a directive
    }
    ++i;
    // Tested only when another directive turns up, so exactly capacity of them still succeeds.
    if (n >= capacity) return -1;
    out[n++] = d;
  }
  return n;
}

bool PlainCommandText(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == '\'' || text[i] == '"' || text[i] == ';' || text[i] == ' ') return false;
  return true;
}

}  // namespace zolzu2
