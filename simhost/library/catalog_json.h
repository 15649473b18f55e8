// The JSON form of a catalog read with the catalog's own description, for the host's
// answer to a query of it.
#pragma once
#include <functional>
#include <istream>
#include <string>

#include "simhost/library/libraries.h"

namespace sim {

// ReadCatalog, the top-level "description" going to `description` when given.
bool ReadCatalogWithDescription(std::istream& in, const std::function<bool(CatalogEntry&&)>& each,
                                const std::function<void()>& restart, std::string* reason, std::string* description,
                                const std::function<void(const std::string&)>& dropped = nullptr);

}  // namespace sim
