// The host's icon table, as its icon routine (found by the name "ZOLZGRP ") answers it:
// groups of icon numbers, each group named by a catalog text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/status.h"

// One group of the table.  The table ends at the first entry whose list is null; that
// entry stands for the custom-icon group.  A table holds at most IconTableMaxGroups groups.
struct IconGroupEntry {
  uint32_t groupId;      // the group's name is message (IconNameSet, groupId)
  uint32_t reserved;
  const int32_t* icons;  // icon numbers, ended by 0
};
static_assert(sizeof(IconGroupEntry) == 16 && offsetof(IconGroupEntry, icons) == 8);

inline constexpr int32_t IconTableMaxGroups = 20;
// Icons and groups are named by messages of this set, by their number.
inline constexpr int32_t IconNameSet = 542;
// Custom icons (the display record counts them) are numbered from here.
inline constexpr int32_t CustomIconFirst = 1025;

// The icon routine: stores the address of the table; the table stays the host's.
using IconTableRoutine = Status(const IconGroupEntry** table);
inline constexpr char IconRoutineName[] = "ZOLZGRP ";
