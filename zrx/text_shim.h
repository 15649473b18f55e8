// Stand-in for the shared text helpers until they land; same names and signatures.
#pragma once
#include <cstdint>

#include "host/status.h"

namespace zolzu2 {

// Strips trailing blanks only; tabs and NULs count as text.
int64_t TrimmedLength(const char* text, int64_t length);
int32_t CompareIgnoreCase(const char* text1, int32_t length1, const char* text2, int32_t length2,
                          int32_t flag = 0);
void UpcaseInPlace(char* buffer, int32_t length);
// Answers a 0-based offset, or -1 when the byte is absent or the field is null or empty.
int32_t FindByte(const char* field, int32_t length, char byte);
void CopyBlankPadded(const char* source, int32_t sourceLength, char* target, int32_t targetLength);
// Answers the characters copied, without padding or terminator.
int32_t CopyPadOrTerminate(const char* source, int32_t sourceLength, char* target, int32_t targetLength);
Status IntToField(int32_t value, char* field, int32_t width);
enum ParseIntegerState : int32_t {
  ParsedNumber = 0,
  ParsedNothing = 1,
  // Also reported when a sign is met but signsAllowed is 0.
  ParsedSignOnly = 2,
  // The value is then 0, not a clipped limit.
  ParsedOverflow = 3,
};
ParseIntegerState ParseInteger(const char* text, int32_t length, int32_t signsAllowed, int32_t* used, int32_t* value);
int32_t HostOptionHasKeyword(const char* keyword);

}  // namespace zolzu2
