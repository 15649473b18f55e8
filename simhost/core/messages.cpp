/*
 * Turns a printf-like format and a list of typed inserts into text, and keeps the message and
 * status texts read from line-based catalogs. Formatting walks the format once, taking inserts
 * strictly in order, and gives up at the first directive it can't honour. Catalog texts are held
 * as views in tables sorted by key, so lookups are binary searches and every change must keep that
 * order. Changes go through Own, which first gives this object tables no one else holds; lookups
 * read whatever tables are there.
 */
#include "simhost/core/messages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace sim {

namespace {

// %f and %g take six digits unless told otherwise, at most kMaxPrecision; the largest
// double in fixed notation takes 309 digits.
constexpr int kDefaultPrecision = 6;
constexpr int kMaxPrecision = 20;
// The longest fixed text is a sign, 309 digits, a point and 20 decimals, 331 characters, so 340
// hold it.
constexpr size_t kMaxRealText = 320 + kMaxPrecision;

// A field of blanks alone comes out empty; leading and inner blanks stay.
std::string TrimRight(const char* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(p, n);
}

// Starts from a fresh result, so text and log class gathered before the bad directive are dropped
// and the caller gets only the reason.
Formatted Refuse(std::string why) {
  Formatted f;
  f.problem = std::move(why);
  return f;
}

const char* KindName(uint32_t kind) {
  switch (kind) {
    case InsertText: return "counted text";
    case InsertCString: return "text";
    case InsertField: return "padded field";
    case InsertInteger: return "integer";
    case InsertCounted: return "counted name";
    case InsertReal: return "real number";
    case InsertHex: return "unsigned integer";
    default: return "unknown insert";
  }
}

// The insert carries the double's bits in its integer member. They are copied out rather than
// converted: a cast would turn the bit pattern into a number of its own.
double RealOf(const Insert& in) {
  double value = 0;
  std::memcpy(&value, &in.integer, sizeof value);
  return value;
}

// A double as %f, %g or %r writes it.  %r is the shortest text that reads back to the
// same double, its exponent (when it has one) without a '+'.
bool RealText(char conv, int precision, double value, std::string& out) {
  char digits[kMaxRealText];
  std::to_chars_result r{};
  if (conv == 'r') {
    r = std::to_chars(digits, digits + sizeof digits, value);
  } else {
    const auto form = conv == 'f' ? std::chars_format::fixed : std::chars_format::general;
    // A negative precision means the format gave none. "%.f" arrives here as 0, not as the
    // default, and so writes 2.5 as "2".
    r = std::to_chars(digits, digits + sizeof digits, value, form, precision < 0 ? kDefaultPrecision : precision);
  }
  if (r.ec != std::errc()) return false;
  out.assign(digits, r.ptr);
  // Only the plus goes: 1e+22 becomes 1e22, while 1e-07 stays as it is.
  if (conv == 'r')
    if (const size_t plus = out.find("e+"); plus != std::string::npos) out.erase(plus + 1, 1);
  return true;
}

// Fills on the left only, and text already as wide as asked is written whole, never cut.
void Pad(std::string& out, const std::string& text, int width, char fill) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) out.append(width - text.size(), fill);
  out += text;
}

}  // namespace

