/*
 * Turns a table of known coded values into indented help lines that say what each value means. A
 * lookup by owner and field walks the table, and each matching row yields its parts in order: a
 * set of flags becomes a heading with one line per flag, any other part becomes a single line of
 * choices. The table and the lists it is built from are constant, so a call reads shared data but
 * changes none. A pair that is not in the table gives an empty text.
 */
#include "tools/zolhost/coded_values.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "host/records.h"
#include "host/selectors.h"

namespace zolhost {

namespace {

struct Value {
  int64_t value;
  const char* meaning;
};

// One part of a coded value: the values of the bits under `mask` (all of them for 0),
// or, for `flags`, bits that are added together.
struct Part {
  const char* name;  // "" for the whole value
  // Only chooses between decimal and hex for the printed numbers; it is not applied to the values,
  // so those must be listed already in place under the mask. A flags part does not read it.
  int64_t mask;
  bool flags;
  std::initializer_list<Value> values;
  const char* otherwise;  // what any other value means, or null
};

struct Coded {
  std::string_view owner;
  std::string_view field;
  std::initializer_list<Part> parts;
};

constexpr std::initializer_list<Value> kSelectorModes = {{SelectorModeOpen, "Open"}, {SelectorModeSave, "Save"}};
constexpr std::initializer_list<Value> kBoxButtons = {
    {0, "OK"},         {BoxOkCancel, "OK/Cancel"},        {BoxAbortRetryIgnore, "Abort/Retry/Ignore"},
    {BoxYesNoCancel, "Yes/No/Cancel"},                    {BoxYesNo, "Yes/No"},
    {BoxRetryCancel, "Retry/Cancel"},                     {BoxYesYesToAllNoCancel, "Yes/Yes to all/No/Cancel"}};
constexpr std::initializer_list<Value> kBoxIcons = {{0, "none"},
                                                    {BoxIconStop, "stop"},
                                                    {BoxIconQuestion, "question"},
                                                    {BoxIconExclamation, "exclamation"},
                                                    {BoxIconInformation, "information"}};
constexpr std::initializer_list<Value> kBoxAnswers = {
    {AnswerOk, "ok"},         {AnswerCancel, "cancel"}, {AnswerAbort, "abort"},         {AnswerRetry, "retry"},
    {AnswerIgnore, "ignore"}, {AnswerYes, "yes"},       {AnswerNo, "no"},               {AnswerYesToAll, "yes-to-all"}};

const Part kModePart{"", 0, false, kSelectorModes, "a plain choice"};
const Part kStyleParts[] = {{"buttons", BoxButtonsMask, false, kBoxButtons, nullptr},
                            {"plus the icon", BoxIconMask, false, kBoxIcons, nullptr}};
const Part kAnswerPart{"the button pressed", 0, false, kBoxAnswers, nullptr};

// The owner is a record's name or a routine's name, and the field is a record field, a parameter
// or the word result. Both must be spelled exactly as the help steps pass them, or the help prints
// nothing for that entry.
const Coded kCoded[] = {
    {"MemberSelectorRequest", "mode", {kModePart}},
    {"EntrySelectorRequest", "mode", {kModePart}},
    {"MemberOrEntrySelectorRequest", "mode", {kModePart}},
    {"MemberOrEntrySelectorRequest",
     "flags",
     {{"",
       0,
       true,
       {{MemberOrEntryNewEntry, "a new entry name is taken"},
        {MemberOrEntryData, "DATA members listed"},
        {MemberOrEntryView, "VIEW members listed"},
        {MemberOrEntryShortEntry, "in Save mode an entry name over 8 characters is refused"},
        {MemberOrEntryLowerCase, "names written back in lower case"},
        {MemberOrEntryNewMember, "a new member name is taken"}},
       nullptr}}},
    {"MessageBoxCatalog", "style", {kStyleParts[0], kStyleParts[1]}},
    {"MessageBoxStatusText", "style", {kStyleParts[0], kStyleParts[1]}},
    {"MessageBoxText", "style", {kStyleParts[0], kStyleParts[1]}},
    {"MessageBoxCatalog", "result", {kAnswerPart}},
    {"MessageBoxStatusText", "result", {kAnswerPart}},
    {"MessageBoxText", "result", {kAnswerPart}},
};

std::string Number(int64_t value, bool hex) {
  // The longest text is the lowest 64-bit number in decimal, 20 characters with its sign, so 32
  // bytes always hold it.
  char text[32];
  std::snprintf(text, sizeof text, hex ? "0x%llx" : "%lld", static_cast<long long>(value));
  return text;
}

}  // namespace

std::string CodedValues(std::string_view owner, std::string_view field, int indent) {
  std::string out;
  for (const Coded& coded : kCoded) {
    // The match is exact and case counts. The search goes on after a match, so two rows for one
    // pair would both be printed, in table order.
    if (coded.owner != owner || coded.field != field) continue;
    for (const Part& part : coded.parts) {
      // The indent must not be negative: the cast would turn -1 into an enormous length.
      const std::string margin(static_cast<size_t>(indent), ' ');
      if (part.flags) {
        // Flags, a line each: they are added together.
        out += margin + "the sum of the flags wanted:\n";
        for (const Value& v : part.values) out += margin + "  " + Number(v.value, true) + " " + v.meaning + "\n";
        continue;
      }
      std::string line = margin;
      if (*part.name) line += std::string(part.name) + ": ";
      // A part above the lowest digit reads best in hex, as its mask does.
      const bool hex = (part.mask & 0xF) == 0 && part.mask != 0;
      bool first = true;
      for (const Value& v : part.values) {
        // With a mask of 0xF0 the low digit is clear, so 16 prints as 0x10, while with a mask of
        // 0xF or 0 it prints as 16. Zero stays a plain 0 in either case.
        line += (first ? "" : ", ") + Number(v.value, hex && v.value != 0) + " " + v.meaning;
        first = false;
      }
      // A mode line thus ends in "; any other a plain choice", while a null leaves the line at its
      // last listed value.
      if (part.otherwise) line += "; any other " + std::string(part.otherwise);
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace zolhost
