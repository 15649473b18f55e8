/*
 * Makes a catalog by opening it for update and reports any positive answer as CatalogCreated,
 * passing zero and failures through.
 */
#include "module/catalogs.h"

#include <cstring>

#include "module/host_resources.h"

namespace zolzu2 {

int32_t CreateCatalog(const char* libref, const char* name, int32_t length) {
  CatalogOpenRequest request{};
  if (libref == nullptr || name == nullptr || length <= 0 || length > static_cast<int32_t>(sizeof request.name.text))
    return StatusFailed;
  // Copies the field's full size without looking for a NUL, so a short libref must arrive padded.
  std::memcpy(request.libref, libref, sizeof request.libref);
  request.name.length = static_cast<int16_t>(length);
  std::memcpy(request.name.text, name, static_cast<size_t>(length));
  request.mode = CatalogUpdate;
  OpenCatalog catalog;
  const int32_t answer = catalog.Open(&request);
  return answer > 0 ? CatalogCreated : answer;
}

}  // namespace zolzu2
