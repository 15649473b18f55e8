/*
 * Reads, writes and applies registry contents kept as text: a version line, [key] headers and
 * value lines. Text is parsed into a RegistryFile of sections in file order, which can be
 * imported, compared, uninstalled or written back; an export goes the other way, walking a
 * snapshot's rows depth first into such a file or straight into blocks of text. The two directions
 * mirror each other in escapes, type names and number formats, so a change to one needs its match
 * in the other. Imports and removals check write access first, then run as one change of the
 * registry. The last functions fill a store from a seed file, with the reading and the filling
 * sharing one parsed seed.
 */
#include "simhost/registry/registry_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "simhost/core/data.h"

namespace sim {

namespace {

// The parser compares the first line that is neither blank nor a comment with the whole of this
// text, number included, and both writers begin with it. A changed number therefore makes files
// written before unreadable.
constexpr std::string_view kHeader = "ZOLXREG 1";

struct TypeName {
  int32_t type;
  std::string_view name;
};
// Searched both ways: by name when reading a value line, by number when writing one. The longest
// name has 8 letters, and with its colon gives the 9 bytes that WriteValue makes room for; a
// longer name here needs that figure raised too.
constexpr TypeName kTypes[] = {{RegistryBinary, "binary"},     {RegistryDouble, "double"},
                               {RegistryString, "string"},     {RegistryUnsigned, "unsigned"},
                               {RegistrySigned, "signed"},     {RegistryLink, "link"}};

// Takes both cases, since headers are written with upper-case digits and data with lower-case
// ones. The -1 must be tested for before the result is combined into a byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes from 0x80 up are not counted as controls, so UTF-8 text is written unescaped.
constexpr bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The result is a view into the same text. A '\r' goes from the end alone, which makes lines
// ending in "\r\n" read like those ending in "\n".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Shifts rather than copies memory, so the result does not depend on the host's byte order:
// 0x12345678 in 4 bytes gives 78 56 34 12.
std::string LittleEndian(uint64_t v, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) out[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// Starts from the last byte, the most significant: 78 56 34 12 gives 0x12345678. Empty data gives
// 0, and of data longer than 8 bytes the first 8 count, as the later ones are shifted out.
uint64_t FromLittleEndian(std::string_view data) {
  uint64_t v = 0;
  for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

// ---- reading ----

// A quoted text at s[*p]; *p ends after the closing quote.
bool ReadQuoted(std::string_view s, size_t* p, std::string* out, std::string* problem) {
  if (*p >= s.size() || s[*p] != '"') {
    *problem = "expected a quoted text";
    return false;
  }
  // The output is filled as the text is read, so after a failure it may hold a part of it.
  out->clear();
  for (size_t i = *p + 1; i < s.size(); ++i) {
    // The plain run up to the next quote or escape, at once.
    const size_t stop = s.find_first_of("\"\\", i);
    out->append(s, i, (stop == std::string_view::npos ? s.size() : stop) - i);
    if (stop == std::string_view::npos) break;
    i = stop;
    if (s[i] == '"') {
      *p = i + 1;
      return true;
    }
    // A backslash as the last character has nothing to escape; it ends the loop and is reported as
    // a missing closing quote.
    if (++i >= s.size()) break;
    if (s[i] == '\\' || s[i] == '"') {
      *out += s[i];
    } else if (s[i] == 'x' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      *out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      // Skips the first digit and lands on the second; the loop's own step then passes it.
      i += 2;
    } else {
      *problem = std::string("unknown escape \\") + s[i];
      return false;
    }
  }
  *problem = "a quoted text has no closing quote";
  return false;
}

// Turns the text after "type:" into the bytes the registry holds: texts as they are once
// unescaped, doubles as 8 little-endian bytes, 32-bit numbers as 4. Spaces after the colon are
// accepted in binary data, where each pair is trimmed, but make a quoted text or a number fail.
bool ReadData(int32_t type, std::string_view text, std::string* out, std::string* problem) {
  switch (type) {
    case RegistryString:
    case RegistryLink: {
      size_t p = 0;
      if (!ReadQuoted(text, &p, out, problem)) return false;
      // The whole text must be used up, so that "a"b is an error rather than the text a.
      if (p != text.size()) {
        *problem = "text after the closing quote";
        return false;
      }
      return true;
    }
    case RegistryBinary: {
      out->clear();
      // "binary:" with nothing after it is a value of zero bytes, not an error.
      if (text.empty()) return true;
      // Leaves by a return alone: "0a, ff" gives the bytes 0a ff, while "0a," leaves an empty last
      // pair and fails.
      for (size_t start = 0;;) {
        size_t end = text.find(',', start);
        std::string_view pair = Trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (pair.size() != 2 || HexValue(pair[0]) < 0 || HexValue(pair[1]) < 0) {
          *problem = "binary data must be pairs of hexadecimal digits between commas";
          return false;
        }
        *out += static_cast<char>(HexValue(pair[0]) * 16 + HexValue(pair[1]));
        if (end == std::string_view::npos) return true;
        start = end + 1;
      }
    }
    case RegistryDouble: {
      double d = 0;
      // from_chars ignores the locale and takes neither leading spaces nor a '+'. It may stop
      // early, as at the x of "1.5x", so the end is compared as well as the error code.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        *problem = "not a number: " + std::string(text);
        return false;
      }
      *out = LittleEndian(std::bit_cast<uint64_t>(d), 8);
      return true;
    }
    // Read into 64 bits so that a number too large for 32 is seen: 4294967296 parses without an
    // error and is then refused by the comparison with UINT32_MAX.
    case RegistryUnsigned: {
      uint64_t v = 0;
      // from_chars does not take a "0x" prefix itself, so it is cut off first. A bare "0x" is too
      // short to count as hexadecimal; it is read as decimal, stops at the x and fails.
      bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
      std::string_view digits = hex ? text.substr(2) : text;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || v > UINT32_MAX) {
        *problem = "not an unsigned 32-bit number: " + std::string(text);
        return false;
      }
      *out = LittleEndian(v, 4);
      return true;
    }
    case RegistrySigned: {
      int64_t v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < INT32_MIN || v > INT32_MAX) {
        *problem = "not a signed 32-bit number: " + std::string(text);
        return false;
      }
      *out = LittleEndian(static_cast<uint32_t>(static_cast<int32_t>(v)), 4);
      return true;
    }
  }
  // ReadValue passes types found in kTypes, and each of those has a case above that returns, so no
  // message is set here.
  return false;
}

// Expects a trimmed line that begins with '['. The section's key is built name by name, so after a
// failure it may hold the names before the faulty one.
bool ReadHeader(std::string_view line, RegistryFileSection* section, std::string* problem) {
  if (line.size() < 2 || line.back() != ']') {
    *problem = "a key header must end with ]";
    return false;
  }
  std::string_view body = line.substr(1, line.size() - 2);
  // A '-' right after the bracket marks a deletion, which is why a key name that begins the path
  // with one is written as %2D.
  section->remove = !body.empty() && body.front() == '-';
  if (section->remove) body.remove_prefix(1);
  section->key = RegistryKeyPath{};
  section->key.names.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), '\\')) + 1);
  // The path is split at backslashes before its % codes are decoded, so %5C puts a backslash into
  // a name instead of dividing it. An empty body, as in "[]", skips the loop and leaves no names.
  for (size_t start = 0; !body.empty();) {
    size_t end = body.find('\\', start);
    std::string_view encoded = body.substr(start, end == std::string_view::npos ? end : end - start);
    std::string name;
    for (size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] != '%') {
        const size_t stop = std::min(encoded.find('%', i), encoded.size());
        name.append(encoded, i, stop - i);
        // One short of the '%', or of the end, because the loop steps forward next. The stop is
        // past i, as the character at i is not a '%'.
        i = stop - 1;
      } else if (i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
        name += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
        i += 2;
      } else {
        *problem = "a % in a key name must be followed by two hexadecimal digits";
        return false;
      }
    }
    // The last argument tells AppendKeyName whether this is the path's first name, the place where
    // a root can stand. An empty name, as between two backslashes, is passed on for it to judge.
    if (AppendKeyName(section->key, name, start == 0) != 0) {
      *problem = "not a key name: \"" + name + "\"";
      return false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Checked once the path is complete, as the limit is on the whole of it and not on a single
  // name.
  if (CheckKeyPath(section->key) != 0) {
    *problem = "the key path is longer than " + std::to_string(RegistryPathMax) + " bytes";
    return false;
  }
  if (section->remove && section->key.names.empty()) {
    *problem = "a registry root cannot be deleted";
    return false;
  }
  return true;
}

