// Whether a live favourite folder of a given name exists.
#include <cstring>

#include "explorer_nodes/favorites.h"
#include "host/registry.h"
#include "module/host_calls.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kNameCapacity = 256;

}  // namespace

Status FavoriteFolderScan(const char* name, int32_t length) {
  SessionHandle session = Session();
  RegistryKey folders = 0;
  HostRegistryOpenKey(session, RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength, &folders);
  if (folders == 0) return 0;
  int32_t count = 0;
  Status answer =
      HostRegistryQueryKeyInfo(session, folders, &count, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags);
  char key[kNameCapacity];
  char value[kNameCapacity];
  for (int32_t i = 0; answer == 0 && i < count; ++i) {
    int32_t keyLength = kNameCapacity;
    answer = HostRegistryEnumKey(session, folders, i, key, &keyLength, RegistryReadFlags);
    if (answer != 0) break;
    RegistryKey favorite = 0;
    HostRegistryOpenKey(session, folders, key, keyLength, &favorite);
    if (favorite == 0) continue;
    int32_t type = 0, valueLength = kNameCapacity;
    const bool named = HostRegistryQueryValue(session, favorite, FavoriteValueName, 4, &type, value, &valueLength,
                                              RegistryReadFlags, 0) == 0 &&
                       type == RegistryString;
    int32_t deleted = 0, deletedLength = sizeof deleted;
    if (HostRegistryQueryValue(session, favorite, FavoriteValueDeleted, 7, &type, &deleted, &deletedLength,
                               RegistryReadFlags, 0) != 0 ||
        type != RegistrySigned)
      deleted = 0;
    HostRegistryCloseKey(session, favorite);
    if (named && deleted == 0 && CompareBlankPadded(name, length, value, valueLength) == 0) answer = StatusFailed;
  }
  HostRegistryCloseKey(session, folders);
  return answer;
}

}  // namespace zolzu2
