// What the deletes and renames share of the favourite folders' keys: the removal rule,
// the notices, and the favourites' paths read once for a run of removals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/favorites.h"
#include "host/registry.h"
#include "host/services.h"
#include "module/host_calls.h"

namespace zolzu2 {

// A favourite's key, opened below CORE\EXPLORER\FOLDERS, with its Path and Name read.
struct FavoriteValues {
  std::string path, name;
  bool named = false;  // the key holds a Name
  bool dead = false;   // Deleted is not 0: the key stands for no favourite
};
// The values of the key `name` below `folders`; the key's status when it cannot be opened.
Status ReadFavorite(RegistryKey folders, const char* name, int32_t length, FavoriteValues* out);

// Removes a favourite: its key is deleted or, where that fails or leaves a key of the
// other layer showing, marked Deleted = 1.  0 when it is gone either way.
Status RemoveFavorite(RegistryKey folders, const char* name, int32_t length);

// Posts a favourite-folder notice to a window's owner, or the session when there is none.
void PostFavoriteNotice(void* target, uint32_t action, const void* data, int64_t length);
inline void* WindowTarget(HostFrame* window) { return window ? static_cast<void*>(window->owner) : Session(); }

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