// Reads @=type:data or "name"=type:data, with "-" in place of type:data for a deletion. The line
// must not be empty, since its first character is looked at straight away; ParseRegistryFile skips
// empty lines before this.
bool ReadValue(std::string_view line, RegistryFileValue* value, std::string* problem) {
  size_t p = 0;
  RegistryValueData& v = value->value;
  if (line.front() == '@') {
    v.name = RegistryDefaultValue;
    p = 1;
  } else if (line.front() == '"') {
    if (!ReadQuoted(line, &p, &v.name, problem)) return false;
  } else {
    *problem = "expected a [key] header or a value line";
    return false;
  }
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  if (p >= line.size() || line[p] != '=') {
    *problem = "expected = after the value name";
    return false;
  }
  std::string_view rest = Trim(line.substr(p + 1));
  value->remove = rest == "-";
  if (!value->remove) {
    // The first colon divides type from data, so colons inside a quoted text stay part of it.
    // Without a colon the whole rest is taken as the name, and the test below refuses it.
    size_t colon = rest.find(':');
    std::string_view typeName = rest.substr(0, colon);
    auto known = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& t) { return t.name == typeName; });
    if (colon == std::string_view::npos || known == std::end(kTypes)) {
      *problem = "expected type:data with a type of binary, double, string, unsigned, signed or link";
      return false;
    }
    v.type = known->type;
    if (!ReadData(v.type, rest.substr(colon + 1), &v.data, problem)) return false;
  }
  // A deletion has no type or data of its own; its name is checked as if it were an empty binary
  // value.
  if (CheckValue(v.name, value->remove ? RegistryBinary : v.type, v.data) != 0) {
    *problem = "not a value name: \"" + v.name + "\"";
    return false;
  }
  return true;
}

// ---- writing ----
//
// Each piece is written into room made at once for the most it can take (every byte
// escaped), so that a value line costs two size changes of the text rather than an append
// for each piece and a check for each byte.

