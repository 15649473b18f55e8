// Catalog texts for labels, and the message case of the MSGCASE option.
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

int32_t LoadMessageText(char* buffer, int32_t size, int32_t set, int32_t id, int16_t* code) {
  if (buffer == nullptr || size < 1) return 0;
  const auto n = static_cast<int32_t>(TrimmedLength(buffer, MessageText(buffer, size - 1, set, id)));
  buffer[n] = '\0';
  int32_t mnemonicAt = 0, shownLength = 0;
  int16_t parsed = HostParseMenuItemText(buffer, n, &mnemonicAt, &shownLength);
  if (code) *code = parsed;
  return static_cast<int32_t>(StrLenSafe(buffer));
}

bool MessageCaseUpper() {
  // An option that cannot be read leaves 0.0: mixed case.
  double value = 0.0;
  HostGetOptionValue("MSGCASE", 7, 0, 0, 4, &value, 0, Session());
  return value != 0.0;
}

void ApplyMessageCase(char* text, int32_t length, bool upper) {
  if (text == nullptr || length <= 0) return;
  if (upper) {
    HostUpperCase(text, length);
  } else {
    HostLowerCase(text, length);
    HostUpperCase(text, 1);
  }
}

void ApplyMessageCase(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  ApplyMessageCase(text, length, MessageCaseUpper());
}

}  // namespace zolzu2
