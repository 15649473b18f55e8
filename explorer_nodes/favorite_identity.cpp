// The favourite a node or a row stands for is named by its key, never by the text shown for
// it: two favourites may show one name (MSGCASE upper-cases both of "shop" and "SHOP"), and
// a key deleted in the registry editor may have been given to another favourite since its
// node was made.  So what a node stands for is taken whole (key, shown name, folder) and
// checked against its key just before anything is written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "explorer_nodes/favorites.h"
#include "explorer_nodes/host_folders.h"
#include "host/messages.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/safe_names.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kNameCapacity = 256;
constexpr int32_t kPathCapacity = 1024;  // as long as a folder node's path may be
constexpr int32_t kTextCapacity = 1024;

bool ReadString(RegistryKey key, const char* value, int32_t capacity, std::string* out) {
  std::vector<char> buffer(static_cast<size_t>(capacity));
  int32_t type = 0, length = capacity;
  if (HostRegistryQueryValue(Session(), key, value, static_cast<int32_t>(std::strlen(value)), &type, buffer.data(),
                             &length, RegistryReadFlags, 0) != 0 ||
      type != RegistryString)
    return false;
  out->assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, capacity)));
  return true;
}

bool MarkedDeleted(RegistryKey key) {
  int32_t type = 0, deleted = 0, length = sizeof deleted;
  return HostRegistryQueryValue(Session(), key, FavoriteValueDeleted, 7, &type, &deleted, &length, RegistryReadFlags,
                                0) == 0 &&
         type == RegistrySigned && deleted != 0;
}

// A name as a node shows it: its leading blanks dropped, its trailing ones not counted.
bool SameShown(const std::string& name, const std::string& shown) {
  const size_t a = std::min(name.find_first_not_of(' '), name.size());
  const size_t b = std::min(shown.find_first_not_of(' '), shown.size());
  return CompareBlankPadded(name.data() + a, static_cast<int64_t>(name.size() - a), shown.data() + b,
                            static_cast<int64_t>(shown.size() - b)) == 0;
}

// The Name shows as the node showed it: as it is, or upper-cased where MSGCASE was on when
// the node was made (switching it since changes no favourite).
bool ShownAs(const std::string& name, const FavoriteIdentity& favorite) {
  if (!favorite.upperCased) return SameShown(name, favorite.shown);
  std::string upper = name;
  if (!upper.empty()) HostUpperCase(upper.data(), static_cast<int32_t>(upper.size()));
  return SameShown(upper, favorite.shown);
}

// The folder a Path names as a node uses it: the empty path is the current folder.
bool SamePath(const std::string& stored, const std::string& path) { return (stored.empty() ? "." : stored) == path; }

// A refusal of a catalog text and its inserts, under the favourites' title.
template <class... I>
void Refuse(HostFrame* window, msg::MessageId id, I... inserts) {
  char text[kTextCapacity], title[kTextCapacity];
  text[MessageText(text, kTextCapacity - 1, id, inserts...)] = '\0';
  title[MessageText(title, kTextCapacity - 1, msg::FavoriteTitle)] = '\0';
  MessageBoxText(window, text, BoxIconStop, title);
}

void ShowChanged(HostFrame* window, const FavoriteIdentity& favorite) {
  Refuse(window, msg::FavoriteChanged, ins::Text(favorite.shown.data(), static_cast<int64_t>(favorite.shown.size())),
         ins::Text(favorite.key.data(), static_cast<int64_t>(favorite.key.size())));
}

// The notice of a renamed favourite: its old shown name and its key, in one record.
void PostFavoriteRenamed(void* target, const FavoriteIdentity& favorite) {
  // Its head, the old shown name, the key name and its zero tail.
  const std::string& shown = favorite.shown;
  const std::string& key = favorite.key;
  std::vector<char> record(sizeof(FavoriteRenameRecord) + shown.size() + key.size() + FavoriteRenameTail, '\0');
  FavoriteRenameRecord head{};
  head.nameLength = static_cast<uint32_t>(shown.size());
  head.keyLength = static_cast<uint32_t>(key.size());
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(record.data() + sizeof head, shown.data(), shown.size());
  std::memcpy(record.data() + sizeof head + shown.size(), key.data(), key.size());
  PostFavoriteNotice(target, FavoriteFlagRenamed, record.data(), static_cast<int64_t>(record.size()));
}

}  // namespace

Status ReadFavorite(RegistryKey folders, const char* name, int32_t length, FavoriteValues* out) {
  *out = FavoriteValues{};
  OpenKey key;
  if (Status s = HostRegistryOpenKey(Session(), folders, name, length, key.out())) return s;
  if (!key) return StatusKeyNotFound;
  ReadString(key.get(), FavoriteValuePath, kPathCapacity, &out->path);
  out->named = ReadString(key.get(), FavoriteValueName, kNameCapacity, &out->name);
  out->dead = MarkedDeleted(key.get());
  return 0;
}

Status OpenFavoriteFolders(RegistryKey* folders) {
  *folders = 0;
  if (Status s = HostRegistryOpenKey(Session(), RegistryRootMerged, FavoriteFoldersKey, FavoriteFoldersKeyLength,
                                     folders))
    return s;
  return *folders ? 0 : StatusKeyNotFound;
}

