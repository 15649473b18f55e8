// The description lines of the library options: engine lines from 300 on name each
// engine's option routine or its first item line; item lines, one per field of the form,
// run up to a line that is none.  Both are read afresh for every control and every build:
// tens of short lines.
#include <cstring>
#include <string_view>

#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/text.h"
#include "selectors/lib_option.h"

namespace zolzu2 {

namespace {

constexpr int32_t kEngineLineCapacity = 255;
constexpr int32_t kItemLineCapacity = 512;
// Description tables end with "!"; a table without one ends here.
constexpr int32_t kMostLines = 1000;

// The national-language record names a double-byte character set.
bool DoubleByteSeparators() {
  const DmState* dm = Context()->dm;
  return dm != nullptr && dm->nationalLanguage != 0 && dm->doubleByte >= 1 && dm->doubleByte <= 4;
}

bool EndMarker(const char* line, int32_t length) { return length == 1 && line[0] == '!'; }

// The catalog text formatted into an 8-byte field of blanks, upper-cased.
void FormattedName(int32_t id, char* name8) {
  std::memset(name8, ' ', 8);
  const int32_t n = HostFormatMessage(Session(), name8, 8, LibraryTextSet, id, nullptr, 0);
  if (n < 0 || n > 8) std::memset(name8, ' ', 8);
  UpcaseInPlace(name8, 8);
}

bool SameAs(const char* engine, int32_t length, const char* name8) {
  return EqualIgnoreCase(engine, length, name8, static_cast<int32_t>(TrimmedLength(name8, 8)));
}

// A line's fields one after another.
class Fields {
 public:
  Fields(const char* line, int32_t length, int32_t from) : line_(line), length_(length), pos_(from) {}
  // The next field up to its separator; false, when there is none, for a field that must
  // have one (the line ends there).
  bool Next(std::string_view* field, bool mustEnd) {
    const int32_t sep = pos_ <= length_ ? FindSeparator(line_, length_, pos_) : -1;
    if (sep < 0) {
      if (mustEnd) return false;
      *field = pos_ < length_ ? std::string_view(line_ + pos_, static_cast<size_t>(length_ - pos_)) : std::string_view();
      pos_ = length_ + 1;
      return true;
    }
    *field = std::string_view(line_ + pos_, static_cast<size_t>(sep - pos_));
    pos_ = sep + 1;
    return true;
  }
  // Whether anything follows the last field taken.
  bool More() const { return pos_ <= length_; }
  std::string_view Rest() const {
    return pos_ < length_ ? std::string_view(line_ + pos_, static_cast<size_t>(length_ - pos_)) : std::string_view();
  }
  void Skip(int32_t n) { pos_ += n; }

