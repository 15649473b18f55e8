// The property sheets that another host module shows: with style V9 an entry queues a
// DMPROPSHEET command naming the object and returns.  The commands are built here, and
// nothing a caller names can reach past its own place in the command: names that print
// as they stand must be plain names, names that print quoted are quoted by the one rule.
#pragma once
#include <cstdint>

#include "host/records.h"
#include "host/windows.h"

namespace zolzu2 {

// The longest command an entry queues, its terminator not counted.
inline constexpr int32_t PropSheetCommandMax = 255;

// Answers of the builders besides a length.
inline constexpr int32_t SheetNameRefused = -1;  // a name holds more than a plain name's characters
inline constexpr int32_t SheetCommandTooLong = -2;

// Whether the text is a plain name (letters, digits and '_'), followed by blanks only.
// An empty or all-blank text is one.
bool PlainSheetName(const char* text, int32_t length);

// ";DMPROPSHEET libref TYPE=LIBRARY;", the libref's 8 bytes as given.
int32_t LibrarySheetCommand(const char* libref8, char* out, int32_t capacity);
// ";DMPROPSHEET 'fileref' TYPE=FILEREF;", the fileref's 8 bytes quoted.
int32_t FilerefSheetCommand(const char* fileref8, char* out, int32_t capacity);
// ";DMPROPSHEET libref.catalog.entry.type;": the catalog and entry over their lengths.
int32_t EntrySheetCommand(const char* libref8, const CountedName& catalog, const CountedName& entry,
                          const char* type8, char* out, int32_t capacity);
// ";DMPROPSHEET libref."member".type;", the member over its length, quoted.
int32_t MemberSheetCommand(const char* libref8, const CountedName& member, const char* type8, char* out,
                           int32_t capacity);

// Queues what a builder made.  A refused name is told in a message box on the window and
// answers StatusFailed, as does a command that would not fit; nothing is queued then.
Status QueueSheetCommand(HostFrame* window, const char* command, int32_t length);

// The buttons of the property windows: pressed (event kind 1), they submit and run
// ";END;" or ";CANCEL;"; the window's loop takes the command.
Status EndButtonCallback(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);
Status CancelButtonCallback(ControlHandle* button, ControlEvent* event, ControlAttribute* data, int32_t count);

// Whether the style selects the sheets of queued commands; the member entries compare
// the style upper-cased.
bool QueuedSheetStyle(const char* style8, bool ignoreCase);

}  // namespace zolzu2
