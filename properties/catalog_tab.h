// The CATALOG member tab: three facts of an open catalog (its library, its name, how many
// entries it holds and how many of them are of a type without an icon).
#pragma once
#include "host/library.h"
#include "host/properties.h"

namespace zolzu2 {

// The tab's answer to a page event of the property tree `control`, for the catalog the
// member control opened: NodeSetUp lays out the two columns, NodeFill shows the rows;
// every other event answers StatusFailed.
Status CatalogTabEvent(ControlHandle* control, uint32_t code, CatalogHandle catalog);

}  // namespace zolzu2
