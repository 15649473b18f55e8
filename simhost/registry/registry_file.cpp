#include "simhost/registry/registry_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

namespace sim {

namespace {

constexpr std::string_view kHeader = "ZOLXREG 1";

struct TypeName {
  int32_t type;
  std::string_view name;
};
constexpr TypeName kTypes[] = {{RegistryBinary, "binary"},     {RegistryDouble, "double"},
                               {RegistryString, "string"},     {RegistryUnsigned, "unsigned"},
                               {RegistrySigned, "signed"},     {RegistryLink, "link"}};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHex(std::string& out, unsigned char c, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[c >> 4];
  out += digits[c & 15];
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string LittleEndian(uint64_t v, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) out[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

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
  out->clear();
  for (size_t i = *p + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *p = i + 1;
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i >= s.size()) break;
    if (s[i] == '\\' || s[i] == '"') {
      *out += s[i];
    } else if (s[i] == 'x' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      *out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      *problem = std::string("unknown escape \\") + s[i];
      return false;
    }
  }
  *problem = "a quoted text has no closing quote";
  return false;
}

bool ReadData(int32_t type, std::string_view text, std::string* out, std::string* problem) {
  switch (type) {
    case RegistryString:
    case RegistryLink: {
      size_t p = 0;
      if (!ReadQuoted(text, &p, out, problem)) return false;
      if (p != text.size()) {
        *problem = "text after the closing quote";
        return false;
      }
      return true;
    }
    case RegistryBinary: {
      out->clear();
      if (text.empty()) return true;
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
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        *problem = "not a number: " + std::string(text);
        return false;
      }
      *out = LittleEndian(std::bit_cast<uint64_t>(d), 8);
      return true;
    }
    case RegistryUnsigned: {
      uint64_t v = 0;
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
  return false;
}

bool ReadHeader(std::string_view line, RegistryFileSection* section, std::string* problem) {
  if (line.size() < 2 || line.back() != ']') {
    *problem = "a key header must end with ]";
    return false;
  }
  std::string_view body = line.substr(1, line.size() - 2);
  section->remove = !body.empty() && body.front() == '-';
  if (section->remove) body.remove_prefix(1);
  section->key = RegistryKeyPath{};
  section->key.names.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), '\\')) + 1);
  for (size_t start = 0; !body.empty();) {
    size_t end = body.find('\\', start);
    std::string_view encoded = body.substr(start, end == std::string_view::npos ? end : end - start);
    std::string name;
    for (size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] != '%') {
        name += encoded[i];
      } else if (i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
        name += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
        i += 2;
      } else {
        *problem = "a % in a key name must be followed by two hexadecimal digits";
        return false;
      }
    }
    if (AppendKeyName(section->key, name, start == 0) != 0) {
      *problem = "not a key name: \"" + name + "\"";
      return false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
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
  if (CheckValue(v.name, value->remove ? RegistryBinary : v.type, v.data) != 0) {
    *problem = "not a value name: \"" + v.name + "\"";
    return false;
  }
  return true;
}

// ---- writing ----

void WriteQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsControl(c)) {
      out += "\\x";
      AppendHex(out, c, false);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void WriteHeader(std::string& out, const RegistryFileSection& section) {
  std::string body = RootLabelOf(section.key.view);
  for (const auto& name : section.key.names) {
    if (!body.empty()) body += '\\';
    for (unsigned char c : name) {
      // A '-' first would read as a deletion.
      if (c == '%' || c == ']' || IsControl(c) || (c == '-' && body.empty())) {
        body += '%';
        AppendHex(body, c, true);
      } else {
        body += static_cast<char>(c);
      }
    }
  }
  out += section.remove ? "[-" : "[";
  out += body;
  out += "]\n";
}

void WriteData(std::string& out, const RegistryValueData& v) {
  auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& t) { return t.type == v.type; });
  out += type == std::end(kTypes) ? "binary" : type->name;
  out += ':';
  switch (v.type) {
    case RegistryString:
    case RegistryLink:
      WriteQuoted(out, v.data);
      return;
    case RegistryDouble: {
      char buf[64];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::bit_cast<double>(FromLittleEndian(v.data)));
      out.append(buf, end);
      return;
    }
    case RegistryUnsigned: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(FromLittleEndian(v.data)));
      out += buf;
      return;
    }
    case RegistrySigned:
      out += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(FromLittleEndian(v.data))));
      return;
    default:
      for (size_t i = 0; i < v.data.size(); ++i) {
        if (i) out += ',';
        AppendHex(out, static_cast<unsigned char>(v.data[i]), false);
      }
  }
}

