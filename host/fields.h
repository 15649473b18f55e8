// The widths of the host's fixed fields, named once.  A name in a fixed field is blank
// padded to its width; a counted name carries its length beside it.  A value acted on
// (a name, a path, a key) that does not fit its field is refused, never cut.
#pragma once
#include <cstdint>

inline constexpr int32_t LibrefLength = 8;       // a libref: a library's short name
inline constexpr int32_t FilerefNameLength = 8;  // a fileref; empty = blanks or zero bytes
inline constexpr int32_t TypeLength = 8;         // a member, catalog-entry or host-file type
inline constexpr int32_t NameLength = 32;        // a catalog, member or entry name
inline constexpr int32_t PathTextSize = 260;     // a path's text buffer, its terminator included
inline constexpr int32_t TextBufferSize = 300;   // a message, title or command text buffer
inline constexpr int32_t PromptDefaultMaximum = 254;  // a prompt field's bound when its caller gives 0
inline constexpr int32_t PromptResultCapacity = 255;  // the result of the typed prompt box

// The most characters an entry field of the host holds.  A value whose text would be
// longer is refused, never shown cut.
inline constexpr int32_t EntryFieldTextMax = 1 << 20;
