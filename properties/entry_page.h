// The catalog-entry page (class 8202) as other code reaches it: the write-back of an
// edited description, which the page's Destroy runs when its dialog ended with OK.
#pragma once
#include "host/entries.h"
#include "host/windows.h"
#include "properties/property_page.h"

namespace zolzu2 {

// Writes the description to the entry the names give: the catalog opened again for update
// and the entry in it.  What fails is shown on the window (a write the host refused
// also through its report) and answered; nothing stays open.
Status WriteEntryDescription(HostFrame* window, const PageNames& names, const DescriptionRecord& description);

}  // namespace zolzu2
