// The favourite folders kept in step with the host paths they name and with what the user
// does to them: a removed path takes its favourites along, a renamed one takes them to
// its new path, and a favourite node can be removed or given a new Name.  Every change is
// announced once, so that open Explorer windows follow.
//
// A favourite is removed by deleting its key; a key the user may not delete (one of the
// system layer) is marked Deleted = 1 instead, which every list reads as gone.  Keys so
// marked stand for nothing: they match no path and no name here.
#include <algorithm>
#include <cstring>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folders.h"
#include "explorer_ops/favorite_keys.h"
#include "explorer_ops/object_ops.h"
#include "host/messages.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kValueCapacity = 256;
constexpr int32_t kKeyNameCapacity = 256;
constexpr int32_t kBoxTextCapacity = 1024;
constexpr int32_t kPromptTextCapacity = 260;
constexpr int32_t kDeletedMark = 1;

// CORE\EXPLORER\FOLDERS below a root, with its number of favourites.
Status OpenFolders(RegistryKey root, OpenKey* folders, int32_t* count) {
  *count = 0;
  if (Status s = HostRegistryOpenKey(Session(), root, FavoriteFoldersKey, FavoriteFoldersKeyLength, folders->out()))
    return s;
  if (!*folders) return StatusKeyNotFound;
  return HostRegistryQueryKeyInfo(Session(), folders->get(), count, nullptr, nullptr, nullptr, nullptr,
                                  RegistryReadFlags);
}

Status KeyName(RegistryKey folders, int32_t index, std::string* out) {
  char name[kKeyNameCapacity];
  int32_t length = kKeyNameCapacity;
  if (Status s = HostRegistryEnumKey(Session(), folders, index, name, &length, RegistryReadFlags)) return s;
  out->assign(name, static_cast<size_t>(std::clamp(length, 0, kKeyNameCapacity)));
  return 0;
}

bool SamePath(const std::string& stored, const char* path, int32_t length) {
  return SameHostPath(path, length, stored.data(), static_cast<int64_t>(stored.size()));
}

int32_t TextInto(char* buffer, int32_t capacity, msg::MessageId id, const std::string& insert) {
  const int32_t n =
      MessageText(buffer, capacity - 1, id, ins::Text(insert.data(), static_cast<int64_t>(insert.size())));
  buffer[n] = '\0';
  return n;
}

// The favourite of a node whose name a caller hands in: at most what a Name holds.
bool NodeFavorite(void* node, const PathRecord* name, FavoriteIdentity* out) {
  if (!name || (!name->text && name->length != 0) || name->length > static_cast<uint64_t>(kValueCapacity))
    return false;
  return FavoriteOfNode(static_cast<const HostFolderNodeData*>(node), name->text,
                        static_cast<int64_t>(name->length), out);
}

}  // namespace

Status RemoveFavorite(RegistryKey folders, const char* name, int32_t length) {
  const Status deleted = HostRegistryDeleteKey(Session(), folders, name, length, 0);
  OpenKey key;
  HostRegistryOpenKey(Session(), folders, name, length, key.out());
  // Gone, or a key of the other layer that the delete could not reach shows in its place.
  if (!key) return deleted;
  const int32_t mark = kDeletedMark;
  return HostRegistrySetValue(Session(), key.get(), FavoriteValueDeleted, 7, RegistrySigned, &mark, sizeof mark, 0);
}

FavoritePaths::FavoritePaths() {
  OpenKey folders;
  int32_t count = 0;
  if (OpenFolders(RegistryRootMerged, &folders, &count) != 0) {
    // No favourites to read is no favourite to match; anything else may hide one.
    unread_ = folders && count != 0;
    return;
  }
  std::string key;
  for (int32_t i = 0; i < count; ++i) {
    FavoriteValues v;
    if (KeyName(folders.get(), i, &key) != 0) {
      unread_ = true;
      return;
    }
    if (ReadFavorite(folders.get(), key.data(), static_cast<int32_t>(key.size()), &v) == 0 && !v.dead)
      paths_.push_back(std::move(v.path));
  }
}

bool FavoritePaths::Names(const char* path, int32_t length) const {
  return unread_ || std::any_of(paths_.begin(), paths_.end(),
                                [&](const std::string& p) { return SamePath(p, path, length); });
}

Status FolderRegistryPurge(const char* path, int32_t length) {
  if (!path || length < 0) return StatusFailed;
  OpenKey folders;
  int32_t count = 0;
  if (Status s = OpenFolders(RegistryRootMerged, &folders, &count)) return s;
  // Every match is found before any key goes, so that removals shift no index.
  struct Match {
    std::string key, name;
  };
  std::vector<Match> matches;
  std::string key;
  for (int32_t i = 0; i < count; ++i) {
    if (Status s = KeyName(folders.get(), i, &key)) return s;
    FavoriteValues v;
    if (ReadFavorite(folders.get(), key.data(), static_cast<int32_t>(key.size()), &v) != 0 || v.dead) continue;
    if (SamePath(v.path, path, length)) matches.push_back({key, v.name});
  }
  for (const Match& m : matches) {
    if (RemoveFavorite(folders.get(), m.key.data(), static_cast<int32_t>(m.key.size())) == 0)
      PostFavoriteNotice(Session(), FavoriteFlagRemoved, m.name.data(), static_cast<int64_t>(m.name.size()));
  }
  return 0;
}

