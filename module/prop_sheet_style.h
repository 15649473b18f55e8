// The style of property sheets that the user configured.
#pragma once
#include "host/status.h"

namespace zolzu2 {

inline constexpr int StyleLength = 8;
inline constexpr char DefaultPropSheetStyle[] = "V8      ";
// The style whose sheets another host module shows, from a queued command.
inline constexpr char QueuedPropSheetStyle[] = "V9      ";

// Fills the 8-byte field with the value Style under CORE\EXPLORER\CONFIGURATION\PROPERTIES,
// blank padded.  Without the key the field reads "V8      "; a key without a readable
// value (none, or one longer than the field) leaves it blank.  Answers the status of the
// registry step that decided: the open when there is no key, else the read.
Status GetPropSheetStyle(char* style8);

}  // namespace zolzu2
