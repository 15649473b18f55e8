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

Status SubmitAndRun(const char* command, int32_t length) {
  Status s = HostSubmitCommand(command, length, 0, 0);
  return s != 0 ? s : HostRunCommands();
}

}  // namespace zolzu2
