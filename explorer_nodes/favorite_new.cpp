// NEWFAVOR [EXPMSG]: a name and a folder become a new favourite key, and every open
// Explorer is told; with EXPMSG the Files root is offered instead.
#include <cstdio>
#include <cstring>

#include "explorer_nodes/favorites.h"
#include "host/attributes.h"
#include "host/registry.h"
#include "module/composite_control.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr int32_t kInitCapacity = 256;
constexpr char kNoEngine[] = "        ";

// A catalog text, NUL-terminated, for the calls that take one.
int32_t Text0(char* buffer, int32_t capacity, msg::MessageId id) {
  const int32_t n = MessageText(buffer, capacity - 1, id);
  buffer[n] = '\0';
  return n;
}

Status SetString(SessionHandle session, RegistryKey key, const char* name, const char* text, int32_t length) {
  return HostRegistrySetValue(session, key, name, static_cast<int32_t>(std::strlen(name)), RegistryString, text, length,
                              0);
}

// The five values of a new favourite; on any failure the key is taken away again, so that
// no half-written favourite is left.
Status WriteFavorite(SessionHandle session, const char* path, int32_t pathLength, const char* name,
                     int32_t nameLength, const char* folder, int32_t folderLength) {
  OpenKey key(session);
  double disposition = 0;
  Status s = HostRegistryCreateKey(session, RegistryRootMerged, path, pathLength, key.out(), &disposition, 0);
  if (!key) return s != 0 ? s : StatusFailed;
  if (disposition != RegistryKeyCreated) return StatusNoFavoriteNumber;
  s = SetString(session, key.get(), FavoriteValuePath, folder, folderLength);
  if (s == 0) s = SetString(session, key.get(), FavoriteValueName, name, nameLength);
  if (s == 0) s = SetString(session, key.get(), FavoriteValueIcon, FavoriteIconText, 3);
  if (s == 0) s = SetString(session, key.get(), FavoriteValueOpen, FavoriteOpenIconText, 3);
  if (s == 0) s = SetString(session, key.get(), FavoriteValueClosed, FavoriteIconText, 3);
  // Closed before it can be taken away.
  key.Close();
  if (s != 0) HostRegistryRemoveKey(session, RegistryRootMerged, path, pathLength, 0);
  return s;
}

}  // namespace

Status WriteNewFavorite(const char* name, int32_t nameLength, const char* folder, int32_t folderLength,
                        char* keyName, int32_t* keyLength) {
  SessionHandle session = Session();
  char path[TextBufferSize];
  int32_t pathLength = 0;
  *keyLength = 0;
  for (int32_t n = 0; n < FavoriteKeyLimit; ++n) {
    *keyLength = std::snprintf(keyName, FavoriteKeyNameCapacity, FavoriteKeyFormat, n);
    pathLength = std::snprintf(path, sizeof path, FavoriteKeyPathFormat, n);
    OpenKey key(session);
    HostRegistryOpenKey(session, RegistryRootMerged, path, pathLength, key.out());
    if (!key) return WriteFavorite(session, path, pathLength, name, nameLength, folder, folderLength);
  }
  // Every number taken: refused, rather than answering success over the last favourite,
  // which would keep its own name and path.
  return StatusNoFavoriteNumber;
}

namespace {

// EXPMSG: offers to switch the Files root on, then tells the Explorer windows.
void OfferFilesRoot(HostFrame* window) {
  SessionHandle session = Session();
  OpenKey init(session), sub(session);
  Status s = HostRegistryOpenKey(session, RegistryRootMerged, ExplorerInitKey,
                                 static_cast<int32_t>(std::strlen(ExplorerInitKey)), init.out());
  int32_t count = 0;
  if (s >= 0 && init)
    s = HostRegistryQueryKeyInfo(session, init.get(), &count, nullptr, nullptr, nullptr, nullptr, RegistryReadFlags);
  for (int32_t i = 1; s >= 0 && init && i <= count; ++i) {
    char index[kInitCapacity];
    const int32_t indexLength = std::snprintf(index, sizeof index, "%d", i);
    s = HostRegistryOpenKey(session, init.get(), index, indexLength, sub.out());
    if (s < 0) break;
    if (!sub) continue;
    char name[kInitCapacity], data[kInitCapacity];
    int32_t nameLength = kInitCapacity, dataLength = kInitCapacity, type = 0;
    s = HostRegistryEnumValue(session, sub.get(), 0, name, &nameLength, &type, data, &dataLength, RegistryReadFlags);
    if (s < 0) break;
    if (nameLength >= 5 && dataLength >= 3 && HostCompareText(name, ExplorerInitFiles, 5) == 0 &&
        HostCompareText(data, ExplorerInitOff, 3) == 0) {
      if (MessageBoxCatalog(window, msg::FilesRootQuestion.set, msg::FilesRootQuestion.number, 1,
                            msg::FilesRootTitle.number, BoxYesNo) == AnswerYes)
        s = HostRegistrySetValue(session, sub.get(), name, nameLength, RegistryString, ExplorerInitOn, 2, 0);
      break;
    }
    sub.Close();
  }
  if (s >= 0) {
    const InterestRecord header{{FavoriteEventMask, FavoriteSubkindRoots, FavoriteFlagRoots}};
    HostEventPost(session, &header, nullptr, 0);
  }
  if (s < 0) HostReportReturnCode(0, s);
}

// Asks until a name that no live favourite has and a folder are given; 0, or StatusFailed
// when the user gave up.
Status AskNameAndFolder(HostFrame* window, CallbackHandle browse, char* name, int32_t* nameLength, char* folder,
                        int32_t* folderLength) {
  for (;;) {
    char title[TextBufferSize], label1[TextBufferSize], label2[TextBufferSize];
    Text0(title, sizeof title, msg::NewFavoriteTitle);
    const int32_t label1Length = Text0(label1, sizeof label1, msg::NewFavoriteNameLabel);
    *nameLength = MessageText(name, FavoriteNameMax, msg::NewFavoriteDefaultName);
    const int32_t label2Length = Text0(label2, sizeof label2, msg::NewFavoriteFolderLabel);
    uint32_t changed = 0;
    if (PromptBox(window, title, static_cast<int32_t>(std::strlen(title)), label1, label1Length, name, nameLength,
                  FavoriteNameMax, label2, label2Length, folder, folderLength, PathTextSize, 1, &changed,
                  browse) != 0)
      return StatusFailed;
    // A name of blanks is no name.
    if (TrimmedLength(name, *nameLength) == 0) return StatusFailed;
    if (FavoriteFolderScan(name, *nameLength) == 0) return 0;
    const int32_t answer = MessageBoxCatalog(window, msg::FavoriteExists.set, msg::FavoriteExists.number, 1,
                                             msg::FavoriteTitle.number, BoxIconExclamation | BoxOkCancel);
    // Only OK asks again; any other answer writes nothing.
    if (answer != AnswerOk) return StatusFailed;
  }
}

}  // namespace

