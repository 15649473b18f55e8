// Codes of the host controls' attributes, shared by the module, the simulated host and the tests.
#pragma once
#include <cstdint>

namespace zolzu2::attr {

// Entries of a Methods message's list and of event data go by position; their code is 0.
inline constexpr int16_t ByPosition = 0;

inline constexpr int16_t Enabled = 0;  // buttons: nonzero available; fields: 1
inline constexpr int16_t Names = 24;   // a list's names (count, TextItem array)
inline constexpr int16_t CallbackData = 26;
inline constexpr int16_t RowCount = 35;
inline constexpr int16_t ColumnCount = 36;
inline constexpr int16_t X = 37, Y = 38, Width = 39, Height = 40;
inline constexpr int16_t Text = 43;
inline constexpr int16_t Icon = 45;  // the icon a button shows
inline constexpr int16_t Lines = 55;      // a multi-line field's lines (count, TextItem array)
inline constexpr int16_t Mask = 58;       // first byte: shown in place of each character typed
inline constexpr int16_t Selected = 60;   // a list's selected name
inline constexpr int16_t Shown = 61;      // nonzero: shown, and may take the focus
inline constexpr int16_t ListValue = 62;  // a 16-bit value of a list
inline constexpr int16_t NumberText = 64;
inline constexpr int16_t Increment = 67;   // a numeric field's step, a double
inline constexpr int16_t LineLength = 69;  // given to typed inputs: the shown line's length
inline constexpr int16_t MaxLength = 70;
inline constexpr int16_t ControlClass = 71;  // read only: the control's class
inline constexpr int16_t SecondText = 75;
inline constexpr int16_t NumberFlagA = 77;  // 77, 97 and 90: a numeric field's own flags
inline constexpr int16_t ReadOnly = 78;
inline constexpr int16_t TopRow = 80;  // the row brought into view, 1-based
inline constexpr int16_t Selection = 83;     // the selected rows (count, 1-based numbers)
inline constexpr int16_t SelectedRows = 85;  // the selected rows' cells (count, row pointers)
inline constexpr int16_t NumberFlagC = 90;
inline constexpr int16_t FieldMode = 93;  // integers: the entry field's mode
inline constexpr int16_t NumberFlagB = 97;
inline constexpr int16_t CheckState = 100;  // a check box: 1 set, 0 clear
inline constexpr int16_t ButtonStyle = 102;  // 2: an icon button
inline constexpr int16_t SelectionCount = 104;
inline constexpr int16_t ViewMode = 105;  // 0 small icons, 1 large icons, 2 details, 3 list
inline constexpr int16_t Layout = 118;  // 1 while a control is laid out
inline constexpr int16_t DefaultButton = 119;
inline constexpr int16_t Caret = 121;  // a field's insertion point: before the 1-based character
// A focus chain's neighbours (pointers to their ControlHandles), one per direction.
inline constexpr int16_t NextControl = 8266;
inline constexpr int16_t PreviousControl = 8267;

}  // namespace zolzu2::attr
