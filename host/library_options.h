// The library options and library assignment controls as their creators and the host see
// them: the attribute codes they answer, and the routines that their description lines
// name, which other host modules provide and the host finds by an 8-character name.
#pragma once
#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace zolzu2::attr {
inline constexpr int16_t Rows = 72;                 // a multi-line field's rows
inline constexpr int16_t LibraryLibref = 108;       // answer: the libref typed
inline constexpr int16_t LibraryEngine = 109;       // answer: the engine chosen, a blank for the default
inline constexpr int16_t LibraryPositional = 110;   // answer: the positional part of the assignment
inline constexpr int16_t LibraryKeywords = 111;     // answer: its keyword options
inline constexpr int16_t LibraryDefine = 114;       // answer: the check box, 16 bits
inline constexpr int16_t LibraryListForm = 115;     // answer: 1 when 110 is a parenthesised list
inline constexpr int16_t FocusList = 117;           // answer: count and ControlHandle* array
}  // namespace zolzu2::attr

// HostLoadRoutine's and the condition handler's words as the option routines are found
// and called.
inline constexpr int32_t LoadRoutineCapacity = 256;
inline constexpr int32_t LoadRoutineMode = 1;
inline constexpr int32_t LoadRoutineFlags = 1;
inline constexpr int32_t ConditionKind = 1;
inline constexpr int32_t ConditionFlags = 16;

// What a pane calls when it is drawn (HostPaneCreate), with the data it was given.
using PaneDrawCallback = Status(void* data);

// A condition handler (HostPushConditionHandler): called with the failure's status.
using ConditionHandler = Status(Status condition);

// A choice routine: fills a list of values in the pool it is given (a scratch pool, gone
// after the call).  The strings lie one after another from *first, each ended by a zero
// byte; *last is the index of the last one (0 on entry), negative for no list at all.
// The arguments are not terminated; null with length 0 when there are none.
using ChoiceRoutine = Status(MemoryPool* pool, const char** first, int32_t* last, const char* arguments,
                             int32_t length);