void AddSections(RegistryKeyPath& path, const RegistryTree& tree, RegistryFile* out) {
  // A root needs no section of its own to exist.
  if (!path.names.empty() || !tree.values.empty()) {
    RegistryFileSection& section = out->sections.emplace_back();
    section.key = path;
    for (const auto& v : tree.values) section.values.push_back(RegistryFileValue{v, false, 0});
  }
  std::vector<const RegistryTree*> subkeys;
  for (const auto& t : tree.subkeys) subkeys.push_back(&t);
  std::sort(subkeys.begin(), subkeys.end(),
            [](const RegistryTree* a, const RegistryTree* b) { return reg::NameLess(a->name, b->name); });
  for (const RegistryTree* t : subkeys) {
    path.names.push_back(t->name);
    AddSections(path, *t, out);
    path.names.pop_back();
  }
}

}  // namespace

bool ParseRegistryFile(std::string_view text, RegistryFile* out, RegistryFileError* error) {
  *out = RegistryFile{};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNo = 0;
  bool headerSeen = false;
  std::string problem;
  auto fail = [&](std::string message) {
    *error = RegistryFileError{lineNo, std::move(message)};
    return false;
  };
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    if (!headerSeen) {
      if (line != kHeader) {
        return fail(line.starts_with("ZOLXREG ") ? "unsupported registry file version"
                                                 : "not a registry file: it must begin with ZOLXREG 1");
      }
      headerSeen = true;
    } else if (line.front() == '[') {
      RegistryFileSection section;
      section.line = lineNo;
      if (!ReadHeader(line, &section, &problem)) return fail(problem);
      out->sections.push_back(std::move(section));
    } else {
      if (out->sections.empty()) return fail("a value line before the first [key] header");
      RegistryFileValue value;
      value.line = lineNo;
      if (!ReadValue(line, &value, &problem)) return fail(problem);
      RegistryFileSection& section = out->sections.back();
      if (section.remove) return fail("a value line under a deleted key");
      section.values.push_back(std::move(value));
    }
  }
  if (!headerSeen) {
    lineNo = 1;
    return fail("not a registry file: it must begin with ZOLXREG 1");
  }
  return true;
}

std::string WriteRegistryFile(const RegistryFile& file) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& section : file.sections) {
    out += '\n';
    WriteHeader(out, section);
    for (const auto& v : section.values) {
      if (v.value.name == RegistryDefaultValue) {
        out += '@';
      } else {
        WriteQuoted(out, v.value.name);
      }
      out += '=';
      if (v.remove) {
        out += '-';
      } else {
        WriteData(out, v.value);
      }
      out += '\n';
    }
  }
  return out;
}

Status ExportRegistryFile(const Registry& registry, const RegistryKeyPath& key, bool keyOnly, RegistryFile* out) {
  *out = RegistryFile{};
  RegistryTree tree;
  if (Status s = registry.Snapshot(key, !keyOnly, &tree)) return s;
  RegistryKeyPath path;
  if (Status s = registry.Spelled(key, &path)) return s;
  AddSections(path, tree, out);
  return 0;
}

