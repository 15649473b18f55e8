/*
 * Answers the host's services for text: case mapping, comparing, walking double-byte text,
 * scanning integers, reading options, parsing menu items and checking names. BindTextServices ties
 * the functions of the unnamed namespace to the Sim it is given; they take no Sim themselves and
 * find the current one through S(). The national-language functions ask the dm flags at each call,
 * so a change made by TextArea's setters shows at once. Calls on one DbcsScan share its fields:
 * DbcsCharAt stores the offset from which DbcsFindChar starts. TextArea passes options on to the
 * OptionStore, and the option services read them back through it.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simhost/text/text_area.h"
#include "simhost/core/pools.h"
#include "simhost/options/option_store.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

// Both dm settings must be on before bytes are read as pairs; a context without a dm counts as
// single-byte.
bool DoubleByte() {
  const DmState* dm = S().Context()->dm;
  return dm && dm->nationalLanguage != 0 && dm->doubleByte > 0;
}

// National-language upper case: the host's table, and the accented letters of Latin-1.
uint8_t NationalUpper(uint8_t c) {
  // Lower and upper accented letters lie 0x20 apart, so 0xE9 becomes 0xC9. 0xF7 is the division
  // sign, not a letter, and 0xFF stays out because subtracting would give 0xDF, the sharp s.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);
  return S().Context()->upcaseTable[c];
}

uint8_t NationalLower(uint8_t c) {
  // The mirror of NationalUpper: 0xD7 is the multiplication sign, and 0xDF, the sharp s, is
  // already lower case, so the range ends at 0xDE.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 0x20);
  return S().Context()->lowcaseTable[c];
}

// Width of the character at byte i of a text of n bytes: a lead byte without its second
// byte counts as one.
int CharWidth(const char* text, int32_t i, int32_t n) {
  return DoubleByte() && IsDbcsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < n ? 2 : 1;
}

// Maps each single-byte character in place; double-byte characters stay as they are.
void MapCharacters(char* buffer, int32_t length, uint8_t (*map)(uint8_t)) {
  if (!buffer || length <= 0) return;
  // The step is the character's width, since the second byte of a pair may look like a letter,
  // such as 0x61, and mapping it would make another character.
  for (int32_t i = 0; i < length;) {
    int w = CharWidth(buffer, i, length);
    if (w == 1) buffer[i] = static_cast<char>(map(static_cast<uint8_t>(buffer[i])));
    i += w;
  }
}

// Works on a copy, so the caller's text keeps its case. A null text or a length of zero or less
// folds to the empty string, which makes the two equal for the callers below.
std::string Folded(const char* text, int32_t n) {
  std::string out;
  if (!text || n <= 0) return out;
  out.assign(text, static_cast<size_t>(n));
  MapCharacters(out.data(), n, &NationalUpper);
  return out;
}

// ---- run-time ----

int32_t CompareText(const char* text1, const char* text2, int32_t length) {
  // Nothing to compare counts as equal, even when a text is null; the fault below is for a null
  // text with a positive length.
  if (length <= 0) return 0;
  if (!text1 || !text2) {
    S().Fault("HostCompareText of a null text");
    return 0;
  }
  // Folds by the host's table alone, without the Latin-1 rule of NationalUpper and without regard
  // to double-byte pairs.
  const uint8_t* up = S().Context()->upcaseTable;
  // Equal bytes fold alike: a sort compares names that share long beginnings, which are
  // passed over eight bytes at a time.
  int32_t i = 0;
  // memcpy reads the blocks without asking for alignment. A differing block leaves i at its start:
  // with 20 bytes that first differ at byte 10, the loop stops at i = 8 and the byte loop goes on
  // from there. That loop also takes the last bytes that fill no block.
  for (uint64_t a, b; i + 8 <= length; i += 8) {
    std::memcpy(&a, text1 + i, 8);
    std::memcpy(&b, text2 + i, 8);
    if (a != b) break;
  }
  for (; i < length; ++i) {
    // Blocks that differ may still fold alike, as "abc" and "ABC" do, so only the folded bytes
    // decide. The casts keep bytes from 0x80 up from becoming negative indexes.
    int d = up[static_cast<uint8_t>(text1[i])] - up[static_cast<uint8_t>(text2[i])];
    if (d != 0) return d;
  }
  return 0;
}

// ---- national-language text ----

Status UpperCase(char* buffer, int32_t length) {
  MapCharacters(buffer, length, &NationalUpper);
  return 0;
}

// The sign tells which text is lower and the size tells where, as the 1-based byte position of the
// first difference. The shorter text is compared as if filled with blanks: "AB" against "ABC"
// differs at i = 2, blank below C, and gives -3.
int32_t DbcsCompare(const char* text1, int32_t length1, const char* text2, int32_t length2, int32_t) {
  std::string a = Folded(text1, length1);
  std::string b = Folded(text2, length2);
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a.size() ? static_cast<uint8_t>(a[i]) : 0x20;
    uint8_t y = i < b.size() ? static_cast<uint8_t>(b[i]) : 0x20;
    if (x != y) return x < y ? -static_cast<int32_t>(i + 1) : static_cast<int32_t>(i + 1);
  }
  return 0;
}

// The lengths must agree before any folding, so trailing blanks count here: "A" and "A " are
// unequal, though DbcsCompare answers 0 for them.
int32_t DbcsEqual(const char* text1, int32_t length1, const char* text2, int32_t length2) {
  return length1 == length2 && Folded(text1, length1) == Folded(text2, length2) ? 1 : 0;
}

// The scan's text has limit - 1 bytes.
int32_t DbcsCharAt(DbcsScan* scan, int32_t index) {
  if (!scan || !scan->text) return 0;
  // The walk starts at byte 0, as a byte alone does not tell whether it begins a character or ends
  // a pair.
  const int32_t n = scan->limit - 1;
  int32_t at = 0;
  while (at < index && at < n) at += CharWidth(scan->text, at, n);
  // Width 0 means that no character starts at the index: it is negative, past the end, or inside a
  // pair. With a pair in bytes 0 and 1, index 1 makes the walk step from 0 to 2 and miss it.
  int32_t width = at == index && index < n ? CharWidth(scan->text, index, n) : 0;
  scan->offset = index;
  scan->width = static_cast<int16_t>(width);
  return width;
}

// The longest length, up to the one asked for, that cuts no pair in half. Two pairs cut to 3 bytes
// give 2: after the first pair at is 2, and 2 + 2 exceeds 3.
int32_t DbcsFitLength(DbcsScan* scan, int32_t length) {
  if (!scan || !scan->text || length <= 0) return 0;
  const int32_t n = std::min(length, scan->limit - 1);
  int32_t at = 0;
  while (at < n) {
    // CharWidth will not do here: it counts a lead byte at the end as one, and the half character
    // would be kept.
    int32_t w = DoubleByte() && IsDbcsLeadByte(static_cast<uint8_t>(scan->text[at])) ? 2 : 1;
    if (at + w > n) break;
    at += w;
  }
  return at;
}

int32_t DbcsFindChar(DbcsScan* scan, int32_t length, char byte) {
  if (!scan || !scan->text) return -1;
  const int32_t n = std::min(length, scan->limit - 1);
  // Starts at the scan's offset, which must be the start of a character, and leaves the offset as
  // it is. A negative offset finds nothing.
  for (int32_t at = scan->offset; at >= 0 && at < n;) {
    const int32_t width = CharWidth(scan->text, at, n);
    // The width test keeps the second byte of a pair from matching a single-byte character of the
    // same value.
    if (width == 1 && scan->text[at] == byte) return at;
    at += width;
  }
  return -1;
}

// ---- common ----

// The decimal integer of HostTextToInteger and HostTextToInteger64, within [-(max + 1), max].
Status ScanInteger(const char* text, int32_t length, int32_t flags, int64_t max, int32_t* used, int64_t* value,
                   Status overflowStatus) {
  // The results start as those of a failure, so a null text or one without digits gives 0 used,
  // value 0 and StatusFailed.
  int32_t usedOut = 0;
  int64_t valueOut = 0;
  Status status = StatusFailed;
  if (text) {
    // A negative length means that the text ends at its null byte.
    const int32_t n = length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
    int32_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const int32_t digitsFrom = i;
    // Accumulated as a negative number, whose range holds the most negative value too.
    const int64_t limit = -max - (negative ? 1 : 0);
    int64_t v = 0;
    bool overflow = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Digits after an overflow are still passed over, so that the used count covers the whole
      // number.
      if (overflow) continue;
      const int digit = text[i] - '0';
      // Tested before multiplying, so v itself cannot overflow. The division rounds toward zero:
      // with max 2147483647 and v at -214748364, a digit 7 gives the bound -214748364 and passes,
      // while a digit 8 gives -214748363 and overflows.
      if (v < (limit + digit) / 10) overflow = true;
      else v = v * 10 - digit;
    }
    // A sign without digits fails. The count includes leading blanks and the sign, so " -12" uses
    // 4.
    if (i > digitsFrom && !overflow) {
      usedOut = i;
      valueOut = negative ? v : -v;
      status = 0;
      // With this bit only blanks may follow the number. "12 x" fails with 3 used, the place of
      // the x; for "12  " the count stays 2, without the blanks.
      if (flags & 1) {
        int32_t j = i;
        while (j < n && text[j] == ' ') ++j;
        if (j < n) {
          usedOut = j;
          valueOut = 0;
          status = StatusFailed;
        }
      }
    } else if (overflow) {
      usedOut = i;
      status = overflowStatus;
    }
  }
  if (used) *used = usedOut;
  if (value) *value = valueOut;
  return status;
}

Status TextToInteger(const char* text, int32_t length, int32_t flags, int32_t* used, int32_t* value) {
  int64_t v = 0;
  const Status s = ScanInteger(text, length, flags, INT32_MAX, used, &v, StatusFailed);
  // The cast loses nothing, as INT32_MAX as the limit keeps the value in range and a failure
  // leaves 0. Overflow is a plain failure here, while the 64-bit service answers
  // StatusFieldOverflow.
  if (value) *value = static_cast<int32_t>(v);
  return s;
}

Status TextToInteger64(const char* text, int32_t length, int32_t flags, int32_t* used, int64_t* value) {
  return ScanInteger(text, length, flags, INT64_MAX, used, value, StatusFieldOverflow);
}

// A null name selects the option by number; a name with a length of zero or less finds none. On
// input length is the buffer's capacity, on output the size of the value.
Status GetOptionValueText(const char* name, int32_t nameLength, int32_t number, int32_t, int32_t flags, char* buffer,
                          int32_t* length, char** pooled, SessionHandle session) {
  if (!length) return StatusFailed;
  const TextArea& area = S().area<TextArea>();
  const std::string* text =
      !name ? area.Option(number) : nameLength > 0 ? area.Option(std::string_view(name, static_cast<size_t>(nameLength))) : nullptr;
  if (!text) return StatusFailed;
  const int32_t size = static_cast<int32_t>(text->size());
  if (flags & OptionTextPooled) {
    if (!pooled || !session) return StatusFailed;
    *pooled = nullptr;
    SimPool* pool = S().pools().Find(session->owner.pool);
    // At least one byte is asked for, so an empty value still gets a block of its own and null can
    // mean that memory ran out.
    auto* block = pool ? static_cast<char*>(S().pools().Allocate(pool, std::max(size, 1), PoolFlagsText)) : nullptr;
    if (!block) return StatusOutOfMemory;
    std::memcpy(block, text->data(), text->size());
    *pooled = block;
    *length = size;
    return 0;
  }
  // A missing or short buffer fails but reports the size needed, so a caller can ask again with
  // enough room.
  if (!buffer || size > *length) {
    *length = size;
    return StatusFailed;
  }
  std::memcpy(buffer, text->data(), text->size());
  *length = size;
  return 0;
}

Status OptionFoundBracket(int32_t context, int32_t mark) {
  S().Record("option", "found bracket " + std::to_string(context) + " " + std::to_string(mark));
  return 0;
}

Status OptionFoundCall(int32_t context, int32_t what, int32_t flag) {
  S().Record("option",
             "found call " + std::to_string(context) + " " + std::to_string(what) + " " + std::to_string(flag));
  return 0;
}

Status GetOptionValue(const char* name, int32_t nameLength, int32_t, int32_t, int32_t kind, void* value, int32_t,
                      SessionHandle) {
  if (!name || nameLength <= 0 || !value) return StatusFailed;
  const std::string* text = S().area<TextArea>().Option(std::string_view(name, static_cast<size_t>(nameLength)));
  if (!text || kind != OptionValueNumber) return StatusFailed;
  char* end = nullptr;
  double number = std::strtod(text->c_str(), &end);
  // The whole value must be a number: an empty one stops where it starts, and "12K" leaves the K
  // unread.
  if (end == text->c_str() || *end != '\0') return StatusFailed;
  // The value is written as a double whatever the pointer's type, so the caller must have room for
  // one; memcpy asks for no alignment.
  std::memcpy(value, &number, sizeof number);
  return 0;
}

Status LowerCase(char* buffer, int32_t length) {
  MapCharacters(buffer, length, &NationalLower);
  return 0;
}

Status LowerCaseText(const char* text, int32_t length, char* out, int32_t capacity) {
  if (length < 0 || (length > 0 && (!text || !out)) || length > capacity) return StatusFailed;
  // memmove lets the output overlap the text, or be the same buffer. Bytes of out past the length
  // are left alone.
  if (length > 0) std::memmove(out, text, static_cast<size_t>(length));
  return LowerCase(out, length);
}

// A null or empty text is parsed as an empty one, and either output may be null.
int16_t ParseMenuItemText(const char* text, int32_t length, int32_t* itemWord, int32_t* position) {
  const MenuItemParts p =
      ParseMenuItem(text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view());
  if (itemWord) *itemWord = p.word;
  if (position) *position = p.position;
  return p.code;
}

// Every library and member type follows the same rule here.
Status CheckMemberName(const MemberNameRequest* request) {
  if (!request) return StatusFailed;
  return IsValidMemberName(request->name.text, request->name.length) ? 0 : StatusFailed;
}

// Kind 0 asks whether a name is plain (else it is written as a name literal), kind 3 whether
// it can name an entry; a column's or an index's name follows the rule of member and entry names.
Status CheckName(int32_t kind, const char* text, int32_t length) {
  if ((kind != NameKindPlain && kind != NameKindEntry) || text == nullptr) return StatusFailed;
  return IsValidMemberName(text, length) ? 0 : StatusFailed;
}

}  // namespace

// Splits a menu text into prefix, label and key letter. "12,3;&Open" gives position 12, word 3, a
// label at byte 5 and code O. A text whose start is not wholly a prefix is all label.
MenuItemParts ParseMenuItem(std::string_view text) {
  MenuItemParts p;
  // The prefix: [-]digits[,digits]; with its ';' not the first byte.
  const size_t semi = text.find(';');
  if (semi != std::string_view::npos && semi > 0) {
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    int64_t position = 0, word = 0;
    bool ok = true, digits = false;
    // The sum is held at INT32_MAX after each digit, so a long run of digits neither overflows the
    // 64-bit sum nor the cast below.
    for (; i < semi && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
      position = std::min<int64_t>(position * 10 + (text[i] - '0'), INT32_MAX);
    if (i < semi && text[i] == ',') {
      bool wordDigits = false;
      for (++i; i < semi && text[i] >= '0' && text[i] <= '9'; ++i, wordDigits = true)
        word = std::min<int64_t>(word * 10 + (text[i] - '0'), INT32_MAX);
      ok = wordDigits;
    }
    // The prefix must reach right up to the ';'. A lone '-' counts as position 0, but a comma
    // needs digits after it, so "12,;" is no prefix.
    if (ok && i == semi && (digits || negative)) {
      p.position = static_cast<int32_t>(negative ? -position : position);
      p.word = static_cast<int32_t>(word);
      p.labelAt = semi + 1;
    }
  }
  for (size_t i = p.labelAt; i < text.size(); ++i) {
    // Looks for the first '&' that marks a letter; one at the very end marks nothing. In "A&&B&C"
    // the pair is passed over as a whole and the code is C.
    if (text[i] != '&' || i + 1 >= text.size()) continue;
    ++i;  // the '&' is not shown; "&&" shows one '&'
    if (text[i] != '&') {
      p.code = static_cast<int16_t>(NationalUpper(static_cast<uint8_t>(text[i])));
      break;
    }
  }
  return p;
}

// Shows the label as ParseMenuItem cuts it, so both must treat '&' alike: "12,3;&Open && Go " is
// shown as "Open & Go". An '&' at the very end is kept.
std::string MenuItemShown(std::string_view text) {
  std::string out;
  const std::string_view label = text.substr(ParseMenuItem(text).labelAt);
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) ++i;
    out += label[i];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TextArea::TextArea(Sim& sim) : sim_(sim) {}

void TextArea::SetOption(const std::string& name, std::string value) { sim_.area<OptionStore>().Set(name, std::move(value)); }
void TextArea::RemoveOption(const std::string& name) { sim_.area<OptionStore>().Remove(name); }
const std::string* TextArea::Option(std::string_view name) const { return sim_.area<OptionStore>().Value(name); }
void TextArea::SetOption(int32_t number, std::string value) { sim_.area<OptionStore>().SetNumbered(number, std::move(value)); }
void TextArea::RemoveOption(int32_t number) { sim_.area<OptionStore>().RemoveNumbered(number); }
const std::string* TextArea::Option(int32_t number) const { return sim_.area<OptionStore>().Numbered(number); }

// The setters need a context with a dm. DoubleByte wants both settings, so turning on one alone
// does not make pairs recognised.
void TextArea::SetNationalLanguage(bool on) { sim_.Context()->dm->nationalLanguage = on ? 1 : 0; }
void TextArea::SetDoubleByte(bool on) { sim_.Context()->dm->doubleByte = on ? 1 : 0; }
// Sets both at once: code 0 turns pairs off, and another code is kept in one byte.
void TextArea::SetDoubleByteCode(int code) {
  sim_.Context()->dm->nationalLanguage = code != 0 ? 1 : 0;
  sim_.Context()->dm->doubleByte = static_cast<uint8_t>(code);
}


// The ranges overlap the accented letters: 0xE9 is a letter to NationalUpper but a lead byte here.
// Callers therefore ask DoubleByte first.
bool IsDbcsLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// One to 32 characters, a letter or '_' first, digits allowed after it: "_A1" passes, "1A" and "A
// B" do not. Blanks are not trimmed, so a padded name fails.
bool IsValidMemberName(const char* name, int32_t length) {
  if (!name || length < 1 || length > 32) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (int32_t i = 1; i < length; ++i)
    if (!letter(name[i]) && !(name[i] >= '0' && name[i] <= '9')) return false;
  return true;
}

// The functions above are local to this file, so a new service is reachable by the host only once
// it is bound here.
void BindTextServices(Sim& sim) {
  sim.Bind<host::svc::HostCompareText>(&CompareText);
  sim.Bind<host::svc::HostUpperCase>(&UpperCase);
  sim.Bind<host::svc::HostDbcsCompare>(&DbcsCompare);
  sim.Bind<host::svc::HostDbcsEqual>(&DbcsEqual);
  sim.Bind<host::svc::HostDbcsCharAt>(&DbcsCharAt);
  sim.Bind<host::svc::HostDbcsFitLength>(&DbcsFitLength);
  sim.Bind<host::svc::HostDbcsFindChar>(&DbcsFindChar);
  sim.Bind<host::svc::HostTextToInteger>(&TextToInteger);
  sim.Bind<host::svc::HostTextToInteger64>(&TextToInteger64);
  sim.Bind<host::svc::HostGetOptionValueText>(&GetOptionValueText);
  sim.Bind<host::svc::HostOptionFoundBracket>(&OptionFoundBracket);
  sim.Bind<host::svc::HostOptionFoundCall>(&OptionFoundCall);
  sim.Bind<host::svc::HostCheckMemberName>(&CheckMemberName);
  sim.Bind<host::svc::HostCheckName>(&CheckName);
  sim.Bind<host::svc::HostGetOptionValue>(&GetOptionValue);
  sim.Bind<host::svc::HostLowerCase>(&LowerCase);
  sim.Bind<host::svc::HostLowerCaseText>(&LowerCaseText);
  sim.Bind<host::svc::HostParseMenuItemText>(&ParseMenuItemText);
}

}  // namespace sim