// Bytes written as they are: in a quoted text, in a header's name.
constexpr auto kPlainQuoted = [] {
  std::array<bool, 256> plain{};
  // Quotes and backslashes have a meaning to ReadQuoted. Control bytes must be escaped because a
  // raw newline would end the line for the parser.
  for (int c = 0; c < 256; ++c) plain[c] = !IsControl(static_cast<unsigned char>(c)) && c != '\\' && c != '"';
  return plain;
}();
constexpr auto kPlainInHeader = [] {
  std::array<bool, 256> plain{};
  // A '%' must be escaped because ReadHeader would take it as the start of a code.
  for (int c = 0; c < 256; ++c) plain[c] = !IsControl(static_cast<unsigned char>(c)) && c != '%' && c != ']';
  return plain;
}();

// Room for `most` bytes at the end of `out`; Written gives back what was not used.
char* Room(std::string& out, size_t most) {
  // Kept as an offset because resize may move the text. The pointer returned holds until the text
  // changes size again, so no other append may come between Room and Written.
  const size_t at = out.size();
  out.resize(at + most);
  return out.data() + at;
}
void Written(std::string& out, const char* end) { out.resize(static_cast<size_t>(end - out.data())); }

char* PutText(char* to, std::string_view text) {
  // An empty view may have a null pointer, which memcpy must not be given even for a size of 0.
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

char* PutHex(char* to, unsigned char c, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  to[0] = digits[c >> 4];
  to[1] = digits[c & 15];
  return to + 2;
}

// At most 2 + 4 n bytes.
char* PutQuoted(char* to, std::string_view text) {
  *to++ = '"';
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (kPlainQuoted[c]) {
      *to++ = byte;
    } else if (IsControl(c)) {
      // The longest case, and the reason for the bound of 4 bytes for each one: a newline becomes
      // \x0a, where a quote or a backslash takes 2.
      to = PutHex(PutText(to, "\\x"), c, false);
    } else {
      *to++ = '\\';
      *to++ = byte;
    }
  }
  *to++ = '"';
  return to;
}

// A key name as a header writes it after `body`, the path so far.
void AppendHeaderName(std::string& body, std::string_view name) {
  // True only where no root label and no name stand before this one. After a label, a leading '-'
  // cannot be mistaken for a deletion and stays plain.
  const bool first = body.empty();
  // One byte for the separator and 3 for each byte of the name, if all of them become % codes.
  char* to = Room(body, 1 + 3 * name.size());
  if (!first) *to++ = '\\';
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A '-' first would read as a deletion.
    if (kPlainInHeader[c] && !(c == '-' && first && i == 0)) {
      *to++ = name[i];
    } else {
      *to++ = '%';
      to = PutHex(to, c, true);
    }
  }
  Written(body, to);
}

// A header's path as written, kept as a walk goes down and up the tree.
class HeaderPath {
 public:
  HeaderPath(RegistryView view, const std::vector<std::string>& names) : text_(RootLabelOf(view)) {
    for (const auto& name : names) push_back(name);
  }
  // Tells of names, not of text: a path holding just a root's label is empty. WalkSections relies
  // on this to leave out a root that has no values.
  bool empty() const { return ends_.empty(); }
  void push_back(std::string_view name) {
    // Noted before the separator is added, so that pop_back takes away the backslash along with
    // the name.
    ends_.push_back(text_.size());
    AppendHeaderName(text_, name);
  }
  // Cuts the text back rather than building it anew, so going up costs the same at any depth.
  // There must be a name to remove.
  void pop_back() {
    text_.resize(ends_.back());
    ends_.pop_back();
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<size_t> ends_;  // the text's size before each name
};

void WriteHeader(std::string& out, std::string_view path, bool remove) {
  // The path comes already escaped, so its size is exact; the 4 are for "[-" and "]\n".
  char* to = Room(out, path.size() + 4);
  to = PutText(to, remove ? "[-" : "[");
  to = PutText(to, path);
  Written(out, PutText(to, "]\n"));
}

std::string_view TypeNameOf(int32_t valueType) {
  const auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& t) { return t.type == valueType; });
  // A type not in the table is written as binary, which agrees with the default cases of DataRoom
  // and PutData: its bytes come out as pairs of digits.
  return type == std::end(kTypes) ? "binary" : type->name;
}

// The most a datum's text takes after its type name.
size_t DataRoom(int32_t valueType, size_t size) {
  constexpr size_t kNumber = 32;  // a double's shortest text, a 32-bit number's
  switch (valueType) {
    case RegistryString:
    case RegistryLink: return 2 + 4 * size;
    case RegistryDouble:
    case RegistryUnsigned:
    case RegistrySigned: return kNumber;
    // Two digits and a comma for each byte; the comma that the first byte does not need is left
    // over.
    default: return 3 * size;
  }
}

