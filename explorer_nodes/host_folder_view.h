// The host-folder node's record as the favourite folders read it: the favourites node
// takes a block of this layout for its own data, and every favourite below it is a
// host-folder node whose record carries its registry key name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/files.h"
#include "host/records.h"

namespace zolzu2 {

inline constexpr int32_t FolderKeyNameSize = 100;  // up to 99 bytes and a NUL

struct FolderNodeView {
  void* root;              // the tree's shared record
  HostFolderEntry* entry;  // the node's own folder
  HostFolderEntry* entryList;
  uint32_t ownsRoot;
  uint32_t ownsEntryList;
  uint32_t kind;
  uint32_t expanded;
  MemoryPool* pool;
  char fileref[8];                   // blank padded
  char keyName[FolderKeyNameSize];   // a favourite's EXPLORER<n>, NUL-terminated
  const char* nameCopy;
  int32_t nameCopyLength;
  uint32_t reserved;
};
static_assert(offsetof(FolderNodeView, entry) == 8 && offsetof(FolderNodeView, ownsRoot) == 24);
static_assert(offsetof(FolderNodeView, kind) == 32 && offsetof(FolderNodeView, pool) == 40);
static_assert(offsetof(FolderNodeView, fileref) == 48 && offsetof(FolderNodeView, keyName) == 56);
static_assert(offsetof(FolderNodeView, nameCopy) == 160 && sizeof(FolderNodeView) == 176);

}  // namespace zolzu2
