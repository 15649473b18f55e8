// The forms of a runner line that are read apart from the routine they are given to: the
// words of a line, integers, and records written by field,
//   record:LibraryItemRef{libref="WORK" catalog="FOLDERS" entry="MAIN" type="FOLDER"}
// whose fields, their places and kinds come from host/record_layouts.def.  A value goes
// into its field as the field's kind says (blank or NUL padded, counted, terminated, an
// integer of the field's width, a double, a text, a nested record, a chain of records
// in brackets); one that does not fit is refused with the field's name, never cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/record_layouts.h"
#include "host/windows.h"

namespace zolhost {

// Words of a runner line: bare words and quoted texts (a doubled quote inside stands for
// one).  A bare word runs on through braces to the one that closes its first, quoted
// texts inside included, so that a record is one word.  False when a quote or a brace is
// not closed.
struct Word {
  std::string text;
  bool quoted = false;
};
bool SplitWords(std::string_view line, std::vector<Word>& out);

// An integer written in decimal or 0x hex, with an optional minus.
bool ParseInteger(std::string_view text, int64_t& out);
// The integer of `size` bytes (1 to 8) at `at`, signed or not, as the machine keeps it.
int64_t ReadInteger(const void* at, uint32_t size, bool isSigned);
// An integer that fits `size` bytes, signed or not: its own range, or for 32 bits and
// below also the same bits written unsigned (a status word in hex).
bool FitInteger(std::string_view text, int size, bool isSigned, uint64_t& word);

// A text for a parameter that is a field of `width` bytes (a libref, a type), blank padded
// as the host keeps such names.  Empty, with why, when it does not fit: never cut.
std::string FixedField(std::string_view text, int width, std::string* why);

// Zeroed storage of that many bytes that stays as long as the session.
using Keep = std::function<void*(size_t size)>;

struct Record {
  const host::RecordLayout* layout = nullptr;
  void* at = nullptr;
};
// Reads `Type{field=value ...}` (what follows "record:") into a new record of kept
// storage, the texts and records it points to kept too.  `expected` is the record the
// parameter takes; null lets the text name any record of the table.  Fields not given
// stay zero.  An empty layout with the reason, naming the field, when the text is refused.
Record ParseRecord(std::string_view text, const host::RecordLayout* expected, const Keep& keep, std::string* why);

// What a field takes, for help: "text of at most 8 characters, blank padded".
std::string DescribeField(const host::FieldLayout& field);

// The attributes of a control step, words[from..]: CODE=VALUE each, where a VALUE is an
// integer, a "text" (the word after CODE=) or a list of texts {"a" "b"} (-{..} gives it a
// negative count); CODE alone when `codesOnly`.  Texts and lists go into kept storage.
// An empty answer, or why a word is refused.
std::string ParseAttributes(const std::vector<Word>& words, size_t from, bool codesOnly, const Keep& keep,
                            std::vector<ControlAttribute>& out);

// The record by field, a line each: "name: value", nested records and chain items on
// the lines below theirs, `indent` spaces in and two more for each level.
std::string PrintRecord(const host::RecordLayout& layout, const void* at, int indent);

// Every record and text the record points to, through its Record, Text and Chain fields
// and theirs, each once: for a caller that gives back what a routine handed it.
void ForEachPart(const host::RecordLayout& layout, const void* at, const std::function<void(void* part)>& visit);

}  // namespace zolhost
