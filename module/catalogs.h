// Catalog operations, apart from the dialogs that ask for them.
#pragma once
#include <cstdint>

#include "host/services.h"

namespace zolzu2 {

// Makes the catalog library.name (libref blank padded to 8 bytes, a name of 1 to 32
// bytes).  Answers CatalogCreated, CatalogExisted when one of that name is there already,
// or a failure status (negative).
int32_t CreateCatalog(const char* libref, const char* name, int32_t length);

}  // namespace zolzu2
