// Format texts that come from outside the module (the registry, the host's per-type
// commands, the user's own copy formats) are read here before they are used: each
// directive with its kind and the quote it stands in, so that a caller can hold the
// format to the inserts it gives and put each insert in by the quoting rule.
#pragma once
#include <cstdint>

namespace zolzu2 {

struct FormatDirective {
  char conversion;  // 's', 'b', 'd', 'i', 'u' or 'z' (a log class)
  bool counted;     // %*s
  int32_t width;    // %Nb: N, else 0
  char quote;       // the quote character the directive stands inside, or 0
};

// The directives of a NUL-terminated format, in order, into out (at most capacity);
// their number, or -1 when the format ends inside a directive, holds one the host's
// formatter does not take, or holds more than capacity.
int32_t ReadFormatDirectives(const char* format, FormatDirective* out, int32_t capacity);

// Whether the text can stand bare in a command: no quote, ';' or blank that would end or
// change the token it lands in.
bool PlainCommandText(const char* text, int32_t length);

}  // namespace zolzu2