Status ExplorerNewFavoriteFolder(ControlHandle* control, NodeData*, int32_t expmsg) {
  SessionHandle session = Session();
  CallbackHandle browse = nullptr;
  MakeCallback(&BrowseFolderButton, &browse, session);
  ControlAttribute read[] = {AttrQuery(attr::NodeListWindow, AttrPointer), AttrQuery(attr::NodeListTree, AttrPointer),
                             AttrQuery(attr::NodeListView, AttrPointer), AttrQuery(attr::ViewMode)};
  ControlGetAttributes(control, read, 4);
  auto* window = static_cast<HostFrame*>(AttrValuePointer(read[0]));

  char name[FavoriteNameMax + 1] = {};
  char folder[PathTextSize + 1] = {};
  int32_t nameLength = 0, folderLength = 0;
  const Status asked = AskNameAndFolder(window, browse, name, &nameLength, folder, &folderLength);
  ReleaseCallbacks({&browse});
  if (asked != 0) return StatusFailed;
  // The folder as typed, every byte: trimmed, "keep " would name the folder keep.
  name[nameLength] = '\0';

  AssignedFileref fileref;
  fileref.Assign(kNoEngine, folder, folderLength);
  if (HostFilerefIsFolder(fileref.name(), session) != 0) {
    char text[TextBufferSize + PathTextSize], title[TextBufferSize];
    const int32_t n = MessageText(text, sizeof text - 1, msg::NotAFolder, ins::Text(folder, folderLength));
    text[n] = '\0';
    Text0(title, sizeof title, msg::FavoriteTitle);
    MessageBoxText(window, text, BoxIconStop, title);
    return StatusFailed;
  }
  FileInfoRecord info{};
  HostFileInfo(0, fileref.name(), session, FileInfoAttributesAndPath, 0, &info);
  if ((info.attributes & FileAttributeFolder) == 0 || !info.path || info.pathLength <= 0) {
    MessageBoxCatalog(window, msg::FolderNotUsable.set, msg::FolderNotUsable.number, 1, msg::FavoriteTitle.number,
                      BoxIconStop);
    return StatusFailed;
  }
  // The folder as the host spells it.
  char spelled[PathTextSize];
  int32_t spelledLength = PathTextSize;
  if (HostCreateFolder(spelled, &spelledLength, nullptr, 0, info.path, info.pathLength, kNoEngine, session) ==
          StatusFolderExists &&
      spelledLength > 0 && spelledLength <= PathTextSize) {
    std::memcpy(folder, spelled, static_cast<size_t>(spelledLength));
    folderLength = spelledLength;
  }
  // The fileref only found the folder's spelling.
  fileref.Deassign();

  char keyName[FavoriteKeyNameCapacity];
  int32_t keyLength = 0;
  const Status written = WriteNewFavorite(name, nameLength, folder, folderLength, keyName, &keyLength);
  if (written != 0) {
    MessageBoxStatus(window, written);
    return StatusFailed;
  }
  if (expmsg == 0) {
    const InterestRecord header{{FavoriteEventMask, FavoriteSubkindFolder, FavoriteFlagAdded}};
    HostEventPost(window ? static_cast<void*>(window->owner) : static_cast<void*>(session), &header, keyName,
                  keyLength);
    return 0;
  }
  OfferFilesRoot(window);
  return 0;
}

}  // namespace zolzu2
