// The texts of the library options and assignment controls, by their numbers within
// LibraryTextSet, and an attribute their engine list is given.
#pragma once
#include <cstdint>

#include "host/messages.h"

namespace zolzu2 {
inline constexpr int32_t LibraryTextSet = msg::LibraryDefinitionSet;
namespace libopt {
inline constexpr int32_t FailureTitle = 1;
inline constexpr int32_t AssignHeading1 = 5, AssignHeading2 = 6;
inline constexpr int32_t AssignLibrefLabel = 7, AssignLibrefHelp = 8, AssignEngineLabel = 9, AssignEngineHelp = 10;
inline constexpr int32_t AssignCheckCaption = 11, AssignCheckHelp = 12;
inline constexpr int32_t DefaultEngine = 15;
inline constexpr int32_t DefaultLabel = 16;
inline constexpr int32_t AssignSample = 17;  // only measured: the width of a sample field
inline constexpr int32_t ChoiceFailed = 154;
inline constexpr int32_t NoMemory = 155;
inline constexpr int32_t CannotLoad = 158;
inline constexpr int32_t ModuleMissing = 159;
inline constexpr int32_t NoSuchRoutine = 160;
inline constexpr int32_t NoEntry = 161;
inline constexpr int32_t BrowseFailed = 165;
inline constexpr int32_t FirstEngineLine = 300;
inline constexpr int32_t DefaultFirstItem = 500;
}  // namespace libopt
}  // namespace zolzu2

namespace zolzu2::attr {
inline constexpr int16_t ListOption73 = 73;  // given 1 on a choice list that lists engines
}  // namespace zolzu2::attr