// At most 9 + DataRoom bytes.
char* PutData(char* to, int32_t valueType, std::string_view data) {
  to = PutText(to, TypeNameOf(valueType));
  *to++ = ':';
  switch (valueType) {
    case RegistryString:
    case RegistryLink: return PutQuoted(to, data);
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so an export followed by an import keeps the value. The 32 matches kNumber in DataRoom.
    case RegistryDouble: return std::to_chars(to, to + 32, std::bit_cast<double>(FromLittleEndian(data))).ptr;
    case RegistryUnsigned: {
      const auto v = static_cast<uint32_t>(FromLittleEndian(data));
      to = PutText(to, "0x");
      // From the highest byte down and with leading zeros, so 10 is written as 0x0000000a.
      for (int shift = 24; shift >= 0; shift -= 8) to = PutHex(to, static_cast<unsigned char>(v >> shift), false);
      return to;
    }
    case RegistrySigned:
      return std::to_chars(to, to + 32, static_cast<int32_t>(static_cast<uint32_t>(FromLittleEndian(data)))).ptr;
    default:
      for (size_t i = 0; i < data.size(); ++i) {
        if (i) *to++ = ',';
        to = PutHex(to, static_cast<unsigned char>(data[i]), false);
      }
      return to;
  }
}

void WriteValue(std::string& out, std::string_view name, int32_t type, std::string_view data, bool remove) {
  // The parts in order: the quoted name, '=', the '-' or the type with its data, and the newline.
  // PutQuoted and PutData do not check for room, so a change to what they write must be followed
  // here and in DataRoom.
  char* to = Room(out, (2 + 4 * name.size()) + 1 + (remove ? 1 : 9 + DataRoom(type, data.size())) + 1);
  if (name == RegistryDefaultValue) {
    *to++ = '@';
  } else {
    to = PutQuoted(to, name);
  }
  *to++ = '=';
  if (remove) {
    *to++ = '-';
  } else {
    to = PutData(to, type, data);
  }
  *to++ = '\n';
  Written(out, to);
}

// The sections of an export of sorted rows, depth first: `section(names, key)` with the
// key's names below its root.  A root needs no section of its own to exist.
template <class Path, class Section>
void WalkSections(const RegistryRows& rows, size_t at, Path& path, Section& section) {
  const RegistryRows::Key& key = rows.KeyAt(at);
  // Called before the subkeys are walked, so a key stands above the keys below it in the file. A
  // key without values still gets its header, unless it is a root, because otherwise it would be
  // lost.
  if (!path.empty() || key.valueCount > 0) section(path, key);
  // A key's subkeys lie next to each other in the rows, so a first index and a count describe
  // them.
  const size_t end = key.subkeys + key.subkeyCount;
  for (size_t sub = key.subkeys; sub < end; ++sub) {
    // A large key's subkeys, their values and texts lie apart: what the walk reads a few
    // subkeys on is asked for now, so that the reads overlap rather than wait in turn.
    if (sub + 8 < end) {
      const RegistryRows::Key& ahead = rows.KeyAt(sub + 8);
      __builtin_prefetch(rows.Text().data() + ahead.name);
      if (ahead.valueCount > 0) __builtin_prefetch(&rows.ValueAt(ahead.values));
    }
    if (sub + 4 < end) {
      const RegistryRows::Key& near = rows.KeyAt(sub + 4);
      if (near.valueCount > 0) __builtin_prefetch(rows.Text().data() + rows.ValueAt(near.values).name);
    }
    // Each push is undone by the pop after the recursion, so the path a section is given is right
    // during that call only; what it wants to keep it must copy.
    path.push_back(rows.Name(rows.KeyAt(sub)));
    WalkSections(rows, sub, path, section);
    path.pop_back();
  }
}

// The rows and the path of what an export of `key` writes.
Status ExportRows(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, const RegistryRows** rows,
                  RegistryKeyPath* path) {
  // Fills the path that the headers are written from; when it fails, *rows is left as it was.
  if (Status s = registry.Spelled(key, path)) return s;
  return registry.LentSnapshot(key, !keyOnly, true, rows);
}

// A header without a root whose first name is spelled as a root's.
bool LooksLikeRoot(const RegistryKeyPath& key) {
  constexpr std::string_view kRootPrefix = "HKEY_";
  // Merged here means that the header named no root. The size is tested first, so that a shorter
  // name is not compared with the whole prefix.
  return key.view == RegistryView::Merged && !key.names.empty() && key.names.front().size() >= kRootPrefix.size() &&
         SameIgnoringCase(std::string_view(key.names.front()).substr(0, kRootPrefix.size()), kRootPrefix);
}

}  // namespace

