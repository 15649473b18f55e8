// Keys pressed on Explorer items: the user's actions configured under
// CORE\EXPLORER\KEYEVENTS, and the built-in keys N, D, R and P.  The handlers of library,
// member and entry items are routines 85 and 98; those of host folders are in
// explorer_nodes/ and share the action lookup and the checked action format here.
#pragma once
#include <cstdint>

#include "host/explorer.h"
#include "host/files.h"
#include "host/key_events.h"
#include "host/records.h"
#include "host/routines.h"

namespace zolzu2 {

// The work the key handlers and the host-folder menus hand on, on floors above them:
// one table that wiring/ fills, a slot whose callee is a routine calling the routine
// vector.  Their answers are not used.
struct KeyEventCallees {
  routine::PropSheetLibrary::Sig* propSheetLibrary;
  routine::PropSheetFileref::Sig* propSheetFileref;
  routine::PropSheetMember::Sig* propSheetMember;
  routine::PropSheetCatalogEntry::Sig* propSheetCatalogEntry;
  // (control, node data, the folder's FileInfoRecord)
  routine::HostFileRename::Sig* hostFileRename;
  routine::HostFileDelete::Sig* hostFileDelete;
  // (window, libref, name as CountedName, type, then the run state or null)
  routine::DeleteMember::Sig* deleteMember;
  routine::RenameMember::Sig* renameMember;
  // A favourite folder's root node: (node data, a record with the node's name, window).
  Status (*folderRegistryMarkDeleted)(void* node, PathRecord* name, HostFrame* window);
  Status (*favoriteFolderRename)(void* node, PathRecord* name, HostFrame* window);
};
KeyEventCallees& KeyEventCalleeTable();

// Which of the three action keys a lookup reads.
enum class KeyActionKind { Members, Entries, Files };

// The lookup of routines 82 to 84: 0 with the action (NUL-terminated, at most
// KeyActionCapacity - 1 bytes) in `action`, else a failure.
Status GetKeyAction(KeyActionKind kind, const char* type8, int32_t key, char* action);

// One value handed to an action: an N-byte field (%Nb) or a text (%s).
struct KeyActionInsert {
  int32_t width;  // 0: a text
  const char* text;
  int32_t length;  // of the text
};

// Fills the action with the inserts after checking it: its directives, in order, must be
// those of the inserts (a field's width exactly), outside quotes no ';' may start another
// command, and quotes must close.  A text goes in quoted as one token, or with only its
// quotes doubled where the action quotes the directive ('%s').  The result is queued as
// ";" text ";".  0 when queued; StatusFailed, with a log line, for an action refused or a
// command that would not fit.
Status SubmitKeyAction(const char* action, const KeyActionInsert* inserts, int32_t count);

// The user's action for the type and key, filled and queued; false when there is none or
// it was refused.
bool RunKeyAction(KeyActionKind kind, const char* type8, int32_t key, const KeyActionInsert* values, int32_t count);

// The key character upper-cased as the lookups use it.
int32_t UpperKey(int32_t key);

}  // namespace zolzu2
