// Makes the folder manager ZOLFM ready before FOLDER entries are read or written: loaded,
// opened, lent the host entry points it calls, and its server attached.
#pragma once
#include <cstdint>

#include "host/status.h"

namespace zolzu2 {

Status FolderManagerBridge(const char* a1, const char* a2, int32_t a3, int32_t a4, const char* serverName8,
                           uint32_t serverId, int32_t a7, int32_t a8, int32_t a9, int32_t a10);
// Fills ZOLFM's table of lent entries; a failure is reported and answered.
Status LendHostEntriesToZOLFM();

}  // namespace zolzu2
