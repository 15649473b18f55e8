// What the values of a coded field or parameter mean, where the host's records and the
// routines' callers define them (a selector's mode, a message box's style), for help.
#pragma once
#include <string>
#include <string_view>

namespace zolhost {

// Lines that say what the values of a record's field, or of a routine's parameter (its
// result as "result"), mean, each ending in a newline and indented by `indent`; empty
// for one whose values mean only themselves.
std::string CodedValues(std::string_view owner, std::string_view field, int indent);

}  // namespace zolhost
