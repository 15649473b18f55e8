// The style of property sheets that the user configured.
#pragma once

namespace zolzu2 {

inline constexpr int StyleLength = 8;
inline constexpr char DefaultPropSheetStyle[] = "V8      ";

// Fills the 8-byte field with the value Style under CORE\EXPLORER\CONFIGURATION\PROPERTIES,
// blank padded; "V8      " when the value is absent, empty or longer than the field.
void GetPropSheetStyle(char* style8);

}  // namespace zolzu2