// Stops at the first error and gives its line; *out then still holds the sections read before it.
// Warnings do not stop the reading.
bool ParseRegistryFile(std::string_view text, RegistryFile* out, RegistryFileError* error) {
  *out = RegistryFile{};
  // A UTF-8 byte order mark, as some editors write, would otherwise make the first line differ
  // from the header.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNo = 0;
  bool headerSeen = false;
  std::string problem;
  // Takes lineNo by reference, so an error names the line being read when it is called.
  auto fail = [&](std::string message) {
    *error = RegistryFileError{lineNo, std::move(message)};
    return false;
  };
  // The bound is <= so that a last line without a newline is read like any other. For the text
  // "a", end is 1 and start becomes 2, past the size, and the loop ends.
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers match those of an editor.
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    if (!headerSeen) {
      if (line != kHeader) {
        // A file with the right word but another number gets a message of its own, apart from text
        // that is no registry file at all.
        return fail(line.starts_with("ZOLXREG ") ? "unsupported registry file version"
                                                 : "not a registry file: it must begin with ZOLXREG 1");
      }
      headerSeen = true;
    } else if (line.front() == '[') {
      RegistryFileSection section;
      section.line = lineNo;
      if (!ReadHeader(line, &section, &problem)) return fail(problem);
      if (LooksLikeRoot(section.key))
        out->warnings.push_back({lineNo, "\"" + section.key.names.front() +
                                             "\" is no root the host has (" + RegistrySystemLabel + " or " +
                                             RegistryUserLabel + "): it is read as a key of that name"});
      out->sections.push_back(std::move(section));
    } else {
      if (out->sections.empty()) return fail("a value line before the first [key] header");
      RegistryFileValue value;
      value.line = lineNo;
      if (!ReadValue(line, &value, &problem)) return fail(problem);
      // Values belong to the header last read, so the order of lines in the file decides where
      // they go.
      RegistryFileSection& section = out->sections.back();
      if (section.remove) return fail("a value line under a deleted key");
      section.values.push_back(std::move(value));
    }
  }
  if (!headerSeen) {
    // Reached when there are no lines but blank ones and comments; the error then points to the
    // top rather than to the last line counted.
    lineNo = 1;
    return fail("not a registry file: it must begin with ZOLXREG 1");
  }
  return true;
}

// Writes the sections in the order they have, with an empty line before each. Warnings and line
// numbers are not written.
std::string WriteRegistryFile(const RegistryFile& file) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& section : file.sections) {
    out += '\n';
    HeaderPath path(section.key.view, section.key.names);
    WriteHeader(out, path.text(), section.remove);
    for (const auto& v : section.values) WriteValue(out, v.value.name, v.value.type, v.value.data, v.remove);
  }
  return out;
}

Status ExportRegistryFile(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, RegistryFile* out) {
  *out = RegistryFile{};
  const RegistryRows* lent = nullptr;
  RegistryKeyPath path;
  if (Status s = ExportRows(registry, key, keyOnly, &lent, &path)) return s;
  const RegistryRows& rows = *lent;
  // Starts with the exported key's own names, so each section carries its full path. These are
  // views into path and the rows, and both must stay alive during the walk; the section below
  // makes strings of them.
  std::vector<std::string_view> names(path.names.begin(), path.names.end());
  auto section = [&](const std::vector<std::string_view>& at, const RegistryRows::Key& k) {
    RegistryFileSection& added = out->sections.emplace_back();
    added.key.view = path.view;
    added.key.names.assign(at.begin(), at.end());
    for (size_t i = k.values; i < k.values + k.valueCount; ++i) {
      const RegistryRows::Value& v = rows.ValueAt(i);
      added.values.push_back(
          RegistryFileValue{RegistryValueData{std::string(rows.Name(v)), v.type, std::string(rows.Data(v))}, false, 0});
    }
  };
  WalkSections(rows, rows.top, names, section);
  return 0;
}

Status TakeRegistryExport(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, RegistryExport* out) {
  // Stays null if the key's spelling cannot be got. WriteRegistryExport follows this pointer
  // without a test, so it may be called only after a success here.
  out->rows = nullptr;
  return ExportRows(registry, key, keyOnly, &out->rows, &out->path);
}

// Hands the text to put block by block and returns its first nonzero result, or 0. The view given
// to put holds during the call only, since the block is cleared right after. A root without values
// is not counted in *sections.
int WriteRegistryExport(const RegistryExport& taken, const std::function<int(std::string_view)>& put,
                        size_t* sections) {
  const RegistryRows& rows = *taken.rows;
  // A block at a time: the text of a large export is never held whole.
  constexpr size_t kBlock = size_t{1} << 16;
  std::string block;
  // A block is handed over once it has reached kBlock, so it may grow past it by a line; twice the
  // size lets that happen without a new allocation, unless a line is very long.
  block.reserve(2 * kBlock);
  block += kHeader;
  block += '\n';
  *sections = 0;
  int error = 0;
  auto flush = [&](size_t least) {
    // After an error nothing more is given to put, yet the block is still cleared, so it does not
    // grow while the rest of a section is written.
    if (error == 0 && block.size() >= least) error = put(block);
    block.clear();
  };
  HeaderPath header(taken.path.view, taken.path.names);
  auto section = [&](const HeaderPath& at, const RegistryRows::Key& k) {
    // The walk cannot be stopped from here, so after an error it goes on through the keys that are
    // left with nothing done for them.
    if (error) return;
    ++*sections;
    block += '\n';
    WriteHeader(block, at.text(), false);
    for (size_t i = k.values; i < k.values + k.valueCount; ++i) {
      const RegistryRows::Value& v = rows.ValueAt(i);
      WriteValue(block, rows.Name(v), v.type, rows.Data(v), false);
      // Tested after each value, so that one key with very many values does not gather into a
      // single huge block.
      if (block.size() >= kBlock) flush(kBlock);
    }
    if (block.size() >= kBlock) flush(kBlock);
  };
  WalkSections(rows, rows.top, header, section);
  // The rest that did not fill a block. For an export without sections this is the header line
  // alone.
  if (!block.empty()) flush(1);
  return error;
}

