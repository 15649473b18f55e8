// What the deletes and renames share of the favourite folders' keys: the removal rule
// and the favourites' paths read once for a run of removals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "explorer_nodes/favorites.h"
#include "host/favorites.h"
#include "host/registry.h"
#include "host/services.h"
#include "module/host_calls.h"

namespace zolzu2 {

// Removes a favourite: its key is deleted or, where that fails or leaves a key of the
// other layer showing, marked Deleted = 1.  0 when it is gone either way.
Status RemoveFavorite(RegistryKey folders, const char* name, int32_t length);

// The live favourites' paths as they stand when this is made: lets a run of removals ask
// the registry only for paths that some favourite names.
class FavoritePaths {
 public:
  FavoritePaths();
  bool Names(const char* path, int32_t length) const;

 private:
  std::vector<std::string> paths_;
  bool unread_ = false;  // the favourites could not be read: every path may match
};

}  // namespace zolzu2
