// FOLDER catalog entries: a folder of the folder manager (a FolderRecord with its chain of
// items) stored as a tree of named lists, and read back with the folders it points to.
#pragma once
#include <cstdint>

#include "host/folders.h"
#include "host/status.h"

namespace zolzu2 {

// Nested folders are read at most this deep below the folder asked for, and at most this
// many in all for one load (folders that point to one folder more than once would
// otherwise be read a number of times that grows with the power of the depth).
inline constexpr int32_t kFolderNestingLimit = 32;
inline constexpr int32_t kFolderNestedReadLimit = 1024;

// Fills one item from its item list and the sublists of that list; 0, or StatusFailed
// when a text could not be kept (the fields read before stay).
Status FolderItemFromList(void* unused, const NamedList* list, FolderItem* item, ZOLFMStateBlock* state);

// Lets go of what a load handed over: the items of the chain with their parts, texts and
// nested folders, and the viewer text; the folder is left empty.  With `whole` the record
// itself goes too (a nested folder's).
void ReleaseFolder(FolderRecord* folder, bool whole);

}  // namespace zolzu2