Formatted FormatWithInserts(std::string_view format, std::span<const Insert> inserts) {
  Formatted out;
  size_t next = 0;
  size_t i = 0;
  // A leading %Nz selects the message class of a log line.
  if (format.size() >= 3 && format[0] == '%' && std::isdigit(static_cast<unsigned char>(format[1])) &&
      format[2] == 'z') {
    // One digit only: "%3zHello" gives class 3 and the text "Hello". Anywhere but at the start, z
    // is an unknown directive.
    out.logClass = format[1] - '0';
    i = 3;
  }
  // Hands out the next insert if its kind is one the directive accepts. On null the reason is in
  // out.problem, which callers pass to Refuse; the position moves only on a match.
  auto take = [&](const char* directive, std::initializer_list<uint32_t> kinds) -> const Insert* {
    if (next >= inserts.size()) {
      out.problem = std::string("directive ") + directive + " has no insert";
      return nullptr;
    }
    const Insert& in = inserts[next];
    for (uint32_t k : kinds)
      if (in.kind == k) {
        ++next;
        return &in;
      }
    out.problem = std::string("directive ") + directive + " given a " + KindName(in.kind);
    return nullptr;
  };
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out.text += c;
      ++i;
      continue;
    }
    // Remembers where the '%' stands, so that error texts can quote the directive as written.
    size_t start = i++;
    if (i >= format.size()) return Refuse("format ends inside a directive");
    if (format[i] == '%') {
      out.text += '%';
      ++i;
      continue;
    }
    int width = -1;
    bool star = false;
    // A leading zero is taken as the fill flag before the width is read, so "%08x" has zeros set
    // and width 8. Conversions other than x and X refuse it further down.
    const bool zeros = format[i] == '0';
    if (zeros) ++i;
    if (i >= format.size()) return Refuse("format ends inside a directive");
    // Unlike printf, the star takes no insert for a width: the length comes with the counted text
    // itself.
    if (format[i] == '*') {
      star = true;
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(format[i]))) {
      width = 0;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        width = width * 10 + (format[i] - '0');
        // Checked after each digit, so the value can't overflow however many digits follow: it is
        // at most 4096 before the next one, hence 40969 after it.
        if (width > 4096) return Refuse("directive width too large");
        ++i;
      }
    }
    int precision = -1;
    if (!star && i < format.size() && format[i] == '.') {
      // A point with no digits after it means precision 0.
      precision = 0;
      while (++i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        precision = precision * 10 + (format[i] - '0');
        if (precision > kMaxPrecision) return Refuse("directive precision too large");
      }
    }
    if (i >= format.size()) return Refuse("format ends inside a directive");
    char conv = format[i++];
    // %ll: a 64-bit integer, written as %d writes it.
    if (conv == 'l' && i < format.size() && format[i] == 'l') {
      // From here on it is a plain integer directive, width included. A single l isn't rewritten
      // and ends as unknown.
      conv = 'd';
      ++i;
    }
    std::string directive(format.substr(start, i - start));
    if (star && conv != 's') return Refuse("unknown directive " + directive);
    const bool real = conv == 'f' || conv == 'g' || conv == 'r';
    // %r always writes the shortest exact text, so a precision makes no sense for it, nor for
    // anything that isn't a real number.
    if (precision >= 0 && (!real || conv == 'r')) return Refuse("unknown directive " + directive);
    if (zeros && conv != 'x' && conv != 'X') return Refuse("unknown directive " + directive);
    switch (conv) {
      case 'b': {
        if (width <= 0) return Refuse("directive " + directive + " needs a width");
        const Insert* in = take(directive.c_str(), {InsertField});
        if (!in) return Refuse(out.problem);
        // The width comes from the format, which may be the catalog's: never read past the field.
        if (in->length < width)
          return Refuse("directive " + directive + " given a field of " + std::to_string(in->length) + " bytes");
        // Takes the first width bytes, then drops trailing blanks: "%8b" on "ABC" and five blanks
        // writes "ABC". A longer field is cut to the width.
        out.text += TrimRight(static_cast<const char*>(in->pointer), static_cast<size_t>(width));
        break;
      }
      case 's': {
        // With a star only counted text will do; a plain %s also takes text ended by a zero byte.
        const Insert* in = star ? take(directive.c_str(), {InsertText}) : take(directive.c_str(), {InsertCString, InsertText});
        if (!in) return Refuse(out.problem);
        const char* p = static_cast<const char*>(in->pointer);
        if (in->kind == InsertCString) {
          // A null pointer writes nothing, and so does counted text that is null or has no
          // positive length.
          out.text += p ? p : "";
        } else if (in->length > 0 && p) {
          out.text.append(p, static_cast<size_t>(in->length));
        }
        break;
      }
      case 'd':
      case 'i': {
        const Insert* in = take(directive.c_str(), {InsertInteger});
        if (!in) return Refuse(out.problem);
        std::string digits = std::to_string(in->integer);
        if (width > 0 && digits.size() < static_cast<size_t>(width)) out.text.append(width - digits.size(), ' ');
        out.text += digits;
        break;
      }
      case 'f':
      case 'g':
      case 'r': {
        const Insert* in = take(directive.c_str(), {InsertReal});
        if (!in) return Refuse(out.problem);
        std::string digits;
        if (!RealText(conv, precision, RealOf(*in), digits))
          return Refuse("directive " + directive + " given a number too large to write");
        Pad(out.text, digits, width, ' ');
        break;
      }
      case 'x':
      case 'X': {
        const Insert* in = take(directive.c_str(), {InsertHex});
        if (!in) return Refuse(out.problem);
        // A 64-bit value has at most 16 hexadecimal digits. Negative integers are written as their
        // unsigned pattern, so -1 gives sixteen f's.
        char digits[17];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(in->integer), 16);
        std::string text(digits, r.ptr);
        if (conv == 'X')
          for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Pad(out.text, text, width, zeros ? '0' : ' ');
        break;
      }
      case 'u': {
        const Insert* in = take(directive.c_str(), {InsertCounted});
        if (!in) return Refuse(out.problem);
        const auto* name = static_cast<const CountedName*>(in->pointer);
        int n = name ? name->length : 0;
        // The length is read from the record behind the pointer, so it is checked before any of
        // the name is read.
        if (n < 0 || n > 32) return Refuse("counted name of length " + std::to_string(n));
        out.text.append(name->text, static_cast<size_t>(n));
        break;
      }
      default:
        return Refuse("unknown directive " + directive);
    }
  }
  // Reached only when every directive was honoured. Inserts left over are no error.
  out.ok = true;
  return out;
}