 private:
  const char* line_;
  int32_t length_;
  int32_t pos_;
};

Status ReadInteger(std::string_view field, int32_t* value) {
  int32_t used = 0;
  return HostTextToInteger(field.data(), static_cast<int32_t>(field.size()), 1, &used, value);
}

Status NoMemory() {
  IssueMessage(LibraryTextSet, libopt::NoMemory);
  return StatusFailed;
}

// Copies a field into the item's text and length; an empty field leaves them empty.
bool Keep(MemoryPool* pool, std::string_view field, char** text, int32_t* length) {
  bool failed = false;
  *text = PoolCopy(pool, field.data(), static_cast<int32_t>(field.size()), &failed);
  *length = *text != nullptr ? static_cast<int32_t>(field.size()) : 0;
  return !failed;
}

// A NUL-terminated copy, also of an empty text.
char* Terminated(MemoryPool* pool, std::string_view text) {
  auto* copy = static_cast<char*>(AllocatorAlloc(pool, static_cast<int64_t>(text.size()) + 1, PoolFlagsText));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

LibOptionItem* Append(LibOptionRecord& r, int32_t kind) {
  auto* item = static_cast<LibOptionItem*>(AllocatorAlloc(r.itemPool, sizeof(LibOptionItem), PoolFlagZeroFill | 0x2000));
  if (item == nullptr) return nullptr;
  *item = LibOptionItem{};
  item->kind = kind;
  item->rows = 1;
  item->keywordOption = 1;
  if (r.last != nullptr)
    r.last->next = item;
  else
    r.first = item;
  r.last = item;
  return item;
}

// The browse button after a field: its caption in blanks, and what it browses for.
Status ReadBrowse(LibOptionRecord& r, LibOptionItem& field, std::string_view caption, Fields& f) {
  LibOptionItem* button = Append(r, OptionBrowse);
  if (button == nullptr) return NoMemory();
  button->browse = 1;
  const int32_t length = static_cast<int32_t>(caption.size()) + 2;
  button->text = static_cast<char*>(AllocatorAlloc(r.itemPool, length, PoolFlagsText));
  if (button->text == nullptr) return NoMemory();
  button->text[0] = ' ';
  std::memcpy(button->text + 1, caption.data(), caption.size());
  button->text[length - 1] = ' ';
  button->textLength = length;
  button->partner = &field;
  field.partner = button;
  if (!f.More()) return 0;
  const std::string_view rest = f.Rest();
  if (!rest.empty() && rest[0] == 'F') {
    field.browseKind = BrowseFile;
    f.Skip(2);
    std::string_view name, pattern;
    f.Next(&name, false);
    f.Next(&pattern, false);
    auto* filter = static_cast<FileFilter*>(AllocatorAlloc(r.itemPool, sizeof(FileFilter), PoolFlagsRecord));
    if (filter == nullptr || (filter->name = Terminated(r.itemPool, name)) == nullptr ||
        (filter->pattern = Terminated(r.itemPool, pattern)) == nullptr)
      return NoMemory();
    field.filter = filter;
  } else if (!rest.empty() && rest[0] == 'D') {
    field.browseKind = BrowseFolder;
  }
  button->browseKind = field.browseKind;
  button->filter = field.filter;
  return 0;
}

// The values of a choice list, each non-empty one a copy.
Status ReadChoices(LibOptionRecord& r, LibOptionItem& item, std::string_view rest) {
  int32_t separators = 0;
  const auto length = static_cast<int32_t>(rest.size());
  for (int32_t at = FindSeparator(rest.data(), length, 0); at >= 0; at = FindSeparator(rest.data(), length, at + 1))
    ++separators;
  auto* choices = static_cast<TextItem*>(
      AllocatorAlloc(r.itemPool, static_cast<int64_t>(separators + 1) * sizeof(TextItem), PoolFlagsRecord));
  if (choices == nullptr) return NoMemory();
  item.choices = choices;
  Fields values(rest.data(), length, 0);
  std::string_view value;
  for (int32_t i = 0; i <= separators && values.Next(&value, false); ++i) {
    if (value.empty()) continue;
    char* copy = nullptr;
    int32_t copyLength = 0;
    if (!Keep(r.itemPool, value, &copy, &copyLength)) return NoMemory();
    choices[item.choiceCount++] = TextItem{static_cast<uint32_t>(copyLength), 0, copy};
  }
  return 0;
}

// The fields of a P, T or C line after its letter.
Status ReadFields(LibOptionRecord& r, LibOptionItem& item, Fields& f) {
  MemoryPool* pool = r.itemPool;
  std::string_view field;
  auto integer = [&](int32_t* value, Status* s) {
    if (!f.Next(&field, true)) return false;
    *s = ReadInteger(field, value);
    return *s == 0;
  };
  auto text = [&](char** out, int32_t* length, Status* s) {
    if (!f.Next(&field, true)) return false;
    if (!Keep(pool, field, out, length)) *s = NoMemory();
    return *s == 0;
  };
  Status s = 0;
  if (!integer(&item.width, &s)) return s;
  if (item.kind == OptionMultiLine && !integer(&item.rows, &s)) return s;
  if (!text(&item.keyword, &item.keywordLength, &s)) return s;
  if (!text(&item.text, &item.textLength, &s)) return s;
  if (!integer(&item.positional, &s)) return s;
  item.keywordOption = item.positional == 0 ? 1 : 0;
  if (!integer(&item.quote, &s)) return s;
  if (item.kind == OptionText && !text(&item.mask, &item.maskLength, &s)) return s;
  f.Next(&field, false);
  if (!Keep(pool, field, &item.help, &item.helpLength)) return NoMemory();
  if (!f.More()) return 0;
  if (item.kind == OptionChoice) {
    const std::string_view rest = f.Rest();
    if (!rest.empty() && rest[0] == '@')
      return LibOptionFillChoices(pool, item, rest.data() + 1, static_cast<int32_t>(rest.size()) - 1);
    return ReadChoices(r, item, rest);
  }
  f.Next(&field, false);
  return field.empty() ? 0 : ReadBrowse(r, item, field, f);
}

int32_t KindOf(char letter) {
  switch (letter) {
    case 'P': case 'p': return OptionMultiLine;
    case 'T': case 't': return OptionText;
    case 'L': case 'l': return OptionLabel;
    case 'C': case 'c': return OptionChoice;
    default: return -1;
  }
}

}  // namespace

int32_t FindSeparator(const char* line, int32_t length, int32_t from) {
  if (line == nullptr || from < 0 || from >= length) return -1;
  if (!DoubleByteSeparators()) {
    const int32_t at = FindByte(line + from, length - from, '|');
    return at < 0 ? -1 : from + at;
  }
  DbcsScan scan{};
  scan.limit = length + 1;
  scan.end = length + 1;
  scan.text = line;
  HostDbcsCharAt(&scan, from);
  // An answer outside what was searched (a refusal among them) finds nothing.
  const int32_t at = HostDbcsFindChar(&scan, length, '|');
  return at >= from && at < length ? at : -1;
}

char* PoolCopy(MemoryPool* pool, const char* text, int32_t length, bool* failed) {
  if (text == nullptr || length <= 0) return nullptr;
  auto* copy = static_cast<char*>(AllocatorAlloc(pool, length, PoolFlagsText));
  if (copy == nullptr) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, text, static_cast<size_t>(length));
  return copy;
}

void ResolveEngine(const char* engine, int32_t length, char* name8, int32_t* resolvedLength) {
  char field[8];
  FormattedName(libopt::DefaultEngine, field);
  if (SameAs(engine, length, field)) {
    CopyBlankPadded(engine, length, name8, 8);
  } else {
    char label[8];
    FormattedName(libopt::DefaultLabel, label);
    if (SameAs(engine, length, label))
      std::memcpy(name8, field, 8);
    else if (HostEngineCanonicalName(engine, length, name8) != 0)
      CopyBlankPadded(engine, length, name8, 8);
  }
  *resolvedLength = static_cast<int32_t>(TrimmedLength(name8, 8));
}

EngineLine FindEngineLine(const char* name8, int32_t length) {
  EngineLine found;
  char line[kEngineLineCapacity];
  for (int32_t id = libopt::FirstEngineLine; id < libopt::FirstEngineLine + kMostLines; ++id) {
    const int32_t n = MessageText(line, kEngineLineCapacity, LibraryTextSet, id);
    if (n == 0 || EndMarker(line, n)) return found;
    UpcaseInPlace(line, n);
    const int32_t first = FindSeparator(line, n, 0);
    if (first < 0) return found;
    if (CompareBlankPadded(line, first, name8, length) != 0) continue;
    const int32_t second = FindSeparator(line, n, first + 1);
    // A line without its third field describes nothing.
    if (second < 0) return found;
    const std::string_view flags(line + first + 1, static_cast<size_t>(second - first - 1));
    if (!flags.empty() && flags.find('W') == std::string_view::npos) continue;
    found.described = true;
    const char* third = line + second + 1;
    const int32_t thirdLength = n - second - 1;
    if (thirdLength > 0 && third[0] == '@') {
      found.routine = true;
      // A longer name is another routine's name cut short: it names none.
      found.routineTooLong = thirdLength - 1 > 8;
      CopyBlankPadded(third + 1, thirdLength - 1, found.routineName, 8);
      return found;
    }
    int32_t first_item = 0, used = 0;
    if (HostTextToInteger(third, thirdLength, 1, &used, &first_item) == 0 && first_item > 0)
      found.firstItem = first_item;
    return found;
  }
  return found;
}

Status LibOptionParseItems(LibOptionRecord& r, int32_t firstItem) {
  r.first = r.last = nullptr;
  char line[kItemLineCapacity];
  for (int32_t id = firstItem; id < firstItem + kMostLines; ++id) {
    const int32_t n = MessageText(line, kItemLineCapacity, LibraryTextSet, id);
    if (n == 0 || EndMarker(line, n)) return 0;
    const int32_t kind = KindOf(line[0]);
    if (kind < 0) return 0;
    LibOptionItem* item = Append(r, kind);
    if (item == nullptr) return NoMemory();
    const int32_t bar = FindSeparator(line, n, 0);
    if (bar < 0) return 0;
    if (kind == OptionLabel) {
      if (!Keep(r.itemPool, std::string_view(line + bar + 1, static_cast<size_t>(n - bar - 1)), &item->text,
                &item->textLength))
        return NoMemory();
      continue;
    }
    Fields f(line, n, bar + 1);
    if (Status s = ReadFields(r, *item, f); s != 0) return s;
  }
  return 0;
}

}  // namespace zolzu2