Status ExportRegistryText(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, std::string* text,
                          size_t* sections) {
  RegistryExport taken;
  if (Status s = TakeRegistryExport(registry, key, keyOnly, &taken)) return s;
  // Cleared only once the export is taken, so a failure leaves the caller's text alone. The put
  // below returns 0 in each case, so the result of the writing needs no test.
  text->clear();
  WriteRegistryExport(
      taken,
      [&](std::string_view block) {
        text->append(block);
        return 0;
      },
      sections);
  return 0;
}

namespace {

// Merged stands for a header that names no root; the option says which registry such keys go to.
RegistryView ViewOf(const RegistryFileSection& section, const RegistryImport& options) {
  return section.key.view == RegistryView::Merged ? options.unprefixed : section.key.view;
}

// The section's key, in `scratch` where the file names no root: no copy per section.
const RegistryKeyPath& KeyOf(const RegistryFileSection& section, const RegistryImport& options,
                             RegistryKeyPath& scratch) {
  // Otherwise the result is the scratch itself, and the next call with the same scratch changes
  // it; one key must be done with before the next is asked for.
  if (ViewOf(section, options) == section.key.view) return section.key;
  scratch.view = options.unprefixed;
  scratch.names = section.key.names;
  return scratch;
}

// Sets the error and hands the status back, so that a caller can do both in one return.
Status Refused(RegistryFileError* error, int line, std::string message, Status status) {
  *error = RegistryFileError{line, std::move(message)};
  return status;
}

std::string Refusal(const RegistryKeyPath& key, Status s) {
  // Room for "0x", 8 digits and the closing zero, 11 characters in all.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(s));
  return "the registry refused " + KeyPathLabel(key) + " (" + code + ")";
}

// Every section may be written: its layer is, and a system one only with the option.
Status CheckAccess(const Registry& registry, const RegistryFile& file, const RegistryImport& options,
                   RegistryFileError* error) {
  for (const auto& section : file.sections) {
    // A section not meant for the system registry is judged by the user one. The system registry
    // needs both the option and a registry that allows writing, and the first section refused
    // gives the line of the error.
    const bool system = ViewOf(section, options) == RegistryView::System;
    if ((system && !options.systemWritable) || !registry.Writable(system ? RegistryView::System : RegistryView::User))
      return Refused(error, section.line, std::string("the ") + (system ? "system" : "user") + " registry is read-only",
                     StatusRegistryReadOnly);
  }
  return 0;
}

// Gives [key] for a null value, [key] @ for the default value and [key] "name" for another.
std::string ItemLabel(const RegistryKeyPath& key, const RegistryFileValue* value) {
  std::string label = "[" + KeyPathLabel(key) + "]";
  if (value) label += " " + (value->value.name == RegistryDefaultValue ? std::string("@") : "\"" + value->value.name + "\"");
  return label;
}

// The result points into the tree, so it holds until the tree is filled again.
const RegistryValueData* ValueNamed(const RegistryTree& tree, std::string_view name) {
  for (const auto& v : tree.values)
    if (reg::SameName(v.name, name)) return &v;
  return nullptr;
}

}  // namespace

Status ImportRegistryFile(Registry& registry, const RegistryFile& file, const RegistryImport& options,
                          RegistryFileError* error) {
  // Looked at for the whole file before the first change, so a read-only section far down is
  // reported without any work to undo.
  if (Status s = CheckAccess(registry, file, options, error)) return s;
  RegistryKeyPath scratch;
  // All of the file, or nothing of it.
  return registry.AsOneChange([&]() -> Status {
    registry.ExpectLookups(file.sections.size());
    // Sections act in file order on what the earlier ones left: a [-A] followed by [A] clears the
    // key and builds it anew.
    for (const auto& section : file.sections) {
      const RegistryKeyPath& key = KeyOf(section, options, scratch);
      Status s = 0;
      if (section.remove) {
        s = registry.RemoveAt(key, true);
        // A key that is already gone is what the file asks for, so importing the same file twice
        // works.
        if (s == StatusKeyNotFound) s = 0;
      } else {
        s = registry.CreatePath(key, nullptr);
      }
      // Told step by step while the change is still open, so calls made before a later failure do
      // not mean that their steps were kept.
      if (s == 0 && options.applied) options.applied((section.remove ? "deleted " : "") + ItemLabel(key, nullptr));
      int line = section.line;
      for (size_t i = 0; s == 0 && i < section.values.size(); ++i) {
        const RegistryFileValue& v = section.values[i];
        // An error from here on is reported at the value's own line rather than at its header's.
        line = v.line;
        if (v.remove) {
          s = registry.DeleteValueAt(key, v.value.name);
          if (s == StatusValueNotFound) s = 0;
        } else {
          s = registry.SetValueAt(key, v.value.name, v.value.type, v.value.data);
        }
        if (s == 0 && options.applied) options.applied((v.remove ? "deleted " : "") + ItemLabel(key, &v));
      }
      if (s != 0) return Refused(error, line, Refusal(key, s), s);
    }
    return 0;
  });
}

