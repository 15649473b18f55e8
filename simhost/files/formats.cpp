// The host's formats that the module asks for by name: SIZEKMG reads a size with an
// optional K, M or G (powers of 1024); NLDATM and DATETIME read the date texts that
// listings write, and as formats write a date-time as such a text; $QUOTE puts a text in
// double quotes, doubling those inside.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/tables.h"
#include "simhost/files/files.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

// LookupFormat puts these ids in a descriptor, and the apply functions choose their work by them.
// Reading and writing a date have separate ids under one name, so the id alone gives the
// direction. They stay below kNamedFormatIds, where the ids of formats that are only named begin.
enum FormatId : int32_t {
  FormatSizeKmg = 1,
  FormatNlDatm = 2,
  FormatDateTime = 3,
  FormatQuote = 4,
  FormatNlDatmOut = 5,
  FormatDateTimeOut = 6,
};

// Name and kind together pick an entry, since NLDATM and DATETIME appear once for reading and once
// for writing. Names are in upper case because LookupFormat compares them with an upper-cased
// name.
struct KnownFormat {
  const char* name;
  int32_t kind;
  int32_t id;
  int32_t maxOutput;
};
constexpr int32_t kQuoteMaxOutput = 32767;
constexpr KnownFormat kFormats[] = {
    {"SIZEKMG", FormatKindInformat, FormatSizeKmg, 32},
    {"NLDATM", FormatKindInformat, FormatNlDatm, 40},
    {"DATETIME", FormatKindInformat, FormatDateTime, 40},
    {"$QUOTE", FormatKindFormat, FormatQuote, kQuoteMaxOutput},
    {"NLDATM", FormatKindFormat, FormatNlDatmOut, 19},
    {"DATETIME", FormatKindFormat, FormatDateTimeOut, 19},
};

// A date-time written right-justified in the request's width.
Status WriteDate(const NumericFormatRequest* r) {
  // The whole width is written, blanks included, so the buffer must hold at least that much.
  if (!r->text || r->width == 0 || r->textLength < r->width) return StatusFailed;
  const std::string t = DateText(static_cast<int64_t>(*r->value));
  if (t.size() > r->width) return StatusFieldOverflow;
  // One request type serves both directions: when a date is written, the text it points to is the
  // output.
  char* out = const_cast<char*>(r->text);
  // A text of 19 characters in a width of 22 gets 3 blanks before it; no terminator is written.
  std::memset(out, ' ', r->width - t.size());
  std::memcpy(out + (r->width - t.size()), t.data(), t.size());
  return 0;
}

// Formats the host only names: known by the list, written by nobody here.
constexpr int32_t kNamedFormatIds = 100;
constexpr int32_t kNamedFormatMaxOutput = 32767;

// Tries the host's own formats first, then the list of names. The descriptor is filled only on
// success.
Status LookupFormat(void*, const char* name, int32_t nameLength, int32_t kind, int32_t, FormatDescriptor* d) {
  if (!name || nameLength <= 0 || !d) return StatusUnknownFormat;
  // A name in a fixed field is blank-padded.
  std::string wanted = Upper(std::string_view(name, static_cast<size_t>(nameLength)));
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  wanted.erase(wanted.find_last_not_of(' ') + 1);
  for (const KnownFormat& f : kFormats) {
    if (wanted != f.name || f.kind != kind) continue;
    // A name in the table that is switched off ends the search here and never falls through to the
    // list of names.
    if (!F().FormatKnown(f.name)) return StatusUnknownFormat;
    *d = FormatDescriptor{f.id, f.kind, f.id == FormatQuote ? F().QuoteMaxOutput() : f.maxOutput, 0};
    return 0;
  }
  if (kind != FormatKindFormat || !F().FormatKnown(wanted)) return StatusUnknownFormat;
  // An empty name takes number 0 without consulting the list, whose numbers start at 1; so its id
  // is 100 and the first listed name's is 101.
  const int32_t number = wanted.empty() ? 0 : F().FormatNameNumber(wanted);
  if (number < 0) return StatusUnknownFormat;
  *d = FormatDescriptor{kNamedFormatIds + number, kind, kNamedFormatMaxOutput, 0};
  return 0;
}