Status FolderRegistryRenamePath(const char* oldPath, int32_t oldLength, const char* newPath, int32_t newLength) {
  if (!oldPath || !newPath || oldLength < 0 || newLength < 0) return 0;
  OpenKey folders;
  int32_t count = 0;
  if (OpenFolders(RegistryRootUser, &folders, &count) != 0) return 0;
  std::string key;
  for (int32_t i = 0; i < count; ++i) {
    if (KeyName(folders.get(), i, &key) != 0) break;
    const auto keyLength = static_cast<int32_t>(key.size());
    FavoriteValues v;
    if (ReadFavorite(folders.get(), key.data(), keyLength, &v) != 0 || v.dead || !SamePath(v.path, oldPath, oldLength))
      continue;
    OpenKey favorite;
    HostRegistryOpenKey(Session(), folders.get(), key.data(), keyLength, favorite.out());
    if (!favorite || HostRegistrySetValue(Session(), favorite.get(), FavoriteValuePath, 4, RegistryString, newPath,
                                          newLength, 0) != 0)
      continue;
    PostFavoriteNotice(Session(), FavoriteFlagRemoved, v.name.data(), static_cast<int64_t>(v.name.size()));
    PostFavoriteNotice(Session(), FavoriteFlagAdded, key.data(), keyLength);
  }
  return 0;
}

Status FolderRegistryMarkDeleted(void* node, PathRecord* name, HostFrame* window) {
  FavoriteIdentity favorite;
  if (!NodeFavorite(node, name, &favorite)) return StatusFailed;
  if (Status s = FavoriteStillShown(window, favorite)) return s;
  char text[kBoxTextCapacity], title[kBoxTextCapacity];
  TextInto(text, kBoxTextCapacity, msg::DeleteItemQuestion, favorite.shown);
  title[MessageText(title, kBoxTextCapacity - 1, msg::FavoriteDeleteTitle)] = '\0';
  if (MessageBoxText(window, text, BoxIconQuestion | BoxOkCancel, title) != AnswerOk) return 0;
  OpenKey folders;
  if (Status s = OpenFavoriteFolders(folders.out())) return s;
  // The key may have been given to another favourite while the question waited.
  FavoriteValues held;
  if (Status s = CheckFavoriteShown(window, folders.get(), favorite, &held)) return s;
  const Status s = RemoveFavorite(folders.get(), favorite.key.data(), static_cast<int32_t>(favorite.key.size()));
  if (s != 0)
    MessageBoxStatus(window, s);
  else
    PostFavoriteNotice(WindowTarget(window), FavoriteFlagRemoved, held.name.data(),
                       static_cast<int64_t>(held.name.size()));
  return s;
}

Status FavoriteFolderRename(void* node, PathRecord* name, HostFrame* window) {
  FavoriteIdentity favorite;
  if (!NodeFavorite(node, name, &favorite)) return StatusFailed;
  if (Status s = FavoriteStillShown(window, favorite)) return s;
  const std::string& current = favorite.shown;
  char title[kPromptTextCapacity], label[kPromptTextCapacity];
  const int32_t titleLength = MessageText(title, kPromptTextCapacity - 1, msg::RenameFavoriteTitle);
  title[titleLength] = '\0';
  const int32_t labelLength = TextInto(label, kPromptTextCapacity, msg::RenameFavoritePrompt, current);
  char value[FavoriteNameMax + 1];
  int32_t length = 0;
  for (;;) {
    length = static_cast<int32_t>(std::min<size_t>(current.size(), FavoriteNameMax));
    std::memcpy(value, current.data(), static_cast<size_t>(length));
    value[length] = '\0';
    if (Status s = PromptBoxDialog(window, title, titleLength, label, labelLength, value, &length, FavoriteNameMax))
      return s;
    length = std::clamp(length, 0, FavoriteNameMax);
    // A blank Name is no name, as a new favourite's is refused.
    if (TrimmedLength(value, length) < 1 ||
        CompareBlankPadded(value, length, current.data(), static_cast<int64_t>(current.size())) == 0)
      return 0;
    if (FavoriteFolderScan(value, length) == 0) break;
    if (MessageBoxCatalog(window, msg::FavoriteExists.set, msg::FavoriteExists.number, 1,
                          msg::ExplorerBoxTitle.number, BoxIconExclamation | BoxOkCancel) != AnswerOk)
      return 0;
  }
  return RenameFavorite(window, favorite, value, length);
}

}  // namespace zolzu2