// Looks only at what the file names, so further keys and values in the registry do not count. The
// count returned is right even when difference is empty.
int CompareRegistryFile(const Registry& registry, const RegistryFile& file, const RegistryImport& options,
                        const std::function<void(const std::string&)>& difference) {
  int differences = 0;
  auto differ = [&](const std::string& what) {
    ++differences;
    if (difference) difference(what);
  };
  RegistryKeyPath scratch;
  RegistryTree tree;
  for (const auto& section : file.sections) {
    const RegistryKeyPath& key = KeyOf(section, options, scratch);
    // Any failure of the snapshot counts as a missing key, whatever its status.
    const bool there = registry.Snapshot(key, false, &tree) == 0;
    if (section.remove) {
      if (there) differ(ItemLabel(key, nullptr) + " is there");
      continue;
    }
    if (!there) {
      // A missing key is one difference, however many values the file gives it.
      differ(ItemLabel(key, nullptr) + " is missing");
      continue;
    }
    for (const auto& v : section.values) {
      const RegistryValueData* found = ValueNamed(tree, v.value.name);
      if (v.remove) {
        if (found) differ(ItemLabel(key, &v) + " is there");
      } else if (!found) {
        differ(ItemLabel(key, &v) + " is missing");
      } else if (found->type != v.value.type || found->data != v.value.data) {
        differ(ItemLabel(key, &v) + " is different");
      }
    }
  }
  return differences;
}

// Works in two passes: first the values the file sets, then the keys it names, as a key can go
// only once it is empty. Values are removed by name, whatever data they hold by now, and deletions
// in the file are not undone.
Status UninstallRegistryFile(Registry& registry, const RegistryFile& file, const RegistryImport& options,
                             RegistryFileError* error) {
  if (Status s = CheckAccess(registry, file, options, error)) return s;
  RegistryKeyPath scratch;
  return registry.AsOneChange([&]() -> Status {
    for (const auto& section : file.sections) {
      if (section.remove) continue;
      const RegistryKeyPath& key = KeyOf(section, options, scratch);
      for (const auto& v : section.values) {
        if (v.remove) continue;
        Status s = registry.DeleteValueAt(key, v.value.name);
        // Already gone is as good as removed, but it is not reported to applied.
        if (s == StatusValueNotFound || s == StatusKeyNotFound) continue;
        if (s != 0) return Refused(error, v.line, Refusal(key, s), s);
        if (options.applied) options.applied("removed " + ItemLabel(key, &v));
      }
    }
    // Deepest first, so that a key whose subkeys went is empty in its turn.
    std::vector<const RegistryFileSection*> keys;
    for (const auto& section : file.sections)
      if (!section.remove) keys.push_back(&section);
    std::stable_sort(keys.begin(), keys.end(), [](const RegistryFileSection* a, const RegistryFileSection* b) {
      // The number of names is the depth: A\B\C with 3 goes before A\B with 2, and that before A.
      // Keys of equal depth keep the file's order.
      return a->key.names.size() > b->key.names.size();
    });
    RegistryTree tree;
    for (const RegistryFileSection* section : keys) {
      const RegistryKeyPath& key = KeyOf(*section, options, scratch);
      // Keeps roots, keys that cannot be read and keys that still hold values, such as ones added
      // since the import. A key named by two sections is gone at the second and is passed over
      // here.
      if (key.names.empty() || registry.Snapshot(key, false, &tree) != 0 || !tree.values.empty()) continue;
      const Status s = registry.RemoveAt(key, false);
      // A subkey that the file does not name, or that was kept above, keeps its parent too; that
      // is no error.
      if (s == StatusKeyHasSubkeys || s == StatusKeyNotFound) continue;
      if (s != 0) return Refused(error, section->line, Refusal(key, s), s);
      if (options.applied) options.applied("removed " + ItemLabel(key, nullptr));
    }
    return 0;
  });
}

Status LoadRegistryText(Registry& registry, std::string_view text, const RegistryImport& options,
                        RegistryFileError* error) {
  RegistryFile file;
  // Text that cannot be parsed is refused before the registry is touched.
  if (!ParseRegistryFile(text, &file, error)) return StatusRegistryInvalid;
  return ImportRegistryFile(registry, file, options, error);
}

Status ResetRegistry(Registry& registry, std::string_view text, RegistryFileError* error) {
  RegistryFile file;
  if (!ParseRegistryFile(text, &file, error)) return StatusRegistryInvalid;
  // Both are remembered and set back at the end whatever the result, since the import below asks
  // the registry itself whether it may be written.
  bool system = registry.Writable(RegistryView::System), user = registry.Writable(RegistryView::User);
  registry.SetWritable(RegistryView::System, true);
  registry.SetWritable(RegistryView::User, true);
  // Puts the clearing and the import under one change, although the import opens a change of its
  // own inside it. The text was parsed before this, so a faulty one does not cost the old
  // contents.
  Status s = registry.AsOneChange([&]() -> Status {
    if (Status cleared = registry.Clear()) return cleared;
    return ImportRegistryFile(registry, file, RegistryImport{RegistryView::System, true}, error);
  });
  registry.SetWritable(RegistryView::System, system);
  registry.SetWritable(RegistryView::User, user);
  return s;
}