// NAME, then the width's digits, '.', then the decimals' digits; the name is letters,
// digits and '_' after an optional '$', and ends in a character that is no digit.
Status FormatSpecParse(const FormatSpecRequest* request, char* name32, int32_t* width, int32_t* decimals) {
  if (!request || !name32 || !width || !decimals || request->kind != FormatSpecText ||
      (request->length > 0 && !request->text))
    return StatusFailed;
  const std::string_view text(request->text ? request->text : "", request->length);
  const size_t dot = text.find('.');
  // Exactly one dot is required, even when no decimals follow it.
  if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos) return StatusFailed;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto word = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  // The width is the run of digits just before the dot: DATETIME19.2 splits into DATETIME, 19 and
  // 2, and 8.2 into an empty name, 8 and 2.
  size_t end = dot;
  while (end > 0 && digit(text[end - 1])) --end;
  const std::string_view name = text.substr(0, end), w = text.substr(end, dot - end), d = text.substr(dot + 1);
  // Only a leading '$' is skipped by the character check below, so one anywhere else is refused.
  const size_t start = !name.empty() && name[0] == '$' ? 1 : 0;
  if (name.size() > ColumnFormatMax || (start == 0 && !name.empty() && digit(name[0]))) return StatusFailed;
  for (size_t i = start; i < name.size(); ++i)
    if (!word(name[i])) return StatusFailed;
  for (char c : d)
    if (!digit(c)) return StatusFailed;
  // Gives -1 for a part left out and INT32_MIN for one out of range. The limit of five digits
  // keeps the sum from overflowing, and it counts leading zeros, so 000001 is refused.
  auto number = [](std::string_view s) -> int32_t {
    if (s.empty()) return -1;
    if (s.size() > 5) return INT32_MIN;
    int32_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v > 32767 ? INT32_MIN : v;
  };
  const int32_t wv = number(w), dv = number(d);
  if (wv == INT32_MIN || dv == INT32_MIN) return StatusFailed;
  // The name is blank-padded to the field's full length with no terminator. Outputs are touched
  // only from here on, after every check has passed.
  std::memset(name32, ' ', ColumnFormatMax);
  std::memcpy(name32, name.data(), name.size());
  *width = wv;
  *decimals = dv;
  return 0;
}

// Reads 1.5K as 1 + 5 * 0.1 = 1.5, times 1024 = 1536. A sign or an exponent is refused, and the
// value is set only on success.
bool ReadSize(std::string_view t, double* value) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  double scale = 1;
  if (!t.empty()) {
    switch (t.back()) {
      case 'K': case 'k': scale = 1024.0; break;
      case 'M': case 'm': scale = 1024.0 * 1024; break;
      case 'G': case 'g': scale = 1024.0 * 1024 * 1024; break;
      default: break;
    }
    // Just the letter goes, so in "5 K" the blank left after the 5 makes the loop below refuse the
    // text.
    if (scale != 1) t.remove_suffix(1);
  }
  if (t.empty()) return false;
  double v = 0, fraction = 0.1;
  bool point = false, digits = false;
  for (char c : t) {
    // A second point matches neither this branch nor the digits and fails the read.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        v += (c - '0') * fraction;
        fraction /= 10;
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  // A lone point gets this far without a digit.
  if (!digits) return false;
  *value = v * scale;
  return true;
}

Status ApplyNumericFormat(const NumericFormatRequest* r, int32_t formatId) {
  if (!r || !r->value || r->valueSize != sizeof(double) || (!r->text && r->textLength > 0)) return StatusFailed;
  // Writing is split off before the text is looked at as input, because here the value is the
  // input.
  if (formatId == FormatNlDatmOut || formatId == FormatDateTimeOut) {
    for (const KnownFormat& f : kFormats)
      if (f.id == formatId) F().CountFormatRead(f.name);
    return WriteDate(r);
  }
  std::string_view text(r->text ? r->text : "", r->textLength);
  // Width 0 means the whole text, and a width beyond the text's end changes nothing.
  if (r->width > 0 && r->width < text.size()) text = text.substr(0, r->width);
  // Counted before the text is read, so a text that turns out unreadable counts too.
  for (const KnownFormat& f : kFormats)
    if (f.id == formatId) F().CountFormatRead(f.name);
  double v = 0;
  bool ok = false;
  switch (formatId) {
    case FormatSizeKmg: ok = ReadSize(text, &v); break;
    case FormatNlDatm:
    case FormatDateTime: ok = ReadDateText(text, &v); break;
    default: return StatusUnknownFormat;
  }
  if (!ok) return StatusFormatUnreadable;
  *r->value = v;
  return 0;
}