namespace {

RegistryView ViewOf(const RegistryFileSection& section, const RegistryImport& options) {
  return section.key.view == RegistryView::Merged ? options.unprefixed : section.key.view;
}

// The section's key, in `scratch` where the file names no root: no copy per section.
const RegistryKeyPath& KeyOf(const RegistryFileSection& section, const RegistryImport& options,
                             RegistryKeyPath& scratch) {
  if (ViewOf(section, options) == section.key.view) return section.key;
  scratch.view = options.unprefixed;
  scratch.names = section.key.names;
  return scratch;
}

Status Refused(RegistryFileError* error, int line, std::string message, Status status) {
  *error = RegistryFileError{line, std::move(message)};
  return status;
}

std::string Refusal(const RegistryKeyPath& key, Status s) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(s));
  return "the registry refused " + KeyPathLabel(key) + " (" + code + ")";
}

// Every section may be written: its layer is, and a system one only with the option.
Status CheckAccess(const Registry& registry, const RegistryFile& file, const RegistryImport& options,
                   RegistryFileError* error) {
  for (const auto& section : file.sections) {
    const bool system = ViewOf(section, options) == RegistryView::System;
    if ((system && !options.systemWritable) || !registry.Writable(system ? RegistryView::System : RegistryView::User))
      return Refused(error, section.line, std::string("the ") + (system ? "system" : "user") + " registry is read-only",
                     StatusRegistryReadOnly);
  }
  return 0;
}

std::string ItemLabel(const RegistryKeyPath& key, const RegistryFileValue* value) {
  std::string label = "[" + KeyPathLabel(key) + "]";
  if (value) label += " " + (value->value.name == RegistryDefaultValue ? std::string("@") : "\"" + value->value.name + "\"");
  return label;
}

const RegistryValueData* ValueNamed(const RegistryTree& tree, std::string_view name) {
  for (const auto& v : tree.values)
    if (reg::SameName(v.name, name)) return &v;
  return nullptr;
}

}  // namespace

Status ImportRegistryFile(Registry& registry, const RegistryFile& file, const RegistryImport& options,
                          RegistryFileError* error) {
  if (Status s = CheckAccess(registry, file, options, error)) return s;
  RegistryKeyPath scratch;
  // All of the file, or nothing of it.
  return registry.AsOneChange([&]() -> Status {
    for (const auto& section : file.sections) {
      const RegistryKeyPath& key = KeyOf(section, options, scratch);
      Status s = 0;
      if (section.remove) {
        s = registry.RemoveAt(key, true);
        if (s == StatusKeyNotFound) s = 0;
      } else {
        s = registry.CreatePath(key, nullptr);
      }
      if (s == 0 && options.applied) options.applied((section.remove ? "deleted " : "") + ItemLabel(key, nullptr));
      int line = section.line;
      for (size_t i = 0; s == 0 && i < section.values.size(); ++i) {
        const RegistryFileValue& v = section.values[i];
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
    const bool there = registry.Snapshot(key, false, &tree) == 0;
    if (section.remove) {
      if (there) differ(ItemLabel(key, nullptr) + " is there");
      continue;
    }
    if (!there) {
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
      return a->key.names.size() > b->key.names.size();
    });
    RegistryTree tree;
    for (const RegistryFileSection* section : keys) {
      const RegistryKeyPath& key = KeyOf(*section, options, scratch);
      if (key.names.empty() || registry.Snapshot(key, false, &tree) != 0 || !tree.values.empty()) continue;
      const Status s = registry.RemoveAt(key, false);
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
  if (!ParseRegistryFile(text, &file, error)) return StatusRegistryInvalid;
  return ImportRegistryFile(registry, file, options, error);
}

Status ResetRegistry(Registry& registry, std::string_view text, RegistryFileError* error) {
  RegistryFile file;
  if (!ParseRegistryFile(text, &file, error)) return StatusRegistryInvalid;
  bool system = registry.Writable(RegistryView::System), user = registry.Writable(RegistryView::User);
  registry.SetWritable(RegistryView::System, true);
  registry.SetWritable(RegistryView::User, true);
  Status s = registry.AsOneChange([&]() -> Status {
    if (Status cleared = registry.Clear()) return cleared;
    return ImportRegistryFile(registry, file, RegistryImport{RegistryView::System, true}, error);
  });
  registry.SetWritable(RegistryView::System, system);
  registry.SetWritable(RegistryView::User, user);
  return s;
}

}  // namespace sim
