// The checks behind the Columns tab's and the index dialog's edits, apart from the
// dialogs that ask for them, so that they can be driven without a frame.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"
#include "host/tables.h"

namespace zolzu2 {

// A column's format or informat as the tab shows it: "NAMEw.d", "NAMEw.", "NAME." or
// nothing, from the name, width and decimals a description holds.
std::string ColumnFormatText(const char* name, int32_t nameLength, int32_t width, int32_t decimals);

// A format or informat typed for a column of that type (ColumnNumeric, ColumnCharacter).
// An empty text removes it (name empty, width and decimals 0).
enum class FormatVerdict { Ok, BadSyntax, BadSpecification };
struct ParsedFormat {
  char name[ColumnFormatMax];  // upper case, blank-padded
  int32_t nameLength;          // without the blanks
  int16_t width;
  int16_t decimals;
};
FormatVerdict CheckColumnFormat(std::string_view text, uint8_t columnType, ParsedFormat* out);

// An index to define: its name, its options and the lines of column names.
// `columns` holds the numbers of the columns read, in order; `word` the word a message
// names (the misspelt or repeated word, or the last word read).  `message` is the number
// of the message of msg::ExplorerSet to show (with the name and `word` as inserts), 0 for none: then `create` says
// whether to create the index on `columns` under `name` (the name taken from the column
// when none was given).
struct IndexPlan {
  int32_t message = 0;
  bool create = false;
  std::string name;
  std::string word;
  std::vector<int32_t> columns;
};
inline constexpr int32_t kWordsPerLine = 56;
IndexPlan PlanIndex(void* table, int32_t columnCount, std::string_view name, std::span<const std::string_view> lines);

// The message that a refusal of HostIndexCreate shows (0: none, the dialog just closes),
// for an index of `columns` columns.
int32_t IndexCreateMessage(Status status, size_t columns);

}  // namespace zolzu2
