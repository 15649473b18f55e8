/*
 * Turns column formats into text and checks typed ones, and decides whether a typed index name and
 * column list can make an index. ColumnFormatText writes a format from its parts, and
 * CheckColumnFormat goes the other way, testing the syntax itself before asking the host.
 * PlanIndex creates nothing: it returns a plan with either `create` set, a message number with the
 * word it concerns, or neither when nothing was entered. IndexCreateMessage turns the status of
 * the later creation into a message number.
 */
#include "properties/column_edits.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "module/host_calls.h"
#include "module/text.h"
#include "host/sheet_messages.h"

namespace zolzu2 {

namespace {

constexpr int32_t kFormatTextCapacity = 43;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The part of a format before its period is a width (it begins with a digit) or a name.
bool PartIsValid(std::string_view part) {
  // "8" from "8.2" is read as an integer, while "DATE9" from "DATE9." is checked as a name, digits
  // included. An empty part goes to the name check with length 0.
  const auto n = static_cast<int32_t>(part.size());
  if (!part.empty() && IsDigit(part[0])) {
    int32_t used = 0, value = 0;
    return HostTextToInteger(part.data(), n, 0, &used, &value) == 0;
  }
  return HostCheckName(NameKindEntry, part.data(), n) == 0;
}

}  // namespace

// Width 0 leaves out both numbers, and decimals of 0 leave out only the second: BEST with width 0
// gives "BEST.", DATE with 9 and 0 gives "DATE9.", and no name with 8 and 2 gives "8.2". A null
// name counts as empty, and no name with no width gives an empty string.
std::string ColumnFormatText(const char* name, int32_t nameLength, int32_t width, int32_t decimals) {
  nameLength = name ? std::clamp(nameLength, 0, ColumnFormatMax) : 0;
  if (nameLength == 0 && width == 0) return {};
  char text[kFormatTextCapacity];
  Insert inserts[] = {ins::Text(name, nameLength), ins::Int(width), ins::Int(decimals)};
  const char* shape = width == 0 ? "%*s." : decimals == 0 ? "%*s%d." : "%*s%d.%d";
  const int32_t n = HostFormatText(text, kFormatTextCapacity, shape, inserts, width == 0 ? 1 : decimals == 0 ? 2 : 3);
  return std::string(text, static_cast<size_t>(TrimmedLength(text, std::clamp(n, 0, kFormatTextCapacity))));
}

// `out` is reset first, so after any verdict it holds no values from an earlier call. Blank text
// is Ok and means no format, with `out` left in that reset state.
FormatVerdict CheckColumnFormat(std::string_view text, uint8_t columnType, ParsedFormat* out) {
  *out = ParsedFormat{};
  std::memset(out->name, ' ', sizeof out->name);
  text = text.substr(0, static_cast<size_t>(TrimmedLength(text.data(), static_cast<int64_t>(text.size()))));
  if (text.empty()) return FormatVerdict::Ok;
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return FormatVerdict::BadSyntax;
  const bool character = text[0] == '$';
  if (!character && dot == 0) return FormatVerdict::BadSyntax;
  // The `$` is not part of the name, so "$CHAR8." is checked as "CHAR8". When it is present the
  // period is at index 1 or later, so dot - 1 cannot wrap below zero.
  if (!PartIsValid(character ? text.substr(1, dot - 1) : text.substr(0, dot))) return FormatVerdict::BadSyntax;
  // A numeric column refuses a `$` format and a character column requires one; a column of another
  // type passes this test with either.
  if ((columnType == ColumnNumeric && character) || (columnType == ColumnCharacter && !character))
    return FormatVerdict::BadSyntax;

  FormatSpecRequest request{};
  request.kind = FormatSpecText;
  // The limit only keeps the cast in range. Text longer than that is refused below before the host
  // parses it, so a shortened format is never accepted.
  request.length = static_cast<uint16_t>(std::min<size_t>(text.size(), UINT16_MAX));
  request.text = text.data();
  int32_t width = 0, decimals = 0;
  if (text.size() > UINT16_MAX || HostFormatSpecParse(&request, out->name, &width, &decimals) != 0)
    return FormatVerdict::BadSpecification;
  // The lookup gets the whole blank-padded field in upper case; the trimmed length is taken only
  // once the format is known to exist.
  UpcaseInPlace(out->name, ColumnFormatMax);
  FormatDescriptor descriptor{};
  if (HostLookupFormat(Session(), out->name, ColumnFormatMax, FormatKindFormat, 0, &descriptor) != 0)
    return FormatVerdict::BadSpecification;
  out->nameLength = static_cast<int32_t>(TrimmedLength(out->name, ColumnFormatMax));
  out->width = static_cast<int16_t>(std::clamp(width, 0, INT16_MAX));
  out->decimals = static_cast<int16_t>(std::clamp(decimals, 0, INT16_MAX));
  return FormatVerdict::Ok;
}

IndexPlan PlanIndex(void* table, int32_t columnCount, std::string_view name, std::span<const std::string_view> lines) {
  IndexPlan plan;
  plan.name = std::string(name.substr(0, static_cast<size_t>(TrimmedLength(name.data(), static_cast<int64_t>(name.size())))));
  // A column named twice would make an index the host refuses, and could hold more
  // numbers than the table has columns: it is refused here, by its word.
  std::unordered_set<int32_t> seen;
  for (std::string_view line : lines) {
    int32_t words = 0;
    // Only blanks separate words, and words past kWordsPerLine on a line are not read. plan.word
    // is overwritten by each word, so an early return leaves the offending one there for the
    // message.
    for (size_t at = 0; at < line.size() && words < kWordsPerLine;) {
      while (at < line.size() && line[at] == ' ') ++at;
      if (at >= line.size()) break;
      size_t end = at;
      while (end < line.size() && line[end] != ' ') ++end;
      plan.word = std::string(line.substr(at, end - at));
      at = end;
      ++words;
      int32_t number = 0;
      // A word longer than a column name can be is no column's, whatever it begins with.
      if (plan.word.size() > static_cast<size_t>(ColumnNameMax) ||
          HostColumnFind(table, plan.word.data(), static_cast<int32_t>(plan.word.size()), &number, 0) != 0) {
        plan.message = msg::IndexTableLacksColumn.number;
        return plan;
      }
      // The set holds column numbers, not spellings, so two words the host resolves to the same
      // column count as a repeat. In "AGE SEX AGE" the third word is refused.
      if (!seen.insert(number).second || static_cast<int32_t>(plan.columns.size()) >= columnCount) {
        plan.message = msg::IndexColumnTwice.number;
        return plan;
      }
      plan.columns.push_back(number);
    }
  }
  const size_t n = plan.columns.size();
  const int32_t nameLength = static_cast<int32_t>(plan.name.size());
  // Also hands back the column's number, which the case without listed columns uses as its only
  // column.
  auto isColumn = [&](int32_t* number) {
    return nameLength <= ColumnNameMax && HostColumnFind(table, plan.name.data(), nameLength, number, 0) == 0;
  };
  auto columnName = [&](int32_t number) {
    ColumnDescription* d = nullptr;
    if (HostColumnDescribe(table, number, &d) != 0 || !d || !d->name) return std::string();
    return std::string(d->name, static_cast<size_t>(std::clamp<int16_t>(d->nameLength, 0, ColumnNameMax)));
  };
  int32_t number = 0;
  // With no columns listed, the name alone must be a column and becomes the index on it; a blank
  // name as well means there is nothing to do.
  if (n == 0) {
    if (nameLength == 0) return plan;
    if (!isColumn(&number)) {
      plan.message = msg::IndexNoSuchColumn.number;
      return plan;
    }
    plan.columns.push_back(number);
    plan.create = true;
  } else if (n == 1) {
    // An index on one column carries that column's name. A blank name with "AGE" listed becomes
    // AGE, while the name X with "AGE" is refused and AGE goes into plan.word. Two or more columns
    // need a name that is not a column's.
    const std::string column = columnName(plan.columns[0]);
    if (nameLength == 0) {
      plan.name = column;
    } else if (plan.name.size() != column.size() ||
               CompareBlankPadded(plan.name.data(), nameLength, column.data(), static_cast<int64_t>(column.size())) != 0) {
      plan.message = msg::IndexOneColumn.number;
      plan.word = column;
      return plan;
    }
    plan.create = true;
  } else if (nameLength == 0) {
    plan.message = msg::IndexNeedsName.number;
  } else if (isColumn(&number)) {
    plan.message = msg::IndexNameIsColumn.number;
  } else {
    plan.create = true;
  }
  return plan;
}

// 0 means there is nothing to report, and an index that already exists counts as that. A used name
// is explained by the number of columns: with one it is the column's name, with more it is simply
// taken.
int32_t IndexCreateMessage(Status status, size_t columns) {
  switch (StatusCode(status)) {
    case 0:
    case StatusCode(StatusIndexAlreadyThere): return 0;
    case StatusCode(StatusIndexNotItsColumn): return msg::IndexOneColumn.number;
    case StatusCode(StatusIndexNameUsed):
      return columns == 1 ? msg::IndexNameIsColumn.number : msg::IndexNameTaken.number;
    default: return msg::IndexNotDefined.number;
  }
}

}  // namespace zolzu2
