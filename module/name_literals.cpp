// Name literals: a name in quotes followed by the letter N, for member names that are not
// plain names.  Inside the quotes the quote character is doubled, so that the literal
// ends only where its quoting says and can be inserted into a command as it stands.
#include <cstring>

#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kLongestNameToQuote = 196;
constexpr int32_t kLongestPlainName = 32;
constexpr int32_t kLongestLiteral = 200;

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Whether the literal's name, read with its doubled quotes as one, ends at a quote
// followed by N; `at` is just past the opening quote.
template <class FollowedByN>
bool ClosesDoubled(const char* text, int32_t length, int32_t at, char quote, FollowedByN&& followedByN) {
  while (at < length) {
    if (text[at] != quote) {
      ++at;
    } else if (at + 1 < length && text[at + 1] == quote) {
      at += 2;
    } else if (followedByN(at)) {
      return true;
    } else {
      ++at;
    }
  }
  return false;
}

// Walks a literal as UnquoteNameLiteral reads it and hands each byte of the name to emit.
// Quoting doubles the quotes inside.  Double-quoted literals were once written with their
// quotes single ("a""n for the name a"): one whose doubled reading never closes is read
// that way, every quote up to the one followed by N being part of the name.
template <class Emit>
void ReadLiteral(const char* text, int32_t length, Emit&& emit) {
  int32_t i = 0;
  while (i < length && !IsQuote(text[i])) ++i;
  if (i == length) {
    for (int32_t k = 0; k < length; ++k) emit(text[k]);
    return;
  }
  const uint8_t* up = Context()->upcaseTable;
  auto followedByN = [&](int32_t at) { return at + 1 < length && up[static_cast<uint8_t>(text[at + 1])] == 'N'; };
  const char quote = text[i++];
  const bool doubled = quote == '\'' || ClosesDoubled(text, length, i, quote, followedByN);
  while (i < length) {
    const char c = text[i];
    if (c != quote) {
      emit(c);
      ++i;
    } else if (doubled && i + 1 < length && text[i + 1] == quote) {
      emit(quote);
      i += 2;
    } else if (followedByN(i)) {
      return;
    } else {
      // A lone double quote is part of the name; a lone single quote is dropped.
      if (quote == '"') emit(c);
      ++i;
    }
  }
}

// The literal's name, when it fits the buffer; -1 when it does not.
int32_t UnquoteInto(const char* text, int32_t length, char* out, int32_t capacity) {
  int32_t n = 0;
  ReadLiteral(text, length, [&n](char) { ++n; });
  if (n > capacity) return -1;
  // Bytes are written no faster than they are read, so the output may be the input.
  int32_t at = 0;
  ReadLiteral(text, length, [out, &at](char c) { out[at++] = c; });
  return n;
}

bool IsPlainMemberName(const char* name, int32_t length) {
  MemberNameRequest request;
  SetBlankPadded(request.libref, "");
  std::memcpy(request.type, "DATA    ", sizeof request.type);
  request.name.length = static_cast<int16_t>(length);
  CopyBlankPadded(name, length, request.name.text, sizeof request.name.text);
  return HostCheckMemberName(&request) == 0;
}

// A literal passes as one only as quoting writes it: closed by its last two bytes, every
// quote inside doubled.  Anything else could end where its name does not, inside a command.
bool IsWholeLiteral(const char* text, int32_t length, const char* name, int32_t nameLength) {
  char again[kLongestLiteral];
  const int32_t n = QuoteCommandText(name, nameLength, text[0], again, kLongestLiteral - 1);
  return n == length - 1 && std::memcmp(again, text, static_cast<size_t>(n)) == 0;
}

// A double-quoted literal as it was once written: the name unchanged between the quotes.
// It names what it always named, and is handed on as quoting writes it now.
bool IsUndoubledLiteral(const char* text, int32_t length, const char* name, int32_t nameLength) {
  return text[0] == '"' && nameLength == length - 3 && std::memcmp(text + 1, name, static_cast<size_t>(nameLength)) == 0;
}

