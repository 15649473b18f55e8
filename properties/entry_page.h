// The catalog-entry page (class 8202) as other code reaches it: the write-back of an
// edited description, which the page's Destroy runs when its dialog ended with OK.
#pragma once
#include "host/entries.h"
#include "host/windows.h"
#include "properties/property_page.h"

namespace zolzu2 {

// What a page shows of an entry besides its names: its description, dates and size.
struct EntryShown {
  EntryItemText description{};
  double created = 0, modified = 0;
  EntrySizeRecord size{};
};
// Reads them from an open entry; false when one cannot be read.
bool ReadEntryShown(EntryHandle entry, EntryShown* out);

// Writes the description to the entry the names give: the catalog opened again for update
// and the entry in it.  With `shown`, only while the entry is still as the page showed
// it: another session may have changed it, or removed it and made another of its name,
// since.  What fails is shown on the window (a write the host refused also through its
// report) and answered; nothing stays open.
Status WriteEntryDescription(HostFrame* window, const PageNames& names, const DescriptionRecord& description,
                             const EntryShown* shown = nullptr);

}  // namespace zolzu2
