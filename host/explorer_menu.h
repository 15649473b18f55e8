// Items of the Explorer window's menu that the module greys, enables and checks beside the
// views' (ExplorerMenuItem of host/explorer.h).
#pragma once
#include <cstdint>

enum ExplorerMenuItemNumber : int32_t {
  MenuUp = 2735,      // greyed where the current node has none above it
  MenuLayout = 2736,  // the node-list control's layout, unchecked when it is made
  // Items known by their numbers in the window's menu definition; the code that sets one
  // says what it stands for there.
  MenuItem2010 = 2010, MenuItem2011 = 2011, MenuItem2511 = 2511, MenuItem2516 = 2516, MenuItem2517 = 2517,
  MenuItem2518 = 2518, MenuItem2524 = 2524, MenuItem2528 = 2528, MenuItem2554 = 2554, MenuItem2573 = 2573,
  MenuItem2574 = 2574, MenuItem2575 = 2575, MenuItem2576 = 2576, MenuItem2577 = 2577, MenuItem2578 = 2578,
  MenuItem2579 = 2579, MenuItem2580 = 2580, MenuItem2581 = 2581, MenuItem2992 = 2992,
};
