// The Explorer's workers over the rows of its content list: SELECT and OPENITEM pick
// rows by a pattern and open them; COPYSELS keeps the selected rows for a later paste
// and puts them on the clipboard.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/services.h"

namespace zolzu2 {

inline constexpr Status StatusNoRows = 0x480f;  // nothing matched, selected, or no such column

inline constexpr int32_t PatternLimit = 511;  // characters of a SELECT or OPENITEM pattern

// The words after SELECT or OPENITEM, to the end of the command: COL=n sets the 0-based
// column n - 1 (not below 0); any other name or string, COL without "=" too, is the
// pattern, the last one given.  `pattern` holds PatternLimit + 1 bytes and comes back
// terminated, empty when none was given; `column` keeps its value without COL=.
void ReadPatternWords(int32_t* column, char* pattern);
// Selects the rows whose cell in the 0-based column matches the wildcard pattern.
Status SelectMatchingRows(HostFrame* window, ControlHandle* list, const char* pattern, int32_t column);
// Reads its options from the current command, selects by its pattern, and queues one
// command per selected row that opens it.
Status OpenMatchingItems(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                         NodeData* node);
// The options of the current command for a copy to the clipboard into five buffers
// (PRE and POST 256 bytes, TH, TD and NL 128): 0 CSV, 1 HTML, 2 the user's own, -1 invalid.
int32_t ParseCopyOptions(char* pre, char* post, char* th, char* td, char* nl);
Status ExplorerCopySelections(HostFrame* window, ControlHandle* control, ControlHandle* tree, ControlHandle* list,
                              NodeData* node);

}  // namespace zolzu2