Status ApplyCharacterFormat(int32_t formatId, const char* text, int32_t length, char* output, int32_t capacity,
                            int32_t* outputLength) {
  if (formatId != FormatQuote) return StatusUnknownFormat;
  if (length < 0 || (length > 0 && !text) || !output) return StatusFailed;
  const int64_t limit = std::min<int64_t>(std::max(capacity, 0), F().QuoteMaxOutput());
  int64_t n = 0;
  // Counts every character but stores only those that fit, so the length needed is known without a
  // second pass. The text ab"c needs 7: its 4 characters, one doubled quote and the two around it.
  auto put = [&](char c) {
    if (n < limit) output[n] = c;
    ++n;
  };
  put('"');
  for (int32_t i = 0; i < length; ++i) {
    put(text[i]);
    if (text[i] == '"') put('"');
  }
  put('"');
  // By now the output holds the part that fitted, while outputLength is left as it was.
  if (n > limit) return StatusFieldOverflow;
  if (outputLength) *outputLength = static_cast<int32_t>(n);
  return 0;
}

Status FormatNumber(int32_t width, int32_t style, const double* value, char* output, int32_t capacity,
                    int32_t* length) {
  if (!value || !output || style != NumberStyleWhole || width < 0 || width > capacity) return StatusFailed;
  char digits[64];
  // NaN and infinities are written as 0. A large double can need over 300 digits; snprintf then
  // returns the length it wanted, which the next check turns into an overflow.
  const int n = std::snprintf(digits, sizeof digits, "%.0f", std::isfinite(*value) ? *value : 0.0);
  if (n < 0 || n >= static_cast<int>(sizeof digits)) return StatusFieldOverflow;
  const int32_t w = width ? width : n;
  if (n > w) return StatusFieldOverflow;
  // Right-justified: 1234.6 in a width of 7 becomes three blanks and 1235.
  std::memset(output, ' ', static_cast<size_t>(w - n));
  std::memcpy(output + (w - n), digits, static_cast<size_t>(n));
  if (length) *length = w;
  return 0;
}

}  // namespace

// Only names switched off are stored, so making a format known again means removing it from the
// set.
void Files::SetFormatKnown(const std::string& name, bool known) {
  if (known) {
    unknownFormats_.erase(Upper(name));
  } else {
    unknownFormats_.insert(Upper(name));
  }
}

int64_t Files::FormatReads(const std::string& name) const {
  auto it = formatReads_.find(Upper(name));
  return it == formatReads_.end() ? 0 : it->second;
}

// Expects the name already in upper case, as LookupFormat passes it; the list's names are
// upper-cased as they are read.
int32_t Files::FormatNameNumber(const std::string& name) {
  if (!formatNamesRead_) {
    // Set before the read, so a list that can't be read is not tried again and every name then
    // gives -1.
    formatNamesRead_ = true;
    std::string text;
    if (sim_.ReadDataFile("formats.txt", &text)) {
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line counts even without a line break at its end.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A repeated name keeps its first number and uses none up: A, B, A, C gives A 1, B 2 and C
        // 3. Ids follow from these numbers, so inserting a line shifts those of the new names
        // after it.
        formatNames_.emplace(Upper(line), static_cast<int32_t>(formatNames_.size()) + 1);
      }
    }
  }
  auto it = formatNames_.find(name);
  return it == formatNames_.end() ? -1 : it->second;
}

void BindFormatServices(Sim& sim) {
  sim.Bind<host::svc::HostLookupFormat>(&LookupFormat);
  sim.Bind<host::svc::HostFormatSpecParse>(&FormatSpecParse);
  sim.Bind<host::svc::HostApplyNumericFormat>(&ApplyNumericFormat);
  sim.Bind<host::svc::HostApplyCharacterFormat>(&ApplyCharacterFormat);
  sim.Bind<host::svc::HostFormatNumber>(&FormatNumber);
}

}  // namespace sim