namespace {

// A seed goes into a store that holds nothing: where every section adds a key with its
// values, as the host's seeds do, its rows are written as they are, with no lookup of
// each key; any other file is imported.
Status FillFromSeed(Registry& registry, const RegistryFile& file, RegistryFileError* error) {
  const RegistryImport options{RegistryView::System, true};
  // Made at its full size at once: the keys below point to its elements, which must not move.
  std::vector<RegistryKeyPath> paths(file.sections.size());
  std::vector<Registry::FillKey> keys;
  keys.reserve(file.sections.size());
  bool plain = CheckAccess(registry, file, options, error) == 0;
  for (size_t i = 0; plain && i < file.sections.size(); ++i) {
    const RegistryFileSection& section = file.sections[i];
    // Each path serves as its own scratch, so the result may be the very element it is assigned
    // to.
    paths[i] = KeyOf(section, options, paths[i]);
    // The view may come from the options and not from the file, so the path is checked again in
    // its final form.
    plain = !section.remove && paths[i].view != RegistryView::Merged && CheckKeyPath(paths[i]) == 0;
    Registry::FillKey& key = keys.emplace_back(Registry::FillKey{&paths[i], {}});
    for (const RegistryFileValue& v : section.values) {
      plain = plain && !v.remove && CheckValue(v.value.name, v.value.type, v.value.data) == 0;
      // Points into the file's own values, so the file must stay unchanged until the fill is done.
      key.values.push_back(&v.value);
    }
  }
  // If the fill is refused, the import takes over and gives the error its line and message.
  if (plain && registry.FillEmpty(keys) == 0) return 0;
  return ImportRegistryFile(registry, file, options, error);
}

constexpr char kSeedFile[] = "registry.zolxreg";

// What reading a seed keeps for its fill, which may come after the store is opened (a
// store filled when first used, or one there but never filled).
struct ReadSeed {
  RegistryFile file;
  // Tells the fill whether file already holds the seed's contents or must still be parsed.
  bool parsed = false;
  // Of the embedded seed: the store the build filled from it.  The seed is then parsed
  // only when a store must still be filled from it.
  std::string_view built;
};

std::function<bool(Registry&, std::string*)> SeedFill(std::shared_ptr<ReadSeed> seed) {
  // Shares ownership of the seed, so the fill can still run after the function that made it has
  // returned.
  return [seed = std::move(seed)](Registry& into, std::string* problem) {
    RegistryFileError error;
    // Parses the embedded seed only if nothing was parsed before. That is the right text, because
    // the reader in OpenRegistryStore succeeds without parsing only when what it read equals the
    // embedded seed.
    if (!seed->parsed && !(seed->parsed = ParseRegistryFile(EmbeddedDataFile(kSeedFile), &seed->file, &error))) {
      *problem = "cannot be read: line " + std::to_string(error.line) + ": " + error.message;
      return false;
    }
    if (FillFromSeed(into, seed->file, &error) == 0) return true;
    *problem = "cannot be filled from the seed: line " + std::to_string(error.line) + ": " + error.message;
    return false;
  };
}

}  // namespace

// Gives the store three functions that share one ReadSeed: the first reads the seed, the second
// fills a store from it, and the third gives the image built beforehand. The third returns an
// empty view unless the first has found the embedded seed, so it depends on the first having run.
void OpenRegistryStore(Sim& sim, Registry& registry) {
  auto seed = std::make_shared<ReadSeed>();
  registry.OpenStore(Registry::Seed{
      [&sim, seed] {
        std::string text;
        RegistryFileError error;
        if (!sim.ReadDataFile(kSeedFile, &text)) return false;
        // The embedded seed, byte for byte (a data folder's or none): what reading it told
        // was kept by the build with the store it filled.
        if (const EmbeddedStore* made = EmbeddedStoreOf(kSeedFile); made && text == EmbeddedDataFile(kSeedFile)) {
          for (const EmbeddedSeedWarning& warning : made->warnings)
            sim.ReportDataProblem({sim.DataFilePath(kSeedFile), warning.line, std::string(warning.message), false});
          // Only the image is kept, and parsed stays false: a store made from the image needs no
          // parsing, and SeedFill does it later if it must.
          seed->built = made->image;
          return true;
        }
        // The flag is set by the parse itself, so after a failure the fill does not take the
        // half-read file for a whole one.
        if ((seed->parsed = ParseRegistryFile(text, &seed->file, &error))) {
          for (const RegistryFileError& warning : seed->file.warnings)
            sim.ReportDataProblem({sim.DataFilePath(kSeedFile), warning.line, warning.message, false});
          return true;
        }
        sim.ReportDataProblem({sim.DataFilePath(kSeedFile), error.line, error.message, true});
        return false;
      },
      SeedFill(seed), [seed] { return seed->built; }});
}

// Fills a registry of its own from the text and hands out the resulting image. On failure *image
// keeps what it had, and *problem says why the text could not be parsed or is passed on to the
// fill.
bool MakeRegistryImage(Sim& sim, std::string_view text, std::string* image, std::vector<RegistryFileError>* warnings,
                       std::string* problem) {
  auto seed = std::make_shared<ReadSeed>();
  RegistryFileError error;
  if (!ParseRegistryFile(text, &seed->file, &error)) {
    *problem = "line " + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  // Without this the fill would parse the embedded seed in place of the text given here.
  seed->parsed = true;
  *warnings = seed->file.warnings;
  Registry scratch(sim);
  // Of the seed's three functions just the fill is given, as the text is already read and there is
  // no image to start from.
  std::shared_ptr<const std::string> made = scratch.FilledImage(Registry::Seed{nullptr, SeedFill(seed), nullptr}, problem);
  if (made) *image = *made;
  return made != nullptr;
}

}  // namespace sim
