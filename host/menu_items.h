// Menu item texts as the host reads them (HostParseMenuItemText): catalog texts of fixed
// items and registry value names of the menus that users configure (the file-type menus
// of host folders, the Explorer options' menus).
//
// One syntax:   [ <position> [ "," <word> ] ";" ] <label>
//   <position>  a decimal integer, optionally "-" before it: the item's 1-based place in
//               its menu; negative greys the item (its place is the number without the
//               sign).  Absent, or with no digits, the position is 0: no place asked for.
//   <word>      an unsigned decimal integer: the item word handed to the menu with the
//               item; 0 when absent.
//   <label>     the text shown.  "&" marks the next character as the mnemonic (the
//               first one counts); "&&" shows one "&".
// The prefix is read only when it is complete up to its ";" and the ";" is not the
// first byte; anything else is all label ("Run;now" is a label, "3;Run" is item 3).
// The code that the parser answers is the mnemonic, upper-cased, or 0 without one.
//
// Value names of the file-type menus: "@" names the default action and "-<n>;..." a
// separator after item n, so a greyed item cannot be written there; every item of such a
// menu is greyed while no row is selected.
#pragma once
#include <cstdint>

// Where the host finds the file-type menus of host folders (HostObjectMenuKey), and the
// value names with a meaning of their own.
inline constexpr char FileMenusKey[] = "CORE\\EXPLORER\\MENUS\\FILES";
inline constexpr char MenuDefaultActionMark = '@';
inline constexpr char MenuSeparatorMark = '-';
// The data of a value that is a separator line, as the type editor writes one (its number
// the item it follows, 0 for none): compared blank-padded, case and all.
inline constexpr char MenuSeparatorData[] = "Separator";

