// Whether a live favourite folder of a given name exists.
#include <cstring>

#include "explorer_nodes/favorites.h"
#include "host/registry.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// Room for both the key name and the Name value of one favourite.
constexpr int32_t kNameCapacity = 256;

}  // namespace

// Walks the subkeys by index until one matches. The match is stored in answer, which is also the
// loop's condition, so the walk ends there and the same variable carries a registry failure out.
Status FavoriteFolderScan(const char* name, int32_t length) {
  SessionHandle session = Session();
  OpenKey folders(session);
  HostRegistryOpenKey(session, RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength, folders.out());
  // Without a favourites key no name can be taken, so the answer is 0.
  if (!folders) return 0;
  int32_t count = 0;
  Status answer =
      HostRegistryQueryKeyInfo(session, folders.get(), &count, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags);
  char key[kNameCapacity];
  char value[kNameCapacity];
  for (int32_t i = 0; answer == 0 && i < count; ++i) {
    // Set anew on each pass, since the call replaces the capacity with the length of the key it
    // found.
    int32_t keyLength = kNameCapacity;
    answer = HostRegistryEnumKey(session, folders.get(), i, key, &keyLength, RegistryReadFlags);
    if (answer != 0) break;
    OpenKey favorite(session);
    HostRegistryOpenKey(session, folders.get(), key, keyLength, favorite.out());
    if (!favorite) continue;
    int32_t type = 0, valueLength = kNameCapacity;
    const bool named = HostRegistryQueryValue(session, favorite.get(), FavoriteValueName, 4, &type, value, &valueLength,
                                              RegistryReadFlags, 0) == 0 &&
                       type == RegistryString;
    int32_t deleted = 0, deletedLength = sizeof deleted;
    // A Deleted that is absent or not a signed number counts as 0, which leaves the favourite
    // live.
    if (HostRegistryQueryValue(session, favorite.get(), FavoriteValueDeleted, 7, &type, &deleted, &deletedLength,
                               RegistryReadFlags, 0) != 0 ||
        type != RegistrySigned)
      deleted = 0;
    favorite.Close();
    if (named && deleted == 0 && CompareBlankPadded(name, length, value, valueLength) == 0) answer = StatusFailed;
  }
  return answer;
}

}  // namespace zolzu2