// Puts a result of n bytes into the caller's buffer, or refuses it when it does not fit.
bool Deliver(const char* result, int32_t n, char* out, int32_t capacity, uint32_t* outLength) {
  if (n > capacity) return false;
  if (n > 0) std::memmove(out, result, static_cast<size_t>(n));
  *outLength = static_cast<uint32_t>(n);
  return true;
}

int32_t QuoteWith(char quote, const char* name, int32_t length, char* out, int32_t capacity, uint32_t* outLength) {
  char literal[kLongestLiteral];
  int32_t n = QuoteCommandText(name, length, quote, literal, kLongestLiteral - 1);
  if (n < 0) return 0;
  literal[n++] = 'n';
  return Deliver(literal, n, out, capacity, outLength) ? 1 : 0;
}

int32_t Quote(const char* name, int32_t length, char* out, int32_t capacity, uint32_t* outLength) {
  // '&' and '%' would be resolved by the host inside double quotes.
  const char quote = FindAnyOf(name, length, "&%", 2, ' ') == ' ' ? '"' : '\'';
  return QuoteWith(quote, name, length, out, capacity, outLength);
}

}  // namespace

int32_t QuoteNameLiteral(const char* name, int32_t length, char* out, int32_t capacity, uint32_t* outLength,
                         int32_t mode) {
  if (outLength == nullptr) return 0;  // a result could not be handed back
  *outLength = 0;
  if (name == nullptr || out == nullptr || length <= 0 || length > kLongestNameToQuote) return 0;
  if (mode < 1) return Quote(name, length, out, capacity, outLength);

  const char* check = name;
  int32_t checkLength = length;
  bool literal = false, requote = false;
  char inner[kLongestNameToQuote];
  if (mode <= 2 && length >= 3 && IsQuote(name[0]) && name[length - 1] == 'n' && name[length - 2] == name[0]) {
    const int32_t innerLength = UnquoteInto(name, length, inner, sizeof inner);
    const bool whole = IsWholeLiteral(name, length, inner, innerLength);
    if (whole || IsUndoubledLiteral(name, length, inner, innerLength)) {
      check = inner;
      checkLength = innerLength;
      literal = true;
      requote = !whole;
    }
  }
  if (checkLength > kLongestPlainName) {
    Deliver(name, length, out, capacity, outLength);
    return 0;
  }
  if (!IsPlainMemberName(check, checkLength)) {
    if (!literal) return Quote(name, length, out, capacity, outLength);
  } else if (literal && mode == 1) {
    return Deliver(check, checkLength, out, capacity, outLength) ? 1 : 0;
  }
  if (requote) return QuoteWith(name[0], check, checkLength, out, capacity, outLength);
  return Deliver(name, length, out, capacity, outLength) ? 1 : 0;
}

int32_t QuoteNameLiteralIn(char quote, const char* name, int32_t length, char* out, int32_t capacity,
                           uint32_t* outLength) {
  if (outLength == nullptr) return 0;
  *outLength = 0;
  if (!IsQuote(quote) || name == nullptr || out == nullptr || length <= 0 || length > kLongestNameToQuote) return 0;
  return QuoteWith(quote, name, length, out, capacity, outLength);
}

int32_t UnquoteNameLiteral(const char* text, int32_t length, char* out, int32_t capacity, uint32_t* outLength) {
  if (outLength == nullptr) return 0;  // a result could not be handed back
  *outLength = 0;
  if (length < 1 || text == nullptr) return 1;  // an absent text reads as an empty one
  if (out == nullptr) capacity = 0;
  int32_t n = UnquoteInto(text, length, out, capacity);
  if (n < 0) return 0;
  *outLength = static_cast<uint32_t>(n);
  return 1;
}

}  // namespace zolzu2
