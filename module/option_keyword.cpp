// Keywords in the text of the host's option 4163.
#include "module/host_calls.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kValueCapacity = 1024;

}  // namespace

// Answers 0 when the keyword is absent, 1 when it stands alone, and the number when "=" follows
// it. "KEY=0" therefore reads like an absent keyword. The scan goes on after a match, so the last
// occurrence decides.
int32_t HostOptionHasKeyword(const char* keyword) {
  const HostContext* ctx = Context();
  const uint8_t* up = ctx->upcaseTable;
  const uint16_t* cls = ctx->charClassTable;
  auto upper = [up](char c) { return up[static_cast<uint8_t>(c)]; };
  auto blank = [cls](char c) { return (cls[static_cast<uint8_t>(c)] & CharClassBlank) != 0; };
  auto wordChar = [cls](char c) { return (cls[static_cast<uint8_t>(c)] & CharClassAlnum) != 0 || c == '_'; };

  // The caller may write the keyword with a leading dash and blanks; the comparison starts behind
  // them.
  if (*keyword == '-') {
    ++keyword;
    while (*keyword == ' ') ++keyword;
  }

  // One byte beyond the capacity keeps the terminator inside the buffer.
  char value[kValueCapacity + 1];
  int32_t length = kValueCapacity;
  if (HostGetOptionValueText(nullptr, 0, OptionKeywords, 0, 0, value, &length, nullptr, Session()) != 0) return 0;
  if (length <= 0 || length > kValueCapacity) return 0;
  value[length] = '\0';

  int32_t result = 0;
  int32_t i = 0;
  while (value[i] != '\0') {
    if (blank(value[i])) {
      ++i;
      continue;
    }
    int32_t k = 0;
    int32_t p = i;
    while (keyword[k] != '\0' && keyword[k] != ' ' && upper(value[p]) == upper(keyword[k])) {
      ++k;
      ++p;
    }
    bool keywordUsedUp = keyword[k] == '\0' || keyword[k] == ' ';
    // An asterisk in the option's text marks an abbreviation: "VERB*" there matches the keyword
    // "VERBOSE".
    if (!keywordUsedUp && value[p] == '*') {
      keywordUsedUp = true;
      ++p;
    }
    // The match must end at a word boundary, so that "KEY" is not found in "KEYS" or "KEY_2".
    if (keywordUsedUp && !wordChar(value[p])) {
      result = 1;
      if (value[p] == '=') {
        ++p;
        int32_t used = 0;
        int32_t number = 0;
        HostTextToInteger(value + p, -1, 0, &used, &number);
        result = number;
        if (used > 0) p += used;
      }
      i = p > i ? p : i + 1;  // an empty keyword consumes nothing
      continue;
    }
    while (value[i] != '\0' && !blank(value[i])) ++i;
  }

  // These calls are made for a nonzero result only, so "KEY=0" skips them as well.
  if (result != 0) {
    HostOptionFoundBracket(0, -1);
    HostOptionFoundCall(0, 28, 1);
    HostOptionFoundBracket(0, 0);
  }
  return result;
}

}  // namespace zolzu2