bool FavoriteOfNode(const HostFolderNodeData* node, const char* shown, int64_t length, FavoriteIdentity* out) {
  if (!node || !node->entry || !node->entry->path || (!shown && length != 0) || length < 0) return false;
  const size_t n = strnlen(node->keyName, HostFolderKeyNameSize);
  // A key name that fills its field, or holds the separator, names no favourite key.
  if (n == 0 || n == HostFolderKeyNameSize || !RegistryKeyNameAllowed(node->keyName, static_cast<int32_t>(n)))
    return false;
  out->key.assign(node->keyName, n);
  out->shown.assign(shown ? shown : "", static_cast<size_t>(length));
  out->path.assign(node->entry->path, static_cast<size_t>(std::max(node->entry->pathLength, 0)));
  out->upperCased = node->nameUpperCased != 0;
  return true;
}

Status CheckFavorite(RegistryKey folders, const FavoriteIdentity& favorite, FavoriteValues* held) {
  FavoriteValues v;
  const Status s = ReadFavorite(folders, favorite.key.data(), static_cast<int32_t>(favorite.key.size()), &v);
  if (StatusIs(s, StatusKeyNotFound)) return StatusFavoriteChanged;
  if (s != 0) return s;
  if (v.dead || !v.named || !ShownAs(v.name, favorite) || !SamePath(v.path, favorite.path))
    return StatusFavoriteChanged;
  if (held) *held = std::move(v);
  return 0;
}

Status CheckFavoriteShown(HostFrame* window, RegistryKey folders, const FavoriteIdentity& favorite,
                          FavoriteValues* held) {
  const Status s = CheckFavorite(folders, favorite, held);
  if (s == StatusFavoriteChanged) ShowChanged(window, favorite);
  else if (s != 0) MessageBoxStatus(window, s);
  return s;
}

Status FavoriteStillShown(HostFrame* window, const FavoriteIdentity& favorite) {
  OpenKey folders;
  const Status s = OpenFavoriteFolders(folders.out());
  if (s == 0) return CheckFavoriteShown(window, folders.get(), favorite);
  // Without any favourite key the favourite is gone too.
  if (StatusIs(s, StatusKeyNotFound)) {
    ShowChanged(window, favorite);
    return StatusFavoriteChanged;
  }
  MessageBoxStatus(window, s);
  return s;
}

Status WriteFavoriteName(HostFrame* window, RegistryKey folders, const FavoriteIdentity& favorite, const char* name,
                         int32_t length) {
  // A refusal is shown by the check itself.
  if (Status changed = CheckFavoriteShown(window, folders, favorite)) return changed;
  OpenKey key;
  Status s = HostRegistryOpenKey(Session(), folders, favorite.key.data(), static_cast<int32_t>(favorite.key.size()),
                                 key.out());
  if (s == 0 && !key) s = StatusKeyNotFound;
  if (s == 0) s = HostRegistrySetValue(Session(), key.get(), FavoriteValueName, 4, RegistryString, name, length, 0);
  if (s != 0) MessageBoxStatus(window, s);
  return s;
}

void PostFavoriteNotice(void* target, uint32_t flag, const void* data, int64_t length) {
  const InterestRecord header{{FavoriteEventMask, FavoriteSubkindFolder, flag}};
  HostEventPost(target, &header, data, length);
}

Status RenameFavorite(HostFrame* window, const FavoriteIdentity& favorite, const char* name, int32_t length) {
  OpenKey folders;
  if (Status s = OpenFavoriteFolders(folders.out())) return s;
  if (Status s = WriteFavoriteName(window, folders.get(), favorite, name, length)) return s;
  PostFavoriteRenamed(WindowTarget(window), favorite);
  return 0;
}

Status RenameFavoriteFromLabel(HostFrame* window, const HostFolderNodeData* node, const char* label,
                               int32_t length) {
  FavoriteIdentity favorite;
  if (!node || !FavoriteOfNode(node, node->nameCopy, std::max(node->nameLength, 0), &favorite)) return StatusFailed;
  if (!label || length < 0) return StatusFailed;
  // A blank Name is no name, as a new favourite's is refused; one that does not fit a
  // Name is refused, never cut.
  if (TrimmedLength(label, length) < 1) {
    MessageBoxCatalog(window, msg::NameEmpty.set, msg::NameEmpty.number, 1, msg::FavoriteTitle.number, BoxIconStop);
    return StatusFailed;
  }
  if (length > FavoriteNameMax) {
    Refuse(window, msg::FavoriteNameTooLong, ins::Text(label, length));
    return StatusFailed;
  }
  if (CompareBlankPadded(label, length, favorite.shown.data(), static_cast<int64_t>(favorite.shown.size())) == 0)
    return 0;
  if (FavoriteFolderScan(label, length) != 0) {
    MessageBoxCatalog(window, msg::FavoriteExists.set, msg::FavoriteExists.number, 1, msg::FavoriteTitle.number,
                      BoxIconExclamation);
    return StatusFailed;
  }
  return RenameFavorite(window, favorite, label, length);
}

}  // namespace zolzu2