// Copy on write: tables with another holder are copied before the change, so that holder goes on
// seeing the old texts. With no tables yet, empty ones are made.
Messages::Tables& Messages::Own() {
  if (!tables_ || tables_.use_count() > 1) tables_ = std::make_shared<Tables>(tables_ ? *tables_ : Tables{});
  return *tables_;
}

void Messages::Put(Table& table, uint64_t key, std::string text) {
  // The table holds only a view, so the text itself must first go where the tables keep it.
  const std::string_view kept = Own().Keep(std::move(text));
  auto at = std::lower_bound(table.begin(), table.end(), key);
  if (at != table.end() && at->key == key) at->text = kept;
  else table.insert(at, Keyed{key, kept});
}

// A key that isn't there is no error, though shared tables are copied even then.
void Messages::Remove(int32_t set, int32_t id) {
  Table& table = Own().texts;
  auto at = std::lower_bound(table.begin(), table.end(), Key(set, id));
  if (at != table.end() && at->key == Key(set, id)) table.erase(at);
}

std::optional<std::string_view> Messages::Find(const Table& table, uint64_t key) {
  auto at = std::lower_bound(table.begin(), table.end(), key);
  if (at == table.end() || at->key != key) return std::nullopt;
  return at->text;
}

// A bad line doesn't stop the load: the good lines are merged all the same, the result is false,
// and the error names the first bad line. With lasting set, the texts point straight into the
// caller's bytes, which must then outlive the tables.
bool Messages::Load(std::string_view catalog, MessagesError* error, bool lasting) {
  Tables& tables = Own();
  if (!lasting) catalog = tables.Keep(std::string(catalog));
  bool ok = true;
  int lineNumber = 0;
  auto bad = [&](const char* why) {
    if (ok && error) *error = MessagesError{lineNumber, why};
    ok = false;
  };
  // A whole field as a number of that base; nothing else.
  auto number = [](std::string_view field, auto& out, int base) {
    // Reading must use up the whole field, so "12a", an empty field and a number too large for its
    // type are refused.
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out, base);
    return !field.empty() && ec == std::errc() && end == field.data() + field.size();
  };
  // Read in the file's order, then sorted; of two lines of one key the later holds.
  Table texts, statusTexts;
  size_t pos = 0;
  while (pos < catalog.size()) {
    size_t end = catalog.find('\n', pos);
    if (end == std::string_view::npos) end = catalog.size();
    std::string_view line = catalog.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so that reported numbers match the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') continue;
    // Cuts at a single blank and leaves the rest in line. After two calls line is the text, with
    // any further blanks kept: "3 7  Hi" leaves " Hi".
    auto field = [&line]() {
      size_t sp = line.find(' ');
      std::string_view f = line.substr(0, sp);
      line = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
      return f;
    };
    std::string_view first = field();
    std::string_view second = field();
    if (first == "status") {
      uint32_t code = 0;
      if (second.size() < 3 || second[0] != '0' || (second[1] != 'x' && second[1] != 'X') ||
          !number(second.substr(2), code, 16)) {
        bad("a status text needs a hexadecimal status (status 0x8000480c text)");
        continue;
      }
      // Masked here as StatusText masks its argument, so statuses that differ only outside the
      // mask share one text.
      statusTexts.push_back(Keyed{code & StatusCodeMask, line});
      continue;
    }
    int32_t set = 0, id = 0;
    if (!number(first, set, 10) || !number(second, id, 10)) {
      bad("not a message line (set id text, status 0x... text, or # comment)");
      continue;
    }
    texts.push_back(Keyed{Key(set, id), line});
  }
  auto merge = [](Table& read, Table& into) {
    // The sort must be stable: equal keys keep the file's order, so the last of a run is the later
    // line. Of "3 7 old" and "3 7 new" only "new" goes in, also replacing a text from an earlier
    // load.
    std::stable_sort(read.begin(), read.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (size_t i = 0; i < read.size(); ++i) {
      if (i + 1 < read.size() && read[i + 1].key == read[i].key) continue;
      auto at = std::lower_bound(into.begin(), into.end(), read[i].key);
      if (at != into.end() && at->key == read[i].key) at->text = read[i].text;
      else into.insert(at, read[i]);
    }
  };
  merge(texts, tables.texts);
  merge(statusTexts, tables.statusTexts);
  return ok;
}

std::optional<std::string_view> Messages::Text(int32_t set, int32_t id) const {
  return tables_ ? Find(tables_->texts, Key(set, id)) : std::nullopt;
}

std::optional<std::string_view> Messages::StatusText(uint32_t status) const {
  return tables_ ? Find(tables_->statusTexts, status & StatusCodeMask) : std::nullopt;
}

}  // namespace sim
