// The pop-up menus of host folders (on the rows of the detail list and on a folder node)
// and the four actions of theirs that ask for a name first.
#pragma once
#include <cstdint>

#include "explorer_nodes/host_folders.h"
#include "host/files.h"

namespace zolzu2 {

// The menu of the rows selected in the detail list.
Status HostFolderCommand(ControlHandle* control, HostFolderNodeData* node);
// The menu of a folder node.
Status HostFolderNodeCommand(ControlHandle* control, HostFolderNodeData* node, NodeRecord* record);

// Assigns a libref, asked for, to the folder.
void FolderMenuAssignLibrary(HostFrame* window, const char* name, int32_t length, const char* path,
                             int32_t pathLength);
// Adds the folder to the favourite folders under its own name, cut at a whole character
// to what a Name keeps, or under a name asked for when that is taken.
void FolderMenuAddFavorite(HostFrame* window, const char* name, int32_t length, const char* path, int32_t pathLength);
// Makes a folder, named by the user, inside the fileref's folder.  tooLongFrom: the
// length of folder and name from which a failed join is called too long.
void FolderMenuNewFolder(HostFrame* window, const char* fileref8, const char* engine8, int32_t tooLongFrom);
inline constexpr int32_t NewFolderTooLongList = 261, NewFolderTooLongNode = 260;
// Assigns a fileref, asked for, to the file.
void FolderMenuAssignFileref(HostFrame* window, const char* name, int32_t length, const char* path,
                             int32_t pathLength);

// A libref or fileref proposed from a name: at most 8 characters made a valid name,
// Capitalised, in a buffer of at least 9 bytes filled with blanks; its length.
int32_t ProposeName8(const char* name, int32_t length, char* proposal);
// What was entered (at least 9 bytes, blank padded), made a valid libref in place and
// copied into the 8-byte field; a leading digit gets room for the character put before
// it, never past 8, and the length grows with it.
void LibrefField(char* text, int32_t* length, char* field);


}  // namespace zolzu2
